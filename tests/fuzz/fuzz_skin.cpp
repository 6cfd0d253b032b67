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
    // (names holding a '.' are numbered again by the first one).
    const std::string saved = dir.path("saved.xml");
    language.save(saved);
    LarkUiPropertyManager back;
    back.load_file(saved);
    for (const auto& [path, group] : language.groups()) {
        bool plain = path.find('.') == std::string::npos;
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
    const std::string first = back.to_text();
    back.save(saved);
    LarkUiPropertyManager again;
    again.load_file(saved);
    if (again.to_text() != first) fail("a second save and load changed the file");
    return 0;
}
