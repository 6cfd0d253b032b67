// The properties file (PropertyManager::load: groups of named texts) over
// arbitrary bytes. Loading never crashes and raises nothing but the stream
// failure of a file that cannot be opened as a stream; a damaged body
// leaves no groups and the file as it was; whatever was read is saved and
// loads back the same, and bindings over the loaded groups read their
// values.
//
// With VARNOK_FUZZ_WRITE_SEEDS=<folder> set, the first run writes seed files
// made by the properties writer itself into that folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/fuzz_workdir.h"
#include "tovre/properties/property_manager.h"

namespace {

using tovre::properties::GroupBinding;
using tovre::properties::PropertyManager;
using varnok_test::FuzzWorkDir;

using Snapshot = std::map<std::string, std::vector<std::pair<std::string, std::string>>>;

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_properties: %s\n", what);
    std::abort();
}

Snapshot snapshot(const PropertyManager& manager) {
    Snapshot out;
    for (const auto& [path, group] : manager.groups()) {
        if (!group) fail("a null group");
        auto& list = out[path];
        for (const auto& p : group->properties()) list.emplace_back(p->name(), p->value());
    }
    return out;
}

void write_seeds(const std::string& folder) {
    std::filesystem::create_directories(folder);
    {
        PropertyManager m;
        m.save(folder + "/empty.dat");
    }
    {
        PropertyManager m;
        GroupBinding sound(m, "options/sound");
        sound.value("volume", "80");
        sound.value_float("pan", 0.5f);
        GroupBinding video(m, "options/video");
        video.value("full_screen", "1");
        video.value("mode", "800x600");
        m.save(folder + "/options.dat");
        sound.detach();
        video.detach();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzWorkDir dir;
    FuzzWorkDir::write_seeds_once(write_seeds);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = dir.put_input("properties.dat", bytes);
    const std::string copy = dir.path("saved.dat");

    Snapshot first;
    {
        PropertyManager manager;
        try {
            manager.load(path);
        } catch (const std::exception&) {
            // Not an object stream at all.
            if (!manager.groups().empty()) fail("a refused file left groups");
        }
        if (FuzzWorkDir::read_all(path) != bytes) fail("loading changed the file");
        first = snapshot(manager);
        for (const auto& [group_path, list] : first) {
            GroupBinding binding(manager, group_path);
            for (const auto& [name, value] : list)
                if (binding.value(name, "default") != manager.find_group(group_path)->find_property(name)->value())
                    fail("a binding reads another value");
            binding.detach();
        }
        manager.save(copy);
        manager.set_dirty(false);
    }
    PropertyManager again;
    again.load(copy);
    if (snapshot(again) != first) fail("the saved properties do not load back the same");
    return 0;
}
