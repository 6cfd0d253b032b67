// The blit row kernels of every instruction set the processor runs against
// the sprite rule written out per pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "framework/graphics/blend_rows.h"
#include "framework/raster/raster_fillers.h"

using namespace Lark;

namespace {

// Reference rule for a sprite drawn over an opaque destination. Alpha 0 returns the destination
// untouched, alpha byte included, and alpha 255 returns the source whole. Any other alpha gives a
// pixel forced to alpha 255, whose channels weigh the source by a and the destination by 256 - a.
// For s = 0x80C86433 over d = 0xFF0A1433, red is (200 * 128 + 10 * 128) / 256 = 105 and green is
// (100 * 128 + 20 * 128) / 256 = 60, giving 0xFF693C32.
uint32_t rule(uint32_t d, uint32_t s) {
    const uint32_t a = s >> 24;
    if (a == 0)
        return d;
    if (a == 255)
        return s;
    const uint32_t r = (((s >> 16) & 255) * a + ((d >> 16) & 255) * (256 - a)) / 256;
    const uint32_t g = (((s >> 8) & 255) * a + ((d >> 8) & 255) * (256 - a)) / 256;
    // Blue truncates its two terms separately, unlike red and green, so it can come out one lower.
    // With source and destination blue both 1 at a = 128, this gives 0 + 0 = 0, where the
    // single-sum form would give (128 + 128) / 256 = 1.
    const uint32_t b = (s & 255) * a / 256 + (d & 255) * (256 - a) / 256;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Source alphas: random over 0..255, and in stretches of one class (so that
// whole vector groups are transparent, opaque or mixed).
std::vector<uint32_t> source_row(std::mt19937& rng, size_t n, bool stretches) {
    std::vector<uint32_t> s(n);
    // a starts at 0, so a row in stretch mode begins transparent until the first new pick. After
    // that each pixel keeps the current class with chance 11 in 12, so runs are about twelve
    // pixels long on average.
    uint32_t a = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!stretches || rng() % 12 == 0) {
            const uint32_t pick = rng() % 4;
            // A quarter of picks are fully transparent, a quarter are opaque, and half take any
            // byte, which may itself be 0 or 255.
            a = pick == 0 ? 0 : pick == 1 ? 255 : rng() & 255;
        }
        // Colour bits are fresh for every pixel; only the alpha follows the stretch.
        s[i] = (a << 24) | (rng() & 0xFFFFFF);
    }
    return s;
}

} // namespace

TEST(BlendRows, EveryKernelSetFollowsTheRulePixelByPixel) {
    // The list must hold at least one set and start with the one named base. Every later set is
    // checked against the same per-pixel rule, not against base.
    const auto sets = blend_detail::runnable_blend_kernels();
    ASSERT_FALSE(sets.empty());
    EXPECT_STREQ("base", sets.front()->name);
    for (const blend_detail::BlendKernels* set : sets) {
        SCOPED_TRACE(set->name);
        // Reseeding for each set gives every kernel set the same sequence of rows, so a failure in
        // one set and not another points at that set's code.
        std::mt19937 rng(2024);
        // Lengths around every vector width, from unaligned starts; the
        // destination's own alpha stays where the source is transparent.
        for (int32_t n = 0; n <= 40; ++n)
            for (int32_t offset : {0, 1, 3})
                for (bool stretches : {false, true}) {
                    // The first offset pixels lie before the pointer handed to the kernel, and
                    // expected keeps them as they were, so any write before the start shows up. n
                    // = 0 checks that an empty run changes nothing.
                    std::vector<uint32_t> s = source_row(rng, size_t(n + offset), stretches);
                    std::vector<uint32_t> d(s.size());
                    for (uint32_t& v : d)
                        v = (rng() % 8 == 0 ? 0x80000000u : 0xFF000000u) | (rng() & 0xFFFFFF);
                    std::vector<uint32_t> expected = d;
                    for (size_t i = size_t(offset); i < s.size(); ++i)
                        expected[i] = rule(d[i], s[i]);
                    set->over_opaque(d.data() + offset, s.data() + offset, n);
                    // ASSERT stops this set at the first mismatching row, with its length, offset
                    // and alpha mode in the message.
                    ASSERT_EQ(d, expected) << "n=" << n << " offset=" << offset << " stretches=" << stretches;
                }
        // Every alpha over every destination channel extreme.
        std::vector<uint32_t> s, d;
        // 256 alphas times three source colours times three destination colours make 2304 pixels,
        // handed to the kernel as one run.
        for (uint32_t a = 0; a < 256; ++a)
            for (uint32_t c : {0x000000u, 0xFFFFFFu, 0x80FF01u})
                for (uint32_t dc : {0x000000u, 0xFFFFFFu, 0x01FF80u}) {
                    s.push_back((a << 24) | c);
                    d.push_back(0xFF000000u | dc);
                }
        std::vector<uint32_t> expected(d.size());
        for (size_t i = 0; i < d.size(); ++i)
            expected[i] = rule(d[i], s[i]);
        set->over_opaque(d.data(), s.data(), int32_t(d.size()));
        EXPECT_EQ(d, expected);
    }
}

// The additive rule of the surface blits on byte channels (saturation table
// entry k = min(k, 255)), with a tint t per channel or white.
uint32_t add_rule(uint32_t d, uint32_t s, const uint32_t* tint) {
    // A source with no colour, whatever its alpha, returns the destination untouched. Otherwise
    // each of the three channels adds, the source alpha is ignored, and the top byte of the result
    // is left 0.
    if ((s & 0xFFFFFF) == 0)
        return d;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t dc = (d >> shift) & 255, sc = (s >> shift) & 255;
        // With a tint, the source channel is scaled by t / 256 first, so tint 255 is not white:
        // 255 * 255 / 256 = 254 is added where the untinted form adds 255. Sums above 255 clamp,
        // so 200 + 100 gives 255.
        const uint32_t idx = tint ? dc + tint[shift / 8] * sc / 256 : dc + sc;
        out |= std::min(idx, 255u) << shift;
    }
    return out;
}

// The white blend of a premultiplied native source over a 32-bit surface.
uint32_t premultiplied_rule(uint32_t d, uint32_t s) {
    const uint32_t a = s >> 24;
    if (a == 0)
        return d;
    if (a == 255)
        return s;
    // Red and blue are scaled together. Masking d to 0xFF00FF keeps them 16 bits apart, so each
    // product stays below 65536, and the shift plus mask drops the fraction bits of both at once.
    // Green is scaled on its own. The destination's alpha is masked away, so the result's alpha
    // comes from s.
    return s + ((((d & 0xFF00FF) * (256 - a)) >> 8) & 0xFF00FF) + ((((d & 0xFF00) * (256 - a)) >> 8) & 0xFF00);
}

// A premultiplied source pixel as the surface's native data holds it.
uint32_t premultiply(uint32_t argb) {
    const uint32_t a = argb >> 24;
    uint32_t out = a << 24;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= ((((argb >> shift) & 255) * (a + 1)) >> 8) << shift;
    return out;
}

// Selects which kernel runs and which reference rule builds the expected row.
enum class Row { add_white, add_tinted, premultiplied };

TEST(BlendRows, AdditiveAndPremultipliedKernelsFollowTheirRules) {
    // Tint bytes per channel. Only the tinted additive row walks all three; the white and
    // premultiplied rows run once, with the first.
    const uint32_t tints[][3] = {{255, 255, 255}, {200, 100, 50}, {0, 1, 254}};
    for (const blend_detail::BlendKernels* set : blend_detail::runnable_blend_kernels()) {
        SCOPED_TRACE(set->name);
        std::mt19937 rng(77);
        for (Row row : {Row::add_white, Row::add_tinted, Row::premultiplied})
            for (const uint32_t* tint : {tints[0], tints[1], tints[2]}) {
                if (row != Row::add_tinted && tint != tints[0])
                    continue;
                // tint[k] is packed into the byte at shift 8k, the same byte add_rule applies it
                // to.
                const uint32_t t = tint[0] | tint[1] << 8 | tint[2] << 16;
                for (int32_t n = 0; n <= 40; ++n)
                    for (int32_t offset : {0, 1, 3})
                        for (bool stretches : {false, true}) {
                            std::vector<uint32_t> s = source_row(rng, size_t(n + offset), stretches);
                            // Dark sources (no colour, any alpha) and bright ones that saturate.
                            for (uint32_t& v : s) {
                                // One source in six loses its colour but keeps its alpha, which
                                // reaches add_rule's early return. One in six gets 0xF0 ORed into
                                // each channel, so sums saturate. Premultiplying afterwards keeps
                                // the premultiplied row's channels within their alpha.
                                const uint32_t pick = rng() % 6;
                                if (pick == 0)
                                    v &= 0xFF000000u;
                                else if (pick == 1)
                                    v |= 0x00F0F0F0u;
                                if (row == Row::premultiplied)
                                    v = premultiply(v);
                            }
                            std::vector<uint32_t> d(s.size());
                            for (uint32_t& v : d)
                                v = (rng() % 3 == 0 ? 0x00000000u : 0xFF000000u) | (rng() & 0xFFFFFF);
                            std::vector<uint32_t> expected = d;
                            for (size_t i = size_t(offset); i < s.size(); ++i)
                                expected[i] = row == Row::premultiplied ? premultiplied_rule(d[i], s[i])
                                              : row == Row::add_white ? add_rule(d[i], s[i], nullptr)
                                                                      : add_rule(d[i], s[i], tint);
                            if (row == Row::premultiplied)
                                set->over_premultiplied(d.data() + offset, s.data() + offset, n);
                            else if (row == Row::add_white)
                                set->add(d.data() + offset, s.data() + offset, n);
                            else
                                set->add_tinted(d.data() + offset, s.data() + offset, n, t);
                            ASSERT_EQ(d, expected) << "row " << int(row) << " n=" << n << " offset=" << offset
                                                   << " tint " << tint[0] << "," << tint[1] << "," << tint[2];
                        }
            }
    }
}

// The unturned one-tap rotation draw and the masked fill on byte channels.
uint32_t level_rule(uint32_t d, uint32_t s, uint32_t w) {
    // The coverage c is the 16-bit weight times the source alpha, shifted down 16, so it never
    // reaches 256: w = 65535 with alpha 255 gives 254, w = 40000 gives 155, and w = 0 gives 0.
    // Each channel truncates its two terms separately, and the result's top byte is 0 whatever the
    // inputs.
    const uint32_t c = (w * (s >> 24)) >> 16;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= (((s >> shift) & 255) * c / 256 + ((d >> shift) & 255) * (256 - c) / 256) << shift;
    return out;
}

uint32_t mask_rule(uint32_t d, uint8_t m, uint32_t colour, uint32_t alpha) {
    // Coverage is (m + 1) * alpha / 256, so a full mask at alpha 255 gives 255 and alpha 0 leaves
    // every channel as it was. Each channel is a single sum divided by 256, and the result's top
    // byte is 0.
    const uint32_t c = (uint32_t(m) + 1) * alpha / 256;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        out |= ((((colour >> shift) & 255) * c + ((d >> shift) & 255) * (256 - c)) / 256) << shift;
    return out;
}

TEST(BlendRows, RotationAndMaskKernelsFollowTheirRules) {
    for (const blend_detail::BlendKernels* set : blend_detail::runnable_blend_kernels()) {
        SCOPED_TRACE(set->name);
        std::mt19937 rng(91);
        for (int32_t n = 0; n <= 40; ++n)
            for (int32_t offset : {0, 1, 3}) {
                // Even lengths use alpha stretches and odd lengths use per-pixel alphas.
                std::vector<uint32_t> s = source_row(rng, size_t(n + offset), n % 2 == 0);
                std::vector<uint8_t> mask(s.size());
                for (uint8_t& m : mask)
                    m = uint8_t(rng() % 3 == 0 ? (rng() % 2 ? 0 : 255) : rng() & 255);
                std::vector<uint32_t> d(s.size());
                for (uint32_t& v : d)
                    v = (rng() % 2 ? 0xFF000000u : 0u) | (rng() & 0xFFFFFF);
                // The weights include 0, 1, and both values just under 65536, the ends of the
                // coverage shift.
                for (uint32_t w : {65534u, 0u, 65535u, 40000u, 1u}) {
                    // Fresh copies for each case keep d as the shared starting row for every
                    // weight and fill.
                    std::vector<uint32_t> got = d, want = d;
                    for (size_t i = size_t(offset); i < s.size(); ++i)
                        want[i] = level_rule(d[i], s[i], w);
                    set->level_over(got.data() + offset, s.data() + offset, n, w);
                    ASSERT_EQ(got, want) << "level n=" << n << " offset=" << offset << " w=" << w;
                }
                for (uint32_t alpha : {255u, 0u, 128u, 1u})
                    for (uint32_t colour : {0x00FEFEFEu, 0x00000000u, 0x0012C87Fu}) {
                        std::vector<uint32_t> got = d, want = d;
                        for (size_t i = size_t(offset); i < s.size(); ++i)
                            want[i] = mask_rule(d[i], mask[i], colour, alpha);
                        set->mask_fill(got.data() + offset, mask.data() + offset, n, colour, alpha);
                        ASSERT_EQ(got, want) << "mask n=" << n << " offset=" << offset << " alpha=" << alpha
                                             << " colour=" << colour;
                    }
            }
    }
}

// The unturned four-tap rotation draw: the bilinear weights of a 16.16
// position's fractions, each tap's coverage, the channel sums and the tint,
// written out per pixel.
uint32_t smooth_rule(uint32_t d, const uint32_t p[4], const blend_detail::SmoothTaps& t) {
    // Each tap's coverage is its bilinear weight times its alpha over 65536, then times scale over
    // 256, and the destination keeps 256 minus their sum. At fractions 0x8000 with scale 256 and
    // alpha 255, the weights are 16382, 16383, 16383 and 16385, each coverage is 63, the sum is
    // 252, and the destination weight is 4.
    uint32_t c[4], sum = 0;
    for (int k = 0; k < 4; ++k) {
        c[k] = (t.w[k] * (p[k] >> 24) / 65536) * t.scale / 256;
        sum += c[k];
    }
    uint32_t out = 0;
    for (int ch = 0; ch < 3; ++ch) {
        // Channel 0 is red at shift 16 and uses tint[0], so these tints run red, green, blue from
        // the high byte down.
        const int shift = 16 - 8 * ch;
        uint32_t S = 0;
        for (int k = 0; k < 4; ++k)
            S += ((p[k] >> shift) & 255) * c[k];
        // Blue divides the sum by 256 before tinting, while red and green use one division by
        // 65536, so blue can come out lower. With tint 256, both forms give S / 256.
        const uint32_t src = ch == 2 ? S / 256 * t.tint[2] / 256 : S * t.tint[ch] / 65536;
        // Only the three channels are written, so the top byte stays 0. Scale 0 leaves every
        // channel of d as it was.
        out |= (src + ((d >> shift) & 255) * (256 - sum) / 256) << shift;
    }
    return out;
}

blend_detail::SmoothTaps smooth_taps(uint32_t u, uint32_t v, uint32_t scale, uint32_t r, uint32_t g, uint32_t b) {
    // The fraction is made odd, from 1 to 0xFFFF, so neither it nor 0x10000 minus it is ever 0; u
    // = 0 and u = 1 both give 1.
    const uint32_t fu = (u & 0xFFFE) + 1, fv = (v & 0xFFFE) + 1;
    // The weight order is top-left, top-right, bottom-left, bottom-right, matching the taps s[i],
    // s[i + 1], b[i], b[i + 1].
    return {{(0x10000 - fu) * (0x10000 - fv) / 65536, fu * (0x10000 - fv) / 65536, (0x10000 - fu) * fv / 65536,
             fu * fv / 65536},
            scale,
            {r, g, b}};
}

TEST(BlendRows, SmoothRotationKernelFollowsItsRule) {
    // White, tinted, fully transparent and opaque-colour draws at fractions
    // from nearly whole to nearly the next pixel.
    const blend_detail::SmoothTaps cases[] = {
        smooth_taps(0x4000, 0x8000, 256, 256, 256, 256), smooth_taps(0x0001, 0xFFFF, 256, 256, 256, 256),
        smooth_taps(0xFFFF, 0x0002, 256, 256, 256, 256), smooth_taps(0x8000, 0x8000, 256, 256, 256, 256),
        smooth_taps(0x4000, 0x8000, 180, 201, 101, 51),  smooth_taps(0xC123, 0x3456, 255, 256, 1, 129),
        smooth_taps(0x7777, 0x2222, 0, 17, 256, 256),    smooth_taps(0x8000, 0x8000, 255, 256, 256, 256),
    };
    for (const blend_detail::BlendKernels* set : blend_detail::runnable_blend_kernels()) {
        SCOPED_TRACE(set->name);
        std::mt19937 rng(63);
        for (const blend_detail::SmoothTaps& t : cases)
            for (int32_t n = 0; n <= 40; ++n)
                for (int32_t offset : {0, 1, 3}) {
                    // The two source rows are one pixel longer than the run.
                    const size_t len = size_t(n + offset + 1);
                    // s is the upper row and b the lower. s uses alpha stretches on even lengths,
                    // and b on lengths that are multiples of three.
                    const std::vector<uint32_t> s = source_row(rng, len, n % 2 == 0);
                    const std::vector<uint32_t> b = source_row(rng, len, n % 3 == 0);
                    // d is one pixel shorter than the source rows, so the right-hand taps s[i + 1]
                    // and b[i + 1] of its last pixel stay inside both rows.
                    std::vector<uint32_t> d(len - 1);
                    for (uint32_t& v : d)
                        v = (rng() % 2 ? 0xFF000000u : 0u) | (rng() & 0xFFFFFF);
                    std::vector<uint32_t> want = d;
                    for (size_t i = size_t(offset); i < d.size(); ++i) {
                        const uint32_t p[4] = {s[i], s[i + 1], b[i], b[i + 1]};
                        want[i] = smooth_rule(d[i], p, t);
                    }
                    set->level_smooth(d.data() + offset, s.data() + offset, b.data() + offset, n, t);
                    ASSERT_EQ(d, want) << "n=" << n << " offset=" << offset << " scale=" << t.scale << " w="
                                       << t.w[0] << "," << t.w[1] << "," << t.w[2] << "," << t.w[3];
                }
        // Every alpha, with the channels at their extremes, under the
        // largest coverages (the sums at their bounds).
        std::vector<uint32_t> s, b, d;
        for (uint32_t a = 0; a < 256; ++a)
            for (uint32_t c : {0x000000u, 0xFFFFFFu, 0x80FF01u})
                for (uint32_t dc : {0x000000u, 0xFFFFFFu, 0x01FF80u}) {
                    s.push_back((a << 24) | c);
                    // The lower row holds the opposite alpha and the inverted colour, so the four
                    // taps of each pixel pull its channels in different directions.
                    b.push_back(((255 - a) << 24) | (c ^ 0xFFFFFFu));
                    d.push_back(0xFF000000u | dc);
                }
        // One extra opaque white pixel on each row gives the last destination pixel its right-hand
        // taps.
        s.push_back(0xFFFFFFFFu);
        b.push_back(0xFFFFFFFFu);
        for (const blend_detail::SmoothTaps& t : cases) {
            std::vector<uint32_t> got = d, want = d;
            for (size_t i = 0; i < d.size(); ++i) {
                const uint32_t p[4] = {s[i], s[i + 1], b[i], b[i + 1]};
                want[i] = smooth_rule(d[i], p, t);
            }
            set->level_smooth(got.data(), s.data(), b.data(), int32_t(got.size()), t);
            EXPECT_EQ(got, want) << "scale=" << t.scale;
        }
    }
}

// The blits use the kernels of the instruction set whose fillers the
// rasteriser runs.
TEST(BlendRows, BlitsFollowTheRasterisersChoice) {
    // The last runnable filler set is taken as the rasteriser's pick. The blend kernels chosen for
    // blits must carry the same name, and both lists must have the same length.
    const std::string fillers = raster_detail::runnable_filler_sets().back().name;
    EXPECT_EQ(blend_detail::blend_kernels().name, fillers);
    EXPECT_EQ(blend_detail::runnable_blend_kernels().size(), raster_detail::runnable_filler_sets().size());
}
