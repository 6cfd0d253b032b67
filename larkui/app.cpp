// The UI layer's application: configuration, the fixed-step tick and the
// queued window input.
#include "larkui/app.h"

#include <algorithm>
#include <thread>

#include "framework/widgets/widget.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/system.h"
#include "platform/window.h"
#include "tovre/paths.h"
#include "tovre/config/config_document.h"
#include "tovre/config/config_value.h"
#include "larkui/path_manager.h"
#include "larkui/property_holders.h"
#include "larkui/resource_manager.h"
#include "larkui/screen_stack.h"
#include "tovre/kept_files.h"
#include "tovre/log.h"
#include "tovre/player_notices.h"
#include "tovre/profiler.h"

namespace tovre {

std::uint64_t performance_frequency() { return platform::counter_frequency(); }

Stopwatch::Stopwatch() { restart(0); }

void Stopwatch::restart(std::uint64_t given) {
    const auto now = static_cast<std::int64_t>(platform::counter());
    start_ = static_cast<std::int64_t>(given) > now ? 0 : now - static_cast<std::int64_t>(given);
    stored_ = given;
}

void Stopwatch::stop() {
    if (stopped_) return;
    stopped_ = true;
    stored_ = static_cast<std::uint64_t>(static_cast<std::int64_t>(platform::counter()) - start_);
}

void Stopwatch::resume() {
    if (!stopped_) return;
    stopped_ = false;
    start_ = static_cast<std::int64_t>(platform::counter()) - static_cast<std::int64_t>(stored_);
}

std::uint64_t Stopwatch::elapsed_ticks() const {
    if (stopped_) return stored_;
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(platform::counter()) - start_);
}

std::uint64_t Stopwatch::elapsed_ms() const {
    const std::uint64_t f = performance_frequency();
    return f ? elapsed_ticks() * 1000 / f : 0;
}

}  // namespace tovre

namespace tovre::larkui {

namespace {

ConfigValueReadOnly<float> config_dt("app/@dt", 0.032f);
ConfigValueReadOnly<bool> config_debug_keys("debug/@debug_keys", false);
ConfigValueReadOnly<bool> config_use_holders("app/@use_visual_property_holders", false);

const tovre::LogChannel& app_log() {
    static const tovre::LogChannel* channel = new tovre::LogChannel("LarkUiWrapper.App", tovre::log_warning);
    return *channel;
}

constexpr int key_f9 = 120;
constexpr int key_h = 72;

bool is_queued_message(std::uint32_t m) {
    return (m >= 0x200 && m <= 0x20A) || (m >= 0x100 && m <= 0x108) || m == 0xA0 || m >= 0x8000;
}

}  // namespace

std::uint64_t step_from_seconds(float dt) {
    const double ms = static_cast<double>(dt) * 1000.0;
    if (!(ms > 0)) return 1;  // zero, negative or not a number: the shortest step
    return static_cast<std::uint64_t>(std::min(ms, 1e9)) + 1;
}

void switch_screen_mode(bool windowed, bool use_3d) {
    if (Lark::LarkAppBase* app = Lark::the_app()) app->switch_screen_mode(windowed, use_3d, false);
}

void enable_custom_cursors(bool on) {
    if (Lark::LarkAppBase* app = Lark::the_app()) app->enable_custom_cursors(on);
}

bool is_3d_supported() {
    const Lark::LarkAppBase* app = Lark::the_app();
    return app && app->is_3d_supported();
}

bool is_3d_active() {
    const Lark::LarkAppBase* app = Lark::the_app();
    return app && app->is_3d_active();
}

// ---------------------------------------------------------------- frame statistics

FrameTimeStats::FrameTimeStats() = default;

void FrameTimeStats::end_frame() {
    const std::uint64_t f = performance_frequency();
    const std::uint64_t ticks = frame.elapsed_ticks();
    if (window.elapsed_ticks() <= 2 * f) {
        min_ticks = std::min(min_ticks, ticks);
        max_ticks = std::max(max_ticks, ticks);
    } else {
        min_ticks = max_ticks = ticks;
        window.restart();
    }
    ++count;
    if (rate_watch.elapsed_ticks() > f / 2) {
        const std::uint64_t ms = rate_watch.elapsed_ms();
        rate = ms ? static_cast<double>(count) * 1000.0 / static_cast<double>(ms) : 0.0;
        count = 0;
        rate_watch.restart();
    }
}

void FrameTimeStats::start_frame() { frame.restart(); }

// ---------------------------------------------------------------- the application

App::App() : holders_(std::make_unique<LarkUiVisualHoldersManager>()) {
    auto resources = std::make_unique<tovre::larkui::ResourceManager>(this);
    resources_ = resources.get();
    set_resource_manager(std::move(resources));
    // In a window, the window's frame is centred on the desktop it is on.
    window_placement().set_centred(true);
    tick_watch_.restart(0);
    // The main thread is left free to run on any processor. Binding it to
    // the first one would only keep the tick's clock from reading another
    // processor's counter, and on Linux that clock (the system's monotonic
    // clock behind platform::counter) is one and the same on every
    // processor; and a thread's binding passes to every thread it starts
    // afterwards (the cursor thread, the level-loading and picture-decoding
    // workers, the sound's), which would then all share that one processor
    // with the main thread.
    register_common_property_manager(&common_);
    register_language_property_manager(&language_);
}

App::~App() {
    write_user_config();
    if (visual_holders_manager() == holders_.get()) set_visual_holders_manager(nullptr);
    holders_.reset();
    screen_system_.reset();
    if (common_property_manager() == &common_) register_common_property_manager(nullptr);
    if (language_property_manager() == &language_) register_language_property_manager(nullptr);
}

tovre::KeptFile App::user_config_kept_file() const { return tovre::KeptFile(user_config_file_kind, user_config_file_); }

bool App::write_user_config() const {
    if (user_config_file_.empty()) return false;
    // Written when it changed; a failure keeps the file there and is told
    // to the player once.
    return user_config().save(user_config_kept_file()).ok();
}

void App::destroy_screen_system() {
    holders_->hide();
    screen_system_.reset();
}

std::string App::program_folder() const { return PathManager::process_path(); }

std::string App::user_config_path(const std::string& name) const {
    return PathManager::product_file("config/" + name + "_user.cfg.xml");
}

void App::init() {
    const std::string program = program_folder();
    std::string shipped_user_file;
    if (program.empty()) {
        app_config_file_ = "_tovre.cfg.xml";
        shipped_user_file = app_config_file_;
    } else {
        app_config_file_ = program + "config/" + config_name_ + ".cfg.xml";
        shipped_user_file = program + "config/" + config_name_ + "_user.cfg.xml";
    }
    std::string user_name = config_name_;
    if (user_name.empty()) user_name = Lark::get_file_name(platform::executable_path(), true);
    if (user_name.empty()) user_name = "config";
    user_config_file_ = user_config_path(user_name);
    // The application file is only read; the user file is the user's own,
    // else the shipped defaults, and is always saved to the user's folder
    // (a first run copies the defaults there). A damaged one that could not
    // be kept aside is guarded by its kept file: never written over.
    load_configuration_files(app_config_file_, user_config_kept_file(), shipped_user_file);
    write_user_config();

    step_ = step_from_seconds(config_dt.value());
    developer_keys_ = config_debug_keys.value();

    LarkAppBase::init();

    screen_system_ = create_screen_system();
    holders_registered_ = config_use_holders.value();
    set_visual_holders_manager(holders_registered_ ? holders_.get() : nullptr);
    common_.load_file(property_file_);
    language_.load_file(language_property_file_);
}

void App::make_window() {
    LarkAppBase::make_window();
    request_hover_tracking();
}

void App::window_procedure(const platform::WindowMessage& message) {
    const std::uint32_t m = message.message;
    if (m == platform::msg::close && message.wparam == 0 && !request_close()) return;
    LarkAppBase::window_procedure(message);
    // Alt+Enter switched the screen mode and is no Enter for the screens.
    if (screen_mode_key_taken()) return;

    // A hover follows each rest of the pointer.
    if (m == platform::msg::mouse_move || m == platform::msg::mouse_leave) request_hover_tracking();
    const bool overlay_shown = holders_registered_ && holders_->is_shown();
    if (m == message_mouse_hover) {
        // Tooltips: straight to the screens, never queued (while a demo
        // records or plays, its own input makes the hover: do_update).
        if (screen_system_ && !overlay_shown && !demo_active()) deliver_message(m, message.wparam, message.lparam);
        return;
    }
    if (m == platform::msg::key_down && message.wparam == static_cast<std::uint64_t>(key_f9)) {
        if (!property_window_tried_) {
            property_window_tried_ = true;
            app_log().entry() << "The property window library \"property_wnd\" is not available in this build"
                              << std::endl;
        }
    } else if (m == platform::msg::key_down && message.wparam == static_cast<std::uint64_t>(key_h) && ctrl_down_ &&
               holders_registered_) {
        toggle_holders();
    }
    // While a demo records or plays, the mouse and the keys reach the screens
    // as the demo hands them over (on_demo_input).
    if (demo_active() && m < platform::msg::application) return;
    if (screen_system_ && !(holders_registered_ && holders_->is_shown()) && is_queued_message(m))
        input_.push_back(QueuedMessage{m, message.wparam, message.lparam});
}

void App::on_demo_input(const platform::WindowMessage& message) {
    if (message.message == platform::msg::mouse_move) {
        demo_hover_asked_ = true;
        demo_still_updates_ = 0;
        demo_pointer_ = message.lparam;
    }
    if (screen_system_ && !(holders_registered_ && holders_->is_shown()))
        input_.push_back(QueuedMessage{message.message, message.wparam, message.lparam});
}

void App::do_update() {
    LarkAppBase::do_update();
    if (!demo_active()) return;
    // The pointer rested: the hover, as the window would give it, but timed
    // in updates, which both runs of a demo count alike.
    const int hover_updates =
        static_cast<int>(platform::HoverTracker::hover_time_ms) / std::max(frame_period, 1);
    if (demo_hover_asked_ && demo_still_updates_ < hover_updates) ++demo_still_updates_;
    if (demo_hover_asked_ && demo_still_updates_ >= hover_updates && mouse_in_window()) {
        demo_hover_asked_ = false;
        if (screen_system_ && !(holders_registered_ && holders_->is_shown()))
            deliver_message(message_mouse_hover, 0, demo_pointer_);
    }
    // Each update stands for one update period of time: the screens step as
    // often as the clock would step them, counted in updates.
    accumulator_ += static_cast<std::uint64_t>(frame_period > 0 ? frame_period : 10);
    while (accumulator_ >= step_) {
        accumulator_ -= step_;
        dispatch_queued_input();
        if (screen_system_) screen_system_->calculate();
        ++steps_run_;
    }
}

void App::toggle_holders() {
    if (holders_->is_shown()) {
        holders_->hide();
        return;
    }
    auto* container = dynamic_cast<Lark::WidgetContainer*>(widget_tree());
    if (container) holders_->show(*container, width, height);
}

void App::dispatch_queued_input() {
    if (screen_system_) {
        // Taken out first: a handler may queue more input for the next step.
        std::list<QueuedMessage> queued;
        queued.swap(input_);
        for (const QueuedMessage& q : queued) deliver_message(q.message, q.wparam, q.lparam);
    } else {
        input_.clear();
    }
}

void App::tick() {
    tovre::ProfileScope scope("App_Impl_::tick()");
    stats_.end_frame();
    stats_.start_frame();
    const std::uint64_t f = performance_frequency();
    const std::uint64_t now = f ? tick_watch_.elapsed_ticks() * 1000 / f : 0;
    std::uint64_t delta = now - last_;
    if (!demo_active() && accumulator_ + delta >= step_) {
        delta = std::min(delta, 5 * step_);
        accumulator_ += delta;
        last_ = now;
    }
    // While a demo records or plays, the updates step the screens.
    while (!demo_active() && accumulator_ >= step_) {
        accumulator_ -= step_;
        dispatch_queued_input();
        if (screen_system_) screen_system_->calculate();
        ++steps_run_;
    }
    if (can_quit()) shutdown();
}

bool App::run_until_update() {
    (void)LarkAppBase::run_until_update();
    tick();
    if (window_active()) {
        inactivity_.stop();
    } else if (inactivity_.stopped()) {
        inactivity_.restart(0);
        inactivity_.resume();
    }
    // An inactive window sleeps 10 ms a pass once it has been inactive for
    // over 5 s. Only an inactive one: the stopwatch stands still while the
    // window is active but keeps its reading (that of a start that took
    // over 5 s, or of a long absence), and sleeping whenever it reads over
    // 5 s would slow the active game after such a wait until the window is
    // next left.
    if (!window_active() && inactivity_.elapsed_ms() > 5000) sleep_ms(10);
    return true;
}

}  // namespace tovre::larkui
