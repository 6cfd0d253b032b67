// The demo manifest that tools/gen_demo_data writes (data/resources.xml):
// it reads without error and its "Init" and "Common" groups load from the
// committed data tree.
#include <gtest/gtest.h>

#include <fstream>

#include "framework/font/image_font.h"
#include "framework/graphics/memory_image.h"
#include "framework/imagefile/image_files.h"
#include "tests/framework/resource/resource_test_support.h"

namespace {

class DemoResources : public ::testing::Test {
protected:
    void SetUp() override { Lark::set_image_host(&host.images); }
    void TearDown() override {
        manager.reset();
        host.images.release_free_shared_images();
        Lark::set_image_host(previous_host);
    }
    varnok_test::ScopedCurrentFolder top{VARNOK_SOURCE_DIR};
    Lark::ImageHost* previous_host = Lark::get_image_host();
    resource_test::TestHost host;
    std::unique_ptr<Lark::ResourceManager> manager = std::make_unique<Lark::ResourceManager>(&host);
};

TEST_F(DemoResources, InitAndCommonLoad) {
    ASSERT_TRUE(manager->parse_resource_file("data/resources.xml")) << manager->get_error_text();
    ASSERT_TRUE(manager->load_group("Init")) << manager->get_error_text();
    ASSERT_TRUE(manager->load_group("Common")) << manager->get_error_text();

    // The progress bar takes its shape from the alpha image: clear corners.
    auto* bar = dynamic_cast<Lark::MemoryImage*>(manager->get_image("menu/loading/progress").get_image());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->get_bits()[0] >> 24, 0u);
    EXPECT_EQ(bar->get_bits()[8 * bar->get_width() + 64] >> 24, 255u);
    // The logo's alpha comes from its "_publisher" companion (the companion's
    // blue byte, pixel for pixel): clear corners, solid letters.
    auto* logo = dynamic_cast<Lark::MemoryImage*>(manager->get_image("menu/main/publisher").get_image());
    ASSERT_NE(logo, nullptr);
    const ImageLib::ImagePtr companion = ImageLib::ReadPngFile("data/gui/logo/_publisher.png");
    ASSERT_TRUE(companion);
    ASSERT_EQ(companion->pixels.size(), size_t(logo->get_width()) * size_t(logo->get_height()));
    size_t differing = 0, clear = 0, solid = 0;
    for (size_t i = 0; i < companion->pixels.size(); ++i) {
        const uint32_t alpha = logo->get_bits()[i] >> 24;
        differing += alpha != (companion->pixels[i] & 0xFF);
        clear += alpha == 0;
        solid += alpha == 255;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(logo->get_bits()[0] >> 24, 0u);
    EXPECT_GT(clear, 0u);
    EXPECT_GT(solid, 0u);
    auto* button = manager->get_image("menu/buttons/default").get_image();
    EXPECT_EQ(button->get_cel_rows(), 4);
    EXPECT_EQ(button->get_cel_height(), 24);
    auto* sparkle = manager->get_image("Sparkle").get_image();
    ASSERT_NE(sparkle->get_cel_animation(), nullptr);
    EXPECT_EQ(sparkle->get_cel_animation()->cel_count, 8);

    auto* list_font = dynamic_cast<Lark::ImageFont*>(manager->get_font("menu/select-player/list-box/font"));
    ASSERT_NE(list_font, nullptr);
    EXPECT_GT(list_font->string_width("Player"), 0);
    EXPECT_NE(manager->get_font("root/quests/font"), list_font);
    EXPECT_GT(manager->get_font("root/quests/font")->string_width("Player"), 0);
    EXPECT_NE(manager->get_font("DebugFont"), nullptr);
    EXPECT_NE(manager->get_font("menu/options-screen/check_boxes_titles/font"), nullptr);

    // Every sound names a file of the tree (extension chosen by the loader).
    ASSERT_EQ(host.sounds.loaded.size(), 5u);
    for (const auto& [id, name] : host.sounds.loaded) {
        bool found = false;
        for (const char* ext : {".wav", ".ogg", ".au"})
            found = found || std::ifstream(name + ext).good();
        EXPECT_TRUE(found) << name;
    }
    EXPECT_NO_THROW(manager->get_sound("SOUND_click"));
}

}  // namespace
