/*
 * Saves and loads property managers as an XML file in the user's folders, keeps the registered
 * common and language managers, and parses the value texts that the bindings store. Saving turns
 * each group path such as "Menu/Button." into nested elements and writes a group's properties as
 * attributes in name order. Loading walks the elements back into groups, numbering repeated ones.
 * Pairs and colours are stored as integers separated by "; " and read back by the same helpers the
 * value updaters use.
 */
#include "larkui/property_files.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <string_view>

#include "tovre/text/text_utils.h"
#include "tovre/atomic_save.h"
#include "tovre/file.h"
#include "tovre/kept_files.h"
#include "larkui/path_manager.h"
#include "tovre/xml/xml_node_reader.h"
#include "tovre/zero_padded_number.h"
#include "tovre/log.h"
#include "platform/fs.h"

namespace tovre::larkui {

namespace {

using properties::Properties;
using properties::Property;
using properties::PropertyManager;

// Non-owning pointer, null until register_common_property_manager sets it; the language slot below
// works the same way.
properties::PropertyManager*& common_slot() {
    static properties::PropertyManager* manager = nullptr;
    return manager;
}

properties::PropertyManager*& language_slot() {
    static properties::PropertyManager* manager = nullptr;
    return manager;
}

LogChannel& property_log() {
    static LogChannel channel("LarkUi.Properties", log_error);
    return channel;
}

// Only a leading '/' or '\' counts as absolute, so such names skip the user folders.
bool is_absolute(const std::string& name) { return !name.empty() && (name[0] == '/' || name[0] == '\\'); }

// One element of the written tree: the piece's element name, the group
// whose path ends here (if any) and the children by full piece text.
struct TreeNode {
    // Null for elements that only hold nested groups.
    const Properties* group = nullptr;
    std::map<std::string, TreeNode> children;
};

// Keeps the text up to and including the first dot, so a numbered piece such as "Item." plus a
// number is written as the element "Item.", which read_nodes numbers again on load.
std::string element_name(const std::string& piece) {
    const size_t dot = piece.find('.');
    return dot == std::string::npos ? piece : piece.substr(0, dot + 1);
}

// Each piece must be a valid name; an empty piece, as in "a//b" or a path ending in '/', fails.
bool writable_group(const std::string& path) {
    for (const std::string& piece : split_group_path(path))
        if (!is_property_file_name(piece)) return false;
    return true;
}

// A group's attributes go on their own lines after the element name, indented two more spaces, and
// the closing "/>" or ">" comes on the element's indent after them. Elements with no children
// close themselves, and lines end in CRLF.
void write_node(std::string& out, const std::string& piece, const TreeNode& node, int depth) {
    const std::string indent(size_t(depth) * 2, ' ');
    const std::string name = element_name(piece);
    out += indent + "<" + name;
    if (node.group) {
        out += "\r\n";
        // In the order of their names, the order they are read back in: the
        // same values give the same text whatever order they were made in,
        // so a run that changes nothing leaves the file as it is.
        std::vector<const Property*> in_name_order;
        for (const auto& p : node.group->properties())
            if (is_property_file_name(p->name())) in_name_order.push_back(p.get());
        std::sort(in_name_order.begin(), in_name_order.end(),
                  [](const Property* a, const Property* b) { return a->name() < b->name(); });
        for (const Property* p : in_name_order)
            out += indent + "  " + p->name() + "=\"" + Lark::encode_xml_entities(p->value()) + "\"\r\n";
        out += indent;
    }
    if (node.children.empty()) {
        out += "/>";
        return;
    }
    out += ">";
    // Children come out in map order, sorted by their full piece text.
    for (const auto& [child_piece, child] : node.children) {
        out += "\r\n";
        write_node(out, child_piece, child, depth + 1);
    }
    out += "\r\n" + indent + "</" + name + ">";
}

// The counters are shared by the whole read and keyed by full path, so two "Menu/Item." elements
// become the first and second numbered group even under separate Menu elements. Only elements with
// attributes create a group, but the children of every element are still read.
void read_nodes(PropertyManager& manager, const std::list<boost::shared_ptr<xml::Node>>& nodes,
                const std::string& parent, std::map<std::string, int>& counters) {
    for (const auto& node : nodes) {
        if (!node) continue;
        std::string path = parent.empty() ? node->name : parent + "/" + node->name;
        path = number_repeated_group(path, counters);
        if (!node->attributes.empty()) {
            boost::shared_ptr<Properties> group = manager.create_group(path);
            for (const auto& a : node->attributes)
                group->add(boost::shared_ptr<Property>(new Property(&manager, a.name, a.value)));
        }
        read_nodes(manager, node->children, path, counters);
    }
}

}  // namespace

// ---------------------------------------------------------------- files

std::string property_file_write_path(const std::string& file_name) {
    // Empty and absolute names come back unchanged; others go below the product folder, or below
    // the user folder when no postfix was set.
    if (file_name.empty() || is_absolute(file_name)) return file_name;
    const std::string& base =
        PathManager::product_path().empty() ? PathManager::user_path() : PathManager::product_path();
    return base + file_name;
}

std::string property_file_read_path(const std::string& file_name) {
    // The user's copy wins when it exists; otherwise the name as given is read.
    const std::string user_copy = property_file_write_path(file_name);
    if (user_copy != file_name && file_exists(user_copy)) return user_copy;
    return file_name;
}

LarkUiPropertyManager::LarkUiPropertyManager() = default;

LarkUiPropertyManager::~LarkUiPropertyManager() {
    // Exceptions from flush are swallowed, since a destructor that throws during unwinding ends
    // the program.
    try {
        flush();
    } catch (...) {
        // The previous file stays; nothing more can be done at the end.
    }
}

std::string LarkUiPropertyManager::to_text() const {
    TreeNode root;
    for (const auto& [path, group] : groups()) {
        // Groups whose pieces are not valid element names are logged and left out, and the other
        // groups are still written.
        if (!writable_group(path)) {
            property_log().entry() << "Property group '" << path << "' cannot be written" << std::endl;
            continue;
        }
        TreeNode* at = &root;
        // operator[] creates missing intermediate nodes, so "a/b" and "a/c" share one "a" element.
        for (const std::string& piece : split_group_path(path)) at = &at->children[piece];
        at->group = group.get();
    }
    // The declaration names windows-1251; values are written as stored, with only their XML
    // entities encoded.
    std::string out = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n\r\n";
    for (const auto& [piece, node] : root.children) {
        write_node(out, piece, node, 0);
        out += "\r\n\r\n";
    }
    return out;
}

void LarkUiPropertyManager::save(const std::string& file_name) {
    const std::string target = property_file_write_path(file_name);
    if (target.empty()) return;
    // The unchanged-file test compares this whole text, so the sorted attribute order keeps equal
    // values byte-identical.
    const std::string text = to_text();
    // Unchanged: neither the file nor its ".bak" is written.
    if (file_holds(target, text)) return;
    // The previous file is kept as ".bak" (copied, so that the file itself
    // stays in place until the new one replaces it).
    if (file_exists(target)) {
        std::string previous;
        File in;
        // Binary mode copies the old bytes, CRLF included, exactly into the backup; a failed
        // backup is logged and the save still goes on.
        if (in.open(target.c_str(), open_mode::input | open_mode::binary)) {
            const std::int32_t size = in.size();
            previous.resize(size_t(size > 0 ? size : 0));
            const std::int32_t got = previous.empty() ? 0 : in.read(previous.data(), size);
            previous.resize(size_t(got > 0 ? got : 0));
            in.close();
            if (!save_file_atomically(target + ".bak", previous))
                property_log().entry() << "Cannot keep the previous property file "
                                       << platform::fs::normalize_separators(target) << std::endl;
        }
    }
    // A failure is logged and told to the player once (the game's layout
    // values) by the file's own way.
    KeptFile(layout_file_kind, target).save(text);
}

void LarkUiPropertyManager::load(const std::string& file_name) {
    // The dirty flag is restored afterwards, so groups read in do not count as a change to save.
    // An empty name or an unreadable file loads nothing and keeps the existing groups.
    const bool was_dirty = dirty();
    xml::XmlNodeReader reader;
    if (!file_name.empty() && reader.load(property_file_read_path(file_name))) {
        std::map<std::string, int> counters;
        read_nodes(*this, reader.nodes(), std::string(), counters);
    }
    set_dirty(was_dirty);
}

// ---------------------------------------------------------------- managers

properties::PropertyManager* common_property_manager() { return common_slot(); }
properties::PropertyManager* language_property_manager() { return language_slot(); }
void register_common_property_manager(properties::PropertyManager* manager) { common_slot() = manager; }
void register_language_property_manager(properties::PropertyManager* manager) { language_slot() = manager; }

// Non-common requests get the language manager, which may be null. For a common request, a group
// found only in a distinct language manager is first copied into the shared one and then removed
// from the language one, so only one copy remains. The binding is detached and its scope closed
// before the removal. The shared manager is returned, or null when none was registered.
properties::PropertyManager* select_property_manager(const std::string& group_path, bool common) {
    PropertyManager* language = language_slot();
    if (!common) return language;
    PropertyManager* shared = common_slot();
    if (shared && language && language != shared) {
        boost::shared_ptr<Properties> group = language->find_group(group_path);
        if (group && !shared->find_group(group_path)) {
            {
                properties::GroupBinding moved(*shared, group_path);
                for (const auto& p : group->properties()) moved.value(p->name(), p->value());
                moved.detach();
            }
            language->remove_group(group_path);
        }
    }
    return shared;
}

std::unique_ptr<LarkUiGroupBinding> open_group_binding(const std::string& group_path, bool common) {
    PropertyManager* manager = select_property_manager(group_path, common);
    if (!manager) return nullptr;
    return std::make_unique<LarkUiGroupBinding>(*manager, group_path, common);
}

// ---------------------------------------------------------------- value texts

void parse_int_list(const std::string& text, std::vector<int>& out) {
    // Reads an integer, then one non-blank separator character, over and over, stopping at the
    // first failure: "10; 20; x" gives 10, 20.
    out.clear();
    std::istringstream in(text);
    for (;;) {
        int value = 0;
        if (!(in >> value)) break;
        out.push_back(value);
        char separator = 0;
        if (!(in >> separator)) break;
    }
}

int read_int_values(const std::string& text, int* values, int limit) {
    // Reads the same way as parse_int_list, but into a caller array of at least limit entries, and
    // returns how many were written.
    std::istringstream in(text);
    int count = 0;
    while (count < limit) {
        int value = 0;
        if (!(in >> value)) break;
        values[count++] = value;
        char separator = 0;
        if (!(in >> separator)) break;
    }
    return count;
}

std::string format_pair(const math::Point2<int>& pair) {
    return std::to_string(pair.x) + "; " + std::to_string(pair.y);
}

std::string format_pair(const math::Dimensions2<int>& pair) {
    return std::to_string(pair.width) + "; " + std::to_string(pair.height);
}

math::Point2<int> parse_pair(const std::string& text) {
    std::vector<int> v;
    parse_int_list(text, v);
    // Anything but exactly two numbers gives the default point, as with "5" or "1; 2; 3".
    return v.size() == 2 ? math::Point2<int>(v[0], v[1]) : math::Point2<int>();
}

math::Dimensions2<int> parse_dimensions(const std::string& text) {
    const math::Point2<int> p = parse_pair(text);
    return {p.x, p.y};
}

std::string format_color(const Lark::Color& c) {
    return std::to_string(c.red) + "; " + std::to_string(c.green) + "; " + std::to_string(c.blue) + "; " +
           std::to_string(c.alpha);
}

Lark::Color parse_color(const std::string& text) {
    // At most four integers are read: a fifth one is never looked at.
    int v[4];
    // Three values give an opaque colour and four set alpha too; any other count gives opaque
    // black.
    const int n = read_int_values(text, v, 4);
    if (n == 3) return Lark::Color(v[0], v[1], v[2], 255);
    if (n == 4) return Lark::Color(v[0], v[1], v[2], v[3]);
    return Lark::Color(0, 0, 0, 255);
}

math::Point2<int> bind_pair(LarkUiGroupBinding* binding, const std::string& name,
                            const math::Point2<int>& default_value,
                            const boost::shared_ptr<properties::PropertyValueUpdaterBase>& updater) {
    // A null binding or a missing group returns the default without parsing; otherwise the default
    // is passed as text in the same "; " form the parser reads back.
    if (!binding || !binding->group()) return default_value;
    return parse_pair(binding->value(name, format_pair(default_value), updater));
}

math::Dimensions2<int> bind_pair(LarkUiGroupBinding* binding, const std::string& name,
                                 const math::Dimensions2<int>& default_value,
                                 const boost::shared_ptr<properties::PropertyValueUpdaterBase>& updater) {
    if (!binding || !binding->group()) return default_value;
    return parse_dimensions(binding->value(name, format_pair(default_value), updater));
}

Lark::Color bind_color(LarkUiGroupBinding* binding, const std::string& name, const Lark::Color& default_value,
                       const boost::shared_ptr<properties::PropertyValueUpdaterBase>& updater) {
    if (!binding || !binding->group()) return default_value;
    return parse_color(binding->value(name, format_color(default_value), updater));
}

bool is_property_file_name(const std::string& name) {
    // Refuses empty names, control characters, space, DEL and characters special to XML or to
    // group paths. Bytes from 0x80 up pass, so windows-1251 letters are allowed.
    if (name.empty()) return false;
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) return false;
        if (std::string_view("<>&\"'=/?!").find(c) != std::string_view::npos) return false;
    }
    return true;
}

std::vector<std::string> split_group_path(const std::string& path) {
    // Always returns at least one piece: "" gives one empty piece, and "a/b/" gives "a", "b", "".
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        pieces.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return pieces;
}

std::string number_repeated_group(const std::string& path, std::map<std::string, int>& counters) {
    // Only paths ending in '.' are numbered. The counter for that exact path starts at 1, so the
    // first "List." becomes "List." followed by the padded number 1.
    if (path.empty() || path.back() != '.') return path;
    return path + zero_padded_number(++counters[path]);
}

boost::shared_ptr<properties::PropertyValueUpdaterBase> make_string_updater(
    boost::function<void(const std::string&)> callback) {
    // The updater owns the callback and is handed back through its base type.
    return boost::shared_ptr<properties::PropertyValueUpdaterBase>(
        new properties::PropertyValueUpdater<std::string>(std::move(callback)));
}

boost::shared_ptr<properties::PropertyValueUpdaterBase> make_color_updater(
    boost::function<void(const Lark::Color&)> callback) {
    return boost::shared_ptr<properties::PropertyValueUpdaterBase>(
        new properties::PropertyValueUpdater<Lark::Color>(std::move(callback)));
}

}  // namespace tovre::larkui

namespace tovre::properties {

template <>
void PropertyValueUpdater<math::Point2<int>>::on_value_changed(const std::string& text) {
    std::vector<int> v;
    larkui::parse_int_list(text, v);
    if (v.size() == 2 && callback_) callback_(math::Point2<int>(v[0], v[1]));
}

template <>
void PropertyValueUpdater<math::Dimensions2<int>>::on_value_changed(const std::string& text) {
    std::vector<int> v;
    larkui::parse_int_list(text, v);
    if (v.size() == 2 && callback_) callback_(math::Dimensions2<int>(v[0], v[1]));
}

template <>
void PropertyValueUpdater<Lark::Color>::on_value_changed(const std::string& text) {
    std::vector<int> v;
    larkui::parse_int_list(text, v);
    if (v.size() >= 3 && callback_) callback_(Lark::Color(v[0], v[1], v[2], v.size() >= 4 ? v[3] : 255));
}

template <>
void PropertyValueUpdater<std::string>::on_value_changed(const std::string& text) {
    if (callback_) callback_(text);
}

}  // namespace tovre::properties
