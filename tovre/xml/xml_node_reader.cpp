/*
 * Builds a tree of shared nodes from the XML parser's element records and looks nodes up by path.
 * Loading keeps a stack of open nodes. A start record pushes one, a text record sets the innermost
 * node's text, and an end record or a parser failure moves the innermost node into its parent or
 * the top-level list. Lookups walk the tree one path component at a time, and the static overloads
 * accept a null reader.
 */
#include "tovre/xml/xml_node_reader.h"

#include <cstdlib>
#include <vector>

#include "tovre/xml/xml_parser.h"

namespace tovre::larkui::xml {

Node::~Node() {
  // Children whose last owner is this node are taken apart here, one level
  // at a time, so that a very deep tree does not exhaust the stack.
  std::vector<boost::shared_ptr<Node>> pending(children.begin(), children.end());
  children.clear();
  while (!pending.empty()) {
    boost::shared_ptr<Node> n = std::move(pending.back());
    pending.pop_back();
    // A node still shared elsewhere is left whole for its other owners. A node owned only here
    // hands its children to the list before it is released, so its own destructor finds none.
    if (n && n.use_count() == 1) {
      for (auto& c : n->children) pending.push_back(std::move(c));
      n->children.clear();
    }
  }
}

// Anything after the leading number is ignored, and text with no leading number gives 0.
int Node::text_as_int() const { return std::atoi(text_.c_str()); }

XmlNodeReader::XmlNodeReader(const std::string& file_name) {
  if (!file_name.empty()) load(file_name);
}

bool XmlNodeReader::load(const std::string& file_name) {
  // Cleared before anything else, so an empty name or a failed open leaves an empty list.
  nodes_.clear();
  if (file_name.empty()) return false;
  Lark::XMLParser parser;
  // Any exception thrown while opening is treated as a failed open.
  try {
    if (!parser.open(file_name)) return false;
  } catch (...) {
    return false;
  }
  // The open nodes, innermost last; each is appended to its parent (or to
  // the top level) when it ends.
  std::vector<boost::shared_ptr<Node>> open;
  auto finish_innermost = [&]() {
    boost::shared_ptr<Node> done = std::move(open.back());
    open.pop_back();
    if (open.empty()) nodes_.push_back(std::move(done));
    else open.back()->children.push_back(std::move(done));
  };
  Lark::XmlElementRecord record;
  for (;;) {
    bool ok = parser.read_element(record);
    if (!ok || record.kind == Lark::XmlElementKind::end) {
      // Ends the innermost node; at the top level it ends the load.
      if (open.empty()) break;
      finish_innermost();
      continue;
    }
    switch (record.kind) {
      case Lark::XmlElementKind::start: {
        auto node = boost::shared_ptr<Node>(new Node(record.value));
        for (const auto& [name, value] : record.attributes) node->attributes.insert(Attribute{name, value});
        open.push_back(std::move(node));
        break;
      }
      case Lark::XmlElementKind::text:
        // Each text record replaces the one before, and text outside any element is dropped.
        if (!open.empty()) open.back()->text_ = record.value;
        break;
      default:
        break;  // instructions are ignored
    }
  }
  // Returns true once the file has opened, however the reading ended.
  return true;
}

boost::shared_ptr<Node> XmlNodeReader::find(const std::string& path) const {
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  const std::list<boost::shared_ptr<Node>>* level = &nodes_;
  boost::shared_ptr<Node> found;
  size_t start = 0;
  for (;;) {
    size_t slash = p.find('/', start);
    std::string component = p.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // A leading, doubled or trailing separator yields an empty component and so an empty result.
    if (component.empty()) return boost::shared_ptr<Node>();
    found.reset();
    for (const auto& n : *level)
      if (n && n->name == component) {
        found = n;
        break;
      }
    if (!found) return boost::shared_ptr<Node>();
    if (slash == std::string::npos) return found;
    level = &found->children;
    start = slash + 1;
  }
}

bool XmlNodeReader::get_attribute(const std::string& path, const std::string& attribute, std::string& out) const {
  boost::shared_ptr<Node> n = find(path);
  if (!n) return false;
  // The set compares by name only, so a probe with an empty value finds the attribute of that
  // name.
  auto it = n->attributes.find(Attribute{attribute, std::string()});
  if (it == n->attributes.end()) return false;
  out = it->value;
  return true;
}

boost::shared_ptr<Node> XmlNodeReader::find(const boost::shared_ptr<XmlNodeReader>& reader, const std::string& path) {
  return reader ? reader->find(path) : boost::shared_ptr<Node>();
}

bool XmlNodeReader::get_attribute(const boost::shared_ptr<XmlNodeReader>& reader, const std::string& path,
                                  const std::string& attribute, std::string& out) {
  return reader ? reader->get_attribute(path, attribute, out) : false;
}

}  // namespace tovre::larkui::xml
