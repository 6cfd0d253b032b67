/*
 * Flattens a parsed XML file into a map from key paths to attribute values and answers typed
 * lookups on that map. Loading walks the parser's element records once. Lookups accept either
 * separator and convert a found value through ConfigAttribute, or return the caller's default.
 */
#include "tovre/xml/xml_attribute_document.h"

#include "tovre/xml/xml_parser.h"
#include "tovre/zero_padded_number.h"

namespace tovre::larkui {

bool XmlAttributeDocument::load(const std::string& file_name) {
  // Cleared first, so a failed open leaves an empty map and loaded() false instead of an earlier
  // file's values.
  values_.clear();
  loaded_ = false;
  Lark::XMLParser parser;
  if (!parser.open(file_name)) return false;
  std::map<std::string, std::int32_t> counters;
  Lark::XmlElementRecord record;
  while (parser.read_element(record)) {
    // Only start records with attributes add keys; end, text and other records are skipped.
    if (record.kind != Lark::XmlElementKind::start || record.attributes.empty()) continue;
    std::string path = record.section + "/" + record.value;
    // Counters are kept per full path, starting at 1. Repeated "item." siblings under one parent
    // get increasing numbers, while under another parent the count starts again.
    if (!path.empty() && path.back() == '.') path += zero_padded_number(++counters[path]);
    path += "/@";
    for (const auto& [name, text] : record.attributes) {
      std::string key = path + name;
      // The key always holds the "/@" just added, so a slash exists. Everything up to the first
      // slash is dropped, turning "r/a/b/@x" into "a/b/@x".
      size_t slash = key.find('/');
      key.erase(0, slash + 1);
      // Assignment, not insert, so a repeated key keeps the last element's value.
      values_[key] = ConfigAttribute(text);
    }
  }
  // Reached whenever read_element stops, at the end or at a fault.
  loaded_ = true;
  return true;
}

const ConfigAttribute* XmlAttributeDocument::find(const std::string& key) const {
  auto it = values_.find(key);
  // Stored keys use '/', so the converted key is tried only when the exact key is absent and holds
  // a backslash.
  if (it == values_.end() && key.find('\\') != std::string::npos) {
    // Keys may be written with either separator.
    std::string slashed = key;
    for (char& c : slashed)
      if (c == '\\') c = '/';
    it = values_.find(slashed);
  }
  return it == values_.end() ? nullptr : &it->second;
}

bool XmlAttributeDocument::has(const char* key) const { return key != nullptr && find(key) != nullptr; }
bool XmlAttributeDocument::has(const std::string& key) const { return find(key) != nullptr; }

std::string XmlAttributeDocument::get_string(const std::string& key) const { return get_string_or(key, std::string()); }

std::string XmlAttributeDocument::get_string_or(const std::string& key, const std::string& default_value) const {
  const ConfigAttribute* a = find(key);
  return a ? a->text() : default_value;
}

bool XmlAttributeDocument::get_bool(const std::string& key, bool default_value) const {
  const ConfigAttribute* a = find(key);
  return a ? static_cast<bool>(*a) : default_value;
}

int XmlAttributeDocument::get_int(const std::string& key, int default_value) const {
  const ConfigAttribute* a = find(key);
  return a ? static_cast<int>(*a) : default_value;
}

unsigned int XmlAttributeDocument::get_uint(const std::string& key, unsigned int default_value) const {
  const ConfigAttribute* a = find(key);
  return a ? static_cast<unsigned int>(*a) : default_value;
}

float XmlAttributeDocument::get_float(const std::string& key, float default_value) const {
  const ConfigAttribute* a = find(key);
  return a ? static_cast<float>(*a) : default_value;
}

int XmlAttributeDocument::indexed_count(const std::string& prefix) const {
  int count = 0;
  for (;;) {
    std::string element = prefix + std::to_string(count) + "/";
    // lower_bound gives the first key not before "prefix<n>/", and the index exists when that key
    // begins with it. The trailing '/' keeps window1 from matching keys of window10. Example: keys
    // under "level/window0/" and "level/window1/" give 2.
    auto it = values_.lower_bound(element);
    if (it == values_.end() || it->first.compare(0, element.size(), element) != 0) return count;
    ++count;
  }
}

}  // namespace tovre::larkui
