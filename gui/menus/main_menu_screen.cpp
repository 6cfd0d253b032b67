/*
 * Runs the main menu: five buttons, a welcome line with the player's name, two logos, the shared
 * menu scenery and a version string. Activation and each step on top make sure a player is chosen.
 * Play walks a chain of modal dialogs, game mode and then continue or new game, that ends in the
 * start comics or the campaign screen; each answer pops its dialog. Options, results, exit and
 * log-off push their dialogs. The scenery and the image cache are released when the screen is
 * disabled or destroyed.
 */
#include "gui/menus/main_menu_screen.h"

#include <boost/make_shared.hpp>

#include "Core/campaign_player.h"
#include "Core/profiles.h"
#include "Core/session.h"
#include "framework/app/lark_app.h"
#include "framework/font/font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/menus/best_results_screen.h"
#include "gui/dialogs/dialogs.h"
#include "gui/menus/game_mode_screen.h"
#include "gui/app/game_services.h"
#include "gui/app/images_cache.h"
#include "gui/menus/menu_scenery.h"
#include "gui/menus/options_screen.h"
#include "gui/menus/player_screens.h"
#include "gui/app/screen_system.h"
#include "gui/app/session_controller.h"
#include "tovre/exception.h"
#include "larkui/buttons.h"
#include "tovre/config/config_value.h"
#include "larkui/skin.h"
#include "larkui/spots.h"
#include "tovre/log.h"
#include "tovre/profiler.h"

namespace tovre::varnok::gui {

namespace {

larkui::ConfigValueReadOnly<bool> g_open_single_mode("debug/@open_single_mode", false);
larkui::ConfigValueReadOnly<bool> g_draw_control_rect("debug/@draw_control_rect", false);
larkui::ConfigValueReadOnly<int> g_screen_lx("screen/@lx", 800);
larkui::ConfigValueReadOnly<int> g_screen_ly("screen/@ly", 600);

const std::string kNode = "menu/main";
const char* const kBracketLeft = "data\\Gui\\Buttons\\main-menu-bracket-left";
const char* const kBracketRight = "data\\Gui\\Buttons\\main-menu-bracket-right";
const char* const kStartComicsFolder = "data/Gui/Comics/start";
const char* const kStartComicsNode = "menu/comics/start";

const LogChannel& menu_log() {
    static const LogChannel channel("Varnok.MainMenu", log_information);
    return channel;
}

// Unlike the direct lookups in decode_pictures_ahead and the version drawing, this throws when no
// primary skin exists.
larkui::Skin& skin() {
    larkui::Skin* s = larkui::Skin::primary();
    if (!s) TOVRE_THROW_RUNTIME_ERROR("MainMenuScreen: there is no skin");
    return *s;
}

void load_logo(larkui::ImageSpot& spot, const std::string& node) {
    larkui::Skin& s = skin();
    Lark::Image* image = s.image(node);
    spot.set_image(image);
    spot.set_position(s.position(node));
    // The image pointer is used without a check, so the node must name an image in the skin.
    spot.set_size({image->get_width(), image->get_height()});
    spot.set_scale(s.float_value(node, "scale"));
}

}  // namespace

struct MainMenuScreen::Impl_ {
    explicit Impl_(MainMenuScreen& screen)
        : buttons{{&screen.control(), kNode + "/play"},
                  {&screen.control(), kNode + "/options"},
                  {&screen.control(), kNode + "/results"},
                  {&screen.control(), kNode + "/exit"},
                  {&screen.control(), kNode + "/logoff"}} {}

    // Indexed by ButtonName cast to int, so this order must match that enum: play, options,
    // results, exit, logoff.
    larkui::ImageTextPushButton buttons[5];
    larkui::OrientedString welcome;
    larkui::ImageSpot publisher;
    larkui::ImageSpot developer;
    std::unique_ptr<MenuScenery> scenery;
};

core::ImagesCache& MainMenuScreen::images() {
    // One cache for the class, shared by all main menu screens and emptied when one is disabled or
    // destroyed.
    static core::ImagesCache cache;
    return cache;
}

MainMenuScreen::MainMenuScreen(ScreenSystem& system)
    : BasicScreen(system, kNode), impl_(std::make_unique<Impl_>(*this)) {
    button(ButtonName::play).set_on_click([this] { on_play(); });
    button(ButtonName::options).set_on_click([this] { on_options(); });
    button(ButtonName::results).set_on_click([this] { on_results(); });
    button(ButtonName::exit).set_on_click([this] { on_exit(); });
    button(ButtonName::logoff).set_on_click([this] { on_logoff(); });

    larkui::Skin& s = skin();
    const std::string welcome = kNode + "/welcome";
    // Font, colour and angle are set once; text, size and position wait for activation, when the
    // player's name is known.
    impl_->welcome.set_font(s.node_font(welcome + "/font"));
    impl_->welcome.set_color(s.color(welcome));
    impl_->welcome.set_angle(0.0f);
    load_logo(impl_->publisher, kNode + "/publisher");
    load_logo(impl_->developer, kNode + "/developer");
}

void MainMenuScreen::decode_pictures_ahead() {
    // Only the background is requested from the skin here; the scenery requests its own pictures.
    if (larkui::Skin* s = larkui::Skin::primary()) s->node_decode_ahead(kNode + "/background-image");
    MenuScenery::decode_pictures_ahead();
}

MainMenuScreen::~MainMenuScreen() {
    impl_->scenery.reset();
    images().clear();
}

larkui::ImageTextPushButton& MainMenuScreen::button(ButtonName which) const {
    return impl_->buttons[static_cast<int>(which)];
}
larkui::OrientedString& MainMenuScreen::welcome() const { return impl_->welcome; }
MenuScenery* MainMenuScreen::scenery() const { return impl_->scenery.get(); }

void MainMenuScreen::on_enabled() {
    ProfileScope scope("MainMenuScreen::on_enabled()");
    BasicScreen::on_enabled();
}

void MainMenuScreen::on_disabled() {
    BasicScreen::on_disabled();
    // The scenery and the cached images are freed while the menu is not in use.
    impl_->scenery.reset();
    images().clear();
}

void MainMenuScreen::on_activated() {
    ProfileScope scope("MainMenuScreen::on_activated()");
    BasicScreen::on_activated();
    menu_log().entry() << "main menu shown" << std::endl;
    // Runs before the profile check below, so a remembered last player is restored in time for the
    // welcome text to be built.
    ensure_player();
    core::SingleSession& session = session_controller()->session();
    if (!session.has_profile()) return;
    larkui::Skin& s = skin();
    larkui::TextVariables variables;
    // %name% in the skin's welcome text becomes the profile's name.
    larkui::set_text_variable(variables, "%name%", session.profile()->name());
    const std::string welcome = kNode + "/welcome";
    impl_->welcome.set_text(s.format_text(welcome, variables));
    const larkui::IntSize size = impl_->welcome.text_size();
    impl_->welcome.set_size(size);
    const math::Point2<int> at = s.position(welcome);
    // The text is centred on the skin's x: an x of 400 and a width of 120 place it at 340.
    impl_->welcome.set_position({at.x - size.width / 2, at.y});
    if (g_open_single_mode.value()) {
        // A developer switch: the player gets the single mode, and the menu
        // goes on as usual. (Stopping here with an error, as the switch's
        // first form did, ended the program at every showing of the menu,
        // so the game-mode choice the switch opens could never be reached.)
        session.profile()->campaign_player()->single_mode_open = 1;
    }
}

void MainMenuScreen::ensure_player() {
    SessionControllerBase& controller = *session_controller();
    core::SingleSession& session = controller.session();
    if (session.has_profile()) return;
    // A notice for the player comes first (a folder where nothing can be
    // saved, a damaged file of players): the dialog that asks for a player
    // would take the keys meant for it. The menu asks once it is closed.
    if (screen_system().player_notices_busy()) return;
    core::Profiles& profiles = *session.profiles();
    // There are three cases. With no players at all, the new-player dialog opens. A remembered
    // last player who still exists is selected without a dialog. Otherwise the player list dialog
    // is pushed.
    if (profiles.is_empty()) {
        menu_log().entry() << "no player yet: the new-player dialog opens" << std::endl;
        NewPlayerScreen* dialog = controller.new_player_screen(false);
        dialog->set_result_callback([this](const std::string& name) { on_new_player_named(name); });
        system().queue_push_modal_screen(dialog);
        return;
    }
    const std::string last = session.last_profile_name();
    if (profiles.contains(last)) {
        menu_log().entry() << "the last player \"" << last << "\" is taken back" << std::endl;
        session.set_profile(profiles.find(last));
        return;
    }
    system().queue_push_modal_screen(controller.select_player_screen());
}

void MainMenuScreen::on_new_player_named(const std::string& name) {
    // The dialog is popped first, whatever the answer.
    system().queue_pop_screen();
    if (name.empty()) return;  // a cancelled dialog names nobody
    core::SingleSession& session = session_controller()->session();
    core::Profiles& profiles = *session.profiles();
    profiles.add(boost::make_shared<core::Profile>(name));
    // The session is given the profile as found in the list by name.
    session.set_profile(profiles.find(name));
    // The last player is remembered in the user configuration at once.
    if (GameServices* services = game_services()) services->save_user_config();
}

void MainMenuScreen::on_play() {
    core::SingleSession& session = session_controller()->session();
    if (!session.has_profile()) return;
    // Only a player whose single mode is open is asked for a game mode. Others go on as if
    // campaign were chosen, with no dialog to pop.
    if (session.profile()->campaign_player()->single_mode_open) {
        SelectGameModeScreen* dialog = session_controller()->select_game_mode_screen();
        dialog->set_dialog_result_callback(
            [this](SelectGameModeScreen::ButtonId button) { on_game_mode_chosen(true, button); });
        system().queue_push_modal_screen(dialog);
        return;
    }
    on_game_mode_chosen(false, 0);
}

// pop_first is true only when the game-mode dialog is on top and must close. button follows
// SelectGameModeScreen::ButtonId: 0 is campaign and 1 is single, and any other value returns with
// the mode unchanged.
void MainMenuScreen::on_game_mode_chosen(bool pop_first, int button) {
    if (pop_first) system().queue_pop_screen();
    core::SingleSession& session = session_controller()->session();
    if (!session.has_profile()) return;
    core::CampaignPlayer& player = *session.profile()->campaign_player();
    switch (button) {
    case 0: player.game_mode = 0; break;
    case 1: player.game_mode = 1; break;
    default: return;  // back: nothing changes
    }
    // No play time in the first progress slot means there is nothing to continue, so the start
    // comics open directly. Otherwise the player is asked whether to continue the saved game.
    if (player.progress[0].play_time == 0.0f) {
        open_start_comics();
        return;
    }
    ContinueSavedGameScreen* dialog = session_controller()->continue_saved_game_screen();
    dialog->set_dialog_result_callback([this](ContinueSavedGameScreen::ButtonId answer) { on_continue_answer(answer); });
    system().queue_push_modal_screen(dialog);
}

void MainMenuScreen::on_continue_answer(int button) {
    // Every answer pops the continue dialog first.
    system().queue_pop_screen();
    core::SingleSession& session = session_controller()->session();
    if (!session.has_profile()) return;
    core::CampaignPlayer& player = *session.profile()->campaign_player();
    switch (button) {
    case ContinueSavedGameScreen::load_saved_game: {
        // The campaign screen resumes from an autosave only when one exists for the current level
        // of the first progress slot.
        const bool resume = session.has_level_autosave(player.progress[0].current_level.level());
        session_controller()->show_campaign_screen(resume, true);
        break;
    }
    case ContinueSavedGameScreen::start_new_game:
        // Starting anew removes the profile's autosaves and resets the campaign player before the
        // comics play.
        session.remove_profile_autosaves();
        player.reset();
        open_start_comics();
        break;
    default: break;  // cancel: the menu is shown again
    }
}

void MainMenuScreen::open_start_comics() {
    session_controller()->show_comics_screen(kStartComicsFolder, kStartComicsNode, [this] { on_start_comics_finished(); });
}

// Both flags are false here, unlike the continue path, which passes the autosave check and true.
void MainMenuScreen::on_start_comics_finished() {
    session_controller()->show_campaign_screen(false, false);
}

void MainMenuScreen::on_options() {
    OptionsScreen* options = session_controller()->options_screen();
    // Whatever button closes the options, the menu pops the top screen.
    options->set_close_callback([this](OptionsScreen::ButtonId) { system().queue_pop_screen(); });
    system().queue_push_modal_screen(options);
}

// No callback is needed, because the results screen pops itself on cancel.
void MainMenuScreen::on_results() { system().queue_push_modal_screen(session_controller()->best_results_screen()); }

void MainMenuScreen::on_exit() {
    ConfirmCloseGameScreen* dialog = session_controller()->confirm_close_game_screen();
    dialog->set_dialog_result_callback([this] {
        // The dialog has queued its own pop; this one takes the menu.
        system().queue_pop_screen();
        // Closing the program is left to the game services, when they exist.
        if (GameServices* services = game_services()) services->on_close_confirmed();
    });
    system().queue_push_modal_screen(dialog);
}

void MainMenuScreen::on_logoff() { system().queue_push_modal_screen(session_controller()->select_player_screen()); }

void MainMenuScreen::on_calculate() {
    ProfileScope scope("MainMenuScreen::on_calculate()");
    BasicScreen::on_calculate();
    // Each step tries ensure_player again while the menu is on top, no screen actions are queued
    // and no player notice is busy, so a player is asked for once a notice closes.
    step_menu_scenery(*this, impl_->scenery, images());
    // A player not asked for while a notice was waiting.
    if (is_top() && system().no_pending_actions() && !session_controller()->session().has_profile() &&
        !screen_system().player_notices_busy())
        ensure_player();
}

void MainMenuScreen::on_screen_control_draw(Lark::Graphics& g) {
    ProfileScope scope("MainMenuScreen::on_screen_control_draw");
    if (impl_->scenery) impl_->scenery->draw(g);
    impl_->welcome.draw(g);
    impl_->publisher.draw(g);
    impl_->developer.draw(g);

    // The version string comes from the secondary skin. Without that skin, its font or a non-empty
    // product version, nothing is drawn.
    if (larkui::Skin* common = larkui::Skin::secondary()) {
        if (Lark::Font* font = common->find_font(kNode + "/version/font")) {
            const std::string version = Lark::the_app() ? Lark::the_app()->product_version : std::string();
            if (!version.empty()) {
                // Font and colour changes stay inside a saved graphics state, so later drawing is
                // unaffected.
                g.push_state();
                g.set_font(font);
                g.set_color(common->color(kNode + "/version"));
                // Right-aligned to the configured screen width: a width of 800 and a 90-pixel
                // string start it at x 710, and y comes from the skin.
                g.draw_string(version, g_screen_lx.value() - font->string_width(version),
                              common->position(kNode + "/version").y);
                g.pop_state();
            }
        }
    }

    // Log-off gets neither brackets nor the debug rectangle.
    const ButtonName bracketed[] = {ButtonName::play, ButtonName::options, ButtonName::results, ButtonName::exit};
    for (ButtonName which : bracketed) {
        larkui::ImageTextPushButton& b = button(which);
        // Only an activated button gets the bracket images on both sides.
        if (!b.is_activated()) continue;
        Lark::MemoryImage* left = images().skin_image(kBracketLeft).get();
        Lark::MemoryImage* right = images().skin_image(kBracketRight).get();
        if (!left || !right) continue;
        const larkui::IntPoint at = b.position();
        const larkui::IntSize size = b.dimensions();
        // The brackets are centred vertically on the button; a 60-pixel cel on a 40-pixel button
        // starts 10 pixels higher.
        const int y = at.y - (left->get_cel_height() - size.height) / 2;
        // The left bracket ends at the button's left edge and the right one starts at its right
        // edge.
        g.draw_image(left, at.x - left->get_cel_width(), y);
        g.draw_image(right, at.x + size.width, y);
    }
    // A debug switch that outlines the four bracketed buttons in white.
    if (g_draw_control_rect.value()) {
        g.push_state();
        g.set_color(Lark::Color(255, 255, 255, 255));
        for (ButtonName which : bracketed) {
            larkui::ImageTextPushButton& b = button(which);
            g.draw_rect(b.position().x, b.position().y, b.dimensions().width, b.dimensions().height);
        }
        g.pop_state();
    }
}

}  // namespace tovre::varnok::gui
