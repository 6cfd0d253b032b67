// Feeds arbitrary bytes to the WAV reader (plain files and sound cache files
// with their dependency and key chunks), and plays what it accepts for a
// moment through a mixer, so that a sound whose size disagrees with its
// format would show.
#include "framework/sound/sound_files.h"
#include "platform/audio.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 18) return 0;
    const Lark::SoundDataPtr sound = Lark::decode_wav(data, size);
    if (!sound) return 0;
    if (sound->bytes.size() > size) __builtin_trap();
    platform::audio::Mixer mixer(1);
    const int voice = mixer.create_voice(sound);
    if (voice < 0) __builtin_trap();
    mixer.set_frequency(voice, 100000);
    mixer.play(voice, true);
    int16_t out[512];
    mixer.mix(out, 256);
    return 0;
}
