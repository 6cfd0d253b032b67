/*
 * Out-of-line constructors and destructors of the mini-game bases, and the pause-aware step that
 * drives each game's on_update.
 */
#include "larkui/minigame.h"

namespace tovre::larkui {

MiniGameSettingsBase::~MiniGameSettingsBase() = default;

MiniGameBase::MiniGameBase() = default;
MiniGameBase::~MiniGameBase() = default;

void MiniGameBase::update(float seconds) {
    if (pause_count_ >= 1) return;
    play_time_ += seconds;
    state_code_ = 0;
    on_update(seconds);
}

}  // namespace tovre::larkui
