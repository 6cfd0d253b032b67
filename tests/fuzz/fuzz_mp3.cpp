// Feeds arbitrary bytes to the MP3 decoder the music streams with
// (libmpg123 over the bytes in memory): opened, decoded piece by piece and
// rewound once, as a looping song would be.
#include "framework/sound/music_decoders.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 17) return 0;
    Lark::Mp3Decoder decoder;
    if (!decoder.open(std::vector<uint8_t>(data, data + size))) return 0;
    if ((decoder.channels() != 1 && decoder.channels() != 2) || decoder.rate() <= 0) __builtin_trap();
    int16_t out[2 * 2048];
    bool rewound = false;
    for (int i = 0; i < 48; ++i) {
        const long n = decoder.read(out, 2048);
        if (n > 2048) __builtin_trap();
        if (n <= 0) {
            if (rewound || !decoder.seek(0)) break;
            rewound = true;
        }
    }
    decoder.seek(1000);
    decoder.read(out, 2048);
    return 0;
}
