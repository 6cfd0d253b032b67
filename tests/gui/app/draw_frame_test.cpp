#include "gui/app/draw_frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"

namespace {

// A 10 x 6 frame whose every pixel tells its column (red) and row (green),
// in steps of 20 (the blit may round a channel down by one).
Lark::MemoryImage frame_picture() {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) pixels.push_back(0xFF000000u | std::uint32_t(x * 20 + 10) << 16 | std::uint32_t(y * 20 + 10) << 8);
    Lark::MemoryImage image(static_cast<Lark::ImageHost*>(nullptr));
    image.set_bits(pixels.data(), 10, 6);
    return image;
}

TEST(DrawFrameFitted, TheCornersCoverTheBoxAnOddWidthTakingMoreFromTheRight) {
    Lark::MemoryImage picture = frame_picture();
    Lark::MemoryImage target(static_cast<Lark::ImageHost*>(nullptr));
    target.create(20, 20);
    target.clear();
    Lark::Graphics g(&target);
    // A box of 7 x 5 at (2, 3): 3 columns from the left edge, 4 from the
    // right; 2 rows from the top, 3 from the bottom.
    tovre::varnok::gui::draw_frame_fitted(g, &picture, 2, 3, 9, 8);
    const std::uint32_t* px = target.get_bits();
    const auto source_of = [&](int x, int y) {
        const std::uint32_t p = px[std::size_t(y) * 20 + std::size_t(x)];
        return std::pair<int, int>(int((p >> 16) & 0xFF) / 20, int((p >> 8) & 0xFF) / 20);
    };
    const int columns[7] = {0, 1, 2, 6, 7, 8, 9};
    const int rows[5] = {0, 1, 3, 4, 5};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(source_of(2 + x, 3 + y), std::make_pair(columns[x], rows[y])) << x << "," << y;
    EXPECT_EQ(px[std::size_t(3) * 20 + 9], 0u) << "nothing right of the box";
    EXPECT_EQ(px[std::size_t(8) * 20 + 2], 0u) << "nothing below the box";
}

TEST(DrawFrameFitted, APictureSmallerThanTheBoxOrNoneDrawsNothing) {
    Lark::MemoryImage picture = frame_picture();
    Lark::MemoryImage target(static_cast<Lark::ImageHost*>(nullptr));
    target.create(20, 20);
    target.clear();
    Lark::Graphics g(&target);
    tovre::varnok::gui::draw_frame_fitted(g, &picture, 0, 0, 11, 4);  // wider than 10
    tovre::varnok::gui::draw_frame_fitted(g, &picture, 0, 0, 4, 7);   // higher than 6
    tovre::varnok::gui::draw_frame_fitted(g, nullptr, 0, 0, 4, 4);
    const std::uint32_t* px = target.get_bits();
    for (int i = 0; i < 400; ++i) ASSERT_EQ(px[i], 0u) << i;
}

}  // namespace
