// The blit row kernels of every instruction set the processor runs against
// the sprite rule written out per pixel.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "framework/graphics/blend_rows.h"
#include "framework/raster/raster_fillers.h"

using namespace Lark;

namespace {

uint32_t rule(uint32_t d, uint32_t s) {
    const uint32_t a = s >> 24;
    if (a == 0)
        return d;
    if (a == 255)
        return s;
    const uint32_t r = (((s >> 16) & 255) * a + ((d >> 16) & 255) * (256 - a)) / 256;
    const uint32_t g = (((s >> 8) & 255) * a + ((d >> 8) & 255) * (256 - a)) / 256;
    const uint32_t b = (s & 255) * a / 256 + (d & 255) * (256 - a) / 256;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Source alphas: random over 0..255, and in stretches of one class (so that
// whole vector groups are transparent, opaque or mixed).
std::vector<uint32_t> source_row(std::mt19937& rng, size_t n, bool stretches) {
    std::vector<uint32_t> s(n);
    uint32_t a = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!stretches || rng() % 12 == 0) {
            const uint32_t pick = rng() % 4;
            a = pick == 0 ? 0 : pick == 1 ? 255 : rng() & 255;
        }
        s[i] = (a << 24) | (rng() & 0xFFFFFF);
    }
    return s;
}

} // namespace

TEST(BlendRows, EveryKernelSetFollowsTheRulePixelByPixel) {
    const auto sets = blend_detail::runnable_blend_kernels();
    ASSERT_FALSE(sets.empty());
    EXPECT_STREQ("base", sets.front()->name);
    for (const blend_detail::BlendKernels* set : sets) {
        SCOPED_TRACE(set->name);
        std::mt19937 rng(2024);
        // Lengths around every vector width, from unaligned starts; the
        // destination's own alpha stays where the source is transparent.
        for (int32_t n = 0; n <= 40; ++n)
            for (int32_t offset : {0, 1, 3})
                for (bool stretches : {false, true}) {
                    std::vector<uint32_t> s = source_row(rng, size_t(n + offset), stretches);
                    std::vector<uint32_t> d(s.size());
                    for (uint32_t& v : d)
                        v = (rng() % 8 == 0 ? 0x80000000u : 0xFF000000u) | (rng() & 0xFFFFFF);
                    std::vector<uint32_t> expected = d;
                    for (size_t i = size_t(offset); i < s.size(); ++i)
                        expected[i] = rule(d[i], s[i]);
                    set->over_opaque(d.data() + offset, s.data() + offset, n);
                    ASSERT_EQ(d, expected) << "n=" << n << " offset=" << offset << " stretches=" << stretches;
                }
        // Every alpha over every destination channel extreme.
        std::vector<uint32_t> s, d;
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

// The blits use the kernels of the instruction set whose fillers the
// rasteriser runs.
TEST(BlendRows, BlitsFollowTheRasterisersChoice) {
    const std::string fillers = raster_detail::runnable_filler_sets().back().name;
    EXPECT_EQ(blend_detail::blend_kernels().name, fillers);
    EXPECT_EQ(blend_detail::runnable_blend_kernels().size(), raster_detail::runnable_filler_sets().size());
}
