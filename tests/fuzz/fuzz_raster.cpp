// Fuzz harness for the software triangle rasteriser: the input gives the
// destination format, the draw's flags and colour, a clip rectangle and a
// vertex list whose floats are taken bit for bit (NaN, infinities, huge and
// tiny values included). The draw is made with every filler set the
// processor can run (base, AVX2, AVX-512) and with the reference model.
// Every draw must stay inside the clip rectangle and inside the
// destination's memory, and all of them must give the same bytes; anything
// else stops the run.
#include "framework/raster/raster.h"
#include "framework/raster/raster_fillers.h"
#include "framework/raster/raster_reference.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int W = 48, H = 40, Guard = 16;
constexpr uint32_t Fill = 0x5A5A5A5Au, GuardWord = 0xC0DEC0DEu;

struct Reader {
    const uint8_t* p;
    size_t n;
    uint32_t u32() {
        uint32_t v = 0;
        const size_t k = n < 4 ? n : 4;
        if (k == 0) return 0;
        std::memcpy(&v, p, k);
        p += k;
        n -= k;
        return v;
    }
    float f32() {
        const uint32_t b = u32();
        float f;
        std::memcpy(&f, &b, 4);
        return f;
    }
};

// One table of fillers: its name and entries.
struct NamedTable {
    const char* name;
    const Lark::RasterVariant* entries;
};

const std::vector<NamedTable>& tables() {
    static const std::vector<NamedTable> all = [] {
        std::vector<NamedTable> t;
        for (const auto& set : Lark::raster_detail::runnable_filler_sets()) t.push_back({set.name, set.table->data()});
        t.push_back({"model", Lark::raster_reference::table().data()});
        return t;
    }();
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    const uint32_t flags = in.u32();
    static const int32_t formats[4] = {0x8888, 0x888, 0x565, 0x555};
    const int32_t format = formats[flags & 3];
    const int pixel_size = (flags & 3) >= 2 ? 2 : 4;
    const bool textured = flags & 4, smoothing = flags & 8, vertex_colours = flags & 16;
    const uint32_t c = in.u32();
    const Lark::RasterColor colour{int32_t(c >> 24), int32_t((c >> 16) & 0xFF), int32_t((c >> 8) & 0xFF),
                                   int32_t(c & 0xFF)};
    const uint32_t k = in.u32();
    // A clip rectangle inside the destination.
    const int cx = int(k & 0xFF) % W, cy = int((k >> 8) & 0xFF) % H;
    const int cw = int((k >> 16) & 0xFF) % (W - cx + 1), ch = int(k >> 24) % (H - cy + 1);
    const Lark::RasterRect clip{cx, cy, cw, ch};

    std::vector<Lark::RasterVertex> v;
    while (in.n >= 20 && v.size() < 12) {
        Lark::RasterVertex r;
        r.x = in.f32();
        r.y = in.f32();
        r.u = in.f32();
        r.v = in.f32();
        r.colour = in.u32();
        v.push_back(r);
    }

    static uint32_t texels[5 * 3] = {0xFF102030, 0x80FFFFFF, 0x00000000, 0xF0A0B0C0, 0x09FFFFFF,
                                     0xFFFFFFFF, 0x7F7F7F7F, 0x01020304, 0xFF000000, 0xEE00FF00,
                                     0xFFFF0000, 0x10FFFFFF, 0xFF0000FF, 0x80808080, 0xC0C0C0C0};
    Lark::RasterTextureView view = Lark::RasterTextureView::scanned(texels, 5, 3);

    const int pitch = W * pixel_size + int((flags >> 8) & 3) * pixel_size;
    std::vector<uint32_t> first;
    for (const NamedTable& table : tables()) {
        for (int i = 0; i < 128; ++i) Lark::raster_variant_table[i] = table.entries[i];
        std::vector<uint32_t> buffer(size_t(pitch) * H / 4 + 2 * Guard, Fill);
        for (int i = 0; i < Guard; ++i) buffer[size_t(i)] = buffer[buffer.size() - 1 - size_t(i)] = GuardWord;
        uint8_t* pixels = reinterpret_cast<uint8_t*>(buffer.data() + Guard);

        Lark::rasterise_triangles(v.data(), int32_t(v.size()), textured ? &view : nullptr, colour, 0, clip, pixels,
                                  pitch, format, smoothing, vertex_colours);

        for (int i = 0; i < Guard; ++i)
            if (buffer[size_t(i)] != GuardWord || buffer[buffer.size() - 1 - size_t(i)] != GuardWord) {
                std::fprintf(stderr, "fuzz_raster: %s wrote outside the destination\n", table.name);
                std::abort();
            }
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < pitch; ++x) {
                const int column = x / pixel_size;
                const bool inside = column >= cx && column < cx + cw && y >= cy && y < cy + ch;
                if (!inside && pixels[size_t(y) * size_t(pitch) + size_t(x)] != 0x5A) {
                    std::fprintf(stderr, "fuzz_raster: %s drew outside the clip at %d,%d\n", table.name, column, y);
                    std::abort();
                }
            }
        if (first.empty()) {
            first = std::move(buffer);
        } else if (buffer != first) {
            std::fprintf(stderr, "fuzz_raster: %s and %s draw different pixels\n", tables().front().name,
                         table.name);
            std::abort();
        }
    }
    return 0;
}
