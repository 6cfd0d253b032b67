/*
 * Implements the two player dialogs on top of the session controller's profile list and session.
 * NewPlayerScreen rechecks the name whenever the edited text changes, enables "ok" only for an
 * acceptable name and reports to a callback set by its opener. SelectPlayerScreen rebuilds its
 * list from the profiles on each activation and keeps its buttons enabled only while a line is
 * selected. It opens the new-player and remove-confirmation dialogs through modal pushes. Choosing
 * or creating a player ends in make_current, and all closing goes through queued pops.
 */
#include "gui/menus/player_screens.h"

#include <boost/make_shared.hpp>
#include <exception>

#include "Core/profiles.h"
#include "Core/session.h"
#include "gui/dialogs/dialogs.h"
#include "gui/app/screen_system.h"
#include "gui/app/game_services.h"
#include "gui/app/session_controller.h"
#include "gui/app/transitions.h"
#include "larkui/buttons.h"
#include "tovre/config/config_value.h"
#include "larkui/skin.h"
#include "larkui/sound_helpers.h"
#include "larkui/spots.h"
#include "larkui/widget_wrappers.h"
#include "tovre/log.h"
#include "framework/widgets/widget_manager.h"

namespace tovre::varnok::gui {

namespace {

// Passed to the edit field's set_max_width, with 100 as its default.
larkui::ConfigValueReadOnly<int> g_name_max_width("new_player_screen/@name_max_width", 100);

const std::string new_player_node = "menu/new-player";
const std::string select_player_node = "menu/select-player";

larkui::Skin& player_skin() {
    larkui::Skin* skin = larkui::Skin::primary();
    if (!skin) throw std::runtime_error("The skin is not loaded.");
    return *skin;
}

// Making a profile current saves the profile list; a failure leaves the
// profile current and is only logged here, so that a full disk does not end
// the program in the middle of a click.
void make_current(core::SingleSession& session, const boost::shared_ptr<core::Profile>& profile) {
    try {
        // set_profile is inside the try so that a failed save does not escape the click handler;
        // the user configuration save below runs in both cases.
        session.set_profile(profile);
    } catch (const std::exception& e) {
        static const LogChannel players_error_log("Varnok.Players", log_error);
        players_error_log.entry() << "The player list could not be saved: " << e.what() << std::endl;
    }
    // The last player is remembered in the user configuration at once.
    if (GameServices* services = game_services()) services->save_user_config();
}

}  // namespace

// ------------------------------------------------------------ new player

struct NewPlayerScreen::Impl_ {
    Impl_(NewPlayerScreen& screen, bool cancel)
        : edit(screen.control().widget(), new_player_node + "/edit"),
          ok(&screen.control(), new_player_node + "/ok"),
          cancel(&screen.control(), new_player_node + "/cancel"),
          cancel_allowed(cancel) {}

    larkui::EditBox edit;
    larkui::ImageTextPushButton ok;
    larkui::ImageTextPushButton cancel;
    // The prompt is not a control widget; the screen draws it itself in on_screen_control_draw.
    larkui::TextSpot prompt;
    bool cancel_allowed;
    std::function<void(const std::string&)> result;
    // The text last passed through check_name; on_calculate compares the edit field against it to
    // catch changes that the edit field does not report.
    std::string checked_text;
    std::unique_ptr<WavePushScreenEffect> effect;
};

NewPlayerScreen::NewPlayerScreen(ScreenSystem& system, bool cancel_allowed)
    : BasicModalScreen(system, new_player_node), impl_(std::make_unique<Impl_>(*this, cancel_allowed)) {
    Impl_& m = *impl_;
    // The ok and cancel clicks go through the same handlers as Enter and Escape, so the name check
    // and the cancel rule apply to both.
    m.ok.set_on_click([this] { on_accept_key(); });
    m.cancel.set_on_click([this] { on_cancel_key(); });
    m.edit.set_on_change([this] { check_name(); });
    m.edit.set_max_width(g_name_max_width.value());
    // A key that does not fit the name any more is refused with a short
    // sound, so that the player knows the name is at its limit.
    m.edit.set_on_limit([] {
        larkui::Skin* skin = larkui::Skin::primary();
        const std::string node = new_player_node + "/edit/refused-sound";
        // The sound is optional: without a primary skin or a path value under this node, nothing
        // plays.
        if (skin && skin->has_value(node, "path")) larkui::play_sound(skin->file_path(node), false);
    });

    const int screen_width = control().dimensions().width;
    if (!m.cancel_allowed) {
        // Example: on a screen 800 wide, a 200 wide ok button goes to x (800 - 200) / 2 = 300 and
        // keeps its y.
        m.ok.set_position({(screen_width - m.ok.dimensions().width) / 2, m.ok.position().y});
        m.cancel.hide();
    }
    // Starts disabled because the edit text is empty, which name_acceptable refuses.
    m.ok.disable();

    larkui::Skin& skin = player_skin();
    const std::string text_node = new_player_node + "/text";
    m.prompt.set_font(skin.node_font(text_node + "/font"));
    m.prompt.set_color(skin.color(text_node));
    m.prompt.set_text(skin.text(text_node));
    // The size is set to 800 by 600 before fitting to the text; the fitted width then centers the
    // prompt horizontally, and its y comes from the skin.
    m.prompt.set_size({800, 600});
    m.prompt.fit_box_to_text();
    m.prompt.set_position({(screen_width - m.prompt.width()) / 2, skin.int_value(text_node, "position_y")});
}

NewPlayerScreen::~NewPlayerScreen() = default;

void NewPlayerScreen::set_result_callback(std::function<void(const std::string&)> callback) {
    impl_->result = std::move(callback);
}

bool NewPlayerScreen::cancel_allowed() const { return impl_->cancel_allowed; }

bool NewPlayerScreen::name_acceptable(const std::string& name) const {
    if (name.empty()) return false;
    const core::Profiles* profiles = session_controller()->profiles();
    // Without a profile list any non-empty name passes; otherwise a name already in the list is
    // refused.
    return !profiles || !profiles->contains(name);
}

larkui::EditBox& NewPlayerScreen::edit() { return impl_->edit; }
larkui::ImageTextPushButton& NewPlayerScreen::ok_button() { return impl_->ok; }
larkui::ImageTextPushButton& NewPlayerScreen::cancel_button() { return impl_->cancel; }
larkui::TextSpot& NewPlayerScreen::prompt() { return impl_->prompt; }

void NewPlayerScreen::check_name() {
    impl_->checked_text = impl_->edit.text();
    impl_->ok.set_enabled(name_acceptable(impl_->checked_text));
}

void NewPlayerScreen::on_activated() {
    BasicModalScreen::on_activated();
    // Focus goes to the edit field each time the dialog becomes active, so typing starts at once.
    screen_system().widget_manager().set_focus(&impl_->edit);
}

void NewPlayerScreen::on_calculate() {
    BasicModalScreen::on_calculate();
    // The edit field reports typed characters; deleting keys and pasting
    // change the text too, and are caught here.
    if (impl_->edit.text() != impl_->checked_text) check_name();
}

void NewPlayerScreen::on_accept_key() {
    // The name is checked again instead of relying on ok's enabled state, so Enter with an empty
    // or taken name does nothing. Nothing happens either when no result callback is set.
    if (impl_->result && name_acceptable(impl_->edit.text())) impl_->result(impl_->edit.text());
}

void NewPlayerScreen::on_cancel_key() {
    // Without cancel, Escape is ignored. With it, the empty text signals cancel, a value that ok
    // can never send.
    if (impl_->cancel_allowed && impl_->result) impl_->result(std::string());
}

void NewPlayerScreen::on_screen_control_draw(Lark::Graphics& g) { impl_->prompt.draw(g); }

larkui::PushScreenEffect* NewPlayerScreen::create_push_effect() {
    if (!impl_->effect) impl_->effect = std::make_unique<WavePushScreenEffect>(*this);
    return impl_->effect.get();
}

// ---------------------------------------------------------- select player

struct SelectPlayerScreen::Impl_ {
    explicit Impl_(SelectPlayerScreen& screen)
        : ok(&screen.control(), select_player_node + "/ok"),
          new_player(&screen.control(), select_player_node + "/new-player"),
          remove_player(&screen.control(), select_player_node + "/remove-player"),
          list(screen.control().widget(), select_player_node + "/list-box") {}

    larkui::ImageTextPushButton ok;
    larkui::ImageTextPushButton new_player;
    larkui::ImageTextPushButton remove_player;
    larkui::ListBox list;
    std::unique_ptr<WavePushScreenEffect> effect;
};

SelectPlayerScreen::SelectPlayerScreen(ScreenSystem& system)
    : BasicModalScreen(system, select_player_node), impl_(std::make_unique<Impl_>(*this)) {
    Impl_& m = *impl_;
    m.ok.set_on_click([this] { on_accept_key(); });
    m.new_player.set_on_click([this] { open_new_player(); });
    m.remove_player.set_on_click([this] { open_remove_player(); });
    m.list.set_on_double_click([this](int line) { choose(line); });
}

SelectPlayerScreen::~SelectPlayerScreen() = default;

larkui::ListBox& SelectPlayerScreen::list() { return impl_->list; }
larkui::ImageTextPushButton& SelectPlayerScreen::ok_button() { return impl_->ok; }
larkui::ImageTextPushButton& SelectPlayerScreen::new_player_button() { return impl_->new_player; }
larkui::ImageTextPushButton& SelectPlayerScreen::remove_player_button() { return impl_->remove_player; }

void SelectPlayerScreen::fill_list() {
    larkui::ListBox& list = impl_->list;
    list.clear();
    // Selection is reset before the early return, so with no profile list the list is empty and
    // nothing is selected.
    list.set_selected_index(-1);
    const core::Profiles* profiles = session_controller()->profiles();
    if (!profiles) return;
    for (std::uint32_t i = 0; i < profiles->count(); ++i) list.add_line(profiles->at(i)->name());
    const std::string last = session_controller()->session().last_profile_name();
    int chosen = list.line_count() > 0 ? 0 : -1;
    for (int i = 0; i < list.line_count(); ++i) {
        if (list.line(i) == last) {
            chosen = i;
            break;
        }
    }
    list.set_selected_index(chosen);
}

void SelectPlayerScreen::on_activated() {
    BasicModalScreen::on_activated();
    fill_list();
}

void SelectPlayerScreen::on_calculate() {
    BasicModalScreen::on_calculate();
    // Checked every frame, so ok and remove follow the selection without a selection callback.
    const bool selected = impl_->list.selected_index() >= 0;
    impl_->ok.set_enabled(selected);
    impl_->remove_player.set_enabled(selected);
}

void SelectPlayerScreen::on_accept_key() {
    const int selected = impl_->list.selected_index();
    if (selected >= 0) choose(selected);
}

void SelectPlayerScreen::on_cancel_key() { screen_system().queue_pop_screen(); }

void SelectPlayerScreen::choose(int index) {
    const core::Profiles* profiles = session_controller()->profiles();
    // Out-of-range indexes, including -1, return before anything is popped or changed.
    if (index < 0 || !profiles || std::uint32_t(index) >= profiles->count()) return;
    // The pop is only queued, so the session change below still runs within this call.
    screen_system().queue_pop_screen();
    core::SingleSession& session = session_controller()->session();
    session.reset_profile();
    make_current(session, profiles->at(std::uint32_t(index)));
}

void SelectPlayerScreen::open_new_player() {
    SessionControllerBase& controller = *session_controller();
    NewPlayerScreen* dialog = controller.new_player_screen(1);
    // The callback captures this and the controller by reference and runs later, when the
    // new-player dialog reports.
    dialog->set_result_callback([this, &controller](const std::string& name) {
        // This first pop closes the new-player dialog; on cancel (the empty name) the select
        // screen stays.
        screen_system().queue_pop_screen();
        if (name.empty()) return;
        core::Profiles* profiles = controller.profiles();
        profiles->add(boost::make_shared<core::Profile>(name));
        // The profile is found again by name after add, and the second queued pop then closes the
        // select screen too.
        make_current(controller.session(), profiles->find(name));
        screen_system().queue_pop_screen();
    });
    screen_system().queue_push_modal_screen(dialog);
}

void SelectPlayerScreen::open_remove_player() {
    const int selected = impl_->list.selected_index();
    SessionControllerBase& controller = *session_controller();
    core::Profiles* profiles = controller.profiles();
    // With no selection, or an index past the list's end, no dialog opens.
    if (selected < 0 || !profiles || std::uint32_t(selected) >= profiles->count()) return;
    const auto index = std::uint32_t(selected);
    ConfirmRemovePlayerScreen* dialog = controller.confirm_remove_player_screen(profiles->at(index)->name());
    // The index is captured by value when the dialog opens and is used only when it confirms.
    dialog->set_dialog_result_callback([&controller, index] {
        core::Profiles* list = controller.profiles();
        core::SingleSession& session = controller.session();
        // The session must not go on playing a player that is no longer
        // listed (and would not be saved again).
        if (session.profile() && session.profile() == list->at(index)) session.reset_profile();
        list->remove(index);
    });
    screen_system().queue_push_modal_screen(dialog);
}

larkui::PushScreenEffect* SelectPlayerScreen::create_push_effect() {
    // Built on the first request and reused, as in the new-player dialog.
    if (!impl_->effect) impl_->effect = std::make_unique<WavePushScreenEffect>(*this);
    return impl_->effect.get();
}

}  // namespace tovre::varnok::gui
