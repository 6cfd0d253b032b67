// A minimal XML element tree written as ASCII text with the windows-1251
// declaration that the game's data files carry.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace demo {

struct XmlNode {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attrs;
    std::vector<XmlNode> children;

    explicit XmlNode(std::string n) : name(std::move(n)) {}
    XmlNode& attr(const std::string& key, const std::string& value) {
        attrs.emplace_back(key, value);
        return *this;
    }
    XmlNode& child(const std::string& n) {
        children.emplace_back(n);
        return children.back();
    }
    // An element <n value="v"/>, the form of the object name, group and flags.
    XmlNode& value_child(const std::string& n, const std::string& v) {
        child(n).attr("value", v);
        return *this;
    }
};

// The document text: declaration, a comment naming the generator, the root.
std::string xml_text(const XmlNode& root);
bool write_text_file(const std::string& path, const std::string& text);

}  // namespace demo
