// Fixtures for the resource tests: a temporary folder made current (manifest
// paths are relative), small TGA pictures written into it, a sound manager
// that records what it is asked, and a host that serves the image services.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/image_host.h"
#include "framework/resource/image_services.h"
#include "framework/resource/resource_host.h"
#include "framework/resource/resource_manager.h"
#include "framework/sound/sound_manager.h"
#include "tests/common/temp_dir.h"
#include "tests/framework/imagefile_fixtures.h"

namespace resource_test {

// Keeps sound loads in memory: load_sound records id and name, release_sound moves an id from
// loaded to released, and base volume and pan go into per-id maps.
class FakeSounds : public Lark::SoundManager {
public:
    bool is_initialized() override { return true; }
    int find_sound_id(const std::string&) override { return -1; }
    bool load_sound(int id, const std::string& name) override {
        // Any name containing "missing" is refused and not recorded, so a failed load needs no
        // real file.
        if (name.find("missing") != std::string::npos) return false;
        // Loading again under the same id replaces the earlier name.
        loaded[id] = name;
        return true;
    }
    void release_sound(int id) override {
        // released keeps every call in order, duplicates and never-loaded ids included.
        loaded.erase(id);
        released.push_back(id);
    }
    void set_volume(double) override {}
    bool set_base_volume(int id, double v) override {
        base_volume[id] = v;
        return true;
    }
    bool set_base_pan(int id, int pan) override {
        base_pan[id] = pan;
        return true;
    }
    Lark::SoundInstance* get_sound_instance(int) override { return nullptr; }
    // Clears loaded without adding anything to released.
    void release_sounds() override { loaded.clear(); }
    void release_instances() override {}
    double get_mixer_volume() override { return 1.0; }
    void set_mixer_volume(double) override {}
    void update() override {}
    void set_cooperative_window(void*, bool) override {}
    void stop_all_instances() override {}
    // Hands out the highest free id first. With max_ids 256 and ids 255 and 254 loaded, the answer
    // is 253, and it is -1 once all of 0 to max_ids-1 are taken.
    int get_free_sound_id() override {
        for (int id = max_ids - 1; id >= 0; --id)
            if (!loaded.count(id)) return id;
        return -1;
    }
    int get_loaded_sound_count() override { return int(loaded.size()); }

    int max_ids = 256;
    std::map<int, std::string> loaded;
    std::map<int, double> base_volume;
    std::map<int, int> base_pan;
    std::vector<int> released;
};

class TestHost : public Lark::ResourceHost {
public:
    bool is_3d_active() const override { return three_d; }
    Lark::SharedImageHandle get_shared_image(const std::string& path, const std::string& variant,
                                             bool& is_new) override {
        // Counts every call, whatever the image service returns.
        ++shared_requests;
        return images.get_shared_image(path, variant, is_new);
    }
    Lark::DDImage* load_image_file(const std::string& path, bool commit) override {
        return images.load_image_file(path, commit);
    }
    Lark::DDImage* copy_image(Lark::MemoryImage* image) override {
        ++copies;
        return images.copy_image(image);
    }
    Lark::SoundManager* get_sound_manager() override { return &sounds; }

    bool three_d = false;
    int shared_requests = 0;
    int copies = 0;
    Lark::ImageServices images;
    FakeSounds sounds;
};

// A temporary folder made current and the image services installed as the
// images' host, for one test.
class ResourceFixture : public ::testing::Test {
protected:
    // The previous host is read here, before SetUp installs host.images, and TearDown puts it
    // back. dir is declared before current, so the folder exists before it is made current.
    ResourceFixture() : current(dir.path()) { previous_host = Lark::get_image_host(); }
    void SetUp() override { Lark::set_image_host(&host.images); }
    void TearDown() override {
        // The manager goes first so its images are dropped before the free shared images are
        // released and before the host is swapped back.
        manager.reset();
        host.images.release_free_shared_images();
        Lark::set_image_host(previous_host);
    }

    // A 32-bit TGA; pixel (x, y) from the function.
    template <class F>
    void tga(const std::string& name, int w, int h, F pixel) {
        // Pixels are gathered row by row with x fastest, so pixel (x, y) lands at index y*w + x.
        std::vector<uint32_t> px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) px.push_back(pixel(x, y));
        const auto bytes = imagefile_fixtures::make_tga(w, h, px);
        dir.write(name, std::string(bytes.begin(), bytes.end()));
    }
    // The default name is the one parse() reads.
    void manifest(const std::string& body, const std::string& name = "resources.xml") {
        dir.write(name, "<ResourceManifest>\n" + body + "</ResourceManifest>\n");
    }
    Lark::ResourceManager& parse(const std::string& body) {
        manifest(body);
        // EXPECT rather than ASSERT, so the test goes on with the manager and prints its error
        // text.
        EXPECT_TRUE(manager->parse_resource_file("resources.xml")) << manager->get_error_text();
        return *manager;
    }
    // Returns nullptr for an unknown id; the static_cast takes every entry of images() to be an
    // ImageRes.
    Lark::ResourceManager::ImageRes* image_res(const std::string& id) {
        auto it = manager->images().find(id);
        return it == manager->images().end() ? nullptr
                                             : static_cast<Lark::ResourceManager::ImageRes*>(it->second);
    }

    // Members are destroyed in reverse order, so current restores the folder before dir is
    // removed.
    varnok_test::TempDir dir;
    varnok_test::ScopedCurrentFolder current;
    Lark::ImageHost* previous_host = nullptr;
    TestHost host;
    // Built with &host, which is declared earlier and so already exists.
    std::unique_ptr<Lark::ResourceManager> manager = std::make_unique<Lark::ResourceManager>(&host);
};

}  // namespace resource_test
