// The settings file reader over arbitrary bytes: it accepts or refuses, and
// what it accepts is written back as text that reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "framework/app/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::map<std::string, Lark::SettingsValue> values;
    if (!Lark::SettingsStore::parse(std::string(reinterpret_cast<const char*>(data), size), values)) return 0;
    std::map<std::string, Lark::SettingsValue> again;
    if (!Lark::SettingsStore::parse(Lark::SettingsStore::format(values), again)) std::abort();
    if (again.size() != values.size()) std::abort();
    for (const auto& [name, value] : values) {
        auto it = again.find(name);
        if (it == again.end() || it->second.type != value.type || it->second.data != value.data) std::abort();
        if (value.type == Lark::reg_dword && value.data.size() != 4) std::abort();
    }
    return 0;
}
