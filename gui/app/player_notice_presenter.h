// Shows the player the notices of tovre/player_notices.h (a save that
// failed, a folder where nothing can be saved, a damaged file set aside):
// each step it looks whether a notice waits and whether the screen on top
// can take a dialog now, and then pushes the notice's dialog modally over
// it, one notice after another; each stays until the player closes it. A
// screen can take it when it is one of the game's screens that would ask
// before the program closes (not the logos or the loading screen, which go
// on their own, nor the close question), it is no dialog waiting for the
// player's answer (the keys and clicks meant for that dialog would close
// the notice before it was read, and its answer would pop the notice
// instead of itself), no push or pop waits and no opening transition runs.
// Over a running level the play waits under the dialog and goes on once it
// is closed. While the game ends, the notices are shown over whatever is
// left on the screen, or over nothing.
//
// Main thread only.
#pragma once

#include <memory>

namespace tovre::varnok::gui {

class BasicScreen;
class ScreenSystem;

class PlayerNoticePresenter {
public:
    explicit PlayerNoticePresenter(ScreenSystem& system);
    ~PlayerNoticePresenter();
    PlayerNoticePresenter(const PlayerNoticePresenter&) = delete;
    PlayerNoticePresenter& operator=(const PlayerNoticePresenter&) = delete;

    // One step, after the session controller's update.
    void step();
    // The notice dialog shown now (pushed and not popped yet), or null.
    BasicScreen* shown() const { return dialog_.get(); }
    // A notice is shown or waits.
    bool busy() const;
    // The game ends: the notices go over any screen.
    void set_ending() { ending_ = true; }

private:
    bool top_takes_notice(BasicScreen*& top, bool& pauses) const;

    ScreenSystem& system_;
    std::shared_ptr<BasicScreen> dialog_;
    BasicScreen* paused_ = nullptr;  // the screen whose play waits under the dialog
    bool ending_ = false;
};

}  // namespace tovre::varnok::gui
