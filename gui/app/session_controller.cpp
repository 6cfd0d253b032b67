#include "gui/app/session_controller.h"

#include "gui/app/screen_system.h"

namespace tovre::varnok::gui {

// ------------------------------------------------------------ SessionControllerBase

SessionControllerBase::SessionControllerBase(ScreenSystem& system, core::Profiles* profiles)
    : system_(system), profiles_(profiles) {}

SessionControllerBase::~SessionControllerBase() {
    held_.clear();
    for (auto slot = slots_.rbegin(); slot != slots_.rend(); ++slot) slot->reset();
}

void SessionControllerBase::update() {
    update_hook();
    // A popped screen is released here, never inside its own pop.
    for (auto it = held_.begin(); it != held_.end();) {
        if (*it && (*it)->popped())
            it = held_.erase(it);
        else
            ++it;
    }
}

core::SingleSession& SessionControllerBase::session() const { return *session_; }
core::Profiles* SessionControllerBase::profiles() const { return profiles_; }
ScreenSystem& SessionControllerBase::screen_system() const { return system_; }
HeldScreens& SessionControllerBase::held_screens() { return held_; }

void SessionControllerBase::push_screen(const std::shared_ptr<BasicScreen>& screen) {
    held_.push_back(screen);
    system_.queue_push_screen(screen.get());
}

void SessionControllerBase::push_modal_screen(const std::shared_ptr<BasicScreen>& screen) {
    held_.push_back(screen);
    system_.queue_push_modal_screen(screen.get());
}

BasicScreen* SessionControllerBase::slot(ScreenSlot which) const { return slots_[std::size_t(which)].get(); }

void SessionControllerBase::set_session(core::SingleSession* session) { session_ = session; }

void SessionControllerBase::store_slot(ScreenSlot which, std::unique_ptr<BasicScreen> screen) {
    // The fresh screen is stored first; the one it replaces goes after.
    std::unique_ptr<BasicScreen> previous = std::move(slots_[std::size_t(which)]);
    slots_[std::size_t(which)] = std::move(screen);
    previous.reset();
}

}  // namespace tovre::varnok::gui
