// An XML file kept as a tree of nodes (name, text, attributes, children)
// with lookup by a "/"- or "\"-separated path. Nodes are shared: a node
// found by path stays valid after the reader is gone.
#pragma once

#include <boost/shared_ptr.hpp>
#include <list>
#include <set>
#include <string>

namespace tovre::larkui::xml {

struct Attribute {
  std::string name;
  std::string value;
  bool operator<(const Attribute& other) const { return name < other.name; }
};

class Node {
 public:
  Node() = default;
  explicit Node(std::string node_name) : name(std::move(node_name)) {}
  ~Node();  // releases deep trees without deep recursion
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  const std::string& text() const { return text_; }
  // The text read like atoi (0 when it does not begin with a number).
  int text_as_int() const;

  std::string name;
  std::set<Attribute> attributes;  // ordered by name
  std::list<boost::shared_ptr<Node>> children;  // in file order

 private:
  friend class XmlNodeReader;
  std::string text_;  // the last text met directly inside the element
};

class XmlNodeReader {
 public:
  XmlNodeReader() = default;
  // Loads the file when the name is not empty (an empty node list tells the
  // caller that nothing was read).
  explicit XmlNodeReader(const std::string& file_name);

  // False when the name is empty or the file cannot be opened (the list is
  // then empty). A malformed spot ends the node it is in; reading goes on
  // after it.
  bool load(const std::string& file_name);

  // The node at a path ("a/b/c" or "a\b\c"): at each level the first node of
  // that name. Empty when any component matches nothing or is empty.
  boost::shared_ptr<Node> find(const std::string& path) const;
  // True and the text when the node exists and has the attribute.
  bool get_attribute(const std::string& path, const std::string& attribute, std::string& out) const;

  static boost::shared_ptr<Node> find(const boost::shared_ptr<XmlNodeReader>& reader, const std::string& path);
  static bool get_attribute(const boost::shared_ptr<XmlNodeReader>& reader, const std::string& path,
                            const std::string& attribute, std::string& out);

  const std::list<boost::shared_ptr<Node>>& nodes() const { return nodes_; }

 private:
  std::list<boost::shared_ptr<Node>> nodes_;
};

}  // namespace tovre::larkui::xml
