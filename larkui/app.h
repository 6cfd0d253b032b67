// The UI layer's application: the framework's application with a fixed
// logic step on top of its variable-rate loop. Every pass of the main loop
// runs as many steps of "app/@dt" seconds as the elapsed time allows (at
// most five at once; the step is that many milliseconds plus one, 33 ms by
// default); each step first hands the window input queued since the last
// step to the screen system and then lets the screens calculate.
//
// It also loads the application and user configuration files (a first run
// copies the shipped user defaults into the user's folder), has a windowed
// main window centred on the desktop it is on, replaces the
// framework's resource manager by the localising one, owns the common and
// language property managers (registered for the whole layer) and the
// property-holders overlay (Ctrl+H, when "app/@use_visual_property_holders"
// is on). The external property window (F9) is not part of this build: the
// key logs once that it is absent.
//
// The game derives from it and answers can_quit, create_screen_system and
// request_close, and hands queued messages to its screen system in
// deliver_message. Main thread only.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "framework/app/lark_app.h"
#include "larkui/input_event.h"
#include "larkui/property_files.h"

namespace tovre::screens {
class ScreenSystem;
}

namespace tovre {

class KeptFile;

// A restartable stopwatch on the platform's high-resolution counter.
class Stopwatch {
public:
    Stopwatch();
    // Starts again as if `given` ticks had already passed (0 when that would
    // lie before the counter's start); the stopped flag is kept.
    void restart(std::uint64_t given = 0);
    void stop();
    void resume();
    bool stopped() const { return stopped_; }
    std::uint64_t elapsed_ticks() const;
    std::uint64_t elapsed_ms() const;

private:
    std::int64_t start_ = 0;
    std::uint64_t stored_ = 0;
    bool stopped_ = false;
};

// Ticks per second of the stopwatch.
std::uint64_t performance_frequency();

}  // namespace tovre

namespace tovre::larkui {

// What the player's settings file is among the kept files
// (tovre/kept_files.h).
inline constexpr const char* user_config_file_kind = "settings";

class LarkUiVisualHoldersManager;
class ResourceManager;

// Frame statistics of the tick (nothing reads them).
struct FrameTimeStats {
    FrameTimeStats();
    void end_frame();
    void start_frame();

    Stopwatch frame;
    Stopwatch rate_watch;
    Stopwatch window;
    std::uint64_t min_ticks = 10000000000000ull;
    std::uint64_t max_ticks = 0;
    std::uint64_t count = 0;
    double rate = 0;
};

// One queued window message, as the window procedure received it.
struct QueuedMessage {
    std::uint32_t message = 0;
    std::uint64_t wparam = 0;
    std::int64_t lparam = 0;
};

class App : public Lark::LarkAppBase {
public:
    App();
    ~App() override;

    // The configuration base name ("config"); set before init.
    void set_config_name(const std::string& name) { config_name_ = name; }
    // The property files that init loads ("xml/properties.xml" and none).
    void set_property_file(const std::string& name) { property_file_ = name; }
    void set_language_property_file(const std::string& name) { language_property_file_ = name; }

    tovre::larkui::ResourceManager* localising_resources() const { return resources_; }
    std::uint64_t step_ms() const { return step_; }

    void init() override;
    // The framework's window, then the pointer's hover is asked for (again
    // after every mouse move and after the pointer left: a hover follows
    // each rest of the pointer).
    void make_window() override;
    bool run_until_update() override;
    void window_procedure(const platform::WindowMessage& message) override;

    // May the application end now? Asked after every tick.
    virtual bool can_quit() = 0;
    virtual std::unique_ptr<tovre::screens::ScreenSystem> create_screen_system() = 0;
    // A close request from the window; false keeps the window open and the
    // request goes nowhere else. (A termination signal's close is never
    // asked about.)
    virtual bool request_close() { return true; }
    // One queued (or hover) message for the screen system.
    virtual void deliver_message(std::uint32_t message, std::uint64_t wparam, std::int64_t lparam) {
        (void)message, (void)wparam, (void)lparam;
    }

    // The fixed-step tick of one pass (run_until_update calls it). While a
    // demo records or plays, the screens step with the framework's updates
    // instead (do_update), one step per update, and take the demo's input
    // (on_demo_input): a replay steps them as the recorded run did, whatever
    // the clock says. The hover then comes from that input too: once no
    // mouse move was handed over for the hover time, counted in updates,
    // while the pointer is over the window (the window's own hover, timed by
    // the clock, is left out).
    void tick();
    void do_update() override;
    void on_demo_input(const platform::WindowMessage& message) override;
    // Hands the queued input to deliver_message (when the screen system
    // exists) and empties the queue.
    void dispatch_queued_input();

    tovre::screens::ScreenSystem* screen_system() const { return screen_system_.get(); }
    LarkUiPropertyManager& common_properties() { return common_; }
    LarkUiPropertyManager& language_properties() { return language_; }
    LarkUiVisualHoldersManager& holders() { return *holders_; }
    const std::list<QueuedMessage>& input_queue() const { return input_; }
    std::uint64_t accumulator_ms() const { return accumulator_; }
    std::uint64_t steps_run() const { return steps_run_; }

    // The configuration files as init computes them.
    const std::string& app_config_file() const { return app_config_file_; }
    const std::string& user_config_file() const { return user_config_file_; }
    // Saves the user configuration to its file when it changed (also done
    // at destruction); false when it cannot be written (told to the player)
    // or there is no file to write.
    bool write_user_config() const;

protected:
    // Takes the holders overlay out of the widget manager and drops the
    // screen system (a derived application whose widget manager goes before
    // this part does calls it first).
    void destroy_screen_system();
    // The program's folder (with a final separator); empty when unknown.
    virtual std::string program_folder() const;
    // The user's configuration file for a name (the product folder's
    // "config/<name>_user.cfg.xml").
    virtual std::string user_config_path(const std::string& name) const;

private:
    void toggle_holders();
    tovre::KeptFile user_config_kept_file() const;

    tovre::larkui::ResourceManager* resources_ = nullptr;
    LarkUiPropertyManager common_;
    LarkUiPropertyManager language_;
    std::unique_ptr<LarkUiVisualHoldersManager> holders_;
    std::unique_ptr<tovre::screens::ScreenSystem> screen_system_;
    Stopwatch inactivity_;
    Stopwatch tick_watch_;
    std::uint64_t step_ = 10;
    std::uint64_t accumulator_ = 0;
    std::uint64_t last_ = 0;
    std::uint64_t steps_run_ = 0;
    FrameTimeStats stats_;
    std::string config_name_ = "config";
    std::string property_file_ = "xml/properties.xml";
    std::string language_property_file_;
    std::string app_config_file_;
    std::string user_config_file_;
    std::list<QueuedMessage> input_;
    // The hover of a demo's input: asked for by each mouse move handed
    // over, due after the hover time in updates without another.
    bool demo_hover_asked_ = false;
    int demo_still_updates_ = 0;
    std::int64_t demo_pointer_ = 0;
    bool holders_registered_ = false;
    bool property_window_tried_ = false;
};

// The step in milliseconds for a "app/@dt" value: trunc(dt x 1000) + 1 with
// the value as a 32-bit float and the product not rounded (0.032 gives 33,
// 0.01 gives 10, 0 gives 1); never below 1.
std::uint64_t step_from_seconds(float dt);

// The one application's display and cursor settings (nothing, or false,
// while there is no application).
// The screen mode: windowed or full screen, with 3D when wished and
// supported; nothing happens when neither changes.
void switch_screen_mode(bool windowed, bool use_3d);
void enable_custom_cursors(bool on);
bool is_3d_supported();
bool is_3d_active();

}  // namespace tovre::larkui
