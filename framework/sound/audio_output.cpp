// The program's audio output (mixer and device).
#include "framework/sound/audio_output.h"

#include "tovre/log.h"

namespace Lark {

namespace {
// Voices: 32 sound instances, the songs, and room to spare.
constexpr int mixer_voices = 64;
}  // namespace

AudioOutput::AudioOutput() : mixer_(std::make_unique<platform::audio::Mixer>(mixer_voices)) {}

AudioOutput::~AudioOutput() { close(); }

bool AudioOutput::open(const std::string& driver, const std::string& disk_file) {
    if (device_.open(*mixer_, driver, disk_file)) return true;
    if (!warned_) {
        static const tovre::LogChannel log("Lark.Sound", tovre::log_warning);
        log.entry() << "no audio device (" << device_.error() << "): sound and music play silently" << std::endl;
        warned_ = true;
    }
    return false;
}

void AudioOutput::close() { device_.close(); }

}  // namespace Lark
