// Any XML file flattened to a map from key paths to texts: the attribute x
// of an element b inside an element a inside the root r has the key
// "a/b/@x"; the root's own attribute x has the key "r/@x". Only elements
// with attributes make keys. Elements named with a final "." are numbered
// automatically ("item." -> "item.00001", "item.00002", ...); other
// repeated elements collapse, the last one's values winning. Lists in data
// files therefore carry their index in the name (window0, window1, ...) and
// end at the first missing index (see indexed_count).
#pragma once

#include <map>
#include <string>

#include "tovre/config/config_attribute.h"

namespace tovre::larkui {

class XmlAttributeDocument {
 public:
  XmlAttributeDocument() = default;

  // False only when the file cannot be opened (the map is then empty); a
  // malformed file keeps what was flattened before the fault.
  bool load(const std::string& file_name);
  bool loaded() const { return loaded_; }

  // Keys may be written with '/' or '\\' between the elements.
  bool has(const char* key) const;
  bool has(const std::string& key) const;

  // A present key converted (a conversion error is thrown: "Cannot convert
  // value to bool", "... Int", ...), else the default. get_string without a
  // default gives the empty text for an absent key.
  std::string get_string(const std::string& key) const;
  std::string get_string_or(const std::string& key, const std::string& default_value) const;
  bool get_bool(const std::string& key, bool default_value) const;
  int get_int(const std::string& key, int default_value) const;
  unsigned int get_uint(const std::string& key, unsigned int default_value) const;
  float get_float(const std::string& key, float default_value) const;

  // Number of consecutive indexed elements prefix0, prefix1, ... that hold
  // a key (prefix is an element path such as "level/window"); counting stops
  // at the first missing index.
  int indexed_count(const std::string& prefix) const;

  const std::map<std::string, ConfigAttribute>& values() const { return values_; }

 private:
  const ConfigAttribute* find(const std::string& key) const;

  std::map<std::string, ConfigAttribute> values_;
  bool loaded_ = false;
};

}  // namespace tovre::larkui
