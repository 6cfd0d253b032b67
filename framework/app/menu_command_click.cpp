/*
 * Plays the click file through the audio output's mixer and keeps at most one voice alive: each
 * play destroys the previous voice first, and release destroys it. When the file cannot be read,
 * the sound manager's fallback sound is tried instead, and the warning is logged only on the first
 * miss. No voice is kept in that case, so playing() then reports false.
 */
#include "framework/app/menu_command_click.h"

#include <ostream>
#include <utility>

#include "framework/sound/audio_output.h"
#include "framework/sound/sound_files.h"
#include "framework/sound/sound_manager.h"
#include "tovre/log.h"

namespace Lark {

namespace {
const tovre::LogChannel menu_click_warnings("Lark.App", tovre::log_warning);
}  // namespace

void MenuCommandClick::play(AudioOutput* audio, SoundManager* sounds) {
    if (!audio) return;
    platform::audio::Mixer& mixer = audio->mixer();
    if (voice_ >= 0) mixer.destroy_voice(voice_);
    voice_ = -1;
    SoundDataPtr click = read_wav_file(sound + ".wav");
    if (!click) {
        // The application's own click through the sound manager.
        const int id = sounds && !fallback_sound.empty() ? sounds->find_sound_id(fallback_sound) : -1;
        SoundInstance* own = id >= 0 ? sounds->get_sound_instance(id) : nullptr;
        const bool played = own && own->play(false, true);
        if (!missing_told_) {
            auto entry = menu_click_warnings.entry();
            entry << "The desktop's menu-command click is not on this system: ";
            if (played) entry << "the click \"" << fallback_sound << "\" plays instead";
            else entry << "no click is played";
            entry << std::endl;
        }
        missing_told_ = true;
        return;
    }
    // A failed create_voice leaves voice_ negative, so nothing plays and playing() stays false.
    voice_ = mixer.create_voice(std::move(click));
    if (voice_ >= 0) {
        mixer.set_volume(voice_, 0);
        mixer.play(voice_, false);
    }
}

bool MenuCommandClick::playing(AudioOutput* audio) const {
    return audio && voice_ >= 0 && audio->mixer().is_playing(voice_);
}

void MenuCommandClick::release(AudioOutput* audio) {
    if (voice_ >= 0 && audio) audio->mixer().destroy_voice(voice_);
    voice_ = -1;
}

}  // namespace Lark
