/*
 * Keeps a stack of screens whose pushes and pops are queued, then applied at the start of each
 * calculate, so changes never happen in the middle of a frame. Each Screen holds its ScreenSystem
 * and its enabled and modal flags in a private Impl_. Pushes disable the old top; modal pushes
 * only deactivate it, so it keeps calculating. A destroyed screen leaves a null slot in the stack
 * instead of shrinking it. pop_screen removes those slots along with the top.
 */
#include "larkui/screen_stack.h"

#include <algorithm>

#include "tovre/exception.h"
#include "tovre/profiler.h"

namespace tovre::screens {

struct Screen::Impl_ {
    Screen* owner;
    ScreenSystem* system;
    bool enabled = false;
    bool modal = false;
};

Screen::Screen(ScreenSystem& system) : impl_(new Impl_{this, &system}) {}

// Only screens still on the stack are forgotten, so destroying a popped screen does not touch the
// system.
Screen::~Screen() {
    if (impl_->system->contains(this)) impl_->system->forget_screen(this);
}

bool Screen::is_enabled() const { return impl_->enabled; }
bool Screen::is_modal() const { return impl_->modal; }
bool Screen::is_top() const { return impl_->system->top_screen() == this; }
ScreenSystem& Screen::system() const { return *impl_->system; }

// Hooks run only on a real change, so repeated calls with the same value do nothing.
void Screen::set_enabled(bool enabled) {
    if (impl_->enabled == enabled) return;
    impl_->enabled = enabled;
    if (enabled) on_enabled();
    else on_disabled();
}

void Screen::disable() {
    if (!impl_->enabled) return;
    impl_->enabled = false;
    on_disabled();
}

struct ScreenSystem::Impl_ {
    ScreenSystem* owner;
    std::vector<Screen*> stack;
    std::vector<std::pair<ScreenAction, Screen*>> queue;
};

ScreenSystem::ScreenSystem() : impl_(new Impl_{this, {}, {}}) {}
ScreenSystem::~ScreenSystem() = default;

// A null top (a destroyed screen's slot) is not notified. A modal top gets on_queue_changed but
// not on_action_queued.
void ScreenSystem::queue(ScreenAction action, Screen* screen) {
    impl_->queue.emplace_back(action, screen);
    busy_ = true;
    if (!impl_->stack.empty() && impl_->stack.back() != nullptr) {
        Screen* top = impl_->stack.back();
        if (!top->is_modal()) top->on_action_queued();
        top->on_queue_changed();
    }
}

void ScreenSystem::queue_push_screen(Screen* screen) {
    on_push_request(screen);
    queue(screen_action_push, screen);
}

void ScreenSystem::queue_push_modal_screen(Screen* screen) {
    on_push_modal_request(screen);
    queue(screen_action_push_modal, screen);
}

void ScreenSystem::queue_pop_screen() {
    on_pop_request();
    queue(screen_action_pop, nullptr);
}

Screen* ScreenSystem::top_screen() const { return impl_->stack.empty() ? nullptr : impl_->stack.back(); }
bool ScreenSystem::is_empty() const { return impl_->stack.empty(); }
bool ScreenSystem::no_pending_actions() const { return impl_->queue.empty(); }
const std::vector<Screen*>& ScreenSystem::stack() const { return impl_->stack; }

bool ScreenSystem::contains(const Screen* screen) const {
    return std::find(impl_->stack.begin(), impl_->stack.end(), screen) != impl_->stack.end();
}

bool ScreenSystem::has_pending_pop() const {
    for (const auto& [action, screen] : impl_->queue)
        if (action == screen_action_pop || action == screen_action_pop_to || action == screen_action_pop_all)
            return true;
    return false;
}

void ScreenSystem::calculate() {
    static const char scope_name[] = "screens::ScreenSystem::calculate()";
    ProfileScope scope(scope_name);
    apply_actions();
    // Stays true when hooks run during apply_actions queued new requests after the last round,
    // though the loop there repeats until the queue is empty.
    busy_ = !impl_->queue.empty();
    on_calculating();
    // The stack's end is read again at each step: a screen's calculate may
    // destroy a screen (nulling its entry) but never resizes the stack.
    for (size_t i = 0; i < impl_->stack.size(); ++i) {
        Screen* s = impl_->stack[i];
        if (s != nullptr && s->is_enabled()) s->on_calculate();
    }
}

void ScreenSystem::apply_actions() {
    static const char scope_name[] = "apply_actions";
    static const char push_name[] = "push_screen";
    static const char modal_name[] = "push_modal_screen";
    static const char activate_name[] = "activate_screen";
    static const char pop_name[] = "pop_screen";
    ProfileScope scope(scope_name);
    while (!impl_->queue.empty()) {
        std::vector<std::pair<ScreenAction, Screen*>> requests;
        // Swapping out the queue lets hooks queue new requests while these run without
        // invalidating the loop. The outer while applies them in the next round.
        requests.swap(impl_->queue);
        for (const auto& [action, screen] : requests) {
            switch (action) {
                case screen_action_push: {
                    ProfileScope s(push_name);
                    push_screen(screen);
                    break;
                }
                case screen_action_push_modal: {
                    ProfileScope s(modal_name);
                    push_modal_screen(screen);
                    break;
                }
                case screen_action_activate: {
                    ProfileScope s(activate_name);
                    throw_exception("NOT IMPLEMENTED");
                }
                case screen_action_pop: {
                    ProfileScope s(pop_name);
                    pop_screen();
                    break;
                }
                default:
                    break;  // reserved codes: nothing queues them
            }
        }
    }
}

void ScreenSystem::remove_occurrences(Screen* screen) {
    auto& st = impl_->stack;
    st.erase(std::remove(st.begin(), st.end(), screen), st.end());
}

// The old top is disabled, so it stops calculating. Removing earlier occurrences first keeps each
// screen on the stack once, so pushing a screen already below moves it to the top.
void ScreenSystem::push_screen(Screen* screen) {
    auto& st = impl_->stack;
    if (!st.empty() && st.back() != nullptr) {
        Screen* top = st.back();
        top->disable();
        top->on_deactivated();
    }
    // For a null screen, this removes every null slot before one is pushed.
    remove_occurrences(screen);
    st.push_back(screen);
    on_screen_pushed(screen);
    if (screen != nullptr) {
        screen->on_activated();
        screen->set_enabled(true);
    }
}

void ScreenSystem::push_modal_screen(Screen* screen) {
    auto& st = impl_->stack;
    // The screen below stays enabled, so calculate keeps running it under the modal screen.
    if (!st.empty() && st.back() != nullptr) st.back()->on_deactivated();
    remove_occurrences(screen);
    if (screen != nullptr) screen->impl_->modal = true;
    st.push_back(screen);
    on_modal_screen_pushed(screen);
    if (screen != nullptr) {
        screen->on_activated();
        screen->set_enabled(true);
    }
}

// Repeats while the new top is a null slot. For [A, null, B], B is popped, then the null slot,
// then A is activated and enabled.
void ScreenSystem::pop_screen() {
    auto& st = impl_->stack;
    while (!st.empty()) {
        if (Screen* top = st.back()) {
            top->disable();
            top->on_deactivated();
        }
        on_screen_popping();
        st.pop_back();
        if (!st.empty() && st.back() != nullptr) {
            Screen* now = st.back();
            now->on_activated();
            if (!now->is_enabled()) now->set_enabled(true);
        }
        if (st.empty() || st.back() != nullptr) break;
    }
}

void ScreenSystem::forget_screen(Screen* screen) {
    auto& st = impl_->stack;
    // Queues a pop only for the enabled top screen with no pop already pending, so the null slot
    // left below is removed at the next calculate.
    if (!st.empty() && st.back() == screen && screen != nullptr && screen->is_enabled() && !has_pending_pop())
        queue_pop_screen();
    auto it = std::find(st.begin(), st.end(), screen);
    // Nulls the slot instead of erasing it, so the stack's size and indices stay stable for the
    // loop in calculate.
    if (it != st.end()) *it = nullptr;
}

}  // namespace tovre::screens
