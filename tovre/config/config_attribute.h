// The text of one configuration setting and its conversions. A text that
// does not convert raises the domain error (reported first) with
// "Cannot convert value to bool" / "Int" / "UInt" / "float".
#pragma once

#include <string>

namespace tovre::larkui {

class ConfigAttribute {
 public:
  ConfigAttribute() = default;
  explicit ConfigAttribute(std::string text) : text_(std::move(text)) {}

  // Exactly "true" or "1" / "false" or "0".
  explicit operator bool() const;
  // The whole text as a decimal integer (optional sign, no white space).
  explicit operator int() const;
  // The whole text as an unsigned decimal integer (no sign).
  explicit operator unsigned int() const;
  // The whole text as a decimal floating-point number.
  explicit operator float() const;

  // bool: "true" / "false"; numbers in decimal; float with 7 significant
  // digits in the general notation (0.032 -> "0.032", 30 -> "30").
  ConfigAttribute& operator=(bool value);
  ConfigAttribute& operator=(int value);
  ConfigAttribute& operator=(unsigned int value);
  ConfigAttribute& operator=(float value);
  ConfigAttribute& operator=(const std::string& value);
  ConfigAttribute& operator=(const char* value);

  const char* c_str() const { return text_.c_str(); }
  const std::string& text() const { return text_; }

  // The texts the setters write.
  static std::string format(bool value);
  static std::string format(int value);
  static std::string format(unsigned int value);
  static std::string format(float value);

 private:
  std::string text_;
};

}  // namespace tovre::larkui
