// Fixtures for the user interface layer's tests: a temporary folder made
// current (the data tree lives in it), the image services and a resource
// manager over them, the two property managers registered, and the skin
// settings put back to their defaults afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/framework/resource/resource_test_support.h"
#include "larkui/property_files.h"
#include "larkui/resource_manager.h"
#include "larkui/skin.h"

namespace larkui_test {

// The services over a folder made current: image host, resource manager and
// the two property managers; the skins and settings are put back afterwards.
class UiServices : public ::testing::Test {
protected:
    explicit UiServices(const std::string& folder) : current(folder) {
        previous_host = Lark::get_image_host();
        Lark::set_image_host(&host.images);
        tovre::larkui::register_common_property_manager(&common);
        tovre::larkui::register_language_property_manager(&language);
    }
    ~UiServices() override {
        tovre::larkui::Skin::destroy_primary();
        tovre::larkui::Skin::destroy_secondary();
        tovre::larkui::register_common_property_manager(nullptr);
        tovre::larkui::register_language_property_manager(nullptr);
        resources.reset();
        host.images.release_free_shared_images();
        Lark::set_image_host(previous_host);
        using tovre::larkui::Skin;
        Skin::set_skin_file_name("");
        Skin::set_common_skin_file_name("");
        Skin::set_language("");
        Skin::set_text_table_file_name("");
        Skin::set_resources_file_name("properties/resources.xml");
        Skin::set_data_root("data/");
    }

    varnok_test::ScopedCurrentFolder current;
    Lark::ImageHost* previous_host = nullptr;
    resource_test::TestHost host;
    std::unique_ptr<tovre::larkui::ResourceManager> resources =
        std::make_unique<tovre::larkui::ResourceManager>(&host);
    tovre::larkui::LarkUiPropertyManager common;
    tovre::larkui::LarkUiPropertyManager language;
};

struct TempFolderHolder {
    varnok_test::TempDir dir;
};

// The services over a new empty temporary folder.
class UiFixture : private TempFolderHolder, public UiServices {
protected:
    // A primary skin reads its resource manifest: an empty one unless the
    // test writes its own.
    UiFixture() : UiServices(dir.path()) { dir.write("properties/resources.xml", "<ResourceManifest/>"); }

    // A 32-bit TGA of one colour.
    void tga(const std::string& name, int w, int h, uint32_t argb) {
        const std::vector<uint32_t> px(size_t(w * h), argb);
        const auto bytes = imagefile_fixtures::make_tga(w, h, px);
        dir.write(name, std::string(bytes.begin(), bytes.end()));
    }

    using TempFolderHolder::dir;
};

}  // namespace larkui_test
