#include "gui/app/player_notice_presenter.h"

#include <exception>

#include "gui/app/basic_screen.h"
#include "gui/app/screen_system.h"
#include "gui/app/session_controller.h"
#include "tovre/log.h"
#include "tovre/player_notices.h"

namespace tovre::varnok::gui {

namespace {

const LogChannel& notice_log() {
    static const LogChannel channel("Varnok.PlayerNotices", log_error);
    return channel;
}

}  // namespace

PlayerNoticePresenter::PlayerNoticePresenter(ScreenSystem& system) : system_(system) {}

PlayerNoticePresenter::~PlayerNoticePresenter() = default;

bool PlayerNoticePresenter::top_takes_notice(BasicScreen*& top, bool& pauses) const {
    if (!system_.started() || !system_.no_pending_actions()) return false;
    top = dynamic_cast<BasicScreen*>(system_.top_screen());
    if (!top || top->running_effect()) return false;
    using CloseRequest = BasicScreen::CloseRequest;
    const CloseRequest request = top->close_request();
    pauses = request == CloseRequest::ask_paused;
    return request == CloseRequest::ask || pauses;
}

void PlayerNoticePresenter::step() {
    if (dialog_) {
        if (!dialog_->popped()) return;
        // Closed: the play under it goes on (when its screen is still there).
        if (paused_ && system_.contains(paused_)) paused_->resume_play();
        paused_ = nullptr;
        dialog_.reset();
    }
    if (!has_player_notices()) return;
    std::shared_ptr<SessionControllerBase>& controller = system_.session_controller();
    BasicScreen* top = nullptr;
    bool pauses = false;
    if (!controller || !top_takes_notice(top, pauses)) return;
    PlayerNotice notice;
    if (!take_player_notice(notice)) return;
    try {
        dialog_ = controller->create_notice_screen(notice);
    } catch (const std::exception& e) {
        // Its pictures or fonts are missing: the log keeps the notice.
        notice_log().entry() << "A notice for the player cannot be shown (" << e.what() << "): " << notice.path
                             << std::endl;
        return;
    }
    if (pauses) {
        top->pause_play();
        paused_ = top;
    }
    controller->push_modal_screen(dialog_);
}

}  // namespace tovre::varnok::gui
