/*
 * Implements the game's screen system over the UI layer's: one private record holds the controller
 * registry and the current controller, the start flags, the cursors, the system pointer rule and
 * its counter, and an optional notice presenter. Each on_calculating runs the base step, starts
 * the current controller once, updates it, steps the presenter, then feeds the cursors and the
 * pointer rule. The destructor takes things down in a fixed order: presenter, held screens,
 * current reference, pointer restore, registry, then the rest.
 */
#include "gui/app/screen_system.h"

#include <map>
#include <string>
#include <typeinfo>

#include "framework/app/lark_app.h"
#include "gui/app/cursors.h"
#include "gui/app/player_notice_presenter.h"
#include "gui/app/session_controller.h"
#include "platform/system_cursor.h"
#include "larkui/app.h"
#include "tovre/config/config_document.h"
#include "tovre/log.h"
#include "tovre/profiler.h"

namespace tovre::varnok::gui {

struct ScreenSystem::Impl_ {
    larkui::App* app = nullptr;
    core::Profiles* profiles = nullptr;
    ScreenFactory* screen_factory = nullptr;
    // By the controller class's run-time type name.
    std::map<std::string, std::shared_ptr<SessionControllerBase>> controllers;
    std::shared_ptr<SessionControllerBase> current;
    bool start_pending = false;
    bool started = false;
    bool inactive = false;
    CursorManager cursors;
    SystemCursorSwitch system_cursor;
    // Show calls minus hide calls; zero at start, so the pointer counts as visible until the first
    // hide.
    int system_cursor_count = 0;
    // Only where the game application asked for it.
    std::unique_ptr<PlayerNoticePresenter> notices;
};

namespace {

// "screen/@custom_cursors" of the user configuration now; a text that is no
// bool counts as off (the user values are repaired at load).
bool custom_cursors_wanted() {
    // Read anew each time it is called, which is every step.
    try {
        return larkui::user_config().get_bool("screen/@custom_cursors", false);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

ScreenSystem::ScreenSystem(Lark::WidgetManager* widget_manager, Lark::ResourceManager* resource_manager,
                           core::Profiles* profiles, larkui::App* app, ScreenFactory& screens)
    : larkui::ScreenSystem(widget_manager, resource_manager), impl_(std::make_unique<Impl_>()) {
    impl_->app = app;
    impl_->profiles = profiles;
    impl_->screen_factory = &screens;
    // The platform call by default; it can be replaced after construction.
    set_system_cursor_visible = platform::show_system_cursor;
    // The pointer rule's calls go through the counter, so they add up with the logo and loading
    // screens' calls.
    impl_->system_cursor.show = [this](bool shown) { show_system_cursor(shown); };
    system_pointer = [this]() -> std::optional<larkui::IntPoint> {
        const Lark::LarkAppBase* running = Lark::the_app();
        if (!running || !running->main_window()) return std::nullopt;
        // Inside: the last pointer position the window reported; outside: a
        // point left of the client area.
        if (!running->mouse_in_window()) return larkui::IntPoint(-1, -1);
        return mouse_position();
    };
    client_rect = [] {
        const Lark::LarkAppBase* running = Lark::the_app();
        return running ? Lark::IntRect(0, 0, running->width, running->height) : Lark::IntRect();
    };
    // Keyed by the class's run-time type name, the same key the registry uses for every
    // controller.
    const std::string key = typeid(SingleSessionController).name();
    std::shared_ptr<SessionControllerBase>& entry = impl_->controllers[key];
    if (!entry) entry = std::make_shared<SingleSessionController>(*this, profiles);
    impl_->current = entry;
    // The controller's start waits for the first on_calculating.
    impl_->start_pending = true;
}

void ScreenSystem::show_system_cursor(bool shown) {
    // The platform is called only on a crossing: from 0, a hide gives -1 (hidden, call with
    // false), a second hide -2 (no call), a show -1 (no call), another show 0 (shown, call with
    // true).
    const bool was_visible = impl_->system_cursor_count >= 0;
    impl_->system_cursor_count += shown ? 1 : -1;
    const bool visible = impl_->system_cursor_count >= 0;
    if (visible != was_visible && set_system_cursor_visible) set_system_cursor_visible(visible);
}

int ScreenSystem::system_cursor_count() const { return impl_->system_cursor_count; }

ScreenSystem::~ScreenSystem() {
    // The presenter shares the notice dialog with the held screens and points at a paused screen,
    // so it goes before them.
    impl_->notices.reset();
    // The held screens go while this system still exists; the registry's
    // reference to the controller is the last one.
    if (impl_->current) impl_->current->held_screens().clear();
    impl_->current.reset();
    // The pointer hidden by the game comes back.
    impl_->system_cursor.show = nullptr;
    // One direct call, however far below zero the count is, and only when the count left the
    // pointer hidden.
    if (impl_->system_cursor_count < 0 && set_system_cursor_visible) set_system_cursor_visible(true);
    // The registry (which deletes the controller), then the cursors.
    impl_->controllers.clear();
    impl_.reset();
}

std::shared_ptr<SessionControllerBase>& ScreenSystem::session_controller() { return impl_->current; }

ScreenFactory& ScreenSystem::screen_factory() const { return *impl_->screen_factory; }

CursorManager& ScreenSystem::cursor_manager() { return impl_->cursors; }

SystemCursorSwitch& ScreenSystem::system_cursor() { return impl_->system_cursor; }

larkui::IntPoint ScreenSystem::mouse_position() {
    const auto [x, y] = input().position();
    return {x, y};
}

bool ScreenSystem::pointer_in_window() const {
    const Lark::LarkAppBase* running = Lark::the_app();
    return !running || running->mouse_in_window();
}

std::uint64_t ScreenSystem::frame_time_ms() const { return impl_->app ? impl_->app->step_ms() : 10; }

bool ScreenSystem::has_focus() const { return !impl_->inactive; }

void ScreenSystem::set_inactive(bool inactive) { impl_->inactive = inactive; }

bool ScreenSystem::started() const { return impl_->started; }

void ScreenSystem::show_player_notices(bool on) {
    // Turning it off drops the presenter and what it tracked; turning it on again while it exists
    // keeps the same presenter.
    if (!on) impl_->notices.reset();
    else if (!impl_->notices) impl_->notices = std::make_unique<PlayerNoticePresenter>(*this);
}

BasicScreen* ScreenSystem::shown_player_notice() const {
    return impl_->notices ? impl_->notices->shown() : nullptr;
}

bool ScreenSystem::player_notices_busy() const { return impl_->notices && impl_->notices->busy(); }

void ScreenSystem::show_player_notices_at_end() {
    if (impl_->notices) impl_->notices->set_ending();
}

void ScreenSystem::push_notice_now(const std::shared_ptr<BasicScreen>& dialog) {
    // Held by the controller first, so the dialog lives until the controller's update finds it
    // popped; with no controller only the presenter's pointer keeps it.
    if (impl_->current) impl_->current->held_screens().push_back(dialog);
    // Pushed directly, not queued as SessionControllerBase::push_modal_screen does.
    push_modal_screen(dialog.get());
}

void ScreenSystem::on_calculating() {
    ProfileScope scope("varnok::ScreenSystem::on_calculating()");
    larkui::ScreenSystem::on_calculating();
    Impl_& m = *impl_;
    if (m.start_pending) {
        // Cleared first: a start that raises is not run again.
        m.start_pending = false;
        // Set before start runs, so started() is true during the start and stays true if it
        // raises.
        m.started = true;
        if (m.current) m.current->start();
    }
    // The controller's update comes before the presenter's step, as the presenter requires.
    if (m.current) m.current->update();
    if (m.notices) m.notices->step();
    // The cursor manager gets the position even while it is disabled.
    m.cursors.set_position(mouse_position());
    const bool custom = custom_cursors_wanted();
    m.cursors.set_enabled(custom);
    std::optional<larkui::IntPoint> pointer;
    // The pointer is asked for only with custom cursors on; otherwise the rule gets no position,
    // and an empty rectangle when client_rect is unset.
    if (custom && system_pointer) pointer = system_pointer();
    m.system_cursor.update(custom, pointer, client_rect ? client_rect() : Lark::IntRect());
}

}  // namespace tovre::varnok::gui
