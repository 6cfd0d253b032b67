// The player dialogs over the demo skin: the first player's dialog, the
// name check, choosing, creating and removing players; the game-mode
// question's buttons and keys.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <string>
#include <vector>

#include "Core/campaign_player.h"
#include "Core/profiles.h"
#include "Core/session.h"
#include "framework/font/font.h"
#include "gui/dialogs/dialogs.h"
#include "gui/menus/game_mode_screen.h"
#include "gui/menus/player_screens.h"
#include "gui/app/session_controller.h"
#include "tests/common/temp_dir.h"
#include "tests/gui/gui_fixture.h"
#include "larkui/buttons.h"
#include "tovre/config/config_document.h"
#include "larkui/skin.h"
#include "larkui/spots.h"
#include "larkui/widget_wrappers.h"

namespace {

namespace gui = tovre::varnok::gui;
namespace core = tovre::varnok::core;
using tovre::larkui::IntPoint;

// ASCII codes passed to the fixture's key(): carriage return for Enter and escape.
constexpr int key_enter = 13;
constexpr int key_escape = 27;

// A controller without the opening sequence, so that a test puts on the
// stack only the dialogs it wants.
class PlainController : public gui::SessionControllerBase {
public:
    // The base class gets the profiles, then this controller's own SingleSession by address. The
    // fixture's session() therefore reaches this member, and it lives exactly as long as the
    // controller.
    PlainController(gui::ScreenSystem& system, core::Profiles* profiles)
        : SessionControllerBase(system, profiles), session_(profiles) {
        set_session(&session_);
    }

private:
    core::SingleSession session_;
};

class PlayerScreens : public gui_test::DemoGuiFixture {
protected:
    // The skins and the Common resources load before any dialog is built, because the dialogs read
    // their positions and texts from the primary skin.
    void SetUp() override {
        load_demo_skins();
        tovre::larkui::Skin::primary()->load_resources("Common");
        // The profiles file sits in the test's temporary folder rather than in a shared one.
        profiles.open(saves.path("profiles.dat"));
        tovre::larkui::user_config().set_string("profiles/@last_logged", "");
        // Without 3D the dialogs enter at once instead of swimming in.
        set_user_config("screen/@acceleration_3d", false);
        // The opening sequence never runs, so the stack holds only the dialogs a test pushes.
        screens().session_controller() = std::make_shared<PlainController>(screens(), &profiles);
    }

    gui::SessionControllerBase& controller() { return *screens().session_controller(); }
    core::SingleSession& session() { return controller().session(); }

    // Profiles are added in the given order and read back by index, so the tests compare the order
    // of the profiles and not just the set of names.
    void add_profiles(const std::vector<std::string>& names) {
        for (const std::string& name : names) profiles.add(boost::make_shared<core::Profile>(name));
    }
    std::vector<std::string> profile_names() const {
        std::vector<std::string> names;
        for (std::uint32_t i = 0; i < profiles.count(); ++i) names.push_back(profiles.at(i)->name());
        return names;
    }
    static std::vector<std::string> list_lines(tovre::larkui::ListBox& list) {
        std::vector<std::string> lines;
        for (int i = 0; i < list.line_count(); ++i) lines.push_back(list.line(i));
        return lines;
    }

    // Pushes the dialog modally and steps until it is on top and its
    // entry transition is over.
    void show(tovre::screens::Screen* dialog) {
        screens().queue_push_modal_screen(dialog);
        settle();
    }
    // Steps until the queued actions and the transitions are done.
    void settle() {
        // The loop is capped at 200 steps. It stops once no action is queued and the top screen
        // runs no effect. When the top is null or is not a BasicScreen, only the queue is checked.
        for (int i = 0; i < 200; ++i) {
            step();
            auto* shown = dynamic_cast<tovre::larkui::BasicScreen*>(top());
            if (screens().no_pending_actions() && (!shown || !shown->running_effect())) return;
        }
        // ADD_FAILURE lets the test go on, so the assertion that follows reports what was actually
        // on top.
        ADD_FAILURE() << "the screens did not settle";
    }

    // The middle of a control, in screen coordinates.
    static IntPoint middle(tovre::larkui::Control& control) {
        // Integer halves: a control at (100, 50) sized 80 by 20 gives (140, 60).
        const IntPoint at = control.absolute_position();
        return {at.x + control.dimensions().width / 2, at.y + control.dimensions().height / 2};
    }
    void click_on(tovre::larkui::Control& control) {
        const IntPoint at = middle(control);
        click(at.x, at.y);
    }
    void type(const std::string& text) {
        // Casting through unsigned char keeps characters above 127 from reaching the dispatcher as
        // negative codes.
        for (char c : text) widgets.dispatch_char(static_cast<unsigned char>(c));
    }
    // A double click on a line of the list.
    void double_click_line(tovre::larkui::ListBox& list, int line) {
        const Lark::WidgetPoint at = list.absolute_position();
        const int x = at.x + 20;
        const int height = list.item_height > 0 ? list.item_height : list.font->get_height();
        const int y = at.y + 4 + line * height + height / 2;
        widgets.dispatch_cursor_move(x, y);
        // Each code gets a press and a release at the same spot. The cursor moves there first, so
        // the list sees the hover before the buttons.
        for (int code : {1, 2}) {  // a press, then the double click
            widgets.dispatch_button_press(x, y, code);
            widgets.dispatch_button_release(x, y, code);
        }
    }

    // Holds profiles.dat for the fixture.
    varnok_test::TempDir saves;
};

// ------------------------------------------------------------ new player

TEST_F(PlayerScreens, TheFirstPlayersDialogHasNoCancelAndItsOkSitsInTheMiddle) {
    // Index 0 asks for the first player's dialog, which shows no cancel button; the other tests
    // pass 1 and get a cancel button.
    gui::NewPlayerScreen* first = controller().new_player_screen(0);
    std::vector<std::string> reported;
    first->set_result_callback([&](const std::string& name) { reported.push_back(name); });
    show(first);
    ASSERT_EQ(top(), first);

    const int width = first->control().dimensions().width;
    tovre::larkui::ImageTextPushButton& ok = first->ok_button();
    // The ok button is centred horizontally and keeps the skin's y. For example, a 480-wide dialog
    // with a 120-wide button puts it at x 180.
    EXPECT_EQ(ok.position().x, (width - ok.dimensions().width) / 2);
    EXPECT_EQ(ok.position().y, tovre::larkui::Skin::primary()->position("menu/new-player/ok").y);
    EXPECT_FALSE(first->cancel_button().is_shown());
    EXPECT_FALSE(ok.is_enabled()) << "an empty name";

    // Escape, Enter and a click on the disabled ok button must all be ignored while the name is
    // empty.
    key(key_escape);
    key(key_enter);
    click_on(ok);
    step();
    EXPECT_TRUE(reported.empty()) << "the first player cannot be skipped, nor be nameless";
    EXPECT_EQ(top(), first);

    type("Ann");
    EXPECT_TRUE(ok.is_enabled());
    click_on(ok);
    // The callback runs synchronously inside the click, before any step.
    EXPECT_EQ(reported, std::vector<std::string>{"Ann"});
    step();
    EXPECT_EQ(top(), first) << "the dialog leaves its pop to the callback";
}

// The rows trace the names Bo, Bob, Bo, Box, an empty name, ann, Ann and Anne. Ok is off for an
// existing name or an empty one. The compare is case-sensitive: "ann" passes while "Ann" does not.
TEST_F(PlayerScreens, OkIsEnabledOnlyForANewNonEmptyName) {
    add_profiles({"Bob", "Ann"});
    gui::NewPlayerScreen* dialog = controller().new_player_screen(1);
    show(dialog);
    struct Case {
        const char* typed;
        bool enabled;
    };
    // Each row is typed after the one before (8 = backspace).
    const Case cases[] = {
        {"Bo", true}, {"b", false}, {"\b", true}, {"x", true}, {"\b\b\b", false},
        {"ann", true}, {"\b\b\bAnn", false}, {"e", true},
    };
    std::string text;
    for (const Case& c : cases) {
        for (const char* p = c.typed; *p; ++p) {
            if (*p == '\b') {
                // Backspace goes in as key code 8 rather than as a character. pop_back mirrors it
                // in the expected text, so text never pops while it is empty.
                widgets.dispatch_key_press(8);
                widgets.dispatch_key_release(8);
                text.pop_back();
            } else {
                type(std::string(1, *p));
                text += *p;
            }
        }
        step();
        // ASSERT, so that a wrong edit text stops the test before the ok check misleads.
        ASSERT_EQ(dialog->edit().text(), text);
        EXPECT_EQ(dialog->ok_button().is_enabled(), c.enabled) << "name \"" << text << "\"";
    }
    std::string accepted;
    dialog->set_result_callback([&](const std::string& name) { accepted = name; });
    // With ok enabled for "Anne", Enter reports the name just as a click would.
    key(key_enter);
    EXPECT_EQ(accepted, "Anne");
}

TEST_F(PlayerScreens, CancelReportsTheEmptyNameWhenAllowed) {
    gui::NewPlayerScreen* dialog = controller().new_player_screen(1);
    int calls = 0;
    std::string reported = "unset";
    dialog->set_result_callback([&](const std::string& name) {
        ++calls;
        reported = name;
    });
    show(dialog);
    EXPECT_TRUE(dialog->cancel_button().is_shown());
    EXPECT_EQ(dialog->ok_button().position(), tovre::larkui::Skin::primary()->position("menu/new-player/ok"))
        << "with cancel, ok keeps its place";
    type("Zed");
    // Escape and the cancel button each report an empty name once, and the typed "Zed" is dropped.
    key(key_escape);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(reported, "");
    click_on(dialog->cancel_button());
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(reported, "");
}

TEST_F(PlayerScreens, ANameIsCutAtTheConfiguredWidthAndThePromptIsCentred) {
    gui::NewPlayerScreen* dialog = controller().new_player_screen(1);
    show(dialog);
    // Sixty W's are far wider than the limit. The kept text must fit in 100 pixels, while one more
    // W must pass it, which shows the text is cut at the last character that fits.
    type(std::string(60, 'W'));
    Lark::Font* font = dialog->edit().font.get();
    ASSERT_NE(font, nullptr);
    const std::string& kept = dialog->edit().text();
    EXPECT_FALSE(kept.empty());
    EXPECT_LT(kept.size(), 60u);
    EXPECT_LE(font->string_width(kept), 100);
    EXPECT_GT(font->string_width(kept + "W"), 100) << "cut at the end, no further";

    tovre::larkui::TextSpot& prompt = dialog->prompt();
    tovre::larkui::Skin& skin = *tovre::larkui::Skin::primary();
    EXPECT_EQ(prompt.text(), skin.text("menu/new-player/text"));
    EXPECT_GT(prompt.width(), 0);
    EXPECT_LT(prompt.width(), 480);
    // The prompt is centred the same way as the first dialog's ok button: left = (dialog width -
    // prompt width) / 2.
    EXPECT_EQ(prompt.left(), (dialog->control().dimensions().width - prompt.width()) / 2);
    EXPECT_EQ(prompt.top(), skin.int_value("menu/new-player/text", "position_y"));
}

// ---------------------------------------------------------- select player

TEST_F(PlayerScreens, TheListShowsTheProfilesInOrderAndSelectsTheLastPlayer) {
    struct Case {
        const char* last;
        int selected;
    };
    const Case cases[] = {{"Cid", 2}, {"Gone", 0}, {"", 0}};
    add_profiles({"Ann", "Bob", "Cid", "Dan"});
    for (const Case& c : cases) {
        tovre::larkui::user_config().set_string("profiles/@last_logged", c.last);
        gui::SelectPlayerScreen* dialog = controller().select_player_screen();
        show(dialog);
        EXPECT_EQ(list_lines(dialog->list()), (std::vector<std::string>{"Ann", "Bob", "Cid", "Dan"}));
        EXPECT_EQ(dialog->list().selected_index(), c.selected) << "last player \"" << c.last << "\"";
        EXPECT_TRUE(dialog->ok_button().is_enabled());
        EXPECT_TRUE(dialog->remove_player_button().is_enabled());
        // Escape empties the stack, so each pass shows a fresh dialog.
        key(key_escape);
        settle();
        EXPECT_EQ(top(), nullptr);
    }
}

TEST_F(PlayerScreens, WithoutPlayersNothingIsSelectedAndOkAndRemoveStayDisabled) {
    gui::SelectPlayerScreen* dialog = controller().select_player_screen();
    show(dialog);
    EXPECT_EQ(dialog->list().line_count(), 0);
    // An empty list reports -1 as its selection.
    EXPECT_EQ(dialog->list().selected_index(), -1);
    EXPECT_FALSE(dialog->ok_button().is_enabled());
    EXPECT_FALSE(dialog->remove_player_button().is_enabled());
    EXPECT_TRUE(dialog->new_player_button().is_enabled());
    key(key_enter);
    settle();
    EXPECT_EQ(top(), dialog) << "Enter chooses nothing";
    EXPECT_FALSE(session().has_profile());
}

TEST_F(PlayerScreens, ChoosingMakesThePlayerCurrentAndClosesTheDialog) {
    add_profiles({"Ann", "Bob", "Cid"});
    enum class How { ok, enter, double_click };
    for (How how : {How::ok, How::enter, How::double_click}) {
        SCOPED_TRACE(int(how));
        // Each pass starts with Ann current and records the save count, so the test checks that
        // exactly one save happened.
        session().set_profile(profiles.at(0));
        const int saves = services.user_config_saves;
        gui::SelectPlayerScreen* dialog = controller().select_player_screen();
        show(dialog);
        switch (how) {
            case How::ok:
                dialog->list().select_line(1);
                click_on(dialog->ok_button());
                break;
            case How::enter:
                dialog->list().select_line(1);
                key(key_enter);
                break;
            case How::double_click:
                double_click_line(dialog->list(), 1);
                break;
        }
        ASSERT_TRUE(session().has_profile());
        EXPECT_EQ(session().profile()->name(), "Bob");
        EXPECT_EQ(session().last_profile_name(), "Bob");
        // The last player is written to the user configuration's file at once.
        EXPECT_EQ(services.user_config_saves, saves + 1);
        EXPECT_NE(services.saved_user_config.find("last_logged=\"Bob\""), std::string::npos)
            << services.saved_user_config;
        settle();
        EXPECT_EQ(top(), nullptr) << "closed";
    }
}

TEST_F(PlayerScreens, EscapeClosesTheListAndChangesNothing) {
    add_profiles({"Ann", "Bob"});
    session().set_profile(profiles.at(0));
    gui::SelectPlayerScreen* dialog = controller().select_player_screen();
    show(dialog);
    dialog->list().select_line(1);
    key(key_escape);
    settle();
    EXPECT_EQ(top(), nullptr);
    EXPECT_EQ(session().profile(), profiles.at(0));
    EXPECT_EQ(profile_names(), (std::vector<std::string>{"Ann", "Bob"}));
}

TEST_F(PlayerScreens, ANewPlayerFromTheListIsCreatedAndChosenOrCancelled) {
    add_profiles({"Ann"});
    gui::SelectPlayerScreen* dialog = controller().select_player_screen();
    show(dialog);

    click_on(dialog->new_player_button());
    settle();
    auto* asked = dynamic_cast<gui::NewPlayerScreen*>(top());
    ASSERT_NE(asked, nullptr);
    EXPECT_TRUE(asked->cancel_allowed());
    // The new-player dialog sits above the list, so the stack holds two screens.
    EXPECT_EQ(screens().stack().size(), 2u);
    key(key_escape);
    settle();
    EXPECT_EQ(top(), dialog) << "cancel returns to the list";
    EXPECT_EQ(profiles.count(), 1u);

    click_on(dialog->new_player_button());
    settle();
    asked = dynamic_cast<gui::NewPlayerScreen*>(top());
    ASSERT_NE(asked, nullptr);
    type("Eve");
    // Ok closes both dialogs, appends Eve after Ann, makes Eve current and gives her a campaign
    // player.
    click_on(asked->ok_button());
    settle();
    EXPECT_EQ(top(), nullptr) << "both dialogs closed";
    EXPECT_EQ(profile_names(), (std::vector<std::string>{"Ann", "Eve"}));
    ASSERT_TRUE(session().has_profile());
    EXPECT_EQ(session().profile(), profiles.find("Eve"));
    EXPECT_TRUE(session().profile()->has_campaign_player());
}

// Removing the third of five players through the confirmation; the
// session's player is kept unless it was the one removed.
TEST_F(PlayerScreens, RemovingAPlayerLeavesTheOrderOfTheListAndClearsOnlyARemovedCurrentPlayer) {
    struct Case {
        const char* current;
        bool still_current;
    };
    // With P1 current, removing P3 leaves the session as it was. With P3 current, the session ends
    // without a profile.
    const Case cases[] = {{"P1", true}, {"P3", false}};
    for (const Case& c : cases) {
        while (!profiles.is_empty()) profiles.remove(0);
        add_profiles({"P1", "P2", "P3", "P4", "P5"});
        session().set_profile(profiles.find(c.current));
        gui::SelectPlayerScreen* dialog = controller().select_player_screen();
        show(dialog);
        dialog->list().select_line(2);
        click_on(dialog->remove_player_button());
        settle();
        auto* confirm = dynamic_cast<gui::ConfirmRemovePlayerScreen*>(top());
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(confirm->name_spot().text(), "P3");
        key(key_enter);  // confirmed
        settle();

        EXPECT_EQ(top(), dialog) << "the list stays open";
        // Removing index 2 moves the last profile into the freed slot, so P5 comes before P4.
        const std::vector<std::string> order{"P1", "P2", "P5", "P4"};
        EXPECT_EQ(profile_names(), order);
        EXPECT_EQ(list_lines(dialog->list()), order) << "rebuilt when the confirmation closed";
        EXPECT_EQ(session().has_profile(), c.still_current) << "current " << c.current;
        if (c.still_current) {
            EXPECT_EQ(session().profile()->name(), c.current);
        }
        // The list is closed so that the next pass starts on an empty stack.
        key(key_escape);
        settle();
    }
}

TEST_F(PlayerScreens, ARemovalNotConfirmedKeepsEveryPlayer) {
    add_profiles({"Ann", "Bob"});
    session().set_profile(profiles.at(1));
    gui::SelectPlayerScreen* dialog = controller().select_player_screen();
    show(dialog);
    dialog->list().select_line(1);
    click_on(dialog->remove_player_button());
    settle();
    ASSERT_NE(dynamic_cast<gui::ConfirmRemovePlayerScreen*>(top()), nullptr);
    key(key_escape);
    settle();
    EXPECT_EQ(top(), dialog);
    EXPECT_EQ(profile_names(), (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(session().profile(), profiles.at(1));
    EXPECT_EQ(dialog->list().selected_index(), 1) << "the last player is selected again";
}

// ------------------------------------------------------------- game mode

TEST_F(PlayerScreens, EachGameModeButtonReportsItsIdAndTheKeysDoNothing) {
    add_profiles({"Ann"});
    session().set_profile(profiles.at(0));
    // Recorded so the test can check that the dialog leaves the game mode unchanged.
    const int mode_before = session().profile()->campaign_player()->game_mode;
    gui::SelectGameModeScreen* dialog = controller().select_game_mode_screen();
    std::vector<int> reported;
    dialog->set_dialog_result_callback([&](gui::SelectGameModeScreen::ButtonId id) { reported.push_back(id); });
    show(dialog);

    key(key_escape);
    key(key_enter);
    settle();
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(top(), dialog) << "only the buttons close the question";

    using Id = gui::SelectGameModeScreen::ButtonId;
    // Clicked in the order campaign, single, back, which must report 0, 1 and 2 in turn.
    for (Id id : {Id::campaign, Id::single, Id::back}) click_on(dialog->button(id));
    EXPECT_EQ(reported, (std::vector<int>{0, 1, 2}));
    settle();
    EXPECT_EQ(top(), dialog) << "the dialog leaves its pop to the opener";
    EXPECT_EQ(session().profile()->campaign_player()->game_mode, mode_before)
        << "the dialog itself changes no game mode";
}

}  // namespace
