// Feeds arbitrary bytes to the Ogg Vorbis reader (Tremor through in-memory
// callbacks) and to the streaming decoder the music uses.
#include "framework/sound/sound_files.h"
#include "tests/fuzz/system_ogg_leak.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 17) return 0;
    const Lark::SoundDataPtr sound = Lark::decode_ogg(data, size);
    if (sound && (sound->format.bits != 16 || sound->bytes.size() % sound->format.block_align() != 0))
        __builtin_trap();
    Lark::OggDecoder decoder;
    if (!decoder.open(std::vector<uint8_t>(data, data + size))) return 0;
    int16_t out[4096];
    // A bounded number of pieces, with one rewind, as a looping song would.
    for (int i = 0; i < 64; ++i) {
        const long n = decoder.read(out, 2048);
        if (n > 2048) __builtin_trap();
        if (n <= 0) {
            if (i > 32 || !decoder.seek(0)) break;
        }
    }
    return 0;
}
