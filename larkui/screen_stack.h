// The bottom layer of the user interface: a stack of screens whose top one
// has the user's attention, and a queue of requests (push, modal push, pop)
// applied only at the start of each calculate step. Code that runs during a
// step (a button handler, a screen's own calculate, a destructor) therefore
// never changes the stack under the code walking it.
//
//   tovre::screens::ScreenSystem system;
//   MenuScreen menu(system);                 // a class derived from Screen
//   system.queue_push_screen(&menu);
//   system.calculate();                      // applies the push, then menu.on_calculate()
//
// A plain push disables the screen below (it stops calculating); a modal
// push leaves it enabled. The system does not own its screens: whoever
// creates a screen keeps it alive; a screen destroyed while on the stack
// leaves a null entry that the next pop removes. Main thread only.
#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace tovre::screens {

class ScreenSystem;

// Codes of the queued requests.
enum ScreenAction : int {
    screen_action_push = 0,
    screen_action_push_modal = 1,
    screen_action_activate = 2,  // no queue operation makes it; applying it fails
    screen_action_pop = 3,
    screen_action_pop_to = 4,    // reserved: nothing queues it
    screen_action_pop_all = 5,   // reserved: nothing queues it
};

class Screen {
public:
    // The system is never null and never changes.
    explicit Screen(ScreenSystem& system);
    // When the screen is on the stack: the system forgets it (see
    // ScreenSystem::forget_screen).
    virtual ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool is_enabled() const;
    // Set by a modal push and never cleared.
    bool is_modal() const;
    bool is_top() const;
    ScreenSystem& system() const;

    // A different value is stored and reported (on_enabled / on_disabled).
    void set_enabled(bool enabled);
    void disable();

    virtual void on_enabled() {}
    virtual void on_disabled() {}
    // A request was queued while this screen is the top and not modal.
    virtual void on_action_queued() {}
    virtual void on_activated() {}
    virtual void on_deactivated() {}
    // Called on the top screen, modal or not, after every queued request.
    virtual void on_queue_changed() {}
    // One step while enabled.
    virtual void on_calculate() {}
    virtual void reserved_hook() {}

private:
    friend class ScreenSystem;
    struct Impl_;
    std::unique_ptr<Impl_> impl_;
};

class ScreenSystem {
public:
    ScreenSystem();
    // Frees the queue and the stack; the screens are not touched.
    virtual ~ScreenSystem();
    ScreenSystem(const ScreenSystem&) = delete;
    ScreenSystem& operator=(const ScreenSystem&) = delete;

    // The only way other code changes the stack.
    void queue_push_screen(Screen* screen);
    void queue_push_modal_screen(Screen* screen);
    void queue_pop_screen();

    // The last entry (possibly null), or null when the stack is empty.
    Screen* top_screen() const;
    bool is_empty() const;
    bool no_pending_actions() const;
    bool contains(const Screen* screen) const;
    // A pop (code 3, 4 or 5) is waiting in the queue.
    bool has_pending_pop() const;
    // Mirrors whether requests wait; set by queueing, cleared by calculate.
    bool busy() const { return busy_; }

    // One step: the queued requests are applied, on_calculating runs, then
    // every enabled screen calculates, bottom first.
    void calculate();

    // Called by a screen's destructor while it is on the stack: queues a pop
    // when it is the enabled top and none is pending, and nulls its entry.
    void forget_screen(Screen* screen);

    // The stack, bottom first (entries may be null).
    const std::vector<Screen*>& stack() const;

    virtual void on_push_request(Screen* /*screen*/) {}
    virtual void on_push_modal_request(Screen* /*screen*/) {}
    virtual void on_pop_request() {}
    virtual void on_screen_pushed(Screen* /*screen*/) {}
    virtual void on_modal_screen_pushed(Screen* /*screen*/) {}
    // While the screen to be popped is still the top.
    virtual void on_screen_popping() {}
    // Once per step, after the requests and before the screens calculate.
    virtual void on_calculating() {}
    virtual void reserved_hook() {}

protected:
    // The appliers; only calculate calls them.
    void apply_actions();
    void push_screen(Screen* screen);
    void push_modal_screen(Screen* screen);
    void pop_screen();

private:
    void queue(ScreenAction action, Screen* screen);
    void remove_occurrences(Screen* screen);

    struct Impl_;
    std::unique_ptr<Impl_> impl_;
    bool busy_ = false;
};

}  // namespace tovre::screens
