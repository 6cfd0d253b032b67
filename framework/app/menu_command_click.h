// The desktop's "menu command" click, played asynchronously when the
// developer keys switch and after a successful reload. `sound` is the wave
// file (without ".wav") of the Windows media folder, which this system does
// not have; where it is missing the application's own click plays instead,
// as the desktop plays its default sound for a missing file:
// `fallback_sound`, a sound name as the sound manager loads it (empty: none,
// and no click). The log says so once.
//
// The application owns one (LarkAppBase::menu_command_click()) and hands it
// its audio output and sound manager at each call (either may be missing:
// no click then).
#pragma once

#include <string>

namespace Lark {

class AudioOutput;
class SoundManager;

class MenuCommandClick {
public:
    std::string sound = "c:\\windows\\media\\Windows XP Menu Command";
    std::string fallback_sound;

    // As the desktop's player plays a file: at full volume, whatever the
    // game's volumes, and a new click ends the last one.
    void play(AudioOutput* audio, SoundManager* sounds);
    // The last click still plays.
    bool playing(AudioOutput* audio) const;
    // The last click's voice goes (before the audio output does).
    void release(AudioOutput* audio);

private:
    // The mixer voice of the last click (-1: none).
    int voice_ = -1;
    bool missing_told_ = false;
};

}  // namespace Lark
