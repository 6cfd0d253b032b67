// The model interface every mini-game implements, so that the mini-game
// screen can create, step, draw and feed input to whichever game a level
// asks for, and the base of the games' settings records. The base keeps the
// play time, a pause count (a game covered by another screen is frozen) and
// the state code through which the game tells the screen how the pointer
// should look.
#pragma once

#include <boost/shared_ptr.hpp>

namespace Lark {
class Graphics;
}

namespace tovre::larkui {

// Each game's settings record derives from this; it is filled from the game's
// node of the mini-game settings file.
class MiniGameSettingsBase {
public:
    virtual ~MiniGameSettingsBase();
};

class MiniGameBase {
public:
    MiniGameBase();
    MiniGameBase(const MiniGameBase&) = delete;
    MiniGameBase& operator=(const MiniGameBase&) = delete;
    virtual ~MiniGameBase();

    // Builds the game from its settings.
    virtual void create(boost::shared_ptr<MiniGameSettingsBase> settings) = 0;
    // Drops the game's objects.
    virtual void clear() = 0;
    virtual void draw(Lark::Graphics& graphics) = 0;
    // Input carries no coordinates: the games read the cursor themselves.
    virtual bool on_select_press() = 0;
    virtual void on_select_release() = 0;
    virtual void on_context_press() = 0;
    virtual void on_context_release() = 0;
    virtual bool is_complete() = 0;
    virtual void on_update(float seconds) = 0;

    // One step: while not paused the play time grows, the state code is
    // cleared and on_update runs; while paused nothing happens at all.
    void update(float seconds);
    // Pausing nests: every pause needs its resume. resume has no lower
    // bound, so an unmatched resume makes a later pause count as running.
    void pause() { ++pause_count_; }
    void resume() { --pause_count_; }
    bool is_paused() const { return pause_count_ > 0; }
    float play_time() const { return play_time_; }
    // The pointer the game wants, as a framework cursor number (0 the
    // arrow, 1 the hand, 2 dragging; a game may use codes of its own).
    // update() resets it to 0 before on_update, during which the game (or
    // one of its pieces) sets it; the mini-game screen reads it after each
    // update.
    int state() const { return state_code_; }
    void set_state(int code) { state_code_ = code; }

private:
    float play_time_ = 0.0f;
    int pause_count_ = 0;
    int state_code_ = 0;
};

}  // namespace tovre::larkui
