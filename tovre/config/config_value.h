// Global typed configuration values. Each is declared with its key path and
// default and registers with its document when built (during static
// initialisation):
//
//   static tovre::larkui::ConfigValueReadOnly<int> num_lifes("game/@num_lifes", 3);
//   ... num_lifes.value() ...
//
// Application values (ConfigValueReadOnly) read the application document,
// user values the user document. The read-only kinds copy the value at load
// (until then they hold zero / false / empty); UserConfigValue<bool> keeps no
// copy and reads and writes the user document each time. When several
// globals share a key, the first one registered writes its default.
#pragma once

#include <string>

#include "tovre/config/config_document.h"

namespace tovre::larkui {

class BasicConfigValue {
 public:
  virtual ~BasicConfigValue();
  // Writes the default when the key is missing and takes the value; the
  // result tells the document whether it changed (see the kinds).
  virtual bool load() = 0;

  const std::string& key() const { return key_; }
  ConfigDocument& document() const { return *document_; }

 protected:
  BasicConfigValue(ConfigDocument& document, const char* key);

 private:
  ConfigDocument* document_;
  std::string key_;
};

namespace detail {
bool read_value(const ConfigDocument& d, const std::string& key, bool def);
int read_value(const ConfigDocument& d, const std::string& key, int def);
unsigned int read_value(const ConfigDocument& d, const std::string& key, unsigned int def);
float read_value(const ConfigDocument& d, const std::string& key, float def);
std::string read_value(const ConfigDocument& d, const std::string& key, const std::string& def);
void write_value(ConfigDocument& d, const std::string& key, bool value);
void write_value(ConfigDocument& d, const std::string& key, int value);
void write_value(ConfigDocument& d, const std::string& key, unsigned int value);
void write_value(ConfigDocument& d, const std::string& key, float value);
void write_value(ConfigDocument& d, const std::string& key, const std::string& value);
// Logs a user setting that did not convert and writes the default over it.
void log_bad_user_value(const std::string& key, const char* what);
}  // namespace detail

// An application setting (bool, int, unsigned int, float or std::string).
// load answers true when the key was missing.
template <class T>
class ConfigValueReadOnly : public BasicConfigValue {
 public:
  ConfigValueReadOnly(const char* key, T default_value)
      : ConfigValueReadOnly(app_config(), key, std::move(default_value)) {}
  // Bound to another document (tests).
  ConfigValueReadOnly(ConfigDocument& document, const char* key, T default_value)
      : BasicConfigValue(document, key), default_(std::move(default_value)), value_() {}

  bool load() override {
    bool missing = !document().has(key());
    if (missing) detail::write_value(document(), key(), default_);
    value_ = detail::read_value(document(), key(), default_);
    return missing;
  }

  T value() const { return value_; }
  operator T() const { return value_; }
  const T& default_value() const { return default_; }

 private:
  T default_;
  T value_;
};

// A user setting read once at load (bool or int). load always answers true.
// A text that does not convert is logged and replaced by the default.
template <class T>
class UserConfigValueReadOnly : public BasicConfigValue {
 public:
  UserConfigValueReadOnly(const char* key, T default_value)
      : UserConfigValueReadOnly(user_config(), key, default_value) {}
  UserConfigValueReadOnly(ConfigDocument& document, const char* key, T default_value)
      : BasicConfigValue(document, key), default_(default_value), value_() {}

  bool load() override {
    if (!document().has(key())) detail::write_value(document(), key(), default_);
    try {
      value_ = detail::read_value(document(), key(), default_);
    } catch (const std::exception& e) {
      detail::log_bad_user_value(key(), e.what());
      detail::write_value(document(), key(), default_);
      value_ = default_;
    }
    return true;
  }

  T value() const { return value_; }
  operator T() const { return value_; }
  const T& default_value() const { return default_; }

 private:
  T default_;
  T value_;
};

// A user setting read and written in the user document on every use (bool).
template <class T>
class UserConfigValue;

template <>
class UserConfigValue<bool> : public BasicConfigValue {
 public:
  UserConfigValue(const char* key, bool default_value) : UserConfigValue(user_config(), key, default_value) {}
  UserConfigValue(ConfigDocument& document, const char* key, bool default_value)
      : BasicConfigValue(document, key), default_(default_value) {}

  bool load() override;

  bool get() const { return document().get_bool(key(), default_); }
  void set(bool value) { document().set_bool(key(), value); }
  bool default_value() const { return default_; }

 private:
  bool default_;
};

}  // namespace tovre::larkui
