/*
 * Converts a setting's stored text to bool, int, unsigned int or float, and formats those types
 * back into text. Every numeric parse goes through read_whole with the classic locale, so the
 * decimal point is always "." whatever the global locale is. A text that does not convert in full
 * raises the domain error through throw_domain_error_at.
 */
#include "tovre/config/config_attribute.h"

#include <iomanip>
#include <locale>
#include <sstream>

#include "tovre/exception.h"

namespace tovre::larkui {

namespace {

constexpr const char* kFile = "larkui\\ConfigAttribute";

// Parses the whole text as T. With noskipws, leading white space makes the read fail, and after a
// good read the next character must be the end of the stream: "12" gives 12, while "12x", " 12"
// and "" all fail.
template <class T>
bool read_whole(const std::string& text, T& out) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  in >> std::noskipws >> out;
  if (in.fail()) return false;
  return in.peek() == std::char_traits<char>::eof();
}

}  // namespace

ConfigAttribute::operator bool() const {
  // Only these four exact texts are accepted; "TRUE", "yes" or " 1" throw.
  if (text_ == "true" || text_ == "1") return true;
  if (text_ == "false" || text_ == "0") return false;
  throw_domain_error_at(SourceLocation{kFile, 78, "tovre::larkui::ConfigAttribute::operator`bool'"},
                        "Cannot convert value to bool");
}

ConfigAttribute::operator int() const {
  int v = 0;
  if (!read_whole(text_, v))
    throw_domain_error_at(SourceLocation{kFile, 43, "tovre::larkui::ConfigAttribute::operator`int'"},
                          "Cannot convert value to Int");
  return v;
}

ConfigAttribute::operator unsigned int() const {
  unsigned int v = 0;
  // The stream would take "-1" as 4294967295: a sign is refused.
  if (text_.empty() || text_[0] == '-' || text_[0] == '+' || !read_whole(text_, v))
    throw_domain_error_at(SourceLocation{kFile, 55, "tovre::larkui::ConfigAttribute::operator`unsigned int'"},
                          "Cannot convert value to UInt");
  return v;
}

ConfigAttribute::operator float() const {
  float v = 0;
  if (!read_whole(text_, v))
    throw_domain_error_at(SourceLocation{kFile, 67, "tovre::larkui::ConfigAttribute::operator`float'"},
                          "Cannot convert value to float");
  return v;
}

std::string ConfigAttribute::format(bool value) { return value ? "true" : "false"; }
std::string ConfigAttribute::format(int value) { return std::to_string(value); }
std::string ConfigAttribute::format(unsigned int value) { return std::to_string(value); }
std::string ConfigAttribute::format(float value) {
  // The classic locale keeps "." as the decimal point, so operator float reads the text back under
  // any global locale.
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << std::setprecision(7) << value;
  return out.str();
}

ConfigAttribute& ConfigAttribute::operator=(bool value) {
  text_ = format(value);
  return *this;
}
ConfigAttribute& ConfigAttribute::operator=(int value) {
  text_ = format(value);
  return *this;
}
ConfigAttribute& ConfigAttribute::operator=(unsigned int value) {
  text_ = format(value);
  return *this;
}
ConfigAttribute& ConfigAttribute::operator=(float value) {
  text_ = format(value);
  return *this;
}
ConfigAttribute& ConfigAttribute::operator=(const std::string& value) {
  text_ = value;
  return *this;
}
ConfigAttribute& ConfigAttribute::operator=(const char* value) {
  // A null pointer stores an empty text, which every bool and numeric conversion then refuses.
  text_ = value ? value : "";
  return *this;
}

}  // namespace tovre::larkui
