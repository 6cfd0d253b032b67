// The configuration files ("*.cfg.xml") over arbitrary bytes, and the typed
// values read from them. Loading never crashes; every setting's text either
// converts to a type or raises that type's domain error, and a converted
// value formats back to a text that converts to the same value. The typed
// user values and the options screen's settings read any file: a text that
// does not convert is replaced by the default.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "gui/menus/options_screen.h"
#include "tests/common/fuzz_workdir.h"
#include "tovre/config/config_attribute.h"
#include "tovre/config/config_document.h"
#include "tovre/config/config_value.h"

namespace {

using tovre::larkui::ConfigAttribute;
using tovre::larkui::ConfigDocument;
using varnok_test::FuzzWorkDir;

void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_config_values: %s: %s\n", what, detail.c_str());
    std::abort();
}

// The conversion's value, or none when it raised its domain error (any
// other failure stops the run).
template <class T>
std::optional<T> convert(const ConfigAttribute& a, const char* error) {
    try {
        return static_cast<T>(a);
    } catch (const std::domain_error& e) {
        if (std::strcmp(e.what(), error) != 0) fail("an unexpected conversion error", e.what());
        return std::nullopt;
    }
}

template <class T>
void check_round_trip(const ConfigAttribute& a, const char* error) {
    const std::optional<T> v = convert<T>(a, error);
    if (!v) return;
    const ConfigAttribute back(ConfigAttribute::format(*v));
    const std::optional<T> again = convert<T>(back, error);
    if constexpr (std::is_same_v<T, float>) {
        // Seven digits: the text is stable from the first format on.
        if (!again || ConfigAttribute::format(*again) != back.text()) fail("a float does not format stably", a.text());
    } else {
        if (again != v) fail("a value does not read back", a.text());
    }
}

void write_seeds(const std::string& folder) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/user.cfg.xml", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<root>\r\n  <screen\r\n    full_screen=\"false\"\r\n"
           "    custom_cursors=\"true\"/>\r\n  <sound\r\n    volume=\"50\"/>\r\n  <music\r\n    volume=\"75\"/>\r\n"
           "  <game\r\n    speed=\"0.032\"\r\n    lifes=\"4294967295\"\r\n    name=\"&quot;Ann&quot;\"/>\r\n</root>\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzWorkDir dir;
    FuzzWorkDir::write_seeds_once(write_seeds);
    const std::string file = dir.put_input("user.cfg.xml", std::string(reinterpret_cast<const char*>(data), size));

    ConfigDocument document;
    document.load(file);
    for (const auto& [element, list] : document.elements())
        for (const auto& [name, value] : list) {
            check_round_trip<bool>(value, "Cannot convert value to bool");
            check_round_trip<int>(value, "Cannot convert value to Int");
            check_round_trip<unsigned int>(value, "Cannot convert value to UInt");
            check_round_trip<float>(value, "Cannot convert value to float");
        }


    // The typed user values: the setting's conversion, or the default
    // written over a text that does not convert.
    for (const auto& [element, list] : document.elements()) {
        // A name holding "@" cannot be named by a key, nor one holding a NUL
        // by a key given as a C string.
        if (list.empty() || list.front().first.find('@') != std::string::npos) continue;
        const std::string key = element + "/@" + list.front().first;
        if (key.find('\0') != std::string::npos) continue;
        const ConfigAttribute text = list.front().second;
        ConfigDocument users;
        users.load(file);
        tovre::larkui::UserConfigValueReadOnly<int> number(users, key.c_str(), 7);
        tovre::larkui::UserConfigValueReadOnly<bool> flag(users, key.c_str(), true);
        users.load_values();
        const std::optional<int> n = convert<int>(text, "Cannot convert value to Int");
        if (number.value() != (n ? *n : 7)) fail("a typed int differs from its setting", key);
        // The int's default was written over a bad text before the flag read it.
        const std::optional<bool> b = convert<bool>(ConfigAttribute(n ? text.text() : "7"), "Cannot convert value to bool");
        if (flag.value() != (b ? *b : true)) fail("a typed bool differs from its setting", key);
    }

    // The options screen's settings over the file as the user's configuration.
    tovre::larkui::ConfigDocument& user = tovre::larkui::user_config();
    user.load(file);
    tovre::varnok::gui::OptionsSettings settings(nullptr);
    const int sound = settings.sound_volume();
    const std::optional<int> stored = convert<int>(ConfigAttribute(user.get_string("sound/@volume", "")), "Cannot convert value to Int");
    if (!stored || *stored != sound) fail("the sound volume is not the stored one", std::to_string(sound));
    user.clear();
    return 0;
}
