/*
 * Tests XmlAttributeDocument, which loads an XML file into a flat map from path keys to attribute
 * text and answers typed lookups. Each test first writes its file into a TempDir. The cases cover
 * key shape, typed getters with defaults and errors, missing and malformed files, and five-digit
 * zero padding. Key shape means the root is dropped except for its own attributes, either
 * separator works, repeats collapse, and dotted names are numbered. The padding has the same form
 * the numbered keys show.
 */
#include "tovre/xml/xml_attribute_document.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/common/temp_dir.h"
#include "tovre/zero_padded_number.h"

namespace {

using tovre::larkui::XmlAttributeDocument;

TEST(XmlAttributeDocument, FlattensBelowTheRoot) {
  varnok_test::TempDir dir;
  dir.write("level.xml",
            "<?xml version=\"1.0\"?>\n"
            "<root ver=\"2\">\n"
            "  <level name=\"L1\" time=\"120\">\n"
            "    <plain><window0 x=\"1\" y=\"2\"/></plain>\n"
            "    <window0 x=\"10\"/><window1 x=\"11\"/><window3 x=\"13\"/>\n"
            "    <obj a=\"1\" b=\"x\"/><obj a=\"2\"/>\n"
            "    <item. v=\"a\"/><item. v=\"b\"/><item. v=\"c\"/>\n"
            "  </level>\n"
            "</root>\n");
  XmlAttributeDocument doc;
  EXPECT_FALSE(doc.loaded());
  ASSERT_TRUE(doc.load(dir.path("level.xml")));
  EXPECT_TRUE(doc.loaded());
  EXPECT_EQ(doc.get_string("root/@ver"), "2");         // the root's own attributes keep its name
  EXPECT_EQ(doc.get_string("level/@name"), "L1");      // keys drop the root
  EXPECT_EQ(doc.get_int("level/@time", 0), 120);
  EXPECT_EQ(doc.get_string("level/plain/window0/@x"), "1");  // an element without attributes still names the path
  EXPECT_EQ(doc.get_string("level\\plain\\window0/@x"), "1");  // either separator
  EXPECT_FALSE(doc.has("level/plain/@x"));
  EXPECT_EQ(doc.get_string("level/obj/@a"), "2");      // repeats collapse, the last one winning
  EXPECT_EQ(doc.get_string("level/obj/@b"), "x");
  // Elements whose name ends in "." get a counter, starting at 1 and in document order, so the
  // three <item.> become item.00001 to item.00003.
  EXPECT_EQ(doc.get_string("level/item.00001/@v"), "a");
  EXPECT_EQ(doc.get_string("level/item.00002/@v"), "b");
  EXPECT_EQ(doc.get_string("level/item.00003/@v"), "c");
  EXPECT_EQ(doc.indexed_count("level/window"), 2);     // window3 is after the gap
  EXPECT_EQ(doc.indexed_count("level/missing"), 0);
  EXPECT_TRUE(doc.has("level/window3/@x"));
}

TEST(XmlAttributeDocument, TypedGettersAndDefaults) {
  varnok_test::TempDir dir;
  dir.write("d.xml", "<r><a b=\"true\" i=\"-3\" u=\"7\" f=\"0.5\" s=\"text\" bad=\"x1\"/></r>");
  XmlAttributeDocument doc;
  ASSERT_TRUE(doc.load(dir.path("d.xml")));
  EXPECT_TRUE(doc.get_bool("a/@b", false));
  EXPECT_EQ(doc.get_int("a/@i", 0), -3);
  EXPECT_EQ(doc.get_uint("a/@u", 0), 7u);
  EXPECT_FLOAT_EQ(doc.get_float("a/@f", 0), 0.5f);
  EXPECT_EQ(doc.get_string_or("a/@s", "d"), "text");
  EXPECT_EQ(doc.get_string_or("a/@none", "d"), "d");
  EXPECT_EQ(doc.get_int("a/@none", 9), 9);
  EXPECT_TRUE(doc.has("a/@s"));
  EXPECT_TRUE(doc.has(std::string("a/@s")));
  // The default is used only for a missing key; a value that is present but does not parse throws
  // std::domain_error.
  EXPECT_THROW(doc.get_int("a/@bad", 0), std::domain_error);
  EXPECT_THROW(doc.get_bool("a/@s", false), std::domain_error);
  // The six attributes of <a> are the only keys: the root <r> has none, and failed lookups add
  // none.
  EXPECT_EQ(doc.values().size(), 6u);  // lookups never change the map
}

TEST(XmlAttributeDocument, MissingAndMalformedFiles) {
  varnok_test::TempDir dir;
  XmlAttributeDocument doc;
  // A failed load leaves loaded() false, and lookups give empty strings.
  EXPECT_FALSE(doc.load(dir.path("none.xml")));
  EXPECT_FALSE(doc.loaded());
  EXPECT_EQ(doc.get_string("a/@b"), "");
  // The mismatched end tag does not fail the load: attributes read before it stay, and <d> is not
  // filed under b.
  dir.write("bad.xml", "<r><a x=\"1\"/><b y=\"2\"></c><d z=\"3\"/></r>");
  ASSERT_TRUE(doc.load(dir.path("bad.xml")));
  EXPECT_EQ(doc.get_string("a/@x"), "1");
  EXPECT_EQ(doc.get_string("b/@y"), "2");
  EXPECT_FALSE(doc.has("b/d/@z"));
}

TEST(XmlAttributeDocument, ZeroPaddedNumbers) {
  // Numbers are padded to five digits; longer numbers are kept whole.
  EXPECT_EQ(tovre::larkui::zero_padded_number(1), "00001");
  EXPECT_EQ(tovre::larkui::zero_padded_number(9999), "09999");
  EXPECT_EQ(tovre::larkui::zero_padded_number(123456), "123456");
}

}  // namespace
