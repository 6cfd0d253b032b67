/*
 * Checks the Lark text helpers and character decoders by feeding fixed inputs and comparing the
 * results with expected values. The helpers covered are integer and hex parsing, thousands
 * grouping, XML entity decoding and encoding, case-insensitive search, narrow and wide conversion,
 * and printf-style formatting. The decoder tests pull bytes from ByteFeed, a ByteSource over a
 * string. Each decoded character is rendered as hex, so a whole sequence compares as one string.
 */
#include "tovre/text/text_utils.h"

#include <gtest/gtest.h>

#include <string>

#include "tovre/text/char_decoders.h"

namespace {

TEST(TextUtils, ParseInt) {
  struct {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"0x1F", true, 31}, {"-12", true, -12}, {"12a", false, 0}, {"x1", false, 0}, {"", false, 0},
      {"0x", true, 0},    {"-", true, 0},     {"-0x1F", false, 0}, {"0XfF", true, 255}, {"007", true, 7},
  };
  for (const auto& c : cases) {
    // Starting at 99 rather than 0 shows that the parser writes its output even on failure, since
    // every failing case expects 0; "0x" and "-" succeed with 0, while a sign before a hex prefix
    // fails.
    int v = 99;
    EXPECT_EQ(Lark::parse_int(c.text, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
    int w = 99;
    // to_wide feeds the same ASCII text to the wide parser, so the narrow and wide paths must
    // agree case by case.
    EXPECT_EQ(Lark::parse_int_wide(Lark::to_wide(c.text), &w), c.ok) << c.text;
    EXPECT_EQ(w, c.value) << c.text;
  }
}

TEST(TextUtils, ParseHexAndThousands) {
  int v = 0;
  EXPECT_TRUE(Lark::parse_hex("1f", &v));
  EXPECT_EQ(v, 31);
  // The 0x prefix is rejected here and the output is still set to 0; eight digits fill the 32-bit
  // pattern, read back as the signed int -1, and nine digits fail.
  EXPECT_FALSE(Lark::parse_hex("0x1f", &v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(Lark::parse_hex("", &v));
  EXPECT_TRUE(Lark::parse_hex("FFFFFFFF", &v));
  EXPECT_EQ(v, -1);
  EXPECT_FALSE(Lark::parse_hex("123456789", &v));

  // Digits are grouped in threes from the right, and the minus sign stays ahead of the first
  // group.
  EXPECT_EQ(ThousandsSeparated(0), "0");
  EXPECT_EQ(ThousandsSeparated(999), "999");
  EXPECT_EQ(ThousandsSeparated(1000), "1,000");
  EXPECT_EQ(ThousandsSeparated(1234567), "1,234,567");
  EXPECT_EQ(ThousandsSeparated(-1234), "-1,234");
}

TEST(TextUtils, EntitiesAndSearch) {
  // Per these cases, &cr; becomes a newline and &nbsp; a space; an unknown entity such as &copy;
  // or an empty &; leaves a bare "&"; an ampersand with no semicolon stays as written.
  EXPECT_EQ(Lark::decode_xml_entities("a &lt;b&gt; &amp;&cr;"), "a <b> &\n");
  EXPECT_EQ(Lark::decode_xml_entities("&copy; x"), "& x");
  EXPECT_EQ(Lark::decode_xml_entities("AT&T"), "AT&T");
  EXPECT_EQ(Lark::decode_xml_entities("&quot;&apos;&nbsp;&;"), "\"' &");
  EXPECT_EQ(Lark::decode_xml_entities_wide(u"&lt;\u0416&gt;"), u"<\u0416>");

  const std::string tricky = "a \"b\" <c> & &amp; 'd'";
  // Encoding escapes double quotes, "<" and "&" but leaves ">" and single quotes, and decoding the
  // result gives the input back.
  EXPECT_EQ(Lark::encode_xml_entities(tricky), "a &quot;b&quot; &lt;c> &amp; &amp;amp; 'd'");
  EXPECT_EQ(Lark::decode_xml_entities(Lark::encode_xml_entities(tricky)), tricky);

  // The result is the match index or -1; an empty needle matches at 0, except in an empty
  // haystack, which gives -1.
  EXPECT_EQ(Lark::find_no_case("Hello World", "WORLD"), 6);
  EXPECT_EQ(Lark::find_no_case("abc", "d"), -1);
  EXPECT_EQ(Lark::find_no_case("abc", ""), 0);
  EXPECT_EQ(Lark::find_no_case("", ""), -1);
}

TEST(TextUtils, NarrowWideAndCase) {
  // Narrowing keeps each unit only while all are at most U+00FF; one higher unit empties the whole
  // result. Case changes touch only ASCII letters.
  EXPECT_EQ(Lark::to_narrow(u"a\u00E9\u00FF"), "a\xE9\xFF");
  EXPECT_EQ(Lark::to_narrow(u"a\u0100"), "");
  EXPECT_EQ(Lark::to_wide("\xE9"), u"\u00E9");
  EXPECT_EQ(Lark::to_upper("abz\xE9"), "ABZ\xE9");
  EXPECT_EQ(Lark::to_lower("ABZ"), "abz");
  EXPECT_EQ(Lark::trim(" \t a b \r\n"), "a b");
}

TEST(TextUtils, FormatText) {
  // A 160-character result and a 5000-character one check that the output is neither cut short nor
  // padded, whatever its length.
  std::string exact(160, 'x');
  EXPECT_EQ(Lark::format_text("%s", exact.c_str()), exact);
  std::string longer(5000, 'y');
  EXPECT_EQ(Lark::format_text("<%s>", longer.c_str()), "<" + longer + ">");
  EXPECT_EQ(Lark::format_text("%d-%s", 42, "a"), "42-a");
}

// Hands out the string one byte at a time as 0..255, then -1; the unsigned char cast keeps bytes
// above 0x7F from turning negative and reading as end of input.
class ByteFeed : public Lark::ByteSource {
 public:
  explicit ByteFeed(std::string s) : s_(std::move(s)) {}
  int next() override { return pos_ < s_.size() ? static_cast<unsigned char>(s_[pos_++]) : -1; }

 private:
  std::string s_;
  size_t pos_ = 0;
};

// Decodes the whole input: characters as hex, "!" for malformed, "." for end.
std::string decode_utf8(const std::string& bytes) {
  ByteFeed in(bytes);
  Lark::DecoderState st;
  std::string out;
  // The cap of 20 calls stops a decoder that never reports end; malformed results continue, so
  // recovery after an error shows in the output.
  for (int i = 0; i < 20; ++i) {
    char16_t c = 0;
    auto r = Lark::decode_utf8_char(in, st, c);
    if (r == Lark::DecodeResult::end) return out + ".";
    if (r == Lark::DecodeResult::malformed) {
      out += "!";
      continue;
    }
    char buf[8];
    // "%04X " plus the terminator takes 6 bytes, which fits in buf.
    std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(c));
    out += buf;
  }
  return out;
}

// Each malformed call adds one "!", so the count of "!" shows how many errors a byte run produced:
// "\xFE\x80" yields two.
TEST(CharDecoders, Utf8) {
  EXPECT_EQ(decode_utf8("A\xC3\xA9"), "0041 00E9 .");
  EXPECT_EQ(decode_utf8("\xEF\xBB\xBF" "A"), "0041 .");             // mark dropped as first character
  EXPECT_EQ(decode_utf8("A\xEF\xBB\xBF"), "0041 FEFF .");           // kept elsewhere
  EXPECT_EQ(decode_utf8("\xC0\x80"), "!.");                          // overlong
  EXPECT_EQ(decode_utf8("\xE0\x80\x80"), "!.");                      // overlong 3
  EXPECT_EQ(decode_utf8("\xED\xA0\x80"), "!.");                      // surrogate
  EXPECT_EQ(decode_utf8("\xEF\xBF\xBE" "A"), "!0041 .");             // FFFE
  EXPECT_EQ(decode_utf8("\x80" "A"), "!0041 .");                     // stray continuation
  EXPECT_EQ(decode_utf8("\xC3"), "!.");                              // cut short
  EXPECT_EQ(decode_utf8("\xC3\x41"), "!.");                          // wrong continuation eats it
  EXPECT_EQ(decode_utf8("\xFE\x80"), "!!.");                         // seven leading ones
  EXPECT_EQ(decode_utf8("\xF0\x9F\x98\x80"), "F600 .");              // U+1F600 kept as low 16 bits
}

std::string decode_utf16(const std::string& bytes) {
  ByteFeed in(bytes);
  Lark::DecoderState st;
  std::string out;
  for (int i = 0; i < 20; ++i) {
    char16_t c = 0;
    auto r = Lark::decode_utf16_char(in, st, c);
    // Stops at the first result that is not ok, so an error and the end of input both show only as
    // ".".
    if (r != Lark::DecodeResult::ok) return out + ".";
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(c));
    out += buf;
  }
  return out;
}

TEST(CharDecoders, Utf16) {
  // The mark picks the byte order; with no mark, case 146 reads little-endian, and a trailing odd
  // byte ends the input.
  EXPECT_EQ(decode_utf16(std::string("\xFF\xFE" "A\0", 4)), "0041 .");
  EXPECT_EQ(decode_utf16(std::string("\xFE\xFF\0A\x04\x16", 6)), "0041 0416 .");
  EXPECT_EQ(decode_utf16(std::string("A\0B", 3)), "0041 .");                       // odd byte ends
  // The pair decodes to a character above U+FFFF, and, as in the UTF-8 test, only its low 16 bits
  // remain.
  EXPECT_EQ(decode_utf16(std::string("\x3D\xD8\x00\xDE", 4)), "F600 .");          // surrogate pair
  EXPECT_EQ(decode_utf16(std::string("\x3D\xD8" "A\0", 4)), ".");                 // high without low
}

}  // namespace
