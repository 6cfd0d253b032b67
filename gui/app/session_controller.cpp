#include "gui/app/session_controller.h"

#include "Core/session.h"
#include "framework/resource/resource_manager.h"
#include "gui/app/cursors.h"
#include "gui/app/images_cache.h"
#include "logic/data/objs_data_reader.h"
#include "gui/menus/loading_screen.h"
#include "gui/menus/logo_screen.h"
#include "gui/menus/main_menu_screen.h"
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

// ------------------------------------------------------------ SingleSessionController

SingleSessionController::SingleSessionController(ScreenSystem& system, core::Profiles* profiles)
    : SessionControllerBase(system, profiles), own_session_(std::make_unique<core::SingleSession>(profiles)) {
    set_session(own_session_.get());
    static core::SkinImageProvider object_images;
    own_session_->objs_data_reader().set_image_provider(&object_images);
}

SingleSessionController::~SingleSessionController() {
    // The session goes first, then the held screens and the slots (base).
    set_session(nullptr);
    own_session_.reset();
    delete_logo_screen();
}

void SingleSessionController::decode_start_pictures_ahead(Lark::ResourceManager& resources) {
    CursorManager::decode_pictures_ahead();
    LoadingScreen::decode_pictures_ahead("menu/loading");
    resources.decode_group_ahead("Common");
    MainMenuScreen::decode_pictures_ahead();
}

void SingleSessionController::start() {
    create_logo_screen(screen_system(), [this] { show_loading_after_logo(); });
}

void SingleSessionController::show_loading_after_logo() {
    LoadingScreen* loading = loading_screen("menu/loading", 1);
    loading->set_complete_callback([this] { show_main_menu_after_loading(); });
    screen_system().queue_push_screen(loading);
}

void SingleSessionController::show_main_menu_after_loading() {
    delete_logo_screen();
    screen_system().queue_push_screen(main_menu_screen());
}

}  // namespace tovre::varnok::gui
