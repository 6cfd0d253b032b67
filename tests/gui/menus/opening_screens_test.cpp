// The opening sequence of a start: the logo screen, the loading screen and
// the main menu, run headless over the demo data and over small skins.
#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/graphics/memory_image.h"
#include "gui/menus/loading_screen.h"
#include "gui/menus/logo_screen.h"
#include "gui/menus/main_menu_screen.h"
#include "gui/app/session_controller.h"
#include "tests/gui/gui_fixture.h"
#include "larkui/buttons.h"
#include "larkui/logo_fader.h"
#include "larkui/resource_manager.h"
#include "larkui/statics.h"

namespace {

using tovre::varnok::gui::LoadingScreen;
using tovre::varnok::gui::ScreenSlot;

class OpeningDemo : public gui_test::DemoGuiFixture {
protected:
    tovre::varnok::gui::SessionControllerBase& controller() { return *screens().session_controller(); }
    tovre::screens::Screen* slot(ScreenSlot which) { return controller().slot(which); }

    // Steps until the screen is on top (at most `limit` steps); the steps
    // taken, or -1.
    int steps_until_top(tovre::screens::Screen* wanted, int limit) {
        for (int i = 1; i <= limit; ++i) {
            step();
            if (wanted && top() == wanted) return i;
        }
        return -1;
    }
    std::uint32_t pixel(int x, int y) { return frame.get_bits()[y * 800 + x]; }
    // The colours agree within 2 in each channel (image draws blend with a
    // divisor of 256).
    static ::testing::AssertionResult near(std::uint32_t got, std::uint32_t want) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int g = int((got >> shift) & 0xFF), w = int((want >> shift) & 0xFF);
            if (g < w - 2 || g > w + 2)
                return ::testing::AssertionFailure() << std::hex << "0x" << got << " is not 0x" << want;
        }
        return ::testing::AssertionSuccess();
    }
    // The bar's middle pixel in the last frame the loading screen drew
    // finished, and the bar picture's own pixel there.
    std::uint32_t loading_frame_bar = 0, loading_frame_bar_want = 1;
    int steps_until_top(ScreenSlot which, int limit) {
        for (int i = 1; i <= limit; ++i) {
            auto* loading = dynamic_cast<LoadingScreen*>(slot(ScreenSlot::loading));
            if (loading && top() == loading && loading->finished()) {
                loading_frame_bar = pixel(400, 512);
                if (Lark::Image* bar = loading->progress_bar().image())
                    if (auto* picture = dynamic_cast<Lark::MemoryImage*>(bar))
                        loading_frame_bar_want = picture->get_bits()[12 * 400 + 200] & 0xFFFFFFu;
            }
            step();
            if (slot(which) && top() == slot(which)) return i;
        }
        return -1;
    }
};

TEST_F(OpeningDemo, LogosThenLoadingThenTheMainMenu) {
    remember_player("Ann");  // the menu asks for no player
    load_demo_skins();
    EXPECT_EQ(tovre::varnok::gui::logo_screen(), nullptr);
    EXPECT_FALSE(screens().started());

    step();
    tovre::larkui::LogoFaderScreen* logos = tovre::varnok::gui::logo_screen();
    ASSERT_NE(logos, nullptr) << "started at the first step";
    EXPECT_TRUE(screens().started());
    EXPECT_EQ(top(), nullptr) << "queued at the first step, pushed at the second";
    EXPECT_EQ(logos->remaining(), 3u) << "the three demo logos";

    step();
    EXPECT_EQ(top(), logos);
    step(30);
    EXPECT_EQ(top(), logos) << "the logos take seconds";
    EXPECT_NE(pixel(400, 300) & 0xFFFFFFu, 0u) << "the first logo fades in over black";
    EXPECT_EQ(slot(ScreenSlot::loading), nullptr);

    key(27);  // any key skips the logos
    const int to_loading = steps_until_top(ScreenSlot::loading, 3);
    EXPECT_EQ(to_loading, 2) << "the logo pops and calls back at its next step; the push lands at the one after";
    auto* loading = dynamic_cast<LoadingScreen*>(slot(ScreenSlot::loading));
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->skin_path(), "menu/loading");
    EXPECT_EQ(tovre::varnok::gui::logo_screen(), logos) << "kept until the main menu comes";

    const int to_menu = steps_until_top(ScreenSlot::main_menu, 400);
    ASSERT_GT(to_menu, 0);
    EXPECT_TRUE(loading->finished());
    EXPECT_EQ(tovre::varnok::gui::logo_screen(), nullptr) << "deleted when the main menu is queued";
    EXPECT_TRUE(near(loading_frame_bar, loading_frame_bar_want)) << "the full bar was drawn in its groove";
    EXPECT_EQ(slot(ScreenSlot::loading), loading) << "the loading screen stays in its slot";
    EXPECT_TRUE(dynamic_cast<tovre::varnok::gui::MainMenuScreen*>(top()));
    EXPECT_EQ(services.custom_cursor_applies, 1) << "closing by itself switches the cursors on once";
    EXPECT_EQ(screens().stack().size(), 1u) << "the logos and the loading screen are popped";
    EXPECT_EQ(system_cursor_calls, (std::vector<bool>{false, true}))
        << "hidden with the logos, shown when the loading screen closes";
}

TEST_F(OpeningDemo, SkipLogoGoesToLoadingAfterTheLogoScreensFirstStep) {
    set_app_config("debug/@skip_logo", "true");
    load_demo_skins();
    step(2);
    EXPECT_EQ(top(), tovre::varnok::gui::logo_screen());
    step();
    ASSERT_NE(slot(ScreenSlot::loading), nullptr);
    EXPECT_EQ(top(), slot(ScreenSlot::loading));
}

TEST_F(OpeningDemo, WithoutCloseAutoTheLoadingScreenWaitsForContinue) {
    set_app_config("debug/@skip_logo", "true");
    set_app_config("loading_screen/@close_auto", "false");
    remember_player("Ann");
    load_demo_skins();
    // How many steps the loading takes depends on the machine (each step
    // loads for a few milliseconds, the pictures are decoded ahead on other
    // threads): the button is checked against the state at every step.
    LoadingScreen* loading = nullptr;
    for (int i = 0; i < 400 && !(loading = dynamic_cast<LoadingScreen*>(slot(ScreenSlot::loading))); ++i) step();
    ASSERT_NE(loading, nullptr);
    for (int i = 0; i < 4000 && !loading->finished(); ++i) {
        ASSERT_FALSE(loading->continue_button().is_shown()) << "shown before the loading finished, step " << i;
        step();
    }
    ASSERT_TRUE(loading->finished());
    EXPECT_TRUE(loading->continue_button().is_shown());
    EXPECT_EQ(loading->progress_bar().dimensions(), loading->progress_bar().image_size()) << "the bar is full";
    EXPECT_EQ(loading->progress_bar().image_size(), (tovre::larkui::IntSize{400, 24})) << "the demo bar";

    step(20);
    EXPECT_EQ(top(), loading) << "it waits";
    EXPECT_EQ(slot(ScreenSlot::main_menu), nullptr);
    EXPECT_EQ(services.custom_cursor_applies, 0);

    // The demo button lies at (310, 540), 180 x 48.
    click(400, 564);
    EXPECT_EQ(services.custom_cursor_applies, 1) << "the cursors are switched on at the click";
    step(2);
    ASSERT_NE(slot(ScreenSlot::main_menu), nullptr);
    EXPECT_EQ(top(), slot(ScreenSlot::main_menu));
}

// ---------------------------------------------------------------- small skins

class LoadingProgress : public gui_test::TempGuiFixture {
protected:
    // A bar picture `bar_width` wide and a "Common" group of `count` pictures;
    // with `menu`, a small main menu and its own group "Menu" too.
    void skins_with_group(int bar_width, int count, const std::string& extra = "", bool menu = false) {
        picture("data/bar.tga", bar_width, 8, 0xFF20A040u);
        std::string group = "<Resources id=\"Common\">";
        for (int i = 0; i < count; ++i) {
            picture("data/r" + std::to_string(i) + ".tga", 2, 2, 0xFF000000u + uint32_t(i));
            group += "<Image id=\"r" + std::to_string(i) + "\" path=\"data/r" + std::to_string(i) + "\"/>";
        }
        group += extra + "</Resources>";
        const std::string skin =
            R"(<loading><progress position="10; 10" path="bar"/><continue position="10; 30" dimensions="20; 20"/></loading>)";
        if (menu) make_skins_with_menu(skin, "", "", group);
        else make_skins(skin, "", "", group);
    }
    LoadingScreen* loading() {
        return dynamic_cast<LoadingScreen*>(screens().session_controller()->slot(ScreenSlot::loading));
    }
};

TEST_F(LoadingProgress, TheBarIsTheLoadedShareOfThePicturesWidth) {
    // One resource per step; no logo pictures, so the loading screen is on
    // top at the third step and loads its first resource there.
    set_app_config("loading_screen/@loading_tick", "0");
    set_app_config("loading_screen/@close_auto", "false");
    skins_with_group(101, 12);
    step(2);
    ASSERT_NE(loading(), nullptr) << "made when the logos are done";
    EXPECT_NE(top(), loading()) << "pushed at the next step";
    struct Row {
        unsigned loaded;
        int width;
    };
    const Row rows[] = {{1, 8}, {2, 16}, {3, 25}, {6, 50}, {11, 92}};
    unsigned loaded = 0;
    for (const Row& row : rows) {
        while (loaded < row.loaded) {
            step();
            ++loaded;
        }
        ASSERT_NE(loading(), nullptr);
        auto* resources = dynamic_cast<tovre::larkui::ResourceManager*>(screens().resource_manager());
        EXPECT_EQ(resources->loaded_count(), row.loaded);
        EXPECT_EQ(resources->group_size(), 12u);
        EXPECT_EQ(loading()->progress_bar().dimensions(), (tovre::larkui::IntSize{row.width, 8})) << row.loaded;
        EXPECT_FALSE(loading()->finished());
    }
    step();
    EXPECT_TRUE(loading()->finished());
    EXPECT_EQ(loading()->progress_bar().dimensions(), (tovre::larkui::IntSize{101, 8}));
    EXPECT_TRUE(screens().resource_manager()->is_group_loaded("Common"));
}

TEST_F(LoadingProgress, AnEmptyGroupIsCompleteAtTheFirstStep) {
    skins_with_group(40, 0, "", true);
    step(3);
    ASSERT_NE(loading(), nullptr);
    EXPECT_TRUE(loading()->finished());
    EXPECT_EQ(loading()->progress_bar().dimensions(), (tovre::larkui::IntSize{40, 8}));
    step(2);
    EXPECT_EQ(top(), screens().session_controller()->slot(ScreenSlot::main_menu));
}

// The loading screen raises what the player is told (the file and what is
// wrong with it); the manager keeps its own error text for the log.
TEST_F(LoadingProgress, AResourceThatFailsRaisesWhichFileIsMissing) {
    set_app_config("loading_screen/@loading_tick", "0");
    skins_with_group(40, 2, R"(<Image id="lost" path="data/no_such_picture"/>)");
    step(4);  // the two pictures
    ASSERT_NE(loading(), nullptr);
    try {
        step();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The picture data/no_such_picture (.tga, .jpg, .gif, .png, .j2k or .jp2) is missing.\n"
                  "The game cannot run without it: please install the game again.");
        EXPECT_EQ(screens().resource_manager()->get_error_text(), "Failed to load image: data/no_such_picture");
    }
}

TEST_F(LoadingProgress, WithoutLogoPicturesTheLogoScreenIsDoneAtItsFirstStep) {
    skins_with_group(40, 1);
    step();
    ASSERT_NE(tovre::varnok::gui::logo_screen(), nullptr);
    EXPECT_EQ(tovre::varnok::gui::logo_screen()->remaining(), 0u);
    step(2);
    ASSERT_NE(loading(), nullptr);
    EXPECT_EQ(top(), loading());
}

}  // namespace
