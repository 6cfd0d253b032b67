/*
 * Tests Lark::XMLParser by rendering every record it returns as compact text and comparing that
 * text with an expected string. read_all opens the file and calls read_element until it returns
 * false. When the failure is an error rather than the end, it appends the error text and line. A
 * parameterized table covers tags, attributes, text, comments, instructions, entities, errors and
 * encodings. Further tests check that Cyrillic text in marked UTF-8 and UTF-16 files comes out as
 * windows-1251 bytes, and cover open failure, recovery after an error and line counting.
 */
#include "tovre/xml/xml_parser.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tests/common/temp_dir.h"

namespace {

// Every element the reader hands out, as text: S(section|name|a=1,b=2),
// E(section|name), T(section|text), I(name|body); then "!error@line" when the
// last call failed with an error.
std::string read_all(const std::string& file, int max_elements = 100) {
  Lark::XMLParser parser;
  // An open failure shows the error text in place of any records.
  if (!parser.open(file)) return "open failed: " + parser.error_text();
  Lark::XmlElementRecord r;
  std::string out;
  for (int i = 0; i < max_elements; ++i) {
    // False without has_error is the normal end; with it, the error is recorded and read_all
    // stops, though the parser itself can go on (see GoesOnAfterAnErrorAndKeepsSections).
    if (!parser.read_element(r)) {
      if (parser.has_error()) out += "!" + parser.error_text() + "@" + std::to_string(parser.line_number());
      return out;
    }
    // section is the "/"-joined path of the elements above a start record; on an end record it
    // includes the element itself, as in E(r/a|a).
    switch (r.kind) {
      case Lark::XmlElementKind::start: {
        out += "S(" + r.section + "|" + r.value + "|";
        bool first = true;
        for (const auto& [k, v] : r.attributes) {
          out += (first ? "" : ",") + k + "=" + v;
          first = false;
        }
        out += ")";
        break;
      }
      case Lark::XmlElementKind::end: out += "E(" + r.section + "|" + r.value + ")"; break;
      case Lark::XmlElementKind::text: out += "T(" + r.section + "|" + r.value + ")"; break;
      case Lark::XmlElementKind::instruction: out += "I(" + r.value + "|" + r.body + ")"; break;
      default: out += "?"; break;
    }
  }
  // "..." marks that max_elements records were read without reaching the end.
  return out + "...";
}

struct Case {
  const char* name;
  std::string input;
  std::string expected;
};

// Each Case becomes one test instance, named by the lambda given to INSTANTIATE_TEST_SUITE_P.
class XmlReaderCases : public ::testing::TestWithParam<Case> {};

TEST_P(XmlReaderCases, ReadsAsSpecified) {
  varnok_test::TempDir dir;
  dir.write("t.xml", GetParam().input);
  EXPECT_EQ(read_all(dir.path("t.xml")), GetParam().expected) << GetParam().name;
}

// Expected behaviour, read from the cases: self-closing tags give a start and an end record; only
// double quotes are stripped from values (d='x' keeps its quotes); a repeated attribute leaves one
// entry with the last value; runs of white space in text collapse to one space and the ends are
// trimmed; "<!--" must be followed by white space to open a comment; each error reports the line
// where it was found; marked UTF-8 and UTF-16 text comes out in windows-1251, with "?" for a
// character the code page lacks.
const Case kCases[] = {
    {"empty", "", ""},
    {"only_white", "  \r\n\t \n", ""},
    {"self_closing", "<r><a/></r>", "S(|r|)S(r|a|)E(r/a|a)E(r|r)"},
    {"self_closing_blank", "<r><a /></r>", "S(|r|)S(r|a|)E(r/a|a)E(r|r)"},
    {"self_closing_unquoted_last", "<r><a x=1/></r>", "S(|r|)S(r|a|x=1)E(r/a|a)E(r|r)"},
    {"self_closing_quoted_blank", "<r><a x=\"1\" /></r>", "S(|r|)S(r|a|x=1)E(r/a|a)E(r|r)"},
    {"self_closing_quoted_value_slash", "<a x=\"v/\">", "S(|a|x=v)E(a|a)"},
    {"attributes", "<a b=\"1\" c = 2 d='x' e=\"\" b=\"3\"></a>", "S(|a|b=3,c=2,d='x',e=)E(a|a)"},
    {"equals_in_quotes", "<a u=\"p?q=1\"/>", "S(|a|u=p?q=1)E(a|a)"},
    {"text_white_space", "<a>  hello \r\n  world  </a>", "S(|a|)T(a|hello world)E(a|a)"},
    {"text_quotes", "<a>say \"x  <y>\" ok</a>", "S(|a|)T(a|say \"x  <y>\" ok)E(a|a)"},
    {"comment", "<a><!-- c -- d --><b/></a>", "S(|a|)S(a|b|)E(a/b|b)E(a|a)"},
    {"comment_needs_white", "<a><!--x--></a>", "S(|a|)S(a|!--x--|)!End 'a' Doesn't Match Start '!--x--'@1"},
    {"mismatch", "<a>\n<b>\n</c>", "S(|a|)S(a|b|)!End 'c' Doesn't Match Start 'b'@3"},
    {"end_at_top", "</a>", "!Unexpected End@1"},
    {"instruction", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><r/>",
     "I(xml| version=\"1.0\" encoding=\"windows-1251\")S(|r|)E(r|r)"},
    {"entities", "<a x=\"&lt;&amp;&quot;\">&lt;b&gt; &copy; x AT&T</a>", "S(|a|x=<&\")T(a|<b> & x AT&T)E(a|a)"},
    {"unexpected_lt", "<a <b>", "!Unexpected '<'@1"},
    {"unexpected_gt", "<a>\n>", "S(|a|)!Unexpected '>'@2"},
    {"unexpected_eof", "<a x=\"1", "!Unexpected End of File@1"},
    {"illegal_control", "<a>\x01</a>", "S(|a|)!Illegal Character@1"},
    {"line_in_comment_and_quotes", "<a x=\"1\n2\"><!-- \n -->\n\n</b>", "S(|a|x=1\n2)!End 'b' Doesn't Match Start 'a'@5"},
    {"byte_text", "<a x=\"\xE9\xFF\"/>", "S(|a|x=\xE9\xFF)E(a|a)"},
    {"utf8_bom_char_not_in_code_page", "\xEF\xBB\xBF<a x=\"\xC3\xA9\"/>", "S(|a|x=?)E(a|a)"},
    {"utf8_cyrillic", "\xEF\xBB\xBF<a x=\"\xD0\x96\">\xD0\x96</a>", "S(|a|x=\xC6)T(a|\xC6)E(a|a)"},
    {"utf8_malformed", "\xEF\xBB\xBF<a>\xC0\x80</a>", "S(|a|)!Illegal Character@1"},
    {"utf16_le", std::string("\xFF\xFE<\0a\0 \0x\0=\0\"\0\x16\x04\"\0/\0>\0", 22), "S(|a|x=\xC6)E(a|a)"},
    {"utf16_be", std::string("\xFE\xFF\0<\0a\0/\0>", 10), "S(|a|)E(a|a)"},
};

// A Cyrillic sentence with punctuation from the upper half of windows-1251,
// one character the code page lacks and one above U+FFFF; "Ц" and "л" have
// the low bytes of "&" and ";".
const char32_t kSentence[] = {0x0426, 0x044B, 0x043F, 0x043B, 0x0451, 0x043D, 0x043E, 0x043A, 0x0020, 0x0438, 0x0020, 0x043B, 0x0438, 0x0441, 0x0430, 0x003A, 0x0020, 0x00AB, 0x0401, 0x0436, 0x00BB, 0x0020, 0x2014, 0x0020, 0x2116, 0x0035, 0x002C, 0x0020, 0x20AC, 0x0020, 0x4E2D, 0x0020, 0x1F600};
// One byte per entry of kSentence, in the same order, so the two tables must keep the same length
// (33 each).
const unsigned char kSentence1251[] = {0xD6, 0xFB, 0xEF, 0xEB, 0xB8, 0xED, 0xEE, 0xEA, 0x20, 0xE8, 0x20, 0xEB, 0xE8, 0xF1, 0xE0, 0x3A, 0x20, 0xAB, 0xA8, 0xE6, 0xBB, 0x20, 0x97, 0x20, 0xB9, 0x35, 0x2C, 0x20, 0x88, 0x20, 0x3F, 0x20, 0x3F};

// Encodes each code point by range: 1 byte below 0x80, 2 below 0x800, 3 below 0x10000, else 4. For
// example, 0x0426 gives 0xC0|0x10 = 0xD0, then 0x80|0x26 = 0xA6.
std::string utf8_of(const char32_t* text, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    const char32_t c = text[i];
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Code points below 0x10000 become one unit; others become a surrogate pair. For example, 0x1F600
// - 0x10000 = 0xF600 gives 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00. The lambda writes each
// unit in the chosen byte order.
std::string utf16_of(const char32_t* text, size_t n, bool big_endian) {
  std::string out;
  const auto unit = [&](char16_t u) {
    const char lo = char(u & 0xFF), hi = char(u >> 8);
    out += big_endian ? hi : lo;
    out += big_endian ? lo : hi;
  };
  for (size_t i = 0; i < n; ++i) {
    const char32_t c = text[i];
    if (c < 0x10000) {
      unit(char16_t(c));
    } else {
      unit(char16_t(0xD800 + ((c - 0x10000) >> 10)));
      unit(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  return out;
}

// The markup pieces are plain ASCII, so each char maps to its own code point.
std::u32string ascii32(const char* text) {
  std::u32string out;
  for (; *text; ++text) out += char32_t(*text);
  return out;
}

TEST(XmlReader, MarkedFilesGiveCyrillicTextAsWindows1251) {
  const std::u32string sentence(std::begin(kSentence), std::end(kSentence));
  // The sentence appears both as an attribute value and as element text, so both conversion paths
  // are checked against the same bytes.
  const std::u32string doc = ascii32("<a x=\"") + sentence + ascii32("\">") + sentence + ascii32("</a>");
  const std::string cp1251(std::begin(kSentence1251), std::end(kSentence1251));
  const std::string expected = "S(|a|x=" + cp1251 + ")T(a|" + cp1251 + ")E(a|a)";
  struct File {
    const char* name;
    std::string bytes;
  };
  // Three encodings of the same document, each led by its byte order mark, must all give the same
  // records.
  const File files[] = {
      {"utf-8 with mark", "\xEF\xBB\xBF" + utf8_of(doc.data(), doc.size())},
      {"utf-16 little-endian", std::string("\xFF\xFE") + utf16_of(doc.data(), doc.size(), false)},
      {"utf-16 big-endian", std::string("\xFE\xFF") + utf16_of(doc.data(), doc.size(), true)},
  };
  varnok_test::TempDir dir;
  for (const File& f : files) {
    dir.write("t.xml", f.bytes);
    EXPECT_EQ(read_all(dir.path("t.xml")), expected) << f.name;
  }
  // The same text stored in windows-1251 without a mark reads byte for byte.
  dir.write("t.xml", "<a x=\"" + cp1251 + "\">" + cp1251 + "</a>");
  EXPECT_EQ(read_all(dir.path("t.xml")), expected);
}

// Instance names come from Case::name, so each name must be unique and a valid test name.
INSTANTIATE_TEST_SUITE_P(Cases, XmlReaderCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XmlReader, MissingFileGivesOpenError) {
  Lark::XMLParser parser;
  // A failed open sets has_error, leaves the line number at 0, and makes later reads return false.
  EXPECT_FALSE(parser.open("/nonexistent/folder/file.xml"));
  EXPECT_TRUE(parser.has_error());
  EXPECT_EQ(parser.error_text(), "Unable to open file /nonexistent/folder/file.xml");
  EXPECT_EQ(parser.line_number(), 0);
  Lark::XmlElementRecord r;
  EXPECT_FALSE(parser.read_element(r));
}

TEST(XmlReader, GoesOnAfterAnErrorAndKeepsSections) {
  varnok_test::TempDir dir;
  dir.write("t.xml", "<a><b></c><d/></b></a>");
  Lark::XMLParser parser;
  ASSERT_TRUE(parser.open(dir.path("t.xml")));
  // The line number is already 1 after open, before any read.
  EXPECT_EQ(parser.line_number(), 1);
  Lark::XmlElementRecord r;
  ASSERT_TRUE(parser.read_element(r));
  ASSERT_TRUE(parser.read_element(r));
  // The mismatched </c> does not close b: the records that follow keep b open, so d is filed under
  // a/b, and then b and a close normally.
  EXPECT_FALSE(parser.read_element(r));
  EXPECT_EQ(parser.error_text(), "End 'c' Doesn't Match Start 'b'");
  // The reader goes on after the offending character.
  ASSERT_TRUE(parser.read_element(r));
  EXPECT_EQ(r.kind, Lark::XmlElementKind::start);
  EXPECT_EQ(r.value, "d");
  EXPECT_EQ(r.section, "a/b");
  ASSERT_TRUE(parser.read_element(r));
  EXPECT_EQ(r.kind, Lark::XmlElementKind::end);
  EXPECT_EQ(r.section, "a/b/d");
  ASSERT_TRUE(parser.read_element(r));
  EXPECT_EQ(r.value, "b");
  ASSERT_TRUE(parser.read_element(r));
  EXPECT_EQ(r.value, "a");
  EXPECT_EQ(r.section, "a");
  EXPECT_FALSE(parser.read_element(r));
}

TEST(XmlReader, CountsLinesAcrossTheFile) {
  varnok_test::TempDir dir;
  dir.write("t.xml", "<a>\r\n  <b/>\r\n  <c>\r\n</a>");
  Lark::XMLParser parser;
  ASSERT_TRUE(parser.open(dir.path("t.xml")));
  Lark::XmlElementRecord r;
  while (parser.read_element(r)) {
  }
  EXPECT_EQ(parser.error_text(), "End 'a' Doesn't Match Start 'c'");
  EXPECT_EQ(parser.line_number(), 4);
}

}  // namespace
