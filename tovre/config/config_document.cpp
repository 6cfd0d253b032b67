/*
 * Holds a configuration XML document as a map from element path to an ordered list of attributes.
 * Settings are read and written by "element/@attribute" keys, and the map is turned back into XML
 * text for a kept file's save. The document only stores pointers to the configuration values
 * registered with it; load_values runs each value's load after a file is read, which fills in
 * missing keys with defaults. load_configuration_files drives start-up: it loads the application
 * document first, then the user document, setting aside a damaged user file and filling gaps from
 * the shipped file. Both documents are function-local statics.
 */
#include "tovre/config/config_document.h"

#include <algorithm>

#include "tovre/text/text_utils.h"
#include "tovre/xml/xml_parser.h"
#include "tovre/atomic_save.h"
#include "tovre/config/config_value.h"
#include "tovre/file.h"
#include "tovre/log.h"
#include "tovre/player_notices.h"

namespace tovre::larkui {

namespace {

// The three loggers share the channel name "LarkUi.Config" and differ only in level.
LogChannel& config_log() {
  static LogChannel channel("LarkUi.Config", log_error);
  return channel;
}

LogChannel& config_warning_log() {
  static LogChannel channel("LarkUi.Config", log_warning);
  return channel;
}

LogChannel& config_info_log() {
  static LogChannel channel("LarkUi.Config", log_information);
  return channel;
}

// A configuration file that exists and is no well-formed XML document (a
// parse error, or no element at all).
bool is_damaged_config_file(const std::string& file_name) {
  if (!file_exists(file_name)) return false;
  Lark::XMLParser parser;
  // A file that exists but cannot be opened is not treated as damaged, so it is never set aside.
  if (!parser.open(file_name)) return false;
  Lark::XmlElementRecord record;
  bool any_element = false;
  while (parser.read_element(record)) any_element = any_element || record.kind == Lark::XmlElementKind::start;
  // Reading stops at the first fault or at the end. A file that holds only an XML declaration has
  // no start element and so counts as damaged.
  return parser.has_error() || !any_element;
}

}  // namespace

void split_config_key(const std::string& key, std::string& element, std::string& attribute) {
  // The key splits at its last '@', and one '/' just before that is dropped: "game/@num_lifes"
  // gives "game" and "num_lifes", "@a" gives "" and "a", and a key with no '@' becomes an element
  // path with an empty attribute name.
  size_t at = key.rfind('@');
  if (at == std::string::npos) {
    element = key;
    attribute.clear();
    return;
  }
  attribute = key.substr(at + 1);
  size_t end = at;
  if (end > 0 && key[end - 1] == '/') --end;
  element = key.substr(0, end);
}

void ConfigDocument::register_value(BasicConfigValue* value) { values_.push_back(value); }

void ConfigDocument::unregister_value(BasicConfigValue* value) {
  // Erase-remove drops every copy of the pointer, so a value registered twice disappears entirely.
  values_.erase(std::remove(values_.begin(), values_.end(), value), values_.end());
}

bool ConfigDocument::load(const std::string& file_name) {
  // The document is cleared before the file is opened, so a failed open leaves it empty.
  elements_.clear();
  Lark::XMLParser parser;
  if (!parser.open(file_name)) return false;
  Lark::XmlElementRecord record;
  while (parser.read_element(record)) {
    // End records and elements without attributes are skipped, so an element with no attributes
    // never reaches the map.
    if (record.kind != Lark::XmlElementKind::start || record.attributes.empty()) continue;
    std::string path = record.section + "/" + record.value;
    size_t slash = path.find('/');
    // Everything up to and including the first '/' is dropped: section "root" with value "game"
    // gives "game". If there is no '/', npos + 1 wraps to 0 and nothing is removed.
    path.erase(0, slash + 1);
    AttributeList& list = elements_[path];
    // Attributes keep their file order. An element path that repeats appends to the same list, and
    // find returns the first match.
    for (const auto& [name, text] : record.attributes) list.emplace_back(name, ConfigAttribute(text));
  }
  return true;
}

bool ConfigDocument::load_values() {
  bool any = false;
  // A value may register another while loading; walk by index.
  for (size_t i = 0; i < values_.size(); ++i)
    if (values_[i]->load()) any = true;
  return any;
}

std::string ConfigDocument::to_text() const {
  std::string out = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<root>\r\n";
  for (const auto& [path, list] : elements_) {
    // The element path becomes the tag name and each attribute goes on its own line; the last
    // attribute closes the tag with "/>". Elements come out in the map's sorted path order.
    out += "  <" + path + "\r\n";
    for (size_t i = 0; i < list.size(); ++i) {
      // Only the text is entity-encoded; attribute names and paths are written exactly as stored.
      out += "    " + list[i].first + "=\"" + Lark::encode_xml_entities(list[i].second.text()) + "\"";
      if (i + 1 == list.size()) out += "/>";
      out += "\r\n";
    }
    // An element with no attributes still gets its tag closed, on a line of its own.
    if (list.empty()) out += "  />\r\n";
  }
  out += "</root>\r\n";
  return out;
}

// The text is built in full first and then handed to the kept file, which decides whether to write
// it and reports the outcome.
SaveResult ConfigDocument::save(const KeptFile& file) const { return file.save(to_text()); }

const ConfigAttribute* ConfigDocument::find(const std::string& key) const {
  std::string element, attribute;
  split_config_key(key, element, attribute);
  // The returned pointer points into the element's vector, so adding an attribute to the same
  // element can invalidate it.
  auto it = elements_.find(element);
  if (it == elements_.end()) return nullptr;
  for (const auto& [name, value] : it->second)
    if (name == attribute) return &value;
  return nullptr;
}

ConfigAttribute* ConfigDocument::find(const std::string& key) {
  // The const lookup is reused. Casting away const is sound here because this overload is only
  // reached through a non-const document.
  return const_cast<ConfigAttribute*>(static_cast<const ConfigDocument*>(this)->find(key));
}

bool ConfigDocument::has(const std::string& key) const { return find(key) != nullptr; }

int ConfigDocument::add_missing(const ConfigDocument& other) {
  int added = 0;
  for (const auto& [element, attributes] : other.elements_) {
    for (const auto& [name, value] : attributes) {
      // The rebuilt key splits back into the same element and name. Because has() sees keys added
      // earlier in this loop, a name repeated in other's list is added only once.
      const std::string key = element + "/@" + name;
      if (has(key)) continue;
      add_attribute(key, value.text());
      ++added;
    }
  }
  return added;
}

bool ConfigDocument::get_bool(const std::string& key, bool default_value) const {
  const ConfigAttribute* a = find(key);
  // An absent key returns the default without any conversion, while a present one that does not
  // convert throws out of the operator.
  return a ? static_cast<bool>(*a) : default_value;
}
int ConfigDocument::get_int(const std::string& key, int default_value) const {
  const ConfigAttribute* a = find(key);
  return a ? static_cast<int>(*a) : default_value;
}
unsigned int ConfigDocument::get_uint(const std::string& key, unsigned int default_value) const {
  const ConfigAttribute* a = find(key);
  return a ? static_cast<unsigned int>(*a) : default_value;
}
float ConfigDocument::get_float(const std::string& key, float default_value) const {
  const ConfigAttribute* a = find(key);
  return a ? static_cast<float>(*a) : default_value;
}
std::string ConfigDocument::get_string(const std::string& key, const std::string& default_value) const {
  const ConfigAttribute* a = find(key);
  return a ? a->text() : default_value;
}

void ConfigDocument::set_text(const std::string& key, const std::string& text) {
  // This replaces the text of the first attribute with that name; only a missing key is appended.
  if (ConfigAttribute* a = find(key)) {
    *a = text;
    return;
  }
  add_attribute(key, text);
}

void ConfigDocument::set_bool(const std::string& key, bool value) { set_text(key, ConfigAttribute::format(value)); }
void ConfigDocument::set_int(const std::string& key, int value) { set_text(key, ConfigAttribute::format(value)); }
void ConfigDocument::set_uint(const std::string& key, unsigned int value) {
  set_text(key, ConfigAttribute::format(value));
}
void ConfigDocument::set_float(const std::string& key, float value) { set_text(key, ConfigAttribute::format(value)); }
void ConfigDocument::set_string(const std::string& key, const std::string& value) { set_text(key, value); }

void ConfigDocument::add_attribute(const std::string& key, const std::string& text) {
  std::string element, attribute;
  split_config_key(key, element, attribute);
  elements_[element].emplace_back(attribute, ConfigAttribute(text));
}

ConfigDocument& app_config() {
  static ConfigDocument document;
  return document;
}

ConfigDocument& user_config() {
  static ConfigDocument document;
  return document;
}

bool load_configuration_files(const std::string& app_file, const KeptFile& user_kept_file,
                              const std::string& shipped_user_file) {
  const std::string& user_file = user_kept_file.path();
  ConfigDocument& app = app_config();
  if (!app.load(app_file)) config_warning_log().entry() << "Cannot load application configuration file" << std::endl;
  // Values load even when the file failed to load, so each value then takes its default in memory.
  app.load_values();

  ConfigDocument& user = user_config();
  // A damaged user file is kept aside (never over an earlier copy) and the
  // player told; the shipped defaults take its place. One that cannot be
  // kept aside is never written over.
  bool damaged_in_place = false;
  if (is_damaged_config_file(user_file)) {
    const std::string aside = user_kept_file.set_aside_damaged();
    // An empty path back from set_aside_damaged means the file could not be moved aside.
    damaged_in_place = aside.empty();
    if (damaged_in_place)
      config_warning_log().entry() << "The damaged user configuration file " << shown_path(user_file)
                                   << " could not be kept aside; it is not used" << std::endl;
    else
      config_warning_log().entry() << "The damaged user configuration file was kept as " << shown_path(aside)
                                   << std::endl;
  }
  // A damaged file left in place is never loaded, so the shipped file is used instead.
  const bool own_file = !damaged_in_place && user.load(user_file);
  // Because load clears first, failing both loads leaves the user document empty, and every user
  // value then writes its default.
  if (!own_file && !user.load(shipped_user_file)) {
    config_warning_log().entry() << "Cannot load user configuration file" << std::endl;
  } else if (own_file) {
    // A key the player's file lacks (a file cut short, one of an older
    // version) takes the shipped value, not the program's default.
    ConfigDocument shipped;
    // Gaps are filled from the shipped file only when the player's own file loaded; the shipped
    // file's keys never override the player's.
    if (shipped.load(shipped_user_file)) {
      const int added = user.add_missing(shipped);
      if (added > 0)
        config_info_log().entry() << added << " settings missing from " << shown_path(user_file)
                                  << " were taken from the shipped file" << std::endl;
    }
  }
  // Missing keys are defaulted and bad texts replaced here, after any merge, so the shipped values
  // win over the program's defaults.
  user.load_values();
  return !damaged_in_place;
}

// ---------------------------------------------------------------- values

BasicConfigValue::BasicConfigValue(ConfigDocument& document, const char* key)
    : document_(&document), key_(key ? key : "") {
  // Registering in the constructor lets global values join their document during static
  // initialisation, before any load; a null key is stored as an empty text.
  document_->register_value(this);
}

BasicConfigValue::~BasicConfigValue() { document_->unregister_value(this); }

bool UserConfigValue<bool>::load() {
  if (!document().has(key())) document().set_bool(key(), default_);
  try {
    (void)document().get_bool(key(), default_);
  } catch (const std::exception& e) {
    detail::log_bad_user_value(key(), e.what());
    // The bad text is overwritten with the default, so later get() calls no longer throw.
    document().set_bool(key(), default_);
  }
  return true;
}

namespace detail {

// These overloads map each type to its getter and setter, which lets the templates in
// config_value.h call them by T.
bool read_value(const ConfigDocument& d, const std::string& key, bool def) { return d.get_bool(key, def); }
int read_value(const ConfigDocument& d, const std::string& key, int def) { return d.get_int(key, def); }
unsigned int read_value(const ConfigDocument& d, const std::string& key, unsigned int def) {
  return d.get_uint(key, def);
}
float read_value(const ConfigDocument& d, const std::string& key, float def) { return d.get_float(key, def); }
std::string read_value(const ConfigDocument& d, const std::string& key, const std::string& def) {
  return d.get_string(key, def);
}
void write_value(ConfigDocument& d, const std::string& key, bool value) { d.set_bool(key, value); }
void write_value(ConfigDocument& d, const std::string& key, int value) { d.set_int(key, value); }
void write_value(ConfigDocument& d, const std::string& key, unsigned int value) { d.set_uint(key, value); }
void write_value(ConfigDocument& d, const std::string& key, float value) { d.set_float(key, value); }
void write_value(ConfigDocument& d, const std::string& key, const std::string& value) { d.set_string(key, value); }

// This is logged on the error-level channel.
void log_bad_user_value(const std::string& key, const char* what) {
  config_log().entry() << "User configuration value " << key << ": " << what << "; the default is used instead"
                       << std::endl;
}

}  // namespace detail

}  // namespace tovre::larkui
