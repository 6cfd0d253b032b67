// Screens of the UI layer on the widget manager. A BasicScreen is a stack
// screen with a root control (ScreenControl) that is attached to the widget
// manager while the screen is on the stack, a dark shade under a modal
// screen, and an optional transition (PushScreenEffect) played when the
// screen is pushed. The UI ScreenSystem is the stack bound to the widget
// manager; it owns the input state, turns window messages into events,
// delivers them to the controls and shows the controls' tooltips.
//
//   ScreenSystem screens(&widget_manager, &resources);
//   MenuScreen menu(screens);                      // derives from BasicScreen
//   screens.queue_push_screen(&menu);
//   screens.calculate();                           // pushed: root attached
//   screens.process_message(msg, wparam, lparam);  // input reaches the controls
//
// Main thread only.
#pragma once

#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>
#include <vector>

#include "larkui/controls.h"
#include "larkui/input_event.h"
#include "larkui/screen_stack.h"

namespace Lark {
class Graphics;
class Image;
class MemoryImage;
class ResourceManager;
class WidgetManager;
}  // namespace Lark

namespace tovre::larkui {

class BasicScreen;
class ScreenSystem;
class StaticImage;
class Tooltip;

// A transition played when a screen is pushed. The base finishes at once.
class PushScreenEffect {
public:
    explicit PushScreenEffect(BasicScreen& screen) : screen_(screen) {}
    virtual ~PushScreenEffect();
    virtual void start();
    // True while the transition goes on.
    virtual bool step();
    virtual void on_draw(Lark::Graphics& g);

    BasicScreen& screen() const { return screen_; }
    bool running = false;

private:
    BasicScreen& screen_;
};

// Shows a running transition on top of everything and takes every event.
class PushScreenEffectControl : public Control {
public:
    PushScreenEffectControl();
    ~PushScreenEffectControl() override;

    void draw(Lark::Graphics& g) override;
    void wants_event(EventResult& result, events::Event& event) override;
    void handle_event(EventResult& result, events::Event& event) override;
    static void accept_event(EventResult& result, events::Event& event);

    void set_effect(PushScreenEffect* effect);
    PushScreenEffect* effect() const { return effect_; }
    bool was_drawn() const { return drawn_; }
    void clear_drawn() { drawn_ = false; }

private:
    PushScreenEffect* effect_ = nullptr;
    bool drawn_ = false;
};

// The root control of a screen: its background and the screen's own drawing.
// It wants every event; the top screen's and modal screens' roots consume
// what reaches them and turn unclaimed Enter, Escape and left presses into
// the screen's accept, cancel and select operations.
class ScreenControl : public Control {
public:
    ScreenControl(const std::string& skin_path, BasicScreen& screen);
    ~ScreenControl() override;

    void wants_event(EventResult& result, events::Event& event) override;
    void handle_event(EventResult& result, events::Event& event) override;
    void draw(Lark::Graphics& g) override;
    void on_mouse_move(int x, int y) override;

    // Not owned; null for none.
    void set_background_image(Lark::Image* image);
    Lark::Image* background_image() const { return background_; }
    // When on, the control is moved to the middle of the screen.
    void set_centered(bool centered);
    BasicScreen& screen() const { return screen_; }

private:
    BasicScreen& screen_;
    Lark::Image* background_ = nullptr;
    boost::shared_ptr<Lark::MemoryImage> kept_background_;
    bool centered_ = false;
};

class BasicScreen : public screens::Screen {
public:
    BasicScreen(ScreenSystem& system, const std::string& skin_path);
    ~BasicScreen() override;

    void on_enabled() override;
    void on_disabled() override;
    void on_activated() override;
    void on_calculate() override;

    virtual void attach_shade();
    virtual void start_push_effect();
    virtual void detach_shade();
    virtual void on_popped() {}
    // Escape, Enter and a left press that no control took, on the top screen.
    virtual void on_cancel_key() {}
    virtual void on_accept_key() {}
    virtual void on_select_press() {}
    // Drawn by the root control after its background.
    virtual void on_screen_control_draw(Lark::Graphics& /*g*/) {}
    virtual void on_mouse_move(int /*x*/, int /*y*/) {}
    // The transition to play when pushed (not owned); none by default.
    virtual PushScreenEffect* create_push_effect() { return nullptr; }
    virtual void on_push_effect_finished() {}

    // Throws "There is no control installed." when there is none.
    ScreenControl& control() const;
    // A modal screen's shade goes with its root control.
    void show_control(bool shown);
    void hide_control() { show_control(false); }
    void set_shade_alpha(int alpha);
    void set_shade(float shade);
    float shade() const;
    IntSize size() const;
    ScreenSystem& screen_system() const;
    const std::string& skin_path() const;

    // For tests and the transitions: the parts a screen is made of.
    StaticImage& shade_control() const;
    Lark::MemoryImage& shade_image() const;
    PushScreenEffectControl& effect_control() const;
    PushScreenEffect* running_effect() const;

private:
    void stop_effect();
    struct Impl_;
    std::unique_ptr<Impl_> impl_;
};

// The picture of a screen's root control and everything on it (owned by the
// caller); the transitions animate it.
Lark::MemoryImage* create_screen_image(BasicScreen& screen);

class ScreenSystem : public screens::ScreenSystem, public EventTarget {
public:
    ScreenSystem(Lark::WidgetManager* widget_manager, Lark::ResourceManager* resource_manager);
    ~ScreenSystem() override;

    Input& input();
    Lark::WidgetManager& widget_manager() const;
    Lark::ResourceManager* resource_manager() const;
    int modal_count() const;

    int get_cursor() const;
    void set_cursor(int kind);
    // false: remember the cursor and show the wait cursor (kind 11);
    // true: bring the remembered one back.
    void set_wait_cursor(bool restore);

    // Translation and delivery of one window message.
    void process_message(uint32_t message, uint64_t wparam, int64_t lparam);

    // ---- delivery ----
    // Every enabled, shown control that wants the event gets it, children
    // before their parent and front-most first; the first that consumes it
    // is recorded on the event.
    void deliver_event(events::Event& event) override;
    events::Event* current_event() const;

    // ---- tooltips ----
    boost::shared_ptr<Tooltip> find_tooltip(const IntPoint& point);
    boost::shared_ptr<Tooltip> find_tooltip_in(Control& control, const IntPoint& point);
    void show_tooltip(const boost::shared_ptr<Tooltip>& tooltip, int x, int y);
    // Centred above the point, its bottom edge 2 pixels below it, kept on
    // the screen.
    void place_tooltip(Control& control, int x, int y);
    void check_hover(int x, int y) override;
    void hover_at(int x, int y) override;
    const boost::shared_ptr<Tooltip>& shown_tooltip() const;

    bool no_pending_actions() const override { return screens::ScreenSystem::no_pending_actions(); }
    void window_to_app_point(int& x, int& y) const override;

    void on_screen_pushed(screens::Screen* screen) override;
    void on_modal_screen_pushed(screens::Screen* screen) override;
    void on_screen_popping() override;

private:
    void collect_receivers(Control& control, events::Event& event,
                           std::vector<Control::WeakHandle>& receivers);
    void close_tooltip();
    void attach_pushed(BasicScreen& screen, bool modal);

    struct Impl_;
    std::unique_ptr<Impl_> impl_;
};

}  // namespace tovre::larkui
