// Text and number helpers of the framework: 8-bit and wide text, case
// folding, trimming, number parsing and formatting, XML entities,
// case-insensitive search. Stateless; safe to call from any thread.
//
// 8-bit text is windows-1251. "Wide" text is 16-bit (std::u16string);
// conversion between the two keeps the byte value (0..255), as the classic C
// locale does.
#pragma once

#include <cstdarg>
#include <string>

namespace Lark {

// Every byte 0..255 becomes the wide character of the same value.
std::u16string to_wide(const std::string& text);
std::u16string to_wide_text(const std::string& text);

// Every character up to U+00FF becomes the byte of the same value; a text
// holding any character above U+00FF gives the empty string.
std::string to_narrow(const std::u16string& text);
std::string to_narrow_text(const std::u16string& text);

std::string copy_string(const std::string& text);

// ASCII case mapping (the classic C locale), byte by byte.
std::string to_upper(const std::string& text);
std::string to_lower(const std::string& text);
std::u16string to_upper_wide(const std::u16string& text);

// Leading and trailing white space (blank, tab, LF, VT, FF, CR) removed.
std::string trim(const std::string& text);

// Decimal, or hexadecimal after "0x" / "0X" at index 1 ("0x1F"); a leading
// '-' negates ("-0x1F" is refused). Any other character: out = 0, false.
// The empty text: false. A lone '-': 0 and true.
bool parse_int(const std::string& text, int* out);
bool parse_int_wide(const std::u16string& text, int* out);

// Plain hexadecimal digits, first one most significant, up to 8 digits.
// The empty text gives true and 0.
bool parse_hex(const std::string& text, int* out);

// printf-style formatting into a string (at most 1,310,720 characters).
std::string format_text(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
std::string vformat_text(const char* format, va_list args);

// Replaces the entities lt, gt, amp, quot, apos, nbsp (a blank) and cr (a line
// feed); any other name between '&' and a later ';' gives a lone '&'. An '&'
// with no ';' after it stays. No numeric references.
std::string decode_xml_entities(const std::string& text);
std::u16string decode_xml_entities_wide(const std::u16string& text);

// The reverse for writers of attribute values and texts: '"', '<' and '&'
// become "&quot;", "&lt;" and "&amp;", so the reader gives the text back.
std::string encode_xml_entities(const std::string& text);

// Index of the first case-insensitive occurrence of word in text, -1 when
// absent; an empty word is found at 0 in a non-empty text.
int find_no_case(const char* text, const char* word);

}  // namespace Lark

// 1234567 -> "1,234,567"; a negative value keeps its sign in front.
std::string ThousandsSeparated(int value);
