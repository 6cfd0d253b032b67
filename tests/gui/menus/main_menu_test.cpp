// The main menu over the demo data: the player check at every activation,
// the play path through the game-mode and continue dialogs to the opening
// comics and the campaign, exit, the scenery's life with the
// screen, the brackets of a lit button, and the credits over the options.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "Core/campaign_player.h"
#include "Core/save_paths.h"
#include "Core/session.h"
#include "gui/app/game_files.h"
#include "gui/campaign/campaign_screen.h"
#include "gui/campaign/comics_screen.h"
#include "gui/menus/credits_screen.h"
#include "gui/dialogs/dialogs.h"
#include "gui/menus/game_mode_screen.h"
#include "gui/app/images_cache.h"
#include "gui/menus/main_menu_screen.h"
#include "gui/menus/menu_scenery.h"
#include "gui/menus/options_screen.h"
#include "gui/menus/player_screens.h"
#include "gui/app/session_controller.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_dir.h"
#include "tests/gui/gui_fixture.h"
#include "larkui/buttons.h"
#include "tovre/config/config_document.h"
#include "larkui/skin.h"
#include "larkui/spots.h"
#include "larkui/widget_wrappers.h"

namespace {

using namespace tovre::varnok::gui;
using tovre::varnok::core::CampaignPlayer;
using tovre::varnok::core::Profile;

// The game's controller without the opening sequence: the tests push the
// menu themselves.
class QuietController : public SingleSessionController {
public:
    using SingleSessionController::SingleSessionController;
    // This does nothing, so no opening screen is pushed and each test pushes the menu itself.
    void start() override {}
};

class MainMenuDemo : public gui_test::DemoGuiFixture {
protected:
    // The user folder and resource root are set before the profiles file is opened and the demo
    // skins are loaded. The controller is made last, over the profiles already open. forget_quests
    // runs here and in the destructor so no test sees quests left by another.
    MainMenuDemo() {
        // The session's files (results, autosaves) go to a folder of the
        // test's own.
        tovre::varnok::core::set_user_folder(saves.path() + "/");
        tovre::varnok::set_resource_root("data/");
        CampaignScreen::forget_quests();
        profiles.open(saves.path("profiles.dat"));
        load_demo_skins();
        tovre::larkui::Skin::primary()->load_resources("Common");
        screens().session_controller() = std::make_shared<QuietController>(screens(), &profiles);
    }

    ~MainMenuDemo() override {
        // The screens are destroyed first, then the global settings made in the constructor are
        // undone in reverse order.
        destroy_screens();
        CampaignScreen::forget_quests();
        tovre::varnok::set_resource_root("");
        tovre::varnok::core::set_user_folder("");
    }

    // This temporary folder holds the session's files and profiles.dat for the fixture's lifetime.
    varnok_test::TempDir saves;

    SessionControllerBase& controller() { return *screens().session_controller(); }
    tovre::varnok::core::SingleSession& session() { return controller().session(); }

    // A player in the list, and the name the last run remembered.
    void players(std::initializer_list<const char*> names, const std::string& last) {
        // Each name is added as a new Profile. last_logged is written into the user config, which
        // the menu checks when it is activated.
        for (const char* name : names) profiles.add(boost::make_shared<Profile>(name));
        tovre::larkui::user_config().set_string("profiles/@last_logged", last);
    }
    MainMenuScreen& open_menu() {
        MainMenuScreen* menu = controller().main_menu_screen();
        screens().queue_push_screen(menu);
        // Two steps let the queued push and the menu's activation run, so any dialog the menu
        // opens is on top when the caller looks.
        step(2);
        return *menu;
    }
    CampaignPlayer& player() { return *session().profile()->campaign_player(); }
    template <class S>
    S* top_as() {
        // This returns nullptr when the top screen is of another type, and the tests use that as
        // the not-shown check.
        return dynamic_cast<S*>(top());
    }
    static tovre::larkui::IntPoint middle(const tovre::larkui::Control& c) {
        // The centre is taken in absolute coordinates with integer halves. A 220 x 50 button at
        // (290, 200) gives (400, 225).
        const auto at = c.absolute_position();
        return {at.x + c.dimensions().width / 2, at.y + c.dimensions().height / 2};
    }
    void click_on(const tovre::larkui::Control& c) {
        const auto m = middle(c);
        click(m.x, m.y);
    }
};

TEST_F(MainMenuDemo, FirstRunAsksForANameWithoutCancelAndGreetsTheNewPlayerCentred) {
    MainMenuScreen& menu = open_menu();
    auto* dialog = top_as<NewPlayerScreen>();
    ASSERT_NE(dialog, nullptr) << "no profiles: the new-player dialog at once";
    EXPECT_FALSE(dialog->cancel_allowed());
    EXPECT_FALSE(dialog->cancel_button().is_shown());
    EXPECT_FALSE(session().has_profile());

    dialog->edit().set_text("Ann");
    dialog->on_accept_key();
    step(2);
    EXPECT_EQ(top(), &menu);
    ASSERT_TRUE(session().has_profile());
    EXPECT_EQ(session().profile()->name(), "Ann");
    EXPECT_EQ(profiles.count(), 1u);
    EXPECT_EQ(session().last_profile_name(), "Ann");
    // The first player is written to the user configuration's file at once.
    EXPECT_EQ(services.user_config_saves, 1);
    EXPECT_NE(services.saved_user_config.find("last_logged=\"Ann\""), std::string::npos)
        << services.saved_user_config;

    const tovre::larkui::OrientedString& welcome = menu.welcome();
    EXPECT_EQ(welcome.text(), "Welcome, Ann!");
    const int width = welcome.text_size().width;
    EXPECT_GT(width, 60);
    EXPECT_EQ(welcome.size(), welcome.text_size());
    // The text is centred on the skin's x of 400, so a text 80 wide starts at 360. The y of 160 is
    // kept.
    EXPECT_EQ(welcome.position(), (tovre::math::Point2<int>{400 - width / 2, 160})) << "centred on the skin's x";
}

TEST_F(MainMenuDemo, TheLastPlayerIsTakenBackOrTheListIsShownWhenHeIsGone) {
    struct Case {
        const char* last;
        bool select_player;
    };
    // Each case rebuilds the screens with a fresh controller so the activation check runs again.
    // Bob is in the list and is taken back; Ann is not, so the select-player list comes up.
    for (const Case c : {Case{"Bob", false}, Case{"Ann", true}}) {
        SCOPED_TRACE(c.last);
        destroy_screens();
        screens().session_controller() = std::make_shared<QuietController>(screens(), &profiles);
        players({"Bob", "Cid"}, c.last);
        MainMenuScreen& menu = open_menu();
        if (c.select_player) {
            EXPECT_NE(top_as<SelectPlayerScreen>(), nullptr) << "a removed last player: the list";
            EXPECT_FALSE(session().has_profile());
        } else {
            EXPECT_EQ(top(), &menu) << "no dialog";
            ASSERT_TRUE(session().has_profile());
            EXPECT_EQ(session().profile()->name(), "Bob");
            EXPECT_EQ(menu.welcome().text(), "Welcome, Bob!");
        }
    }
}

TEST_F(MainMenuDemo, PlayWithoutPlayTimeGoesThroughTheStartComicsToTheCampaign) {
    players({"Ann"}, "Ann");
    MainMenuScreen& menu = open_menu();
    // game_mode starts at 1 so that the drop to 0 shows play switched to the campaign.
    player().game_mode = 1;
    click_on(menu.button(MainMenuScreen::ButtonName::play));
    step(2);
    EXPECT_EQ(player().game_mode, 0) << "single mode closed: the campaign";
    auto* comics = top_as<ComicsScreen>();
    ASSERT_NE(comics, nullptr) << "the opening comics";
    EXPECT_EQ(comics->fragments().size(), 3u) << "the demo's opening story";
    EXPECT_FALSE(comics->is_modal());
    EXPECT_FALSE(menu.is_enabled()) << "a plain push";
    const auto held = std::find_if(controller().held_screens().begin(), controller().held_screens().end(),
                                   [comics](const auto& s) { return s.get() == comics; });
    EXPECT_NE(held, controller().held_screens().end()) << "the controller holds the comics";
    // There are at most 20 on_next calls, so comics that never end fail the checks below instead
    // of looping forever.
    for (int i = 0; i < 20 && !comics->ended(); ++i) comics->on_next();
    step(2);
    auto* campaign = top_as<CampaignScreen>();
    ASSERT_NE(campaign, nullptr) << "the campaign follows the comics";
    EXPECT_EQ(campaign, controller().slot(ScreenSlot::campaign));
    EXPECT_FALSE(campaign->resume_pending());
    // The stack holds two screens, the menu and the campaign; the comics are gone.
    EXPECT_EQ(screens().stack().size(), 2u);
}

TEST_F(MainMenuDemo, WithTheSingleModeOpenTheGameModeDialogComesFirst) {
    struct Case {
        SelectGameModeScreen::ButtonId button;
        float play_time;
        int mode_after;      // the player starts in mode 1
        bool comics;         // the start comics come
        bool continue_asked;
    };
    // With no play time, back changes nothing and campaign leads to the comics. With 12.5 of play
    // time, either button leads to the continue question. Only campaign sets mode 0.
    const Case cases[] = {
        {SelectGameModeScreen::back, 0.0f, 1, false, false},
        {SelectGameModeScreen::campaign, 0.0f, 0, true, false},
        {SelectGameModeScreen::single, 12.5f, 1, false, true},
        {SelectGameModeScreen::campaign, 12.5f, 0, false, true},
    };
    players({"Ann"}, "Ann");
    MainMenuScreen& menu = open_menu();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.button));
        player().single_mode_open = 1;
        player().game_mode = 1;
        // The fields the dialog changes are reset each round, since the same player carries over
        // from the last round.
        player().progress[0].play_time = c.play_time;
        menu.on_play();
        // Thirty steps let the dialog's transition finish, so its buttons stand where the click
        // lands.
        step(30);  // in, with its transition
        auto* dialog = top_as<SelectGameModeScreen>();
        ASSERT_NE(dialog, nullptr);
        // This copy of the player is compared field by field when back was pressed.
        const CampaignPlayer before = player();
        click_on(dialog->button(c.button));
        step(2);
        EXPECT_EQ(player().game_mode, c.mode_after);
        EXPECT_EQ(top_as<ComicsScreen>() != nullptr, c.comics);
        if (c.comics) {
            // The comics are popped by hand to get back to the menu for the next round.
            screens().queue_pop_screen();
            step(2);
        }
        if (c.continue_asked) {
            auto* question = top_as<ContinueSavedGameScreen>();
            ASSERT_NE(question, nullptr);
            question->on_cancel_key();  // its cancel: back to the menu
            step(2);
        }
        EXPECT_EQ(top(), &menu);
        EXPECT_EQ(screens().stack().size(), 1u);
        if (c.button == SelectGameModeScreen::back) {
            EXPECT_EQ(player().single_mode_open, before.single_mode_open) << "back: nothing changed";
            EXPECT_TRUE(player().progress[0] == before.progress[0]);
            EXPECT_EQ(player().level_states, before.level_states);
        }
    }
}

TEST_F(MainMenuDemo, StartingANewGameClearsTheProgressBeforeTheComicsLoadingOpensTheCampaign) {
    players({"Ann"}, "Ann");
    MainMenuScreen& menu = open_menu();
    player().progress[0].play_time = 30.0f;
    // Play time and one completed level give a new game something to clear.
    player().level_state({0, 0, 1}).completed = true;
    menu.on_play();
    step(2);
    ASSERT_NE(top_as<ContinueSavedGameScreen>(), nullptr);
    // The answer is given directly rather than through the question's buttons.
    menu.on_continue_answer(ContinueSavedGameScreen::start_new_game);
    step(2);
    EXPECT_NE(top_as<ComicsScreen>(), nullptr);
    EXPECT_EQ(player().progress[0].play_time, 0.0f);
    EXPECT_FALSE(player().is_level_completed({0, 0, 1}));
    screens().queue_pop_screen();
    step(2);
    EXPECT_EQ(top(), &menu);

    // Play time is set again so the continue question comes back for the load answer.
    player().progress[0].play_time = 30.0f;
    menu.on_play();
    step(2);
    menu.on_continue_answer(ContinueSavedGameScreen::load_saved_game);
    step(2);
    auto* campaign = top_as<CampaignScreen>();
    ASSERT_NE(campaign, nullptr);
    EXPECT_FALSE(campaign->resume_pending()) << "no autosave of the remembered level";
    EXPECT_EQ(player().progress[0].play_time, 30.0f) << "loading keeps the progress";
}

TEST_F(MainMenuDemo, ExitConfirmedEndsTheProgramCancelledKeepsTheMenu) {
    players({"Ann"}, "Ann");
    MainMenuScreen& menu = open_menu();
    click_on(menu.button(MainMenuScreen::ButtonName::exit));
    step(2);
    auto* dialog = top_as<ConfirmCloseGameScreen>();
    ASSERT_NE(dialog, nullptr);
    dialog->on_cancel_key();
    step(2);
    EXPECT_EQ(top(), &menu);
    // The fake services record no on_close_confirmed call, so a cancel never reaches the
    // application.
    EXPECT_TRUE(std::find(services.calls.begin(), services.calls.end(), "on_close_confirmed") == services.calls.end());

    menu.on_exit();
    step(2);
    dialog = top_as<ConfirmCloseGameScreen>();
    ASSERT_NE(dialog, nullptr);
    dialog->on_accept_key();
    // A single step pops both the dialog and the menu.
    step();
    EXPECT_TRUE(screens().is_empty()) << "the dialog and the menu are popped";
    EXPECT_TRUE(std::find(services.calls.begin(), services.calls.end(), "on_close_confirmed") != services.calls.end())
        << "the close-confirmed path of the application";
}

TEST_F(MainMenuDemo, EscapeEnterAndClicksBesideTheButtonsDoNothing) {
    players({"Ann"}, "Ann");
    MainMenuScreen& menu = open_menu();
    // Escape (27), Enter (13) and a click at x 20, left of the buttons that start at x 290, must
    // all leave the menu as it is.
    key(27);
    key(13);
    click(20, 300);
    step(2);
    EXPECT_EQ(top(), &menu);
    EXPECT_EQ(screens().stack().size(), 1u);
}

TEST_F(MainMenuDemo, TheSceneryLivesWhileTheMenuIsEnabledAndModalDialogsLeaveItRunning) {
    players({"Ann"}, "Ann");
    MainMenuScreen& menu = open_menu();
    ASSERT_NE(menu.scenery(), nullptr) << "built on the first idle step on top";
    EXPECT_GE(MainMenuScreen::images().size(), 10u);

    menu.on_results();  // a modal dialog
    step(3);
    EXPECT_NE(top(), &menu);
    // The pointer is kept so that the check after the pop shows the same scenery, not a rebuilt
    // one.
    MenuScenery* under_dialog = menu.scenery();
    EXPECT_NE(under_dialog, nullptr) << "kept under a modal dialog";
    screens().queue_pop_screen();
    step(2);
    EXPECT_EQ(menu.scenery(), under_dialog) << "not rebuilt";

    auto credits = std::make_shared<CreditsScreen>(screens());
    // A plain push disables the menu, which drops its scenery and its static image list.
    controller().push_screen(credits);  // a plain push disables the menu
    step(2);
    EXPECT_EQ(menu.scenery(), nullptr);
    EXPECT_EQ(MainMenuScreen::images().size(), 0u) << "the menu's images are dropped";
    ASSERT_NE(credits->scenery(), nullptr);
    credits->on_cancel_key();
    step(2);
    EXPECT_EQ(top(), &menu);
    EXPECT_NE(menu.scenery(), nullptr) << "rebuilt on return";
    EXPECT_GT(CreditsScreen::images().size(), 0u);
    // Releasing the last shared_ptr destroys the credits, and their images go with them.
    credits.reset();
    step();
    EXPECT_EQ(CreditsScreen::images().size(), 0u) << "the credits' images went with the screen";
}

TEST_F(MainMenuDemo, ALitButtonHasItsBracketsCentredBesideIt) {
    players({"Ann"}, "Ann");
    MainMenuScreen& menu = open_menu();
    const tovre::larkui::ImageTextPushButton& play = menu.button(MainMenuScreen::ButtonName::play);
    // The demo brackets (34 x 64) beside the 220 x 50 button at (290, 200):
    // (290 - 34, 200 - 7) and (510, 193).
    // The middle column of both bracket places, top to bottom.
    auto brackets = [&] {
        std::vector<uint32_t> column;
        // The rows from 193 to 256 span the 64-high brackets. x 256 + 17 and 510 + 17 are the
        // middle columns of the two 34-wide brackets.
        for (int y = 193; y < 257; ++y)
            for (int x : {256 + 17, 510 + 17}) column.push_back(frame.get_bits()[size_t(y) * 800 + size_t(x)]);
        return column;
    };
    auto differing = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        size_t n = 0;
        for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
        return n;
    };
    const std::vector<uint32_t> dark = brackets();
    // (400, 225) is the centre of the play button, so the pointer lights it.
    move(400, 225);
    step();
    ASSERT_TRUE(play.is_activated());
    const size_t changed = differing(brackets(), dark);
    EXPECT_GT(changed, 10u) << "the brackets show beside the lit button";
    move(20, 300);
    step();
    EXPECT_FALSE(play.is_activated());
    const size_t differ_from_dark = differing(brackets(), dark);
    // The check is fewer differences than when lit, not zero, because the scenery keeps moving
    // between frames.
    EXPECT_LT(differ_from_dark, changed) << "gone with the pointer (the scenery moves a little meanwhile)";
}

TEST_F(MainMenuDemo, TheSingleModeSwitchOpensTheModeAndTheMenuGoesOn) {
    // This debug switch opens the single mode when the menu is activated, before play is pressed.
    set_app_config("debug/@open_single_mode", "true");
    players({"Ann"}, "Ann");
    MainMenuScreen& menu = open_menu();
    EXPECT_EQ(top(), &menu);
    EXPECT_EQ(player().single_mode_open, 1);
    menu.on_play();
    step(2);
    EXPECT_NE(top_as<SelectGameModeScreen>(), nullptr);
}

TEST_F(MainMenuDemo, TheCreditsCloseWithEscapeOrOkAndOnlyThemselves) {
    players({"Ann"}, "Ann");
    MainMenuScreen& menu = open_menu();
    for (bool with_escape : {true, false}) {
        SCOPED_TRACE(with_escape ? "Escape" : "ok");
        menu.on_options();
        step(2);
        auto* options = top_as<OptionsScreen>();
        ASSERT_NE(options, nullptr);
        auto credits = std::make_shared<CreditsScreen>(screens());
        // The credits are pushed plainly over the options dialog. Closing them must pop only the
        // credits, leaving the menu and the options.
        controller().push_screen(credits);
        step(3);
        ASSERT_EQ(top(), credits.get());
        if (with_escape) key(27);
        else click_on(credits->ok_button());
        step(2);
        EXPECT_EQ(top(), options) << "the options come back";
        EXPECT_EQ(screens().stack().size(), 2u);
        // The options are popped here so the next round starts from the menu alone.
        screens().queue_pop_screen();
        step(2);
        EXPECT_EQ(top(), &menu);
    }
}

}  // namespace
