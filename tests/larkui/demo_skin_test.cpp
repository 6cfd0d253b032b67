// The demo data's user interface files: the skins, the text table, the
// language manifest and the property files read as the game reads them, with
// the language folder tried first.
#include <gtest/gtest.h>

#include "framework/graphics/memory_image.h"
#include "tests/larkui/larkui_test_support.h"
#include "larkui/path_manager.h"
#include "tovre/file.h"

namespace {

using tovre::larkui::Skin;
using tovre::math::Point2;

// The services over the repository's folder, with the game's file names.
class DemoSkin : public larkui_test::UiServices {
protected:
    DemoSkin() : UiServices(VARNOK_SOURCE_DIR) {
        Skin::set_language("en");
        Skin::set_skin_file_name("data/skin_en.xml");
        Skin::set_text_table_file_name("data/en.xml");
        Skin::set_common_skin_file_name("data/common_skin.xml");
        Skin::set_resources_file_name("data/resources.xml");
    }
    ~DemoSkin() override {
        common.set_dirty(false);  // the committed files stay as they are
        language.set_dirty(false);
    }
};

TEST_F(DemoSkin, TheFirstScreensFindTheirValuesTextsPicturesAndFonts) {
    ASSERT_EQ(tovre::larkui::property_file_read_path("data/properties_en.xml"), "data/properties_en.xml")
        << "no user copy in a test's private folders";
    language.load_file("data/properties_en.xml");
    common.load_file("data/properties.xml");
    EXPECT_TRUE(language.find_group("menu/main/welcome"));
    EXPECT_TRUE(common.find_group("menu/wave_push_screen_effect"));

    Skin& skin = *Skin::create_primary(resources.get());
    Skin& shared = *Skin::create_secondary(resources.get());
    skin.load_resources("Init");
    skin.load_resources("Common");

    EXPECT_EQ(skin.text("menu/window_name"), "Varnok");
    EXPECT_EQ(skin.text("menu/buttons/" + skin.string_value("menu/main/play", "text_path")), "Play");
    EXPECT_EQ(skin.format_text("menu/main/welcome", {{"%name%", "Ann"}}), "Welcome, Ann!");
    EXPECT_EQ(skin.text("menu/confirm-close-game/@title"), "Leave Varnok?");
    EXPECT_EQ(skin.position("menu/main/play"), Point2<int>(290, 200));
    EXPECT_EQ(skin.color("menu/main/welcome"), Lark::Color(255, 240, 200, 255));
    for (const char* node : {"menu/main/welcome/font", "menu/buttons/default/font", "menu/dialogs/small/title/font",
                             "menu/loading/text/font"})
        EXPECT_NE(skin.node_font(node), nullptr) << node;
    for (const char* id : {"menu/main/publisher", "menu/main/developer", "menu/loading/progress",
                           "menu/loading/continue/normal", "menu/buttons/default/active",
                           "menu/dialogs/small/background", "menu/buttons/dialog/normal"})
        EXPECT_NE(skin.find_image(id), nullptr) << id;
    for (const char* node : {"menu/main/background-image", "menu/loading/background-image", "menu/main/title"})
        EXPECT_TRUE(skin.node_image_ptr(node)) << node;
    for (const char* logo : {"data//logo//publisher", "data//logo//developer"})
        EXPECT_TRUE(skin.image_ptr(logo, true)) << logo;

    // The title comes from the language folder: its picture differs from the
    // plain one at the middle of the first letter.
    auto title = skin.node_image_ptr("menu/main/title");
    auto plain = skin.image_ptr("data/gui/menu/title");
    ASSERT_TRUE(title && plain);
    EXPECT_EQ(title, plain) << "the same path, cached";
    EXPECT_EQ(tovre::larkui::PathManager::localised_path("data/gui/menu/title"), "data/en/gui/menu/title");
    EXPECT_EQ(title->get_bits()[60 * 400 + 60] & 0xFFFFFFu, 0x3C1E0Au);

    EXPECT_FLOAT_EQ(shared.float_value("menu/wave_push_screen_effect", "fade_time"), 0.3f);
    EXPECT_EQ(shared.position("menu/main/version"), Point2<int>(8, 580));
    // The main menu's playlist is a file of the demo data.
    const std::string playlist = tovre::larkui::Skin::secondary()->string_value("menu/main", "playlist");
    EXPECT_EQ(playlist, "data/music/menu.txt");
    EXPECT_TRUE(tovre::file_exists(std::string(VARNOK_SOURCE_DIR) + "/" + playlist));
}

}  // namespace
