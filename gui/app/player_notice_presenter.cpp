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
    pauses = false;
    if (!system_.started() || !system_.no_pending_actions()) return false;
    top = dynamic_cast<BasicScreen*>(system_.top_screen());
    // The game ends: over whatever is left, or over nothing.
    if (ending_) return !top || !top->running_effect();
    if (!top || top->running_effect()) return false;
    // Not over a dialog that waits for the player's answer: the keys meant
    // for it would close the notice unseen, and its answer pops the top.
    if (top->is_modal()) return false;
    using CloseRequest = BasicScreen::CloseRequest;
    const CloseRequest request = top->close_request();
    pauses = request == CloseRequest::ask_paused;
    return request == CloseRequest::ask || pauses;
}

bool PlayerNoticePresenter::busy() const { return dialog_ != nullptr || has_player_notices(); }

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
    // Pushed at once, before any screen steps: nothing a screen queues in
    // this step can come between.
    system_.push_notice_now(dialog_);
}

}  // namespace tovre::varnok::gui
