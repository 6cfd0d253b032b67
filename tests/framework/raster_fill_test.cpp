// The triangle fillers: the worked pixel values of the design, and the fast
// fillers against the plain per-pixel model for every table entry.
#include "framework/raster/raster.h"
#include "framework/raster/raster_fillers.h"
#include "framework/raster/raster_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace Lark;

// Checks the triangle fillers in two ways. First, a table of hand-worked single-pixel results must
// come out of both the fast filler and the per-pixel reference model. Second, random and sweeping
// scenes must come out byte for byte the same from every fast filler of every runnable filler set
// as from the model. Each draw goes into a Canvas, whose guard blocks catch writes outside the
// rows. A filler takes three 16.16 fixed-point vertex records, a destination pointer and byte
// pitch, a texture, a draw colour and clip bounds. Entries 0 to 63 write 4-byte pixels and 64 to
// 127 write 2-byte pixels.
constexpr RasterColor white{255, 255, 255, 255};

// Destination with guard words on both sides.
struct Canvas {
    // Word written over the 64 bytes before and after the pixel rows; guards_intact reports any
    // change to it.
    static constexpr uint32_t guard = 0xDEADBEEFu;
    // pitch is bytes per row: w * pixel_size plus pitch_extra padding bytes, which get, set and
    // fill never touch.
    int w, h, pixel_size, pitch;
    std::vector<uint8_t> bytes;  // guard block, rows, guard block
    // The buffer holds pitch * h bytes of rows plus 128 guard bytes, 64 on each side, all zero in
    // between. For example, 4x4 at 4 bytes gives pitch 16 and 192 bytes, with the rows at 64..127.
    Canvas(int w_, int h_, int pixel_size_, int pitch_extra = 0)
        : w(w_), h(h_), pixel_size(pixel_size_), pitch(w_ * pixel_size_ + pitch_extra),
          bytes(size_t(pitch) * h_ + 128, 0) {
        for (size_t i = 0; i < 64; i += 4) std::memcpy(&bytes[i], &guard, 4);
        for (size_t i = bytes.size() - 64; i < bytes.size(); i += 4) std::memcpy(&bytes[i], &guard, 4);
    }
    // The first row starts just past the leading guard block; this pointer is what the fillers
    // receive.
    void* pixels() { return bytes.data() + 64; }
    // Reads through memcpy so a pixel at any byte offset, as odd pitches produce, can be read;
    // 2-byte pixels come back zero-extended.
    uint32_t get(int x, int y) const {
        const uint8_t* p = bytes.data() + 64 + size_t(y) * pitch + size_t(x) * pixel_size;
        if (pixel_size == 2) { uint16_t v; std::memcpy(&v, p, 2); return v; }
        uint32_t v; std::memcpy(&v, p, 4); return v;
    }
    // For 2-byte pixels only the low 16 bits of value are stored, so a top alpha byte in value is
    // dropped.
    void set(int x, int y, uint32_t value) {
        uint8_t* p = bytes.data() + 64 + size_t(y) * pitch + size_t(x) * pixel_size;
        if (pixel_size == 2) { const uint16_t v = uint16_t(value); std::memcpy(p, &v, 2); }
        else std::memcpy(p, &value, 4);
    }
    // Sets every pixel of every row; padding bytes at row ends and the guard blocks keep their
    // contents.
    void fill(uint32_t value) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) set(x, y, value);
    }
    // Compares the leading and trailing blocks word by word in one pass; the first changed word
    // fails the check.
    bool guards_intact() const {
        for (size_t i = 0; i < 64; i += 4) {
            uint32_t a, b;
            std::memcpy(&a, &bytes[i], 4);
            std::memcpy(&b, &bytes[bytes.size() - 64 + i], 4);
            if (a != guard || b != guard) return false;
        }
        return true;
    }
    // Clip rectangle covering the whole canvas.
    RasterBounds bounds() const { return {0, 0, w, h}; }
};

// Entries whose index shifted right by 5 is at least 2 (64 and up) use 2-byte pixels, the rest
// 4-byte: 36 >> 5 is 1 so 4 bytes, 68 >> 5 is 2 so 2 bytes.
int pixel_size_of(int index) { return (index >> 5) >= 2 ? 2 : 4; }

// ---------------------------------------------------------------------------
// Worked values: one pixel at (0, 0) drawn by a triangle whose three corners
// carry the same values, so every interpolant is exact there.

struct PixelCase {
    // Label printed with any failure of this case.
    const char* what;
    // Filler table entry under test, which also fixes the destination pixel size.
    int index;
    // Value every pixel of the canvas holds before the draw, in the destination's pixel width.
    uint32_t dest;
    std::vector<uint32_t> texture;  // empty: untextured
    // Texture size in texels; texel_count is taken as tw * th.
    int tw = 0, th = 0;
    // Multiplied by 65536 into 16.16, so 1.5 becomes 98304, the same at all three corners.
    double u = 0, v = 0;            // in texels
    // Each byte becomes the integer part of a 16.16 interpolant, with no fraction.
    uint32_t vertex = 0;            // 0xAARRGGBB of all three corners
    // Draw colour passed to the filler; the case labels show the first member is alpha and the
    // last blue, e.g. {241, 255, 255, 255} is "alpha 241".
    RasterColor colour = white;
    // Value pixel (0, 0) must hold after the draw.
    uint32_t expect = 0;
    // -1 keeps the vertex alpha; any non-negative value is stored raw as the 16.16 alpha, so
    // 0xF00001 sits one step above 240.0 and 0xF00000 exactly on it.
    int32_t raw_alpha = -1;         // overrides the vertex alpha interpolant
};

// Texture of w * h copies of one texel.
std::vector<uint32_t> uniform(int w, int h, uint32_t texel) { return std::vector<uint32_t>(size_t(w) * h, texel); }

// Draws the case's triangle with filler over a 4x4 canvas filled with dest and returns pixel (0,
// 0). Because every corner carries the same values, every interpolant equals the corner value at
// that pixel.
uint32_t draw_pixel(const PixelCase& c, RasterVariant filler, uint32_t dest) {
    Canvas canvas(4, 4, pixel_size_of(c.index));
    canvas.fill(dest);
    FixedVertex v[3];
    // Corners (0, 0), (4, 0) and (0, 4) in 16.16 pixels: a right triangle whose right angle sits
    // on pixel (0, 0).
    const int32_t xs[3] = {0, 4 << 16, 0}, ys[3] = {0, 0, 4 << 16};
    for (int i = 0; i < 3; ++i) {
        v[i].x = xs[i];
        v[i].y = ys[i];
        // A raw_alpha of 0 or more replaces the alpha byte of vertex; e.g. vertex 0x80FFFFFF
        // without it gives a = 0x800000, 128.0.
        v[i].a = c.raw_alpha >= 0 ? c.raw_alpha : int32_t(((c.vertex >> 24) & 0xFF) << 16);
        v[i].r = int32_t(((c.vertex >> 16) & 0xFF) << 16);
        v[i].g = int32_t(((c.vertex >> 8) & 0xFF) << 16);
        v[i].b = int32_t((c.vertex & 0xFF) << 16);
        // The int32_t conversion truncates toward zero; -0.25 texels gives -16384.
        v[i].u = int32_t(c.u * 65536);
        v[i].v = int32_t(c.v * 65536);
    }
    // Copy of the records so the check below can prove the filler left them as given.
    const FixedVertex before[3] = {v[0], v[1], v[2]};
    RasterTexture t{};
    // An empty texture reaches the filler as a null texel pointer, as the colour-only entries are
    // drawn.
    t.texels = c.texture.empty() ? nullptr : c.texture.data();
    t.width = c.tw;
    t.height = c.th;
    t.texel_count = c.tw * c.th;
    const RasterBounds b = canvas.bounds();
    // Same argument order as every filler call in this file: vertices, pixels, byte pitch,
    // texture, colour, bounds.
    filler(v, canvas.pixels(), canvas.pitch, &t, &c.colour, &b);
    // The three vertex records must be unchanged byte for byte after the draw.
    EXPECT_EQ(0, std::memcmp(before, v, sizeof v)) << c.what << ": records changed";
    // A filler that writes outside the 4x4 rows changes a guard word and fails here.
    EXPECT_TRUE(canvas.guards_intact());
    return canvas.get(0, 0);
}

// Value-parameterised suite: one test instance per entry of worked_cases.
class WorkedValues : public ::testing::TestWithParam<PixelCase> {};

// Each case pins both the fast filler and the model, so neither can drift from the worked value
// even if the two agree with each other.
TEST_P(WorkedValues, FastAndModelWriteTheGivenPixel) {
    const PixelCase& c = GetParam();
    // The dispatching entry the program uses for this index.
    const uint32_t fast = draw_pixel(c, raster_filler_for_index(c.index), c.dest);
    // The reference model's entry at the same index, drawn on a fresh canvas with the same inputs.
    const uint32_t model = draw_pixel(c, raster_reference::table()[size_t(c.index)], c.dest);
    EXPECT_EQ(c.expect, fast) << c.what << std::hex << " got 0x" << fast;
    EXPECT_EQ(c.expect, model) << c.what << std::hex << " model 0x" << model;
}

// 4x4 opaque white texels, shared by most textured cases.
const auto W4 = uniform(4, 4, 0xFFFFFFFFu);
// 2x2 texture in row order red, green, blue, white, all opaque; sampling at (1.0, 1.0) meets all
// four.
const std::vector<uint32_t> RGBW = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
// 2x2 texture in row order black, blue, red, green, all opaque; the "left neighbour from the row
// above" case reads it at u 0.0, v 1.5.
const std::vector<uint32_t> KBRG = {0xFF000000u, 0xFF0000FFu, 0xFFFF0000u, 0xFF00FF00u};

// clang-format off
const PixelCase worked_cases[] = {
    // Colour fillers.
    {"8888 alpha 0xF00001 is opaque", 4, 0x12345678, {}, 0, 0, 0, 0, 0x00123456, white, 0xFF123456, 0xF00001},
    {"8888 alpha 0xF00000 blends", 4, 0x00000000, {}, 0, 0, 0, 0, 0x00FFFFFF, white, 0xEFFEFEFE, 0xF00000},
    {"8888 alpha 0x80000 leaves the pixel", 4, 0x12345678, {}, 0, 0, 0, 0, 0x00FFFFFF, white, 0x12345678, 0x80000},
    {"8888 white a128 over zero", 4, 0x00000000, {}, 0, 0, 0, 0, 0x80FFFFFF, white, 0x7FFEFEFE},
    {"8888 black a128 over white", 4, 0xFFFFFFFF, {}, 0, 0, 0, 0, 0x80000000, white, 0xFF7F7F7F},
    {"8888 opaque write", 5, 0x0BADF00D, {}, 0, 0, 0, 0, 0xFF123456, white, 0xFF123456},
    {"888 white a128 over white", 36, 0x00FFFFFF, {}, 0, 0, 0, 0, 0x80FFFFFF, white, 0xFFFDFDFD},
    {"565 white a128 over white", 68, 0xFFFF, {}, 0, 0, 0, 0, 0x80FFFFFF, white, 0xEF9D},
    {"555 white a128 over white", 100, 0x7FFF, {}, 0, 0, 0, 0, 0x80FFFFFF, white, 0x77BD},
    {"555 opaque white clears bit 15", 100, 0x8000, {}, 0, 0, 0, 0, 0xFFFFFFFF, white, 0x7FFF},
    {"8888 global colour scales vertices", 6, 0, {}, 0, 0, 0, 0, 0xFFFFFFFF, {255, 255, 255, 254}, 0xFFFEFEFD},
    // ARGB 8888 textured.
    {"16 alpha 0 texel written opaque", 16, 0, uniform(4, 4, 0x00FFFFFF), 4, 4, 1.5, 1.5, 0, white, 0xFFFFFFFF},
    {"16 beyond the texels is black", 16, 0x12345678, W4, 4, 4, 1.5, 4.5, 0, white, 0xFF000000},
    {"16 u -0.25 is black", 16, 0x12345678, W4, 4, 4, -0.25, 1.5, 0, white, 0xFF000000},
    {"16 u 5 reads the next row", 16, 0, {0, 0, 0, 0, 0, 0x00ABCDEF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 4, 4, 5.0, 0.0, 0, white, 0xFFABCDEF},
    {"18 colour (255,128,255,0)", 18, 0, W4, 4, 4, 1.5, 1.5, 0, {255, 128, 255, 0}, 0xFF7FFE00},
    {"18 alpha 240 blends", 18, 0xFF000000, W4, 4, 4, 1.5, 1.5, 0, {240, 255, 255, 255}, 0xFFEDEDED},
    {"18 alpha 241 opaque", 18, 0xFF000000, W4, 4, 4, 1.5, 1.5, 0, {241, 255, 255, 255}, 0xFFFEFEFE},
    {"18 red a128 over clear", 18, 0x00000000, uniform(4, 4, 0xFFFF0000), 4, 4, 1.5, 1.5, 0, {128, 255, 255, 255}, 0x7EFD0000},
    {"18 red a128 over blue", 18, 0xFF0000FF, uniform(4, 4, 0xFFFF0000), 4, 4, 1.5, 1.5, 0, {128, 255, 255, 255}, 0xFF7E007F},
    {"18 alpha 0 over a128", 18, 0x80405060, W4, 4, 4, 1.5, 1.5, 0, {0, 255, 255, 255}, 0x7F405060},
    {"18 alpha 0 over a128 grey", 18, 0x807F7F7F, W4, 4, 4, 1.5, 1.5, 0, {0, 255, 255, 255}, 0x7F7E7E7E},
    {"18 alpha 0 over white", 18, 0xFFFFFFFF, W4, 4, 4, 1.5, 1.5, 0, {0, 255, 255, 255}, 0xFEFEFEFE},
    {"18 alpha 0 over clear keeps the pixel", 18, 0x00123456, W4, 4, 4, 1.5, 1.5, 0, {0, 255, 255, 255}, 0x00123456},
    {"20 vertex alpha 128", 20, 0xFF000000, W4, 4, 4, 1.5, 1.5, 0x80FFFFFF, white, 0xFF7E7E7E},
    {"22 vertex 255 under colour a128", 22, 0xFF000000, W4, 4, 4, 1.5, 1.5, 0xFFFFFFFF, {128, 255, 255, 255}, 0xFF7C7C7C},
    {"17 white at a texel centre", 17, 0, W4, 4, 4, 1.5, 1.5, 0, white, 0xFFFDFDFD},
    {"17 white where four texels meet", 17, 0, W4, 4, 4, 2.0, 2.0, 0, white, 0xFFFBFBFB},
    {"17 white of alpha 128", 17, 0, uniform(4, 4, 0x80FFFFFF), 4, 4, 1.5, 1.5, 0, white, 0xFF7E7E7E},
    {"17 2x2 at the middle", 17, 0, RGBW, 2, 2, 1.0, 1.0, 0, white, 0xFF7D7D7D},
    {"17 2x2 first texel centre", 17, 0, RGBW, 2, 2, 0.5, 0.5, 0, white, 0xFFFD0000},
    {"17 left neighbour from the row above", 17, 0, KBRG, 2, 2, 0.0, 1.5, 0, white, 0xFF7E007E},
    {"17 above the first row", 17, 0, W4, 4, 4, 1.5, 0.25, 0, white, 0xFFBEBEBE},
    {"17 top-left corner", 17, 0, W4, 4, 4, 0.25, 0.25, 0, white, 0xFF8E8E8E},
    {"17 bottom-right corner", 17, 0, W4, 4, 4, 3.75, 3.75, 0, white, 0xFF8E8E8E},
    {"17 right neighbour from the next row", 17, 0, W4, 4, 4, 3.75, 1.5, 0, white, 0xFFFDFDFD},
    // ARGB 8888 with texture alpha.
    {"24 alpha 8 skipped", 24, 0x12345678, uniform(4, 4, 0x08FFFFFF), 4, 4, 1.5, 1.5, 0, white, 0x12345678},
    {"24 grey a239 over black", 24, 0xFF000000, uniform(4, 4, 0xEF808080), 4, 4, 1.5, 1.5, 0, white, 0xFF777777},
    {"24 grey a240 opaque", 24, 0xFF000000, uniform(4, 4, 0xF0808080), 4, 4, 1.5, 1.5, 0, white, 0xFF808080},
    {"24 red a128 over clear", 24, 0, uniform(4, 4, 0x80FF0000), 4, 4, 1.5, 1.5, 0, white, 0x7FFE0000},
    {"24 red a128 over blue", 24, 0xFF0000FF, uniform(4, 4, 0x80FF0000), 4, 4, 1.5, 1.5, 0, white, 0xFF7F007F},
    {"24 opaque texel", 24, 0x80112233, uniform(4, 4, 0xFF445566), 4, 4, 1.5, 1.5, 0, white, 0xFF445566},
    {"24 outside keeps the pixel", 24, 0x80112233, W4, 4, 4, 1.5, 7.5, 0, white, 0x80112233},
    {"26 alpha 240", 26, 0xFF000000, W4, 4, 4, 1.5, 1.5, 0, {240, 255, 255, 255}, 0xFFEDEDED},
    {"26 alpha 241", 26, 0xFF000000, W4, 4, 4, 1.5, 1.5, 0, {241, 255, 255, 255}, 0xFFFEFEFE},
    {"26 k 0 over a128", 26, 0x80405060, uniform(4, 4, 0x09FFFFFF), 4, 4, 1.5, 1.5, 0, {28, 255, 255, 255}, 0x7F405060},
    {"26 k 0 over a128 grey", 26, 0x807F7F7F, uniform(4, 4, 0x09FFFFFF), 4, 4, 1.5, 1.5, 0, {28, 255, 255, 255}, 0x7F7E7E7E},
    {"26 outside keeps the pixel", 26, 0x80112233, W4, 4, 4, -3.5, 1.5, 0, {128, 255, 255, 255}, 0x80112233},
    {"28 vertex alpha 0 over a128", 28, 0x80405060, W4, 4, 4, 1.5, 1.5, 0x00FFFFFF, white, 0x7F405060},
    {"28 vertex alpha 0 over opaque", 28, 0xFF405060, W4, 4, 4, 1.5, 1.5, 0x00FFFFFF, white, 0xFE3F4F5F},
    {"30 vertices under colour a128", 30, 0xFF000000, W4, 4, 4, 1.5, 1.5, 0xFFFFFFFF, {128, 255, 255, 255}, 0xFF7C7C7C},
    {"26 colour a128", 26, 0xFF000000, W4, 4, 4, 1.5, 1.5, 0, {128, 255, 255, 255}, 0xFF7E7E7E},
    {"25 white centre", 25, 0, W4, 4, 4, 1.5, 1.5, 0, white, 0xFFFDFDFD},
    {"25 white meeting point", 25, 0, W4, 4, 4, 2.0, 2.0, 0, white, 0xFFFBFBFB},
    {"25 2x2 first texel centre", 25, 0, RGBW, 2, 2, 0.5, 0.5, 0, white, 0xFFFD0000},
    {"25 2x2 middle", 25, 0, RGBW, 2, 2, 1.0, 1.0, 0, white, 0xFF7D7D7D},
    {"27 a240 texture under a120", 27, 0, uniform(4, 4, 0xF0FFFFFF), 4, 4, 1.5, 1.5, 0, {120, 255, 255, 255}, 0x6FFDFDFD},
    // RGB 888.
    {"48 is the plain copy", 48, 0, uniform(4, 4, 0x00ABCDEF), 4, 4, 1.5, 1.5, 0, white, 0xFFABCDEF},
    {"50 alpha 241", 50, 0, W4, 4, 4, 1.5, 1.5, 0, {241, 255, 255, 255}, 0xFFFEFEFE},
    {"50 alpha 240 over white", 50, 0x00FFFFFF, W4, 4, 4, 1.5, 1.5, 0, {240, 255, 255, 255}, 0xFFFCFCFC},
    {"50 alpha 0", 50, 0x00FF8001, W4, 4, 4, 1.5, 1.5, 0, {0, 255, 255, 255}, 0xFFFE7F00},
    {"50 alpha 1", 50, 0x12FF8001, W4, 4, 4, 1.5, 1.5, 0, {1, 255, 255, 255}, 0xFFFE7F00},
    {"50 white a128 over white", 50, 0x55FFFFFF, W4, 4, 4, 1.5, 1.5, 0, {128, 255, 255, 255}, 0xFFFDFDFD},
    {"50 outside blends black", 50, 0x00FFFFFF, W4, 4, 4, 1.5, 9.5, 0, {128, 255, 255, 255}, 0xFF7F7F7F},
    {"56 alpha 8 skipped", 56, 0x12345678, uniform(4, 4, 0x08FFFFFF), 4, 4, 1.5, 1.5, 0, white, 0x12345678},
    {"56 a9 over black", 56, 0x00000000, uniform(4, 4, 0x09FFFFFF), 4, 4, 1.5, 1.5, 0, white, 0xFF080808},
    {"56 a9 over white", 56, 0x00FFFFFF, uniform(4, 4, 0x09FFFFFF), 4, 4, 1.5, 1.5, 0, white, 0xFFFDFDFD},
    {"56 a240 opaque", 56, 0x00FFFFFF, uniform(4, 4, 0xF0102030), 4, 4, 1.5, 1.5, 0, white, 0xFF102030},
    {"56 a239 blend", 56, 0x00405060, uniform(4, 4, 0xEF102030), 4, 4, 1.5, 1.5, 0, white, 0xFF122232},
    {"56 outside keeps the word", 56, 0x00405060, W4, 4, 4, 1.5, -1.5, 0, white, 0x00405060},
    {"58 colour alpha 0", 58, 0x00FF8001, uniform(4, 4, 0x80FFFFFF), 4, 4, 1.5, 1.5, 0, {0, 255, 255, 255}, 0xFFFE7F00},
    // RGB 565.
    {"80 packs", 80, 0, uniform(4, 4, 0x00FF8040), 4, 4, 1.5, 1.5, 0, white, 0xFC08},
    {"80 white", 80, 0, W4, 4, 4, 1.5, 1.5, 0, white, 0xFFFF},
    {"80 small channels vanish", 80, 0xFFFF, uniform(4, 4, 0xFF070307), 4, 4, 1.5, 1.5, 0, white, 0x0000},
    {"80 truncates", 80, 0, uniform(4, 4, 0xFFF7FBF7), 4, 4, 1.5, 1.5, 0, white, 0xF7DE},
    {"80 outside is black", 80, 0xFFFF, W4, 4, 4, 1.5, 4.5, 0, white, 0x0000},
    {"82 a241 opaque", 82, 0, W4, 4, 4, 1.5, 1.5, 0, {241, 255, 255, 255}, 0xFFFF},
    {"82 a240 blends", 82, 0, W4, 4, 4, 1.5, 1.5, 0, {240, 255, 255, 255}, 0xEF7D},
    {"82 a128 over white", 82, 0xFFFF, W4, 4, 4, 1.5, 1.5, 0, {128, 255, 255, 255}, 0xF7DE},
    {"82 a128 over black", 82, 0, W4, 4, 4, 1.5, 1.5, 0, {128, 255, 255, 255}, 0x7BEF},
    {"82 black a128 over white", 82, 0xFFFF, uniform(4, 4, 0xFF000000), 4, 4, 1.5, 1.5, 0, {128, 255, 255, 255}, 0x7BEF},
    {"82 outside a128 over white", 82, 0xFFFF, W4, 4, 4, 1.5, 6.5, 0, {128, 255, 255, 255}, 0x7BEF},
    {"82 alpha 0 scales", 82, 0xFFFF, W4, 4, 4, 1.5, 1.5, 0, {0, 255, 255, 255}, 0xF7BE},
    {"82 blue 254", 82, 0, W4, 4, 4, 1.5, 1.5, 0, {255, 255, 255, 254}, 0xFFFF},
    {"84 vertex a240", 84, 0, W4, 4, 4, 1.5, 1.5, 0xF0FFFFFF, white, 0xEF7D},
    {"84 vertex a241", 84, 0, W4, 4, 4, 1.5, 1.5, 0xF1FFFFFF, white, 0xFFFF},
    {"84 vertex a0", 84, 0xFFFF, W4, 4, 4, 1.5, 1.5, 0x00FFFFFF, white, 0xF7BE},
    {"88 a8 keeps", 88, 0x1234, uniform(4, 4, 0x08FFFFFF), 4, 4, 1.5, 1.5, 0, white, 0x1234},
    {"88 a9 over black", 88, 0, uniform(4, 4, 0x09FFFFFF), 4, 4, 1.5, 1.5, 0, white, 0x0841},
    {"88 a9 over white", 88, 0xFFFF, uniform(4, 4, 0x09FFFFFF), 4, 4, 1.5, 1.5, 0, white, 0xF7BE},
    {"88 a239 over black", 88, 0, uniform(4, 4, 0xEFFFFFFF), 4, 4, 1.5, 1.5, 0, white, 0xEF7D},
    {"88 a240", 88, 0, uniform(4, 4, 0xF0FFFFFF), 4, 4, 1.5, 1.5, 0, white, 0xFFFF},
    {"88 grey a239", 88, 0, uniform(4, 4, 0xEF808080), 4, 4, 1.5, 1.5, 0, white, 0x73AE},
    {"88 red a128 over blue", 88, 0x001F, uniform(4, 4, 0x80FF0000), 4, 4, 1.5, 1.5, 0, white, 0x780E},
    {"88 white a128 over white", 88, 0xFFFF, uniform(4, 4, 0x80FFFFFF), 4, 4, 1.5, 1.5, 0, white, 0xEF9D},
    {"88 black a128 over white", 88, 0xFFFF, uniform(4, 4, 0x80000000), 4, 4, 1.5, 1.5, 0, white, 0x73AE},
    {"88 opaque", 88, 0x1234, uniform(4, 4, 0xFFFF8040), 4, 4, 1.5, 1.5, 0, white, 0xFC08},
    {"88 outside keeps", 88, 0x1234, W4, 4, 4, 1.5, 5.5, 0, white, 0x1234},
    {"90 a240", 90, 0, W4, 4, 4, 1.5, 1.5, 0, {240, 255, 255, 255}, 0xEF7D},
    {"90 a241", 90, 0, W4, 4, 4, 1.5, 1.5, 0, {241, 255, 255, 255}, 0xFFFF},
    {"90 k 0 still scales", 90, 0xFFFF, uniform(4, 4, 0x09FFFFFF), 4, 4, 1.5, 1.5, 0, {28, 255, 255, 255}, 0xF7BE},
    {"90 a8 keeps under a colour", 90, 0x1234, uniform(4, 4, 0x08FFFFFF), 4, 4, 1.5, 1.5, 0, {255, 10, 20, 30}, 0x1234},
    {"92 vertex a0 over white", 92, 0xFFFF, W4, 4, 4, 1.5, 1.5, 0x00FFFFFF, white, 0xF7BE},
    {"92 vertex a128 over black", 92, 0, W4, 4, 4, 1.5, 1.5, 0x80FFFFFF, white, 0x7BEF},
    {"89 centre", 89, 0, W4, 4, 4, 1.5, 1.5, 0, white, 0xFFFF},
    {"89 meeting point", 89, 0, W4, 4, 4, 2.0, 2.0, 0, white, 0xFFDF},
    {"89 a241 centre", 89, 0, uniform(4, 4, 0xF1FFFFFF), 4, 4, 1.5, 1.5, 0, white, 0xEF7D},
    {"89 a242 centre", 89, 0, uniform(4, 4, 0xF2FFFFFF), 4, 4, 1.5, 1.5, 0, white, 0xF79E},
    {"89 a128 over black", 89, 0, uniform(4, 4, 0x80FFFFFF), 4, 4, 1.5, 1.5, 0, white, 0x7BEF},
    {"89 a128 over white", 89, 0xFFFF, uniform(4, 4, 0x80FFFFFF), 4, 4, 1.5, 1.5, 0, white, 0xF7DE},
    {"91 colour a128 over black", 91, 0, W4, 4, 4, 1.5, 1.5, 0, {128, 255, 255, 255}, 0x7BEF},
    {"91 colour a128 over white", 91, 0xFFFF, W4, 4, 4, 1.5, 1.5, 0, {128, 255, 255, 255}, 0xF7DE},
    // RGB 555.
    {"112 alpha 0 texel", 112, 0, uniform(4, 4, 0x00FFFFFF), 4, 4, 1.5, 1.5, 0, white, 0x7FFF},
    {"112 small channels vanish", 112, 0x7FFF, uniform(4, 4, 0xFF070707), 4, 4, 1.5, 1.5, 0, white, 0x0000},
    {"112 outside is black", 112, 0x7FFF, W4, 4, 4, 1.5, 4.5, 0, white, 0x0000},
    {"113 alpha 0 texture is black", 113, 0x7FFF, uniform(4, 4, 0x00FFFFFF), 4, 4, 1.5, 1.5, 0, white, 0x0000},
    {"114 alpha 0 over 0xFFFF", 114, 0xFFFF, W4, 4, 4, 1.5, 1.5, 0, {0, 255, 255, 255}, 0x7BDE},
    {"114 opaque clears bit 15", 114, 0x8000, W4, 4, 4, 1.5, 1.5, 0, {255, 255, 255, 255}, 0x7FFF},
    {"114 a240", 114, 0x7FFF, W4, 4, 4, 1.5, 1.5, 0, {240, 255, 255, 255}, 0x7BDE},
    {"114 a128", 114, 0x7FFF, W4, 4, 4, 1.5, 1.5, 0, {128, 255, 255, 255}, 0x7BDE},
    {"114 a241", 114, 0x7FFF, W4, 4, 4, 1.5, 1.5, 0, {241, 255, 255, 255}, 0x7FFF},
    {"116 vertex a240", 116, 0x7FFF, W4, 4, 4, 1.5, 1.5, 0xF0FFFFFF, white, 0x7BDE},
    {"116 vertex a241", 116, 0x7FFF, W4, 4, 4, 1.5, 1.5, 0xF1FFFFFF, white, 0x7FFF},
    {"120 a8 keeps", 120, 0x1234, uniform(4, 4, 0x08FFFFFF), 4, 4, 1.5, 1.5, 0, white, 0x1234},
    {"120 a9 over black", 120, 0, uniform(4, 4, 0x09FFFFFF), 4, 4, 1.5, 1.5, 0, white, 0x0421},
    {"120 a239 over black", 120, 0, uniform(4, 4, 0xEFFFFFFF), 4, 4, 1.5, 1.5, 0, white, 0x77BD},
    {"120 a240 packs", 120, 0, uniform(4, 4, 0xF0FF8040), 4, 4, 1.5, 1.5, 0, white, 0x7E08},
    {"120 red a128 over blue", 120, 0x001F, uniform(4, 4, 0x80FF0000), 4, 4, 1.5, 1.5, 0, white, 0x3C0E},
    {"120 opaque", 120, 0x1234, uniform(4, 4, 0xFFFF8040), 4, 4, 1.5, 1.5, 0, white, 0x7E08},
    {"120 a128 over 0xFFFF", 120, 0xFFFF, uniform(4, 4, 0x80FFFFFF), 4, 4, 1.5, 1.5, 0, white, 0x77BD},
    {"122 colour a0", 122, 0x7FFF, uniform(4, 4, 0x09FFFFFF), 4, 4, 1.5, 1.5, 0, {0, 255, 255, 255}, 0x7BDE},
    {"122 colour a0 texel a8 keeps", 122, 0x7FFF, uniform(4, 4, 0x08FFFFFF), 4, 4, 1.5, 1.5, 0, {0, 255, 255, 255}, 0x7FFF},
    {"122 a9 under a28", 122, 0x7FFF, uniform(4, 4, 0x09FFFFFF), 4, 4, 1.5, 1.5, 0, {28, 255, 255, 255}, 0x7BDE},
    {"122 a241", 122, 0, W4, 4, 4, 1.5, 1.5, 0, {241, 255, 255, 255}, 0x7FFF},
    {"122 a240", 122, 0, W4, 4, 4, 1.5, 1.5, 0, {240, 255, 255, 255}, 0x77BD},
    {"124 vertex 255 blends a240 texel", 124, 0, uniform(4, 4, 0xF0FFFFFF), 4, 4, 1.5, 1.5, 0xFFFFFFFF, white, 0x77BD},
    {"120 a240 texel opaque", 120, 0, uniform(4, 4, 0xF0FFFFFF), 4, 4, 1.5, 1.5, 0, white, 0x7FFF},
    {"121 white centre", 121, 0, W4, 4, 4, 1.5, 1.5, 0, white, 0x7FFF},
    {"121 a241 centre", 121, 0, uniform(4, 4, 0xF1FFFFFF), 4, 4, 1.5, 1.5, 0, white, 0x77BD},
    {"121 a128 over black", 121, 0, uniform(4, 4, 0x80FFFFFF), 4, 4, 1.5, 1.5, 0, white, 0x3DEF},
    {"121 a128 over white", 121, 0x7FFF, uniform(4, 4, 0x80FFFFFF), 4, 4, 1.5, 1.5, 0, white, 0x7BDE},
    {"123 colour a128 over black", 123, 0, W4, 4, 4, 1.5, 1.5, 0, {128, 255, 255, 255}, 0x3DEF},
    {"123 colour a128 over white", 123, 0x7FFF, W4, 4, 4, 1.5, 1.5, 0, {128, 255, 255, 255}, 0x7BDE},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Raster, WorkedValues, ::testing::ValuesIn(worked_cases));

// Sweeps texel alpha for white texels over a white 555 pixel through entry 120; the result splits
// on whether alpha is a multiple of eight.
TEST(RasterFill, Rgb555WhiteOverWhiteDependsOnAlphaMultipleOfEight) {
    // 9..239 lies between the worked "a8 keeps" and "a240" cases, so every alpha in the blending
    // range is covered.
    for (uint32_t a = 9; a <= 239; ++a) {
        // Positional initialisation stops at v, so vertex stays 0, colour white, expect 0 and
        // raw_alpha -1.
        PixelCase c{"120 sweep", 120, 0x7FFF, uniform(4, 4, (a << 24) | 0xFFFFFF), 4, 4, 1.5, 1.5};
        const uint32_t got = draw_pixel(c, raster_filler_for_index(120), 0x7FFF);
        // For example, alpha 16 or 232 must give 0x77BD, while 17, 8-multiples below 16 (none in
        // range) and odd values like 9 give 0x7BDE.
        EXPECT_EQ((a % 8 == 0 && a >= 16) ? 0x77BDu : 0x7BDEu, got) << "alpha " << a;
    }
}

// ---------------------------------------------------------------------------
// Fast fillers against the model, for every table entry.

struct Scene {
    // Owns the texels tex points into. A Scene returned by value moves the vector, keeping the
    // buffer, but a copy's tex would still point at the source's texels.
    std::vector<uint32_t> texture;
    // Texture description handed to both fillers; texels, size and texel_count are set from
    // texture in random_scene.
    RasterTexture tex{};
    RasterColor colour{};
    // The three 16.16 vertex records drawn as one triangle.
    FixedVertex v[3];
};

// Returns a byte value, one time in three from the listed boundary values, otherwise uniform in
// 0..255.
uint32_t random_channel_value(std::mt19937& rng) {
    // The values the worked cases show as thresholds, 8/9 and 239/240/241, plus both ends and the
    // middle.
    static const uint32_t special[] = {0, 1, 8, 9, 127, 128, 239, 240, 241, 254, 255};
    if (rng() % 3 == 0) return special[rng() % 11];
    return rng() % 256;
}

// Boundary-biased alpha in the top byte over uniformly random colour bytes.
uint32_t random_texel(std::mt19937& rng) {
    return (random_channel_value(rng) << 24) | (rng() & 0xFFFFFF);
}

// Builds a random triangle over a w x h canvas with a random texture and colour; rng must be the
// caller's so each trial stays reproducible from the seed.
Scene random_scene(std::mt19937& rng, int w, int h) {
    Scene s;
    // Texture sides drawn from these eight values, so widths and heights of 1 to 16, including odd
    // and non-power-of-two sizes.
    const int sizes[] = {1, 2, 3, 4, 5, 8, 16, 7};
    const int tw = sizes[rng() % 8], th = sizes[rng() % 8];
    s.texture.resize(size_t(tw) * th);
    // One scene in four gets fully opaque texels; the rest use boundary-biased alpha.
    const bool opaque = rng() % 4 == 0;
    for (auto& t : s.texture) t = opaque ? (0xFF000000u | (rng() & 0xFFFFFF)) : random_texel(rng);
    s.tex.texels = s.texture.data();
    s.tex.width = tw;
    s.tex.height = th;
    s.tex.texel_count = tw * th;
    // All four draw-colour members come from the boundary-biased picker.
    s.colour = {int32_t(random_channel_value(rng)), int32_t(random_channel_value(rng)),
                int32_t(random_channel_value(rng)), int32_t(random_channel_value(rng))};
    for (auto& p : s.v) {
        // x spans -2 to w + 2 pixels in 16.16, so corners fall outside the canvas on both sides;
        // e.g. w 10 takes rng() modulo 14 << 16, minus 2 << 16.
        p.x = int32_t(rng() % uint32_t((w + 4) << 16)) - (2 << 16);
        p.y = int32_t(rng() % uint32_t((h + 4) << 16)) - (2 << 16);
        // u spans -tw to 2 * tw texels, so samples land before, inside and past the texture; v
        // does the same over th.
        p.u = int32_t(rng() % uint32_t(tw * 3 << 16)) - (tw << 16);
        p.v = int32_t(rng() % uint32_t(th * 3 << 16)) - (th << 16);
        // In half the scenes every channel carries a random 16-bit fraction under its integer
        // value, in the others none.
        const bool fraction = rng() % 2 == 0;
        // Integer channel value in the high bits, optional fraction in the low 16, the same shape
        // as the worked cases' 0xFF0000.
        p.a = int32_t(random_channel_value(rng) << 16 | (fraction ? rng() & 0xFFFF : 0));
        p.r = int32_t(random_channel_value(rng) << 16 | (fraction ? rng() & 0xFFFF : 0));
        p.g = int32_t(random_channel_value(rng) << 16 | (fraction ? rng() & 0xFFFF : 0));
        p.b = int32_t(random_channel_value(rng) << 16 | (fraction ? rng() & 0xFFFF : 0));
    }
    // Some triangles share exact rows or columns, or sit on whole pixels.
    if (rng() % 4 == 0) s.v[1].y = s.v[0].y;
    // Clearing the low 16 bits of each x drops its fraction, putting every corner on a whole pixel
    // column.
    if (rng() % 4 == 0) for (auto& p : s.v) p.x &= ~0xFFFF;
    return s;
}

// Fills every pixel of c with random values: mode 0 opaque alpha, mode 1 boundary-biased alpha,
// mode 2 fully random. For 2-byte pixels set keeps only the low 16 bits.
void fill_destination(std::mt19937& rng, Canvas& c) {
    const int mode = int(rng() % 3);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            uint32_t value = rng();
            if (mode == 0) value |= 0xFF000000u;
            else if (mode == 1) value = (random_channel_value(rng) << 24) | (value & 0xFFFFFF);
            c.set(x, y, value);
        }
}

// Random scenes through one fast filler and the model, pixel for pixel.
void check_against_model(RasterVariant fast, int index) {
    // Seeded by the entry index, so every run draws the same 150 scenes per entry and a failure
    // can be replayed.
    std::mt19937 rng(1234u + unsigned(index));
    // The model for this index; the same scene is drawn by both into identical canvases.
    const RasterVariant model = raster_reference::table()[size_t(index)];
    ASSERT_NE(fast, nullptr);
    int drawn = 0;
    for (int trial = 0; trial < 150; ++trial) {
        const int w = 6 + int(rng() % 40), h = 6 + int(rng() % 30);
        // Width 6..45 and height 6..35; the pitch carries 0 to 2 extra pixels plus 0 or 1 extra
        // byte, e.g. 4-byte pixels with w 10 can get pitch 40, 44, 48 or 49.
        Canvas a(w, h, pixel_size_of(index), int(rng() % 3) * pixel_size_of(index) + int(rng() % 2));
        fill_destination(rng, a);
        // b is a byte-for-byte copy, guards and padding included, so any later difference comes
        // from the two draws.
        Canvas b = a;
        Scene s = random_scene(rng, w, h);
        // Snapshot of the records to check the fast filler does not change them.
        const FixedVertex before[3] = {s.v[0], s.v[1], s.v[2]};
        // A clip inside the canvas, sometimes all of it.
        RasterBounds bounds = a.bounds();
        // One trial in three clips to a rectangle trimmed by 0 to 3 pixels on each side; the
        // others use the whole canvas.
        if (rng() % 3 == 0) bounds = {int(rng() % 4), int(rng() % 4), w - int(rng() % 4), h - int(rng() % 4)};
        // Fast filler first, model second, each on its own canvas with the same records, texture,
        // colour and clip.
        fast(s.v, a.pixels(), a.pitch, &s.tex, &s.colour, &bounds);
        model(s.v, b.pixels(), b.pitch, &s.tex, &s.colour, &bounds);
        ASSERT_EQ(0, std::memcmp(before, s.v, sizeof before)) << "records changed, trial " << trial;
        ASSERT_TRUE(a.guards_intact()) << "trial " << trial;
        // Compares whole buffers first; on a difference, the pixel loop reports the first
        // mismatched pixel with both values in hex.
        if (a.bytes != b.bytes) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(b.get(x, y), a.get(x, y)) << "entry " << index << " trial " << trial << " pixel " << x
                                                        << "," << y << std::hex << " model 0x" << b.get(x, y)
                                                        << " fast 0x" << a.get(x, y);
            // Reached only when every pixel matched, so the difference lies in the padding bytes
            // or guard blocks.
            FAIL() << "padding bytes differ, trial " << trial;
        }
        drawn += a.bytes != Canvas(w, h, pixel_size_of(index)).bytes;
    }
    EXPECT_GT(drawn, 0);
}

// Parameter is the filler table entry index.
class EveryEntry : public ::testing::TestWithParam<int> {};

// Every filler set the processor runs (each instruction set's build) is
// checked with the same scenes.
TEST_P(EveryEntry, FastFillerMatchesTheModel) {
    // Runs the check once per runnable set; SCOPED_TRACE adds the set's name to any failure
    // inside.
    for (const raster_detail::FillerSet& set : raster_detail::runnable_filler_sets()) {
        SCOPED_TRACE(set.name);
        // Each set's table is indexed by the same entry as the model.
        check_against_model((*set.table)[size_t(GetParam())], GetParam());
    }
}

// One instance per table entry, 0 through 127.
INSTANTIATE_TEST_SUITE_P(Raster, EveryEntry, ::testing::Range(0, 128));

// Smoothing over larger textures, whole and rotated, so that long spans run
// through the texture's inside and reach its first and last rows and
// columns (and past them): every smoothing entry against the model, with
// opaque textures and with random alpha.
void check_smoothing_over_large_textures(const raster_detail::FillerTable& table) {
    // Fixed seed, so the textures, colours, angles and vertex values are the same on every run.
    std::mt19937 rng(4321);
    struct Size { int w, h; };
    // Square-ish, odd-sized, very wide and very tall textures, so spans cross both interiors and
    // first and last rows or columns.
    const Size sizes[] = {{64, 48}, {37, 21}, {300, 3}, {2, 90}, {129, 65}};
    for (int entry = 0; entry < 128; ++entry) {
        // Keeps only entries with both bit 0 and bit 4 set, e.g. 17, 25 and 89; 16 and 24 are
        // skipped.
        if ((entry & 17) != 17) continue;
        for (const Size& size : sizes) {
            // Even variants use opaque texels and odd ones random alpha; variants 0 and 1 map the
            // texture edge to edge, 2 and 3 add the margin.
            for (int variant = 0; variant < 4; ++variant) {
                const bool opaque = variant % 2 == 0;
                std::vector<uint32_t> texels(size_t(size.w) * size.h);
                for (auto& t : texels) t = opaque ? (0xFF000000u | (rng() & 0xFFFFFF)) : random_texel(rng);
                RasterTexture tex{};
                tex.texels = texels.data();
                tex.width = size.w;
                tex.height = size.h;
                tex.texel_count = size.w * size.h;
                // Random draw colour, alpha first, uniform over the whole byte range.
                const RasterColor colour{int32_t(rng() % 256), int32_t(rng() % 256), int32_t(rng() % 256),
                                         int32_t(rng() % 256)};
                // A quad over the canvas, turned by an angle, mapping the
                // texture exactly (variant 0, 1) or with a margin of a texel
                // and a half around it (variant 2, 3).
                const double angle = 0.1 + 0.4 * (rng() % 8), c = std::cos(angle), s = std::sin(angle);
                // With margin 1.5 the quad's u and v run from -1.5 to size + 1.5, so samples go
                // past the texture on all sides.
                const double margin = variant < 2 ? 0.0 : 1.5;
                // Quad of 80 x 60 pixels centred at (60, 45) on a 120 x 90 canvas; rotated, its
                // corners lie up to 50 pixels from the centre, so at some angles it passes the top
                // and bottom edges and is clipped.
                const double cx = 60, cy = 45, half_w = 40, half_h = 30;
                // Corner order top-left, top-right, bottom-left, bottom-right before rotation,
                // matched by cu and cv.
                const double corner_x[4] = {-half_w, half_w, -half_w, half_w};
                const double corner_y[4] = {-half_h, -half_h, half_h, half_h};
                const double cu[4] = {-margin, size.w + margin, -margin, size.w + margin};
                const double cv[4] = {-margin, -margin, size.h + margin, size.h + margin};
                FixedVertex q[4];
                for (int i = 0; i < 4; ++i) {
                    // Rotates each corner by angle about the centre and converts to 16.16.
                    q[i].x = int32_t((cx + c * corner_x[i] - s * corner_y[i]) * 65536);
                    q[i].y = int32_t((cy + s * corner_x[i] + c * corner_y[i]) * 65536);
                    q[i].u = int32_t(cu[i] * 65536);
                    q[i].v = int32_t(cv[i] * 65536);
                    // Vertex alpha 200..255 with random colour channels, all whole values.
                    q[i].a = int32_t((200 + rng() % 56) << 16);
                    q[i].r = int32_t((rng() % 256) << 16);
                    q[i].g = int32_t((rng() % 256) << 16);
                    q[i].b = int32_t((rng() % 256) << 16);
                }
                // Pixel size follows the entry, as everywhere in this file.
                Canvas a(120, 90, pixel_size_of(entry));
                fill_destination(rng, a);
                // Kept to prove the fast filler drew at least one pixel.
                const Canvas before = a;
                Canvas b = a;
                const RasterBounds bounds = a.bounds();
                // The quad is split along the diagonal from q1 to q2 into two triangles that share
                // that edge.
                const FixedVertex t1[3] = {q[0], q[1], q[2]}, t2[3] = {q[1], q[3], q[2]};
                // Both triangles go through the fast table and the model in the same order, so
                // pixels blended twice on the shared edge see the same destination in each.
                for (const FixedVertex* t : {t1, t2}) {
                    table[size_t(entry)](t, a.pixels(), a.pitch, &tex, &colour, &bounds);
                    raster_reference::table()[size_t(entry)](t, b.pixels(), b.pitch, &tex, &colour, &bounds);
                }
                ASSERT_TRUE(a.guards_intact());
                // Compares every pixel; padding is absent here since the canvas has no
                // pitch_extra.
                for (int y = 0; y < a.h; ++y)
                    for (int x = 0; x < a.w; ++x)
                        ASSERT_EQ(b.get(x, y), a.get(x, y))
                            << "entry " << entry << " texture " << size.w << "x" << size.h << " variant " << variant
                            << " pixel " << x << "," << y;
                // A filler that writes nothing at all would otherwise match a model that also
                // skipped the draw.
                EXPECT_NE(before.bytes, a.bytes) << "entry " << entry << " drew nothing";
            }
        }
    }
}

// Runs the large-texture smoothing check for each runnable set, naming the set in failures.
TEST(RasterFill, SmoothingOverLargeTexturesMatchesTheModel) {
    for (const raster_detail::FillerSet& set : raster_detail::runnable_filler_sets()) {
        SCOPED_TRACE(set.name);
        check_smoothing_over_large_textures(*set.table);
    }
}

// The program draws through the best set the processor runs.
TEST(RasterFill, TableHoldsTheBestRunnableSet) {
    // Runnable sets in the order runnable_filler_sets gives them; the first must be "base".
    const auto sets = raster_detail::runnable_filler_sets();
    ASSERT_FALSE(sets.empty());
    EXPECT_STREQ("base", sets.front().name);
    // Fills raster_variant_table, the table the program draws through.
    fill_triangle_variant_table();
    // Every one of the 128 entries must be the last runnable set's filler, so that list's order
    // decides which set the program uses.
    for (int i = 0; i < 128; ++i) EXPECT_EQ((*sets.back().table)[size_t(i)], raster_variant_table[i]) << i;
}

// Every pair of blend alpha and destination alpha, so every divisor of the
// ARGB 8888 blend, through the draw colour (entry 26) and the texel (24).
void check_every_alpha_pair(const raster_detail::FillerTable& table) {
    // Fixed seed so the random colour bytes repeat between runs.
    std::mt19937 rng(99);
    // Entries 24 and 27 take the blend alpha k from the texel, 26 and 18 from the draw colour.
    for (int entry : {26, 24, 18, 27}) {
        // k covers every blend alpha, and the 256 columns below every destination alpha, so all
        // 65536 pairs are drawn per entry.
        for (int k = 0; k < 256; ++k) {
            Canvas a(256, 2, 4);
            // Column x gets destination alpha x in its top byte over random colour bytes, on both
            // rows.
            for (int x = 0; x < 256; ++x)
                for (int y = 0; y < 2; ++y) a.set(x, y, (uint32_t(x) << 24) | (rng() & 0xFFFFFF));
            Canvas b = a;
            std::vector<uint32_t> texels(4);
            // For 24 and 27 the texels carry alpha k; for 26 and 18 they are opaque, so only the
            // colour supplies k.
            for (auto& t : texels) t = (entry == 24 || entry == 27 ? uint32_t(k) << 24 : 0xFF000000u) | (rng() & 0xFFFFFF);
            RasterTexture tex{texels.data(), 15, 1 << 16, 1 << 16, 2, 4, 2};
            // Colour alpha is k except for entry 24, which keeps 255 so only the texel alpha
            // varies.
            const RasterColor colour{entry == 24 ? 255 : k, 255, int32_t(rng() % 256), 200};
            FixedVertex v[3] = {};
            // All three corners sample at u = v = 0.5 texels (0x8000), the centre of the first
            // texel.
            v[0].x = -(1 << 16); v[0].y = 0; v[0].u = 0x8000; v[0].v = 0x8000;
            // The far corner at x 600 keeps the hypotenuse well right of column 255 on row 0, so
            // all 256 columns there are covered.
            v[1].x = 600 << 16; v[1].y = 0; v[1].u = 0x8000; v[1].v = 0x8000;
            v[2].x = -(1 << 16); v[2].y = 4 << 16; v[2].u = 0x8000; v[2].v = 0x8000;
            const RasterBounds bounds = a.bounds();
            table[size_t(entry)](v, a.pixels(), a.pitch, &tex, &colour, &bounds);
            raster_reference::table()[size_t(entry)](v, b.pixels(), b.pitch, &tex, &colour, &bounds);
            // Only row 0 is compared; row 1's coverage is not part of this check.
            for (int x = 0; x < 256; ++x)
                ASSERT_EQ(b.get(x, 0), a.get(x, 0)) << "entry " << entry << " k " << k << " dest alpha " << x;
        }
    }
}

TEST(RasterFill, ArgbBlendMatchesTheModelForEveryAlphaPair) {
    for (const raster_detail::FillerSet& set : raster_detail::runnable_filler_sets()) {
        SCOPED_TRACE(set.name);
        check_every_alpha_pair(*set.table);
    }
}

// The frame's coverage rule on small exact triangles.
TEST(RasterFill, CoverageOfSmallTriangles) {
    // A triangle in 16.16 coordinates and the number of drawn pixels expected in each of rows 0 to
    // 4.
    struct Tri {
        int32_t x[3], y[3];
        std::vector<int> row_lengths;  // pixels per row from row 0, starting at column 0
    };
    // Right triangle filling rows 4, 3, 2, 1, 0 wide; a sliver between y 1.5 and 1.9 and a
    // collinear triangle, both drawing nothing; and a triangle with a flat top and a slanted left
    // edge.
    const Tri cases[] = {
        {{0, 4 << 16, 0}, {0, 0, 4 << 16}, {4, 3, 2, 1, 0}},
        {{0, 4 << 16, 0}, {98304, 111411, 124518}, {0, 0, 0, 0, 0}},  // y 1.5, 1.7, 1.9
        {{0, 2 << 16, 4 << 16}, {0, 2 << 16, 4 << 16}, {0, 0, 0, 0, 0}},  // collinear
        {{0, 4 << 16, 4 << 16}, {0, 0, 4 << 16}, {4, 3, 2, 1, 0}},  // flat top, slanted left edge
    };
    for (const Tri& t : cases) {
        // 6x6 zero-filled 4-byte canvas, so any drawn pixel reads non-zero.
        Canvas c(6, 6, 4);
        FixedVertex v[3] = {};
        for (int i = 0; i < 3; ++i) {
            v[i].x = t.x[i];
            v[i].y = t.y[i];
            // Alpha and red are 255 (0xFF0000 in 16.16), so a drawn pixel is opaque red and never
            // zero.
            v[i].a = v[i].r = 0xFF0000;
        }
        const RasterBounds b = c.bounds();
        // Entry 4 is an untextured colour filler, so a null texture is passed.
        raster_filler_for_index(4)(v, c.pixels(), c.pitch, nullptr, &white, &b);
        for (int y = 0; y < 5; ++y) {
            int n = 0;
            // Counts the non-zero pixels of row y, whatever their column.
            for (int x = 0; x < 6; ++x) n += c.get(x, y) != 0;
            EXPECT_EQ(t.row_lengths[size_t(y)], n) << "row " << y;
        }
    }
}

// An interpolant equal at all corners keeps its value at every pixel.
TEST(RasterFill, ConstantInterpolantStaysExact) {
    // 40x40 zeroed canvas; undrawn pixels stay zero and are skipped below.
    Canvas c(40, 40, 4);
    FixedVertex v[3] = {};
    // Corners with fractional positions, so per-pixel steps do not divide evenly and rounding in
    // the stepping would show.
    const int32_t xs[3] = {int32_t(1.3 * 65536), int32_t(37.9 * 65536), int32_t(12.2 * 65536)};
    const int32_t ys[3] = {int32_t(0.7 * 65536), int32_t(13.1 * 65536), int32_t(39.4 * 65536)};
    for (int i = 0; i < 3; ++i) {
        v[i].x = xs[i];
        v[i].y = ys[i];
        v[i].a = 0xFF0000;
        // Fractions are chosen so only the integer part of each 16.16 value survives: 0x123456
        // gives 0x12, 0x654321 0x65, 0x0ABCDE 0x0A.
        v[i].r = 0x123456;
        v[i].g = 0x654321;
        v[i].b = 0x0ABCDE;
    }
    const RasterBounds b = c.bounds();
    raster_filler_for_index(4)(v, c.pixels(), c.pitch, nullptr, &white, &b);
    int n = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (c.get(x, y)) {
                ++n;
                // Alpha 0xFF with red 0x12, green 0x65, blue 0x0A: each channel the integer part,
                // fraction dropped, at every drawn pixel.
                EXPECT_EQ(0xFF12650Au, c.get(x, y));
            }
    // The triangle's area is about 640 pixels, so more than 300 drawn confirms the check saw most
    // of it.
    EXPECT_GT(n, 300);
}

// Rows of a 32-bit destination are pitch / 4 pixels apart, of a 16-bit one
// pitch / 2, remainders dropped.
TEST(RasterFill, OddPitchesDropTheRemainder) {
    // One 4-byte entry and one 2-byte entry.
    for (int index : {4, 68}) {
        const int ps = pixel_size_of(index);
        const int w = 10;
        // Pitch 641 for 2 bytes and 43 for 4 bytes, neither a whole number of pixels.
        const int pitch = index == 68 ? 641 : 4 * w + 3;
        // Plain buffer with no guard blocks; pixel (0, 0) is at byte 0.
        std::vector<uint8_t> bytes(size_t(pitch) * 4 + 16, 0);
        FixedVertex v[3] = {};
        v[0].x = 0; v[0].y = 0;
        v[1].x = 1 << 16; v[1].y = 0;
        // Corners (0, 0), (1, 0) and (0, 3): a thin triangle whose drawn pixels include (0, 0) and
        // (0, 1).
        v[2].x = 0; v[2].y = 3 << 16;
        for (auto& p : v) p.a = p.r = p.g = p.b = 0xFF0000;
        // Clip three rows high over a 10-pixel-wide destination.
        const RasterBounds b{0, 0, w, 3};
        raster_filler_for_index(index)(v, bytes.data(), pitch, nullptr, &white, &b);
        // Pixel (0, 1) lies one stride of whole pixels after pixel (0, 0).
        const size_t stride = size_t(uint32_t(pitch) / uint32_t(ps)) * size_t(ps);
        // Pixel (0, 0) was drawn.
        EXPECT_NE(0, bytes[0]);
        // Pixel (0, 1) was drawn at the rounded-down stride.
        EXPECT_NE(0, bytes[stride]);
        // The byte just before the stride is padding of row 0 and stays zero.
        EXPECT_EQ(0, bytes[stride - 1]);
        // If rows were placed at the raw byte pitch, row 1's pixel would cover this byte; e.g.
        // pitch 43 puts it at 43..46, which covers byte 44.
        EXPECT_EQ(0, bytes[stride + size_t(ps)]) << "row placed at the byte pitch";
    }
}

}  // namespace
