/*
 * Converts and inspects text without any locale. 8-bit and 16-bit strings map byte value to
 * character value, case mapping and trimming go by ASCII only, and numbers are parsed digit by
 * digit. Entity decoding and integer parsing are templates shared by the 8-bit and wide entry
 * points, so both widths behave alike. Formatting grows a buffer until vsnprintf's output fits or
 * a size cap is reached.
 */
#include "tovre/text/text_utils.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace Lark {

std::u16string to_wide(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (unsigned char c : text) out.push_back(static_cast<char16_t>(c));
  return out;
}

std::u16string to_wide_text(const std::string& text) { return to_wide(text); }

std::string to_narrow(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c > 0xFF) return std::string();
    out.push_back(static_cast<char>(c));
  }
  return out;
}

std::string to_narrow_text(const std::u16string& text) { return to_narrow(text); }

std::string copy_string(const std::string& text) { return text; }

namespace {

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// Blank and the controls 9 to 13 count as space; bytes from 0x80 up never do.
bool is_space(unsigned c) { return c == ' ' || (c >= 9 && c <= 13); }

template <class Str>
bool parse_int_impl(const Str& text, int* out) {
  *out = 0;
  if (text.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (text[0] == '-') {
    negative = true;
    i = 1;
  }
  unsigned base = 10;
  uint32_t value = 0;
  for (; i < text.size(); ++i) {
    unsigned c = static_cast<unsigned>(text[i]);
    // An 'x' is the base marker only at index 1 before any nonzero digit. So "0x1F" gives 0, then
    // base 16, then 1 and 31, while "-0x1F" meets its 'x' at index 2 and fails.
    if ((c == 'x' || c == 'X') && i == 1 && value == 0 && base == 10) {
      base = 16;
      continue;
    }
    unsigned digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else {
      *out = 0;
      return false;
    }
    value = value * base + digit;
  }
  if (negative) value = 0u - value;
  *out = static_cast<int>(value);
  return true;
}

template <class Str>
Str decode_entities_impl(const Str& text) {
  using Ch = typename Str::value_type;
  Str out;
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    Ch c = text[i];
    if (c != Ch('&')) {
      out.push_back(c);
      ++i;
      continue;
    }
    // Only the first ';' after the '&' ends the name. So "a & b; c" reads the name " b", which is
    // unknown, and gives "a & c".
    size_t semi = text.find(Ch(';'), i + 1);
    if (semi == Str::npos) {
      // With no later ';', the rest of the text is copied unchanged, this '&' included.
      out.append(text, i, Str::npos);
      break;
    }
    Str name = text.substr(i + 1, semi - i - 1);
    auto is = [&name](const char* s) {
      size_t len = std::strlen(s);
      if (name.size() != len) return false;
      for (size_t k = 0; k < len; ++k)
        if (name[k] != static_cast<Ch>(s[k])) return false;
      return true;
    };
    if (is("lt")) out.push_back(Ch('<'));
    else if (is("gt")) out.push_back(Ch('>'));
    else if (is("amp")) out.push_back(Ch('&'));
    else if (is("quot")) out.push_back(Ch('"'));
    else if (is("apos")) out.push_back(Ch('\''));
    else if (is("nbsp")) out.push_back(Ch(' '));
    else if (is("cr")) out.push_back(Ch('\n'));
    else out.push_back(Ch('&'));
    i = semi + 1;
  }
  return out;
}

}  // namespace

std::string to_upper(const std::string& text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

std::string to_lower(const std::string& text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::u16string to_upper_wide(const std::u16string& text) {
  std::u16string out(text);
  for (char16_t& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return out;
}

std::string trim(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && is_space(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && is_space(static_cast<unsigned char>(text[e - 1]))) --e;
  return text.substr(b, e - b);
}

bool parse_int(const std::string& text, int* out) { return parse_int_impl(text, out); }
bool parse_int_wide(const std::u16string& text, int* out) { return parse_int_impl(text, out); }

bool parse_hex(const std::string& text, int* out) {
  *out = 0;
  // More than 8 digits cannot fit 32 bits, so such text is refused before any digit is read, with
  // out left at 0.
  if (text.size() > 8) return false;
  uint32_t value = 0;
  for (char ch : text) {
    unsigned c = static_cast<unsigned char>(ch);
    unsigned digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else return false;
    // Each digit shifts the value by four bits: "1F" gives 0x1, then 0x1F = 31.
    value = (value << 4) | digit;
  }
  *out = static_cast<int>(value);
  return true;
}

std::string vformat_text(const char* format, va_list args) {
  constexpr size_t kLimit = 1310720;
  std::vector<char> buffer(160);
  for (;;) {
    va_list copy;
    // Each vsnprintf pass consumes its va_list, so every attempt formats from a fresh copy and
    // args stays usable for the retry.
    va_copy(copy, args);
    int n = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
    va_end(copy);
    if (n < 0) return std::string();
    // vsnprintf returns the full length it needed, so a smaller result fit together with its
    // terminator. Example: a 300-character result overflows the first 160 bytes, the buffer grows
    // to 301, and the second pass fits.
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    // Once the buffer is at the cap, the text is cut to kLimit characters instead of growing
    // further.
    if (buffer.size() >= kLimit + 1) return std::string(buffer.data(), kLimit);
    size_t want = static_cast<size_t>(n) + 1;
    buffer.resize(want > kLimit + 1 ? kLimit + 1 : want);
  }
}

std::string format_text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = vformat_text(format, args);
  va_end(args);
  return s;
}

std::string decode_xml_entities(const std::string& text) { return decode_entities_impl(text); }
std::u16string decode_xml_entities_wide(const std::u16string& text) { return decode_entities_impl(text); }

std::string encode_xml_entities(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // Only these three characters are encoded; '>' and '\'' pass through unchanged.
  for (char c : text) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '&': out += "&amp;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

int find_no_case(const char* text, const char* word) {
  if (!text || !word) return -1;
  size_t tn = std::strlen(text), wn = std::strlen(word);
  if (wn == 0) return tn > 0 ? 0 : -1;
  if (wn > tn) return -1;
  // Tries every start position, comparing by ASCII lower case until the whole word matches.
  for (size_t i = 0; i + wn <= tn; ++i) {
    size_t k = 0;
    while (k < wn && ascii_lower(text[i + k]) == ascii_lower(word[k])) ++k;
    if (k == wn) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace Lark

std::string ThousandsSeparated(int value) {
  // The magnitude is taken in unsigned arithmetic, so the most negative int, whose negation does
  // not fit an int, still gives its digits.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string out;
  size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    // A comma goes before each digit that has a multiple of three digits left, counting itself:
    // for "1234567" (n = 7) that is at i = 1 and i = 4.
    if (i > 0 && (n - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return value < 0 ? "-" + out : out;
}
