// The skin reader over arbitrary bytes: the input is read as a skin file, a
// text table and a property file. Reading never crashes; every value of every
// key the skin file yields reads without any failure but the skin's cast
// error for numbers; every value read is registered in the property manager,
// and the manager's file loads back with the same group paths.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/common/fuzz_workdir.h"
#include "larkui/property_files.h"
#include "larkui/skin.h"

namespace {

using tovre::larkui::LarkUiPropertyManager;
using tovre::larkui::Skin;

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_skin: %s\n", what);
    std::abort();
}

void read_every_value(Skin& skin) {
    for (const auto& [key, text] : Skin::Map(skin.attributes())) {
        const size_t at = key.rfind("/@");
        if (at == std::string::npos) continue;  // the text of an element
        const std::string node = key.substr(0, at), attribute = key.substr(at + 2);
        if (skin.xml_value(node, attribute) != text) fail("xml_value differs from the map");
        skin.position(node);
        skin.dimensions(node);
        skin.offset(node);
        skin.color(node);
        skin.bool_value(node, attribute);
        if (skin.string_value(node, attribute) != text && !skin.has_value(node, attribute))
            fail("a registered value vanished");
        try {
            skin.int_value(node, attribute);
        } catch (const std::runtime_error& e) {
            if (std::string(e.what()).rfind("Attempt to read incorrect value of parameter '", 0) != 0)
                fail("an unexpected error text");
        }
        if (!skin.value_exist(key)) fail("a key of the file does not exist");
    }
    for (const auto& [key, text] : skin.texts())
        if (skin.text(key) != text) fail("a text differs from the table");
}

// The XML reader's rule for a value ending in "/": as an element's last
// attribute it closes the element (the "/" dropped), so the elements written
// inside it are read as its siblings. The manager writes a group's properties
// in their order and its child groups inside it: for a group whose last
// written value ends so and that has child groups, the subtree of its parent
// (the whole file for a top-level group) loads back in another shape. The
// paths of those parents.
std::vector<std::string> reshaped_subtrees(const LarkUiPropertyManager& manager) {
    std::vector<std::string> parents;
    for (const auto& [path, group] : manager.groups()) {
        std::string last;
        bool any = false;
        for (const auto& p : group->properties())
            if (tovre::larkui::is_property_file_name(p->name())) {
                last = p->value();
                any = true;
            }
        if (!any || last.empty() || last.back() != '/') continue;
        const auto next = manager.groups().upper_bound(path);
        bool children = false;
        for (auto it = next; it != manager.groups().end() && it->first.compare(0, path.size(), path) == 0; ++it)
            children = children || (it->first.size() > path.size() && it->first[path.size()] == '/');
        if (!children) continue;
        const size_t slash = path.rfind('/');
        parents.push_back(slash == std::string::npos ? std::string() : path.substr(0, slash));
    }
    return parents;
}

bool inside(const std::string& path, const std::vector<std::string>& subtrees) {
    for (const std::string& top : subtrees)
        if (top.empty() || path == top || path.compare(0, top.size() + 1, top + "/") == 0) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static varnok_test::FuzzWorkDir dir;
    const std::string file = dir.put_input("skin.xml", std::string(reinterpret_cast<const char*>(data), size));
    LarkUiPropertyManager common, language;
    language.load_file(file);
    tovre::larkui::register_common_property_manager(&common);
    tovre::larkui::register_language_property_manager(&language);
    Skin::set_skin_file_name(file.c_str());
    Skin::set_text_table_file_name(file.c_str());
    Skin::set_common_skin_file_name(file.c_str());
    read_every_value(*Skin::create_primary(nullptr));
    read_every_value(*Skin::create_secondary(nullptr));
    Skin::destroy_primary();
    Skin::destroy_secondary();
    tovre::larkui::register_common_property_manager(nullptr);
    tovre::larkui::register_language_property_manager(nullptr);

    // Whatever the manager holds is written and read back: the values of
    // groups with plain names unchanged, and a second cycle changes nothing
    // (names holding a '.' are numbered again by the first one). Subtrees an
    // element closed by a value ending in "/" reshapes are left out, and so
    // is the second cycle then (a value ending in "//" loses one "/" per
    // cycle).
    const std::vector<std::string> reshaped = reshaped_subtrees(language);
    const std::string saved = dir.path("saved.xml");
    language.save(saved);
    LarkUiPropertyManager back;
    back.load_file(saved);
    for (const auto& [path, group] : language.groups()) {
        bool plain = path.find('.') == std::string::npos && !inside(path, reshaped);
        for (const std::string& piece : tovre::larkui::split_group_path(path))
            plain = plain && tovre::larkui::is_property_file_name(piece);
        if (!plain) continue;
        auto read = back.find_group(path);
        for (const auto& p : group->properties()) {
            if (!tovre::larkui::is_property_file_name(p->name())) continue;
            auto q = read ? read->find_property(p->name()) : nullptr;
            if (!q || q->value() != p->value()) {
                std::fprintf(stderr, "fuzz_skin: group '%s' property '%s'\n", path.c_str(), p->name().c_str());
                fail("a saved value did not load back");
            }
        }
    }
    if (!reshaped.empty()) return 0;
    const std::string first = back.to_text();
    back.save(saved);
    LarkUiPropertyManager again;
    again.load_file(saved);
    if (again.to_text() != first) fail("a second save and load changed the file");
    return 0;
}
