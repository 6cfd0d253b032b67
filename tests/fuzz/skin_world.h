// What a harness of a screen part needs to read a skin and its pictures: a
// work folder made current, holding small one-colour pictures; an image host
// and a resource manager over them; the interface's screen size (800 x 600).
// Each input is written as the skin file of both skins (the primary and the
// common one) and read with property managers of its own, so that no value
// of an earlier input is left over.
//
//     static SkinWorld world({{"data/gui/cursors/pointer.tga", 8, 8, 0xFFFFFFFF}});
//     SkinWorld::Input input(world, data, size);  // the skins, until it dies
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "larkui/property_files.h"
#include "larkui/resource_manager.h"
#include "larkui/skin.h"
#include "tests/common/fuzz_workdir.h"
#include "tests/common/temp_dir.h"
#include "tests/framework/imagefile_fixtures.h"
#include "tests/framework/resource/resource_test_support.h"

namespace varnok_fuzz {

struct SkinPicture {
    const char* file;  // under the work folder, with its extension
    int width, height;
    uint32_t argb;
};

class SkinWorld {
public:
    explicit SkinWorld(const std::vector<SkinPicture>& pictures) {
        for (const SkinPicture& p : pictures) {
            const std::string path = dir.path(p.file);
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            const auto bytes = imagefile_fixtures::make_tga(
                p.width, p.height, std::vector<uint32_t>(size_t(p.width) * size_t(p.height), p.argb));
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        // The primary skin reads its resource manifest: an empty one.
        std::filesystem::create_directories(dir.path("properties"));
        dir.put_input("properties/resources.xml", "<ResourceManifest/>");
        Lark::set_image_host(&host.images);
        resources = std::make_unique<tovre::larkui::ResourceManager>(&host);
        tovre::larkui::set_screen_size(800, 600);
    }

    // One input as both skins (no text table), for its lifetime.
    class Input {
    public:
        Input(SkinWorld& world, const uint8_t* data, size_t size) : world_(world) {
            world.dir.put_input("skin.xml", std::string(reinterpret_cast<const char*>(data), size));
            tovre::larkui::register_common_property_manager(&common_);
            tovre::larkui::register_language_property_manager(&language_);
            tovre::larkui::Skin::set_skin_file_name("skin.xml");
            tovre::larkui::Skin::set_common_skin_file_name("skin.xml");
            tovre::larkui::Skin::set_text_table_file_name("");
            tovre::larkui::Skin::create_primary(world.resources.get());
            tovre::larkui::Skin::create_secondary(world.resources.get());
        }
        ~Input() {
            tovre::larkui::Skin::destroy_primary();
            tovre::larkui::Skin::destroy_secondary();
            tovre::larkui::register_common_property_manager(nullptr);
            tovre::larkui::register_language_property_manager(nullptr);
            world_.host.images.release_free_shared_images();
        }
        Input(const Input&) = delete;
        Input& operator=(const Input&) = delete;

    private:
        SkinWorld& world_;
        tovre::larkui::LarkUiPropertyManager common_, language_;
    };

    varnok_test::FuzzWorkDir dir;
    varnok_test::ScopedCurrentFolder current{dir.path(".")};
    resource_test::TestHost host;
    std::unique_ptr<tovre::larkui::ResourceManager> resources;
};

}  // namespace varnok_fuzz
