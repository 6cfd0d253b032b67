// Feeds arbitrary bytes to the tracker-module decoder the music plays with
// (libxmp over the bytes in memory): loaded, played for a few pieces, moved
// to another entry of its order list and on into a next pass.
#include "framework/sound/music_decoders.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 17) return 0;
    Lark::ModuleDecoder decoder;
    if (!decoder.open(data, size)) return 0;
    int16_t out[2 * 1024];
    for (int i = 0; i < 12; ++i) {
        const long n = decoder.read(out, 1024);
        if (n > 1024) __builtin_trap();
        if (n == 0) decoder.next_pass();
        if (n < 0) break;
        if (i == 4) decoder.seek_order(1);
        if (i == 8) decoder.seek_order(0);
    }
    return 0;
}
