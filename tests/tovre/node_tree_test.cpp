/*
 * Tests XmlNodeReader, which loads an XML file into a tree of shared Node objects and finds nodes
 * by path. The cases cover top-level nodes, path lookup with either separator, attribute reads,
 * text turned into integers, recovery from a mismatched closing tag, and releasing a very deep
 * tree.
 */
#include "tovre/xml/xml_node_reader.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "tests/common/temp_dir.h"

namespace {

using tovre::larkui::xml::Node;
using tovre::larkui::xml::XmlNodeReader;

TEST(XmlNodeTree, BuildsAndFindsNodes) {
  varnok_test::TempDir dir;
  dir.write("talk.xml",
            "<?xml version=\"1.0\"?>\n"
            "<dialogs>\n"
            "  <dialog id=\"d1\" b=\"2\" a=\"1\">before<line n=\"1\">Hello</line>after</dialog>\n"
            "  <dialog id=\"d2\"><count>12abc</count><word>abc</word></dialog>\n"
            "</dialogs>\n"
            "<second/>\n");
  auto reader = boost::make_shared<XmlNodeReader>(dir.path("talk.xml"));
  ASSERT_EQ(reader->nodes().size(), 2u);
  auto d = XmlNodeReader::find(reader, "dialogs/dialog");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->text(), "after");  // text split by a child: the part after it
  ASSERT_EQ(d->attributes.size(), 3u);
  // The attributes were given as id, b, a, yet the first one is a, so they are kept ordered by
  // name.
  EXPECT_EQ(d->attributes.begin()->name, "a");
  ASSERT_EQ(d->children.size(), 1u);
  EXPECT_EQ(d->children.front()->text(), "Hello");

  EXPECT_EQ(reader->find("dialogs\\dialog\\line"), reader->find("dialogs/dialog/line"));
  EXPECT_TRUE(reader->find("dialogs/dialog/line"));
  // A trailing or doubled separator, an empty path or a different letter case all miss.
  EXPECT_FALSE(reader->find("dialogs/dialog/"));
  EXPECT_FALSE(reader->find("dialogs//dialog"));
  EXPECT_FALSE(reader->find(""));
  EXPECT_FALSE(reader->find("Dialogs"));
  EXPECT_TRUE(reader->find("second"));

  std::string out = "untouched";
  EXPECT_TRUE(reader->get_attribute("dialogs/dialog", "id", out));
  EXPECT_EQ(out, "d1");
  EXPECT_FALSE(reader->get_attribute("dialogs/dialog", "ID", out));
  EXPECT_FALSE(XmlNodeReader::get_attribute(reader, "nothing", "id", out));
  // Failed lookups leave out as it was.
  EXPECT_EQ(out, "d1");

  auto second = *std::next(reader->find("dialogs")->children.begin());
  EXPECT_EQ(second->children.front()->text_as_int(), 12);
  // The leading digits of "12abc" give 12; text with no leading digits gives 0.
  EXPECT_EQ(second->children.back()->text_as_int(), 0);
  reader.reset();
  EXPECT_EQ(second->children.front()->name, "count");  // nodes outlive the reader
}

TEST(XmlNodeTree, MalformedSpotEndsOnlyItsNode) {
  varnok_test::TempDir dir;
  dir.write("bad.xml", "<r><a><b></c><d/></a><e/></r><next/>");
  XmlNodeReader reader;
  ASSERT_TRUE(reader.load(dir.path("bad.xml")));
  // b ends at the fault; reading goes on with d as a child of a.
  EXPECT_TRUE(reader.find("r/a/b"));
  EXPECT_TRUE(reader.find("r/a/d"));
  EXPECT_TRUE(reader.find("r/e"));
  EXPECT_TRUE(reader.find("next"));
  EXPECT_FALSE(reader.load(""));
  EXPECT_FALSE(reader.load(dir.path("missing.xml")));
  // A failed load leaves the reader with no nodes and drops the ones loaded before.
  EXPECT_TRUE(reader.nodes().empty());
}

TEST(XmlNodeTree, DeepTreesAreReleasedWithoutRecursion) {
  auto root = boost::make_shared<Node>("r");
  Node* tip = root.get();
  // Builds a chain 200000 levels deep, with each child owned by its parent.
  for (int i = 0; i < 200000; ++i) {
    tip->children.push_back(boost::make_shared<Node>("n"));
    tip = tip->children.back().get();
  }
  root.reset();  // must not exhaust the stack
  SUCCEED();
}

}  // namespace
