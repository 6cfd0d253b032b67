// The options dialog over the demo data: what it reads and writes in the
// user configuration, the 3D box, the sliders with the measuring sound, and
// how it closes.
#include <gtest/gtest.h>

#include "gui/menus/credits_screen.h"
#include "gui/menus/options_screen.h"
#include "tests/gui/menus/menu_screen_fixture.h"
#include "larkui/buttons.h"
#include "tovre/config/config_document.h"
#include "larkui/resource_manager.h"
#include "larkui/skin.h"
#include "larkui/widget_wrappers.h"

namespace {

using tovre::larkui::user_config;
using tovre::varnok::gui::OptionsScreen;
using tovre::varnok::gui::OptionsSettings;

// Started sounds are matched by exact name in sounds_started, so this name has to use the same
// backslash separators the recorded instances carry.
const char* const measuring_sound = "data\\sounds\\tick";

// Adds the options dialog's own helpers to the menu fixture; closed_with collects every ButtonId
// the dialog closed with, in order, until a test clears it.
class OptionsDialog : public gui_test::MenuScreenFixture {
protected:
    // A fresh dialog from the controller, pushed over the main menu as the
    // main menu does: its close callback records the id and pops it.
    OptionsScreen* open_options() {
        OptionsScreen* options = controller().options_screen();
        // The callback is set again at each open, so every dialog a test opens reports here. The
        // pop is only queued, which is why the tests step twice after closing before checking that
        // the main menu is back on top.
        options->set_close_callback([this](OptionsScreen::ButtonId id) {
            closed_with.push_back(id);
            screens().queue_pop_screen();
        });
        screens().queue_push_modal_screen(options);
        // step_until_shown returns only once the entry transition is over, so later clicks land on
        // settled controls.
        step_until_shown(options);
        return options;
    }

    // The thumb's middle in application coordinates.
    static tovre::larkui::IntPoint thumb_of(const tovre::larkui::Slidebar& slider) {
        const Lark::WidgetPoint at = slider.absolute_position();
        const Lark::WidgetPoint thumb = slider.thumb_point();
        // The x is the track's left edge plus the thumb's offset plus half the thumb picture's
        // width; for example a slider at x 190, thumb point 210 and a 20-wide thumb give 190 + 210
        // + 10 = 410. The y is the middle of the slider, not of the thumb.
        return {at.x + thumb.x + slider.thumb_image->get_width() / 2, at.y + slider.height / 2};
    }
    // The point at `share` of the slider's width.
    static tovre::larkui::IntPoint along(const tovre::larkui::Slidebar& slider, double share) {
        const Lark::WidgetPoint at = slider.absolute_position();
        // int() truncates: a 420-wide slider at share 0.1 gives an offset of 42, at 0.75 an offset
        // of 315.
        return {at.x + int(slider.width * share), at.y + slider.height / 2};
    }

    std::vector<OptionsScreen::ButtonId> closed_with;
};

// A plain test with no fixture, working on the global user configuration; it clears it at the
// start and again at the end so no key leaks into other tests.
TEST(OptionsSettings, AFirstRunWritesTheMissingKeysAndReadsThemBack) {
    user_config().clear();
    user_config().set_int("music/@volume", 80);
    user_config().set_bool("screen/@custom_cursors", false);
    OptionsSettings settings(nullptr);
    // The first-run values are windowed, 3D on, sound 50. The music and cursor keys set above must
    // survive unchanged.
    EXPECT_FALSE(settings.full_screen());
    EXPECT_TRUE(settings.acceleration_3d());
    EXPECT_FALSE(settings.custom_cursors()) << "a present key is read, not overwritten";
    EXPECT_EQ(settings.sound_volume(), 50);
    EXPECT_EQ(settings.music_volume(), 80);
    EXPECT_EQ(user_config().get_string("screen/@full_screen", "?"), "false");
    EXPECT_EQ(user_config().get_string("screen/@acceleration_3d", "?"), "true");
    EXPECT_EQ(user_config().get_string("screen/@custom_cursors", "?"), "false");
    EXPECT_EQ(user_config().get_string("sound/@volume", "?"), "50");
    EXPECT_EQ(user_config().get_string("music/@volume", "?"), "80");
    user_config().clear();
}

// A hand-edited file: a text that does not convert is replaced by the
// first-run value (and logged), a good one next to it is still read.
TEST(OptionsSettings, TextsThatDoNotConvertGiveTheFirstRunValues) {
    user_config().clear();
    // Neither "loud" nor "yes" converts, so both are read as their first-run values and written
    // back as "50" and "true"; the valid music volume next to them is still read as 30.
    user_config().set_string("sound/@volume", "loud");
    user_config().set_string("screen/@acceleration_3d", "yes");
    user_config().set_int("music/@volume", 30);
    OptionsSettings settings(nullptr);
    EXPECT_EQ(settings.sound_volume(), 50);
    EXPECT_TRUE(settings.acceleration_3d());
    EXPECT_EQ(settings.music_volume(), 30);
    EXPECT_EQ(user_config().get_string("sound/@volume", "?"), "50");
    EXPECT_EQ(user_config().get_string("screen/@acceleration_3d", "?"), "true");
    user_config().clear();
}

// A resource defined twice ends the reading of its manifest there: every
// later resource of the file is missing (the dialogs' come late).
TEST_F(OptionsDialog, TheDemoManifestsAreReadWhole) {
    // The primary skin is built over the fixture's resource manager, and any manifest error is
    // reported before the Common group is loaded.
    tovre::larkui::Skin::create_primary(resources.get());
    EXPECT_FALSE(resources->had_error()) << resources->get_error_text();
    tovre::larkui::Skin::primary()->load_resources("Common");
    for (const char* id : {"menu/options-screen/music/thumb", "menu/options-screen/custom-cursors/checked-disabled"})
        EXPECT_NE(tovre::larkui::Skin::primary()->find_image(id), nullptr) << id;
    EXPECT_NE(tovre::larkui::Skin::primary()->find_font("menu/best-results/time/font"), nullptr);
}

TEST_F(OptionsDialog, ApplySwitchesTheModeOnlyWhenFullScreenOr3DChanged) {
    struct Case {
        // Each case gives the settings applied over a windowed, 3D start and the (windowed, force)
        // switches expected. Turning full screen on asks for one switch with windowed false.
        // Turning 3D off while staying windowed asks for one switch with windowed true. Changing
        // both still asks for only one switch.
        bool full_screen, acceleration;
        std::vector<std::pair<bool, bool>> switches;  // (windowed, force)
    };
    const Case cases[] = {
        {false, true, {}},
        {true, true, {{false, false}}},
        {false, false, {{true, false}}},
        {true, false, {{false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "full screen " << c.full_screen << ", 3D " << c.acceleration);
        user_config().clear();
        app.mode_switches.clear();
        OptionsSettings settings(nullptr);  // windowed, 3D
        settings.set_full_screen(c.full_screen);
        settings.set_acceleration_3d(c.acceleration);
        settings.set_custom_cursors(false);
        settings.apply();
        EXPECT_EQ(app.mode_switches, c.switches);
        // The default is the opposite of the expected value, so a key that was never written fails
        // the check.
        EXPECT_EQ(user_config().get_bool("screen/@full_screen", !c.full_screen), c.full_screen);
        EXPECT_EQ(user_config().get_bool("screen/@acceleration_3d", !c.acceleration), c.acceleration);
        EXPECT_FALSE(user_config().get_bool("screen/@custom_cursors", true));
        // Applying with custom cursors off also turns them off in the application, not only in the
        // configuration.
        EXPECT_FALSE(app.custom_cursors());
        // Applied again with nothing changed: no switch.
        settings.apply();
        EXPECT_EQ(app.mode_switches, c.switches);
    }
}

TEST_F(OptionsDialog, The3DBoxShowsTheSettingOnlyWhen3DIsSupported) {
    struct Case {
        // When 3D is unsupported, the box is unchecked and disabled whatever is configured. When
        // it is supported, the box is enabled and checked exactly as configured.
        bool supported, configured, checked, enabled;
    };
    const Case cases[] = {
        {false, true, false, false},
        {false, false, false, false},
        {true, true, true, true},
        {true, false, false, true},
    };
    open_main_menu();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "supported " << c.supported << ", configured " << c.configured);
        app.supports_3d = c.supported;
        // The key is set before each open because the dialog reads it when it is shown.
        set_user_config("screen/@acceleration_3d", c.configured);
        OptionsScreen* options = open_options();
        EXPECT_EQ(options->acceleration_box().is_checked(), c.checked);
        EXPECT_EQ(options->acceleration_box().is_enabled(), c.enabled);
        // A click on a disabled box changes nothing.
        click_at(centre_of(options->acceleration_box()));
        // An enabled box flips at the click; a disabled one stays unchecked.
        EXPECT_EQ(options->acceleration_box().is_checked(), c.enabled ? !c.checked : false);
        // Escape closes the dialog through the callback, and the two steps let the queued pop take
        // effect before the next case opens a new dialog.
        key(27);
        step(2);
        ASSERT_TRUE(is_top(tovre::varnok::gui::ScreenSlot::main_menu));
    }
}

TEST_F(OptionsDialog, ABoxForcedOffWhen3DIsMissingWritesFalse) {
    // Shown once with 3D, then enabled again on a machine that lost it.
    app.supports_3d = true;
    open_main_menu();
    OptionsScreen* options = open_options();
    ASSERT_TRUE(options->acceleration_box().is_checked());
    app.supports_3d = false;
    // on_enabled checks for 3D again; the default true means the check passes only if false was
    // actually written.
    options->on_enabled();
    EXPECT_FALSE(options->acceleration_box().is_checked());
    EXPECT_FALSE(options->acceleration_box().is_enabled());
    EXPECT_FALSE(user_config().get_bool("screen/@acceleration_3d", true));
}

TEST_F(OptionsDialog, EveryToggleIsWrittenToTheUserConfigurationAtOnce) {
    open_main_menu();
    OptionsScreen* options = open_options();
    struct Case {
        tovre::larkui::ImageCheckButton* box;
        const char* key;
    };
    const Case cases[] = {{&options->full_screen_box(), "screen/@full_screen"},
                          {&options->custom_cursors_box(), "screen/@custom_cursors"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const bool before = user_config().get_bool(c.key, false);
        EXPECT_EQ(c.box->is_checked(), before);
        const tovre::larkui::IntPoint at = centre_of(*c.box);
        // The cursor is moved onto the box before each click.
        move(at.x, at.y);
        click(at.x, at.y);  // no step: written by the click itself
        EXPECT_EQ(user_config().get_bool(c.key, before), !before);
        click(at.x, at.y);
        EXPECT_EQ(user_config().get_bool(c.key, !before), before);
    }
    // Full screen on and off again: the mode was switched twice.
    EXPECT_EQ(app.mode_switches, (std::vector<std::pair<bool, bool>>{{false, false}, {true, false}}));
    // The cursors followed the box (on, off, on).
    EXPECT_TRUE(app.custom_cursors());
    // The two clicks in the loop left the cursors on, so this third click turns them off.
    click(centre_of(options->custom_cursors_box()).x, centre_of(options->custom_cursors_box()).y);
    EXPECT_FALSE(app.custom_cursors());
}

TEST_F(OptionsDialog, DraggingTheSoundSliderPlaysTheMeasuringSoundOnceOnRelease) {
    open_main_menu();
    OptionsScreen* options = open_options();
    tovre::larkui::Slidebar& sound = options->sound_slider();
    EXPECT_DOUBLE_EQ(sound.value, 0.5) << "the first run's volume";
    const tovre::larkui::IntPoint thumb = thumb_of(sound);
    // A press on the thumb starts a drag; the volume is then read after each move to show it
    // follows the thumb without waiting for the release.
    widgets.dispatch_button_press(thumb.x, thumb.y, 1);
    ASSERT_TRUE(sound.dragging);
    std::vector<double> volumes;
    for (int dx : {30, 60, 90}) {
        widgets.dispatch_cursor_move(thumb.x + dx, thumb.y);
        volumes.push_back(app.get_sfx_volume());
    }
    EXPECT_LT(volumes[0], volumes[1]);
    EXPECT_LT(volumes[1], volumes[2]) << "the volume follows the drag";
    EXPECT_EQ(sounds_started(measuring_sound), 0) << "nothing plays while dragging";
    // The application's volume is the slider value cut to whole percent: a value of 0.637 gives 63
    // and a volume of 0.63. The same percentage is what gets written on release.
    const int percent = int(sound.value * 100);
    EXPECT_DOUBLE_EQ(app.get_sfx_volume(), percent * 0.01);
    widgets.dispatch_button_release(thumb.x + 90, thumb.y, 1);
    EXPECT_EQ(sounds_started(measuring_sound), 1);
    EXPECT_EQ(user_config().get_int("sound/@volume", -1), percent);

    // A click on the track jumps there and plays it once, on release.
    const tovre::larkui::IntPoint low = along(sound, 0.1);
    // A press on the track moves the value at once, but the measuring sound plays only at the
    // release.
    widgets.dispatch_button_press(low.x, low.y, 1);
    EXPECT_EQ(sounds_started(measuring_sound), 1);
    widgets.dispatch_button_release(low.x, low.y, 1);
    EXPECT_EQ(sounds_started(measuring_sound), 2);
    // Share 0.1 of the width gives 10 percent, which is written to the configuration and applied
    // as 0.1.
    EXPECT_EQ(user_config().get_int("sound/@volume", -1), 10);
    EXPECT_DOUBLE_EQ(app.get_sfx_volume(), 0.1);

    // The music slider sets the music volume and plays nothing.
    const tovre::larkui::IntPoint music = along(options->music_slider(), 0.75);
    widgets.dispatch_button_press(music.x, music.y, 1);
    widgets.dispatch_button_release(music.x, music.y, 1);
    EXPECT_EQ(user_config().get_int("music/@volume", -1), 75);
    EXPECT_DOUBLE_EQ(app.get_music_volume(), 0.75);
    EXPECT_EQ(sounds_started(measuring_sound), 2);
}

TEST_F(OptionsDialog, EscapeAndOkBothCloseAndKeepEveryChange) {
    struct Case {
        const char* how;
        OptionsScreen::ButtonId id;
    };
    const Case cases[] = {{"escape", OptionsScreen::cancel}, {"ok", OptionsScreen::ok}};
    open_main_menu();
    // The configuration is not cleared between cases, so full_screen carries the expected box
    // state from the first case into the second.
    bool full_screen = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        closed_with.clear();
        OptionsScreen* options = open_options();
        // The save count is taken after the dialog opens, so only the save made by the close is
        // counted.
        const int saves = services.user_config_saves;
        EXPECT_FALSE(options->cancel_button().is_shown()) << "there is nothing to cancel";
        EXPECT_EQ(options->full_screen_box().is_checked(), full_screen);
        // Each case uses a different music share, so the second case's 90 can be told apart from
        // the first case's 30.
        const tovre::larkui::IntPoint music = along(options->music_slider(), c.id == OptionsScreen::ok ? 0.3 : 0.9);
        widgets.dispatch_button_press(music.x, music.y, 1);
        widgets.dispatch_button_release(music.x, music.y, 1);
        click_at(centre_of(options->full_screen_box()));
        full_screen = !full_screen;
        // Clicking "ok" closes with the ok id; Escape closes with the cancel id, yet both keep the
        // changes.
        if (c.id == OptionsScreen::ok) click_at(centre_of(options->ok_button()));
        else key(27);
        step(2);
        EXPECT_EQ(closed_with, std::vector<OptionsScreen::ButtonId>{c.id});
        EXPECT_TRUE(is_top(tovre::varnok::gui::ScreenSlot::main_menu));
        EXPECT_EQ(user_config().get_bool("screen/@full_screen", !full_screen), full_screen);
        const int music_volume = c.id == OptionsScreen::ok ? 30 : 90;
        EXPECT_EQ(user_config().get_int("music/@volume", -1), music_volume);
        // Written to its file once, as it stands after the changes.
        EXPECT_EQ(services.user_config_saves, saves + 1);
        // The text saved to the file equals the configuration as it now stands, full screen and
        // music volume included.
        EXPECT_EQ(services.saved_user_config, user_config().to_text());
        // A fresh dialog shows what was kept.
        OptionsScreen* again = open_options();
        EXPECT_EQ(again->full_screen_box().is_checked(), full_screen);
        EXPECT_DOUBLE_EQ(again->music_slider().value, music_volume * 0.01);
        key(27);
        step(2);
    }
}

TEST_F(OptionsDialog, CreditsCoverTheScreenAndEscapeBringsTheOptionsBack) {
    open_main_menu();
    OptionsScreen* options = open_options();
    // The credits button pushes the credits screen, and the two steps let that push land.
    click_at(centre_of(options->credits_button()));
    step(2);
    auto* credits = dynamic_cast<tovre::varnok::gui::CreditsScreen*>(screens().top_screen());
    ASSERT_NE(credits, nullptr);
    EXPECT_FALSE(credits->is_modal()) << "a plain push: the credits cover the whole screen";
    key(27);
    step(2);
    EXPECT_EQ(screens().top_screen(), options);
    // Covering the dialog and coming back from the credits does not close the options dialog, so
    // its callback never ran.
    EXPECT_TRUE(closed_with.empty());
}

}  // namespace
