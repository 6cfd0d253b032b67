// Every image blitter member against a plain per-pixel reference of its
// rule, over small fixtures in each destination layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display_fixture.h"

namespace {

using Lark::Color;
using Lark::DDImage;
using Lark::DisplayFormat;
using Lark::IntRect;
using Lark::MemoryImage;

// spread copies a 16-bit pixel into the upper half of a 32-bit word and keeps only the bits in K.
// fold ORs the two halves back into 16 bits. Between the two, one multiply acts on the masked
// channels of both halves at once. The references use this for formats whose spread mask is
// nonzero.
uint32_t spread(uint32_t p, uint32_t K) { return (p * 0x10001u) & K; }
uint32_t fold(uint32_t q) { return (q | (q >> 16)) & 0xFFFF; }
// chan8 takes one 8-bit channel from an ARGB value (0 is red, 1 green, 2 blue). col_of takes the
// same channel from a Color.
uint32_t chan8(uint32_t argb, int ch) { return (argb >> (16 - 8 * ch)) & 0xFF; }
uint32_t col_of(const Color& c, int ch) { return uint32_t(ch == 0 ? c.red : ch == 1 ? c.green : c.blue); }

// ---- the reference rules, one pixel at a time ----

uint32_t ref_normal(const DisplayFormat& f, uint32_t d, uint32_t s, const Color& c) {
    // Reference for mode 0. s is the source's native pixel, with alpha in its top byte, and alpha
    // 0 leaves the destination as it is. Under opaque white, the source is added to the
    // destination scaled by 256 - a. Under a tint, t holds each colour channel scaled by the
    // tint's alpha, and k = 256 - A a / 255 weights the destination. For example, tint
    // (200,100,50,100) with a = 128 gives t = 78, 39, 19 and k = 256 - 50 = 206.
    const uint32_t a = s >> 24;
    if (a == 0)
        return d;
    const bool wide = f.bits == 32;
    const uint32_t K = f.spread_mask();
    // lo cuts a copied pixel to the destination's width, so the alpha byte survives only on 32-bit
    // layouts.
    const uint32_t lo = wide ? 0xFFFFFFFFu : 0xFFFFu;
    if (c == Lark::opaque_white) {
        if (a == 255)
            return s & lo;
        // Red with blue, and green on its own, are scaled in separate products so that no
        // channel's product spills into its neighbour. With a = 128, a full channel 0xFF gives
        // 0xFF * 128 >> 8 = 0x7F.
        if (wide)
            return s + ((((d & 0xFF00FF) * (256 - a)) >> 8) & 0xFF00FF) + ((((d & 0xFF00) * (256 - a)) >> 8) & 0xFF00);
        // The 16-bit spread path scales by a five-bit weight, (256 - a) >> 3, and shifts by 5 to
        // match.
        if (K)
            return (fold(((spread(d, K) * ((256 - a) >> 3)) >> 5) & K) + s) & 0xFFFF;
        // With no spread mask, each channel is masked, scaled and masked again, and the results
        // are added to the source.
        uint32_t out = s;
        for (int ch = 0; ch < 3; ++ch)
            out += (((d & f.mask[ch]) * (256 - a)) >> 8) & f.mask[ch];
        return out & 0xFFFF;
    }
    const uint32_t A = uint32_t(c.alpha);
    uint32_t t[3];
    for (int ch = 0; ch < 3; ++ch)
        t[ch] = A * col_of(c, ch) / 255;
    const uint32_t k = 256 - A * a / 255;
    const bool grey = t[0] == t[1] && t[1] == t[2];
    // When both the pixel and the tint are opaque, k would be 256 - 255 = 1, so the destination
    // term is dropped entirely.
    const bool opaque_run = a == 255 && A == 255;
    // A grey tint has one weight for all channels, so it can take the spread or two-mask forms.
    // Any other tint goes channel by channel.
    if (grey && !wide && K) {
        const uint32_t t5 = t[0] >> 3;
        if (opaque_run)
            return fold(((spread(s, K) * t5) >> 5) & K);
        return fold(((spread(s, K) * t5 + spread(d, K) * (k >> 3)) >> 5) & K);
    }
    if (grey && wide) {
        uint32_t out = 0;
        for (uint32_t m : {0xFF00u, 0xFF00FFu})
            out |= opaque_run ? (((s & m) * t[0]) >> 8) & m : (((d & m) * k + (s & m) * t[0]) >> 8) & m;
        return out;
    }
    uint32_t out = 0;
    for (int ch = 0; ch < 3; ++ch) {
        const uint32_t m = f.mask[ch];
        out += opaque_run ? (((s & m) * t[ch]) >> 8) & m : (((d & m) * k + (s & m) * t[ch]) >> 8) & m;
    }
    return out;
}

// Reference for mode 1. A source with no colour leaves the destination unchanged. Otherwise each
// channel is the destination plus the source, clamped to the channel's maximum N; a tinted source
// is first scaled by the tint's alpha and channel and divided by 256. On 565 red (5 bits, N = 31),
// 20 plus 25 gives 45, clamped to 31.
uint32_t ref_additive(const DisplayFormat& f, uint32_t d, uint32_t s, const Color& c) {
    if ((s & 0xFFFFFF) == 0)
        return d;
    uint32_t out = 0;
    for (int ch = 0; ch < 3; ++ch) {
        const uint32_t m = f.mask[ch];
        const int h = f.shift[ch];
        const uint32_t N = (1u << f.count[ch]) - 1;
        uint32_t v;
        if (c == Lark::opaque_white)
            v = ((d & m) + (s & m)) >> h;
        else
            v = ((d & m) >> h) + (uint32_t(c.alpha) * col_of(c, ch) / 255) * ((s & m) >> h) / 256;
        out |= std::min(v, N) << h;
    }
    return out;
}

// Reference for mode 2. Each channel is the product of the two channels, shifted down by the
// channel's bit count. On 565 green (6 bits), 63 times 32 gives 2016 >> 6 = 31. A black source
// leaves the destination unchanged.
uint32_t ref_multiply(const DisplayFormat& f, uint32_t d, uint32_t s) {
    if ((s & 0xFFFFFF) == 0)
        return d;
    uint32_t out = 0;
    for (int ch = 0; ch < 3; ++ch) {
        const uint32_t m = f.mask[ch];
        const int h = f.shift[ch];
        out |= ((((d & m) >> h) * ((s & m) >> h)) >> f.count[ch]) << h;
    }
    return out;
}

// Reference for a volatile source, where c is the ARGB pixel rather than a native one. Each
// channel moves from the destination toward c by the pixel's alpha. The 16-bit red-high path
// weights by a >> 3 over 32, so a = 255 moves only 31/32 of the way. The 32-bit red-high path
// weights by a over 256 on two masks. Other layouts go channel by channel, with m / 2 added for
// rounding.
uint32_t ref_volatile(const DisplayFormat& f, uint32_t d, uint32_t c) {
    const uint32_t a = c >> 24;
    const uint32_t K = f.spread_mask();
    if (f.red_high && f.bits == 16 && K) {
        const uint32_t sd = spread(d, K);
        return fold((sd + (((spread(f.from_argb(c), K) - sd) * (a >> 3)) >> 5)) & K);
    }
    if (f.red_high && f.bits == 32) {
        uint32_t out = 0;
        for (uint32_t m : {0xFF00FFu, 0xFF00u})
            out |= ((d & m) + ((((c & m) - (d & m)) * a) >> 8)) & m;
        return out;
    }
    uint32_t out = 0;
    for (int ch = 0; ch < 3; ++ch) {
        const uint32_t m = f.mask[ch], c8 = chan8(c, ch);
        // The two forms differ in where c8 * a / 256 truncates: on 32 bits before the multiply by
        // the mask, on 16 bits after it.
        out += f.bits == 32 ? (((d & m) * (256 - a) + m * (c8 * a / 256) + m / 2) >> 8) & m
                            : (((d & m) * (256 - a) + m / 2 + m * c8 * a / 256) >> 8) & m;
    }
    return out;
}

// ---- fixtures ----

struct Layout {
    const char* name;
    int bits;
    platform::PixelFormat format;
};

// The layouts are 565, 555 and 8888, plus channel-swapped forms of 565 and 8888.
const Layout kLayouts[] = {
    {"565", 16, platform::PixelFormat::rgb565()},
    {"555", 16, platform::PixelFormat::rgb555()},
    {"bgr565", 16, platform::PixelFormat{16, 0x001F, 0x07E0, 0xF800}},
    {"8888", 32, platform::PixelFormat::xrgb8888()},
    {"bgr8888", 32, platform::PixelFormat{32, 0x000000FF, 0x0000FF00, 0x00FF0000}},
};

std::unique_ptr<Lark::DDInterface> display_for(const Layout& l) {
    return l.bits == 16 ? display_test::make_display(16, 32, 16, l.format)
                        : display_test::make_display(32, 32, 16, platform::PixelFormat::rgb565(), l.format);
}

// A 7 x 3 source with runs of every alpha class and bright and dark colours.
std::vector<uint32_t> source_pixels() {
    // Alpha is indexed by (x + y) % 7, so each row shifts the alpha classes across the colours.
    // Each row also XORs a different red pattern into the colour. For example, row 1, column 0
    // gets alpha 255 and colour 0xFFFFFF ^ 0x300000 = 0xCFFFFF.
    const uint32_t alphas[7] = {0, 255, 255, 37, 128, 200, 0};
    const uint32_t colours[7] = {0xFFFFFF, 0xF08040, 0x123456, 0xFFFFFF, 0x80FF20, 0x0000FF, 0x00FF00};
    std::vector<uint32_t> px;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            px.push_back(alphas[(x + y) % 7] << 24 | (colours[x] ^ uint32_t(y * 0x300000)));
    return px;
}

// Destination raw pixels before and after one draw; the draw gets the image.
struct DrawRun {
    std::vector<uint32_t> before, after;
    // Every destination is 10 by 5, and the row-major indexes in the tests use w as the stride.
    int32_t w = 10, h = 5;
};

template <typename Draw>
DrawRun run_draw(Lark::DDInterface& d, Draw draw) {
    // Each destination pixel is opaque, with red x * 27, green y * 60 and blue 255 - x * 20. All
    // of these stay within a byte for x up to 9 and y up to 4, and every pixel in the area gets
    // its own colour.
    DrawRun r;
    DDImage dst(&d);
    std::vector<uint32_t> px;
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
            px.push_back(0xFF000000u | uint32_t(x * 27) << 16 | uint32_t(y * 60) << 8 | uint32_t(255 - x * 20));
    dst.set_bits(px.data(), r.w, r.h);
    // grab reads the raw surface, so before and after are in the layout's own bits, the same bits
    // the references work in.
    auto grab = [&](std::vector<uint32_t>& out) {
        out = display_test::surface_pixels(dst);
        EXPECT_EQ(out.size(), size_t(r.w * r.h));
    };
    grab(r.before);
    draw(dst);
    grab(r.after);
    return r;
}

// The colours are opaque white, grey both translucent and opaque, a non-grey colour both opaque
// and translucent, and white with alpha 0. Between them, the opaque-white, grey and per-channel
// paths of the references all get inputs.
const Color kColours[] = {
    Color(255, 255, 255, 255), Color(128, 128, 128, 200), Color(90, 90, 90, 255),
    Color(200, 100, 50, 255),  Color(200, 100, 50, 100), Color(255, 255, 255, 0),
};

// Draws the 6 by 3 region that starts at source column 1 to destination (2, 1), covering columns
// 2..7 and rows 1..3. It does this in every layout, colour and mode, both plain and mirrored, and
// compares every destination pixel with its reference. Pixels outside the region must keep their
// before value.
TEST(ImageBlitters, EveryMemberEqualsItsReference) {
    const std::vector<uint32_t> spx = source_pixels();
    const int32_t x0 = 2, y0 = 1;
    const IntRect sr(1, 0, 6, 3);
    for (const Layout& layout : kLayouts) {
        auto d = display_for(layout);
        ASSERT_TRUE(d) << layout.name;
        const DisplayFormat& f = d->format();
        for (const Color& c : kColours) {
            for (int mode = 0; mode < 3; ++mode) {
                for (bool mirrored : {false, true}) {
                    // Mirrored drawing is not checked for mode 2.
                    if (mirrored && mode == 2)
                        continue;
                    MemoryImage src(static_cast<Lark::ImageHost*>(nullptr));
                    src.set_bits(spx.data(), 7, 3);
                    DrawRun r = run_draw(*d, [&](DDImage& dst) {
                        if (mirrored)
                            dst.draw_image_mirrored(&src, x0, y0, sr, c, mode);
                        else
                            dst.draw_image(&src, x0, y0, sr, c, mode);
                    });
                    // The reference reads the source in the destination's native form, indexed
                    // with the source width of 7.
                    const uint32_t* native = src.get_native_data(f.native());
                    for (int y = 0; y < r.h; ++y)
                        for (int x = 0; x < r.w; ++x) {
                            const uint32_t before = r.before[size_t(y * r.w + x)];
                            uint32_t want = before;
                            const int i = x - x0, j = y - y0;
                            if (i >= 0 && i < sr.width && j >= 0 && j < sr.height) {
                                // Mirroring reverses the columns within the region, so i = 0 reads
                                // column 1 + 6 - 1 - 0 = 6.
                                const int sx = sr.x + (mirrored ? sr.width - 1 - i : i);
                                const uint32_t s = native[(sr.y + j) * 7 + sx];
                                want = mode == 0   ? ref_normal(f, before, s, c)
                                       : mode == 1 ? ref_additive(f, before, s, c)
                                                   : ref_multiply(f, before, s);
                            }
                            // ASSERT ends the test at the first mismatch, so one broken case
                            // produces one message.
                            ASSERT_EQ(r.after[size_t(y * r.w + x)], want)
                                << layout.name << " colour " << c.red << "," << c.green << ","
                                << c.blue << "," << c.alpha << " mode " << mode
                                << (mirrored ? " mirrored" : "") << " at " << x << "," << y;
                        }
                }
            }
        }
    }
}

// Forces every source alpha to 255 for the plain copy. The volatile draw uses the original pixels,
// all alpha classes included.
TEST(ImageBlitters, OpaqueWhiteCopyAndVolatileBlendEqualTheirReferences) {
    std::vector<uint32_t> opaque = source_pixels();
    for (uint32_t& p : opaque)
        p |= 0xFF000000u;
    for (const Layout& layout : kLayouts) {
        auto d = display_for(layout);
        const DisplayFormat& f = d->format();
        for (bool is_volatile : {false, true}) {
            MemoryImage src(static_cast<Lark::ImageHost*>(nullptr));
            src.set_bits(is_volatile ? source_pixels().data() : opaque.data(), 7, 3);
            src.set_volatile(is_volatile);
            DrawRun r = run_draw(*d, [&](DDImage& dst) {
                dst.draw_image(&src, 3, 2, IntRect(0, 0, 7, 3), Lark::opaque_white, 0);
            });
            const uint32_t* native = src.get_native_data(f.native());
            const uint32_t* argb = src.get_bits();
            for (int y = 0; y < r.h; ++y)
                for (int x = 0; x < r.w; ++x) {
                    const uint32_t before = r.before[size_t(y * r.w + x)];
                    uint32_t want = before;
                    // Columns 3..9 and rows 2..4 take the source.
                    if (x >= 3 && y >= 2 && y < 5) {
                        // No x < 10 check is needed, because 3 + 7 reaches the right edge of the
                        // 10-wide destination exactly.
                        const size_t i = size_t((y - 2) * 7 + (x - 3));
                        // A volatile source follows ref_volatile on its ARGB pixels. The opaque
                        // copy writes its native pixel, cut to the destination's width.
                        want = is_volatile ? ref_volatile(f, before, argb[i])
                                           : native[i] & (f.bits == 32 ? 0xFFFFFFFFu : 0xFFFFu);
                    }
                    ASSERT_EQ(r.after[size_t(y * r.w + x)], want)
                        << layout.name << (is_volatile ? " volatile" : " copy") << " at " << x << "," << y;
                }
        }
    }
}

TEST(ImageBlitters, RulesSeenFromOutside) {
    auto d = display_test::make_display(16);
    const DisplayFormat& f = d->format();
    // The 31/32 rule: a volatile opaque pixel keeps 1/32 of the destination.
    EXPECT_EQ(ref_volatile(f, 0x0000, 0xFFFFFFFFu), 0xF7BEu);  // 30, 61, 30: 31/32 of 31, 63, 31
    MemoryImage white(static_cast<Lark::ImageHost*>(nullptr));
    const uint32_t w1 = 0xFFFFFFFFu;
    white.set_bits(&w1, 1, 1);
    white.set_volatile(true);
    DrawRun r = run_draw(*d, [&](DDImage& dst) {
        // The pixel is filled black first, so the volatile draw starts from 0, as in the reference
        // call above.
        dst.fill_rect(IntRect(0, 0, 1, 1), Color(0, 0, 0), 0);
        dst.draw_image(&white, 0, 0, IntRect(0, 0, 1, 1), Lark::opaque_white, 0);
    });
    EXPECT_EQ(r.after[0], 0xF7BEu);

    // Alpha 128 white over white on 565: the destination is halved, then the
    // premultiplied source (half white) is added.
    MemoryImage half(static_cast<Lark::ImageHost*>(nullptr));
    const uint32_t h1 = 0x80FFFFFFu;
    half.set_bits(&h1, 1, 1);
    r = run_draw(*d, [&](DDImage& dst) {
        dst.fill_rect(IntRect(0, 0, 1, 1), Color(255, 255, 255), 0);
        dst.draw_image(&half, 0, 0, IntRect(0, 0, 1, 1), Lark::opaque_white, 0);
    });
    // The tolerances of one red step and two green steps absorb the rounding of the 16-bit
    // halving.
    const uint32_t got = r.after[0];
    EXPECT_NEAR(double(got >> 11), 31, 1);
    EXPECT_NEAR(double((got >> 5) & 63), 63, 2);

    // Additive saturates; multiply by black leaves the destination.
    MemoryImage bright(static_cast<Lark::ImageHost*>(nullptr));
    const uint32_t b1 = 0xFFF0F0F0u;
    bright.set_bits(&b1, 1, 1);
    r = run_draw(*d, [&](DDImage& dst) {
        dst.fill_rect(IntRect(0, 0, 1, 1), Color(200, 200, 200), 0);
        dst.draw_image(&bright, 0, 0, IntRect(0, 0, 1, 1), Lark::opaque_white, 1);
    });
    // Grey 200 plus 0xF0 saturates every channel, giving white 0xFFFF on 565.
    EXPECT_EQ(r.after[0], 0xFFFFu);
    MemoryImage black(static_cast<Lark::ImageHost*>(nullptr));
    const uint32_t k1 = 0xFF000000u;
    black.set_bits(&k1, 1, 1);
    // A black multiply source has no colour, so every pixel stays as it was, including the one at
    // (4, 2).
    r = run_draw(*d, [&](DDImage& dst) { dst.draw_image(&black, 4, 2, IntRect(0, 0, 1, 1), Lark::opaque_white, 2); });
    EXPECT_EQ(r.after, r.before);

    // A mirrored one-pixel-wide draw equals the normal draw.
    const std::vector<uint32_t> spx = source_pixels();
    MemoryImage src(static_cast<Lark::ImageHost*>(nullptr));
    src.set_bits(spx.data(), 7, 3);
    DrawRun a = run_draw(*d, [&](DDImage& dst) { dst.draw_image(&src, 1, 1, IntRect(4, 0, 1, 3), Color(200, 100, 50, 200), 0); });
    DrawRun b = run_draw(*d, [&](DDImage& dst) { dst.draw_image_mirrored(&src, 1, 1, IntRect(4, 0, 1, 3), Color(200, 100, 50, 200), 0); });
    // With a one-column region, mirroring maps column 4 to itself. The NE check stops the equality
    // from passing on a destination the draw never changed.
    EXPECT_EQ(a.after, b.after);
    EXPECT_NE(a.after, a.before);
}

// Masked spans (the glyphs of system fonts) against the fill rule per pixel:
// the colour in the layout's bits, then (C A + D (256 - A)) >> 8 per channel
// with A = ((mask + 1) alpha) >> 8.
TEST(ImageBlitters, MaskedSpansEqualTheirReference) {
    // The mask is 10 wide, like the destination. Every seventh entry is 0, other multiples of 5
    // are 255, and the rest are (i * 37) & 255.
    std::vector<uint8_t> mask(size_t(10 * 5));
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = uint8_t(i % 7 == 0 ? 0 : i % 5 == 0 ? 255 : (i * 37) & 255);
    // Spans (row, first column, width) across the image, one cut at each
    // edge, one below it.
    const Lark::ImageSpan spans[] = {{0, -2, 6}, {1, 1, 8}, {2, 3, 20}, {4, 0, 10}, {9, 0, 4}};
    for (const Layout& layout : kLayouts) {
        auto d = display_for(layout);
        const DisplayFormat& f = d->format();
        for (const Color& c : kColours) {
            DrawRun r = run_draw(*d, [&](DDImage& dst) {
                dst.fill_spans_masked(spans, 5, c, 0, mask.data(), 0, 0, 10, 0);
            });
            // For example, 565 red 200 gives 200 * 0xF800 >> 8 = 0xC1C0, which the mask turns into
            // 0xC000, red 24 of 31.
            uint32_t col = 0;
            for (int ch = 0; ch < 3; ++ch)
                col |= ((col_of(c, ch) * f.mask[ch]) >> 8) & f.mask[ch];
            std::vector<uint32_t> want = r.before;
            for (const Lark::ImageSpan& sp : spans) {
                // Spans outside the rows are skipped, and each span is clipped to columns 0..w-1
                // before its pixels are computed.
                if (sp.y < 0 || sp.y >= r.h)
                    continue;
                for (int x = std::max(sp.x, 0); x < std::min(sp.x + sp.width, r.w); ++x) {
                    // Mask 255 with alpha 255 gives A = 256 * 255 >> 8 = 255. Mask 0 gives A = 0,
                    // which leaves the channel values as they were.
                    const uint32_t A = ((uint32_t(mask[size_t(sp.y * 10 + x)]) + 1) * uint32_t(c.alpha)) >> 8;
                    const uint32_t dv = r.before[size_t(sp.y * r.w + x)];
                    uint32_t out = 0;
                    for (int ch = 0; ch < 3; ++ch) {
                        const uint32_t m = f.mask[ch];
                        out |= (((col & m) * A + (dv & m) * (256 - A)) >> 8) & m;
                    }
                    want[size_t(sp.y * r.w + x)] = out;
                }
            }
            EXPECT_EQ(r.after, want) << layout.name << " colour " << c.red << "," << c.green << "," << c.blue << ","
                                     << c.alpha;
            // Alpha 0 makes every A zero, so only visible colours are required to change
            // something.
            if (c.alpha > 0) {
                EXPECT_NE(r.after, r.before) << layout.name;
            }
        }
    }
}

// Draws the 7 by 3 source at the origin with opaque white on a 32-bit display. Each channel is
// compared with the exact blend (s a + d (255 - a)) / 255, within 2 steps, using the straight ARGB
// source rather than its native form.
TEST(ImageBlitters, ThirtyTwoBitWhiteBlendIsCloseToTheIdealBlend) {
    auto d = display_test::make_display(32);
    const std::vector<uint32_t> spx = source_pixels();
    MemoryImage src(static_cast<Lark::ImageHost*>(nullptr));
    src.set_bits(spx.data(), 7, 3);
    DrawRun r = run_draw(*d, [&](DDImage& dst) { dst.draw_image(&src, 0, 0, IntRect(0, 0, 7, 3), Lark::opaque_white, 0); });
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) {
            const uint32_t s = spx[size_t(y * 7 + x)], a = s >> 24;
            const uint32_t before = r.before[size_t(y * r.w + x)], after = r.after[size_t(y * r.w + x)];
            for (int ch = 0; ch < 3; ++ch) {
                const double ideal = (chan8(s, ch) * a + chan8(before, ch) * (255.0 - a)) / 255.0;
                EXPECT_NEAR(double(chan8(after, ch)), ideal, 2.0) << x << "," << y << " ch " << ch;
            }
        }
}

}  // namespace
