// The configuration store: an XML document of settings addressed by key
// paths "element/@attribute" (element path below the root element). There
// are two documents, the application's (shipped settings) and the user's
// (the player's options). Settings are declared as global configuration
// values (config_value.h) that register with their document before it is
// loaded; loading the values writes every missing key with its default, so
// that a saved file lists every known key.
//
// Files are written as windows-1251 XML with CRLF line ends, one attribute
// per line; texts are escaped (", <, &) so any text reads back unchanged.
// A document is saved as every file kept for the player is
// (tovre/kept_files.h): only when it changed, through a temporary file and
// a rename; a failure leaves the previous file intact and is logged and
// told to the player by the kept file.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tovre/config/config_attribute.h"
#include "tovre/kept_files.h"

namespace tovre::larkui {

class BasicConfigValue;

class ConfigDocument {
 public:
  using AttributeList = std::vector<std::pair<std::string, ConfigAttribute>>;

  ConfigDocument() = default;
  ConfigDocument(const ConfigDocument&) = delete;
  ConfigDocument& operator=(const ConfigDocument&) = delete;

  // Called by the value constructors; values are not owned.
  void register_value(BasicConfigValue* value);
  void unregister_value(BasicConfigValue* value);

  // Empties the document, then reads the file. False only when the file
  // cannot be opened; a malformed file keeps what was read before the fault.
  bool load(const std::string& file_name);
  // load() of every registered value, in registration order; true when any
  // answered true (a key was missing).
  bool load_values();
  // Writes the document to the kept file's path (folders created as
  // needed), as the kept file saves (see above); the result says how it
  // went.
  SaveResult save(const KeptFile& file) const;

  bool has(const std::string& key) const;
  // Adds every key of `other` that this document lacks, with other's text;
  // keys present here keep theirs. Returns how many were added.
  int add_missing(const ConfigDocument& other);

  // A present key converted (a conversion error is thrown), else the default.
  bool get_bool(const std::string& key, bool default_value) const;
  int get_int(const std::string& key, int default_value) const;
  unsigned int get_uint(const std::string& key, unsigned int default_value) const;
  float get_float(const std::string& key, float default_value) const;
  std::string get_string(const std::string& key, const std::string& default_value) const;

  void set_bool(const std::string& key, bool value);
  void set_int(const std::string& key, int value);
  void set_uint(const std::string& key, unsigned int value);
  void set_float(const std::string& key, float value);
  void set_string(const std::string& key, const std::string& value);

  // Appends (name, text) to the key's element without looking for an
  // attribute of that name.
  void add_attribute(const std::string& key, const std::string& text);

  // The document's content, by element path.
  const std::map<std::string, AttributeList>& elements() const { return elements_; }
  // The file's text as save() writes it.
  std::string to_text() const;
  void clear() { elements_.clear(); }

 private:
  const ConfigAttribute* find(const std::string& key) const;
  ConfigAttribute* find(const std::string& key);
  void set_text(const std::string& key, const std::string& text);

  std::vector<BasicConfigValue*> values_;
  std::map<std::string, AttributeList> elements_;
};

// The two documents (created on first use, destroyed at exit).
ConfigDocument& app_config();
ConfigDocument& user_config();

// Splits "a/@b" into the element path "a" and the attribute name "b".
void split_config_key(const std::string& key, std::string& element, std::string& attribute);

// The start-up of the configuration; the application layer calls it
// (tovre::larkui::App::init), and then saves the user document through
// user_file:
// 1. the application document loads app_file ("Cannot load application
//    configuration file" is logged on failure) and its values load: a key
//    the file lacks takes its default in memory only, the program's folder
//    is never written. A text there that does not convert is thrown;
// 2. a user_file that exists but is no well-formed XML document is set
//    aside as damaged (the player told); the user document loads user_file
//    (the keys it lacks taken from shipped_user_file), else
//    shipped_user_file ("Cannot load user configuration file" is logged
//    when both fail); its values load (a user text that does not convert
//    is logged and replaced by the default).
// False only when user_file is damaged and could not be set aside: the
// shipped settings are used for the run, and user_file guards the file
// (nothing saves over it).
bool load_configuration_files(const std::string& app_file, const KeptFile& user_file,
                              const std::string& shipped_user_file);

}  // namespace tovre::larkui
