// The project's own side of the Ogg Vorbis decoding, driven directly: the
// in-memory file the decoding library reads through (reads, seeks and tells
// with any sizes and offsets, checked against a plain model), and the
// decoder's piecewise reads and seeks with any frame counts and positions
// over the demo data's song, whole or with bytes of the input written over
// it. The library itself is not instrumented, so its own branches teach the
// fuzzer little; these paths are where the project's bounds live.
//
// Input: the first byte picks the part (even: the memory file, odd: the
// decoder); the rest are the operations.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/sound/sound_files.h"
#include "tests/fuzz/system_ogg_leak.h"

// Every input of the decoder part decodes the song: the smoke run (without
// libFuzzer) takes fewer mutated inputs than the usual number.
extern "C" const int varnok_fuzz_smoke_mutations = 1000;

namespace {

void fail(const char* what, long long a, long long b) {
    std::fprintf(stderr, "fuzz_ogg_wrapper: %s (%lld, %lld)\n", what, a, b);
    std::abort();
}

// Reads the operations' numbers from the input; zeros once it is used up.
struct Ops {
    const uint8_t* p;
    size_t n;
    bool empty() const { return n == 0; }
    uint64_t take(int bytes) {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            v |= uint64_t(n ? *p : 0) << (8 * i);
            if (n) ++p, --n;
        }
        return v;
    }
};

void memory_file(Ops ops) {
    Lark::OggMemoryFile file;
    file.bytes.resize(ops.take(2) % 4096);
    for (size_t i = 0; i < file.bytes.size(); ++i) file.bytes[i] = uint8_t(i * 31 + 7);
    const int64_t end = int64_t(file.bytes.size());
    int64_t model = 0;
    std::vector<uint8_t> out;
    for (int step = 0; step < 256 && !ops.empty(); ++step) {
        switch (ops.take(1) % 3) {
            case 0: {
                const size_t size = size_t(ops.take(2));
                size_t count = size_t(ops.take(8));
                // Room for what a correct read can give, and no more.
                const size_t room = size ? std::min<size_t>(count, size_t(end - model) / size) * size : 0;
                out.assign(room, 0);
                const size_t items = file.read(out.data(), size, count);
                const size_t want = size ? std::min<size_t>(count, size_t(end - model) / size) : 0;
                if (items != want) fail("read gave another count", int64_t(items), int64_t(want));
                if (items && std::memcmp(out.data(), file.bytes.data() + model, items * size) != 0)
                    fail("read gave other bytes", model, int64_t(items));
                model += int64_t(items * size);
                break;
            }
            case 1: {
                const int64_t offset = int64_t(ops.take(8)) >> (ops.take(1) % 64);
                const int whence = int(ops.take(1) % 4);  // 3 is no valid origin
                int64_t base = whence == SEEK_CUR ? model : whence == SEEK_END ? end : 0;
                bool ok = whence <= 2 && offset >= -end && offset <= end && base + offset >= 0 && base + offset <= end;
                if (file.seek(offset, whence) != ok) fail("seek answered otherwise", offset, whence);
                if (ok) model = base + offset;
                break;
            }
            default:
                break;
        }
        if (file.tell() != model) fail("tell is not the position", file.tell(), model);
    }
}

const std::vector<uint8_t>& demo_song() {
    static const std::vector<uint8_t> song = [] {
        std::ifstream in(std::string(VARNOK_SOURCE_DIR) + "/data/music/theme.ogg", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return song;
}

void decoder(Ops ops) {
    std::vector<uint8_t> bytes = demo_song();
    if (bytes.empty()) fail("the demo song is missing", 0, 0);
    // Bytes of the input over the song, at positions the input picks.
    for (int patches = int(ops.take(1) % 4); patches > 0; --patches) {
        const size_t at = size_t(ops.take(2)) % bytes.size();
        const size_t length = std::min<size_t>(size_t(ops.take(1)), bytes.size() - at);
        for (size_t i = 0; i < length; ++i) bytes[at + i] = uint8_t(ops.take(1));
    }
    Lark::OggDecoder d;
    if (!d.open(bytes)) return;
    if (d.channels() < 1 || d.channels() > 2 || d.rate() <= 0) fail("a bad format was accepted", d.channels(), d.rate());
    int64_t first = -1;  // the first sample after the first seek to 0
    for (int step = 0; step < 64 && !ops.empty(); ++step) {
        if (ops.take(1) % 4 == 0) {
            const int64_t frame = int64_t(ops.take(8)) >> (ops.take(1) % 64);
            const bool ok = d.seek(frame);
            if (ok && (frame < 0 || (d.total_frames() >= 0 && frame > d.total_frames())))
                fail("a seek outside the stream was taken", frame, d.total_frames());
            if (ok && frame == 0) {
                int16_t sample[2] = {0, 0};
                if (d.read(sample, 1) == 1) {
                    if (first >= 0 && first != sample[0]) fail("the start reads otherwise", first, sample[0]);
                    first = sample[0];
                }
            }
        } else {
            const size_t frames = size_t(ops.take(2)) % 9000;
            std::vector<int16_t> out(frames * size_t(d.channels()));
            const long n = d.read(out.data(), frames);
            if (n > long(frames)) fail("read gave more frames than asked", n, long(frames));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    Ops ops{data + 1, size - 1};
    if (data[0] % 2 == 0) memory_file(ops);
    else decoder(ops);
    return 0;
}
