// The program's audio output: the mixer that sound effects and music play
// into, and the audio device that plays it. The application makes one at
// start-up and hands mixer() to the sound manager and the music back end.
// Without an audio device (none present, or SDL's "dummy" driver refusing)
// the mixer still runs, nothing is heard, and one warning is logged.
#pragma once

#include <memory>
#include <string>

#include "platform/audio.h"

namespace Lark {

class AudioOutput {
public:
    AudioOutput();
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Opens the audio device; false (logged once) when there is none.
    // `driver` and `disk_file` as platform::audio::AudioDevice::open.
    bool open(const std::string& driver = "", const std::string& disk_file = "");
    void close();
    bool has_device() const { return device_.is_open(); }
    platform::audio::Mixer& mixer() { return *mixer_; }

private:
    std::unique_ptr<platform::audio::Mixer> mixer_;
    platform::audio::AudioDevice device_;
    bool warned_ = false;
};

}  // namespace Lark
