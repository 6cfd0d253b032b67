// Feeds arbitrary bytes to the AU reader (mu-law and 8-bit linear) and plays
// what it accepts for a moment through a mixer.
#include "framework/sound/sound_files.h"
#include "platform/audio.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 18) return 0;
    const Lark::SoundDataPtr sound = Lark::decode_au(data, size);
    if (!sound) return 0;
    // Mu-law doubles the bytes; nothing else grows.
    if (sound->bytes.size() > 2 * size) __builtin_trap();
    platform::audio::Mixer mixer(1);
    const int voice = mixer.create_voice(sound);
    if (voice < 0) __builtin_trap();
    mixer.play(voice, false);
    int16_t out[512];
    mixer.mix(out, 256);
    return 0;
}
