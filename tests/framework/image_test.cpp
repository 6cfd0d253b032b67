/*
 * Unit tests for the graphics basics: colour packing, rectangle intersection, outline and span
 * drawing in the Image base class, cel layout and cel rectangles, palette building, and reference
 * counting of shared image handles. RecordingImage overrides only fill_rect, so the base drawing
 * operations are checked by the rectangles they pass to it. The handle test installs a
 * GuardCheckingHost as the global image host and puts the previous host back at the end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/graphics/color.h"
#include "framework/graphics/image.h"
#include "framework/graphics/image_host.h"
#include "tests/common/pixel_guard.h"

using namespace Lark;

TEST(ColorTest, MadeFromOneValue) {
    // Each value is read as 0xAARRGGBB. The first case shows that a zero alpha byte is taken as
    // opaque, and 0x01000000 shows that any non-zero alpha is kept exactly.
    struct Case { uint32_t v; Color expected; } cases[] = {
        {0x00123456u, Color(0x12, 0x34, 0x56, 255)},  // no alpha bits: opaque
        {0x80123456u, Color(0x12, 0x34, 0x56, 128)},
        {0xFF000000u, Color(0, 0, 0, 255)},
        {0x01000000u, Color(0, 0, 0, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Color(c.v), c.expected) << std::hex << c.v;
    EXPECT_EQ(Color(), Color(0, 0, 0, 255));
    // With alpha passed separately, 0 stays fully transparent instead of falling back to opaque.
    EXPECT_EQ(Color(0xFF8040u, 0), Color(255, 128, 64, 0));
    EXPECT_EQ(opaque_white, Color(255, 255, 255, 255));
    EXPECT_NE(Color(255, 255, 255, 254), opaque_white);
    // to_argb packs in the same order: alpha 4 goes in the top byte, then red 1, green 2 and blue
    // 3.
    EXPECT_EQ(Color(1, 2, 3, 4).to_argb(), 0x04010203u);
}

TEST(RectTest, Intersection) {
    // Rects are x, y, width, height. Rects that touch keep the shared edge with a zero extent. A
    // gap of one unit, b at 11 against a ending at 10, collapses every field to zero.
    struct Case { IntRect a, b, expected; } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}},   // touching: width 0 kept
        {{0, 0, 10, 10}, {0, 10, 5, 5}, {0, 10, 5, 0}},
        {{0, 0, 10, 10}, {11, 0, 5, 5}, {0, 0, 0, 0}},    // disjoint: all zero
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        IntRect r = c.a.intersection(c.b);
        EXPECT_EQ(r, c.expected) << r.x << "," << r.y << "," << r.width << "," << r.height;
    }
    // a ends at 1.5 where b begins, so width is 0 at x 1.5. The height is the overlap of y 0..1.5
    // with y 0.5..2.5, which is 1.0.
    FloatRect f = FloatRect(0, 0, 1.5, 1.5).intersection(FloatRect(1.5, 0.5, 2, 2));
    EXPECT_DOUBLE_EQ(f.x, 1.5);
    EXPECT_DOUBLE_EQ(f.width, 0.0);
    EXPECT_DOUBLE_EQ(f.height, 1.0);
    f = FloatRect(0, 0, 1, 1).intersection(FloatRect(2, 2, 1, 1));
    EXPECT_EQ(f.x + f.y + f.width + f.height, 0.0);
}

namespace {
// Records the fill_rect calls that the base operations make.
class RecordingImage : public Image {
public:
    // Only the rectangle is recorded, because the colour and last argument are not compared.
    void fill_rect(const IntRect& r, const Color&, int32_t) override { fills.push_back(r); }
    std::vector<IntRect> fills;
};
} // namespace

TEST(ImageTest, BaseDrawRectAndSpans) {
    RecordingImage image;
    // The outline covers x 10..15 and y 10..13, one past width and height. Top and bottom are 6
    // wide, and the sides cover only rows 11 and 12, so no corner is filled twice.
    image.draw_rect(IntRect(10, 10, 5, 3), opaque_white, 0);
    std::vector<IntRect> expected = {
        {10, 10, 6, 1}, {10, 13, 6, 1}, {10, 11, 1, 2}, {15, 11, 1, 2}};
    EXPECT_EQ(image.fills, expected);

    image.fills.clear();
    // From the expected fills, span {4, 1, 3} becomes the one-row rect at x 1, y 4, width 3.
    ImageSpan spans[2] = {{4, 1, 3}, {5, 2, 7}};
    image.fill_spans(spans, 2, opaque_white, 0);
    expected = {{1, 4, 3, 1}, {2, 5, 7, 1}};
    EXPECT_EQ(image.fills, expected);
}

TEST(ImageTest, CelLayoutAndAnimationCopies) {
    RecordingImage a;
    a.set_cel_layout(2, 3);
    // b's copy must be a separate object with an equal frame_map.
    auto* anim = new CelAnimation;
    anim->frame_map = {0, 1, 2, 1};
    a.set_cel_animation(anim);
    RecordingImage b;
    b.copy_cel_layout(a);
    EXPECT_EQ(b.get_cel_rows(), 2);
    EXPECT_EQ(b.get_cel_columns(), 3);
    ASSERT_NE(b.get_cel_animation(), nullptr);
    EXPECT_NE(b.get_cel_animation(), a.get_cel_animation());  // a deep copy
    EXPECT_EQ(b.get_cel_animation()->frame_map, anim->frame_map);
}

TEST(ImageTest, CelRect) {
    // A 30 by 20 image split into 2 rows and 3 columns gives cels of 10 by 10.
    varnok_test::GuardCheckingHost host;
    MemoryImage image(&host);
    image.create(30, 20);
    image.set_cel_layout(2, 3);
    EXPECT_EQ(image.get_cel_width(), 10);
    EXPECT_EQ(image.get_cel_height(), 10);
    // Cels are numbered row by row. Cel 4 is row 4 / 3 = 1, column 4 % 3 = 1, so it starts at
    // 10,10. Cel 2 is row 0, column 2, at 20,0.
    EXPECT_EQ(image.get_cel_rect(4), IntRect(10, 10, 10, 10));
    EXPECT_EQ(image.get_cel_rect(2), IntRect(20, 0, 10, 10));
}

TEST(PaletteTest, TwoHundredFiftySixColoursButNot257) {
    // The counts straddle the 256-entry table: building must succeed up to 256 distinct colours
    // and fail from 257 on.
    for (int colours : {1, 2, 255, 256, 257, 300}) {
        std::vector<uint32_t> px;
        // Descending values exercise the sorted insertion; each colour twice.
        for (int i = 0; i < colours; ++i)
            px.push_back(0xFF000000u | uint32_t((colours - i) * 7919));
        // The repeat pass must reuse the indices already handed out, not add new entries.
        for (int i = 0; i < colours; ++i)
            px.push_back(0xFF000000u | uint32_t((colours - i) * 7919));
        std::vector<uint8_t> idx(px.size());
        uint32_t table[256] = {};
        bool ok = build_palette(px.data(), int32_t(px.size()), 1, idx.data(), table);
        EXPECT_EQ(ok, colours <= 256) << colours;
        if (!ok)
            continue;
        for (size_t i = 0; i < px.size(); ++i)
            ASSERT_EQ(table[idx[i]], px[i]);
        // Order of first appearance.
        for (int i = 0; i < colours; ++i)
            EXPECT_EQ(idx[size_t(i)], uint8_t(i));
    }
    uint8_t idx = 0;
    uint32_t table[256];
    // Empty input with a null pixel pointer is expected to succeed.
    EXPECT_TRUE(build_palette(nullptr, 0, 0, &idx, table));
}

TEST(SharedImageHandleTest, CountsAndCleanupRequest) {
    varnok_test::GuardCheckingHost host;
    // The image host is global, so the previous one is kept and restored at the end.
    ImageHost* previous = get_image_host();
    set_image_host(&host);
    RecordingImage shared_image;
    SharedImage entry{&shared_image, 0};
    {
        SharedImageHandle a(&entry);
        EXPECT_EQ(entry.ref_count, 1);
        SharedImageHandle b(a);
        EXPECT_EQ(entry.ref_count, 2);
        EXPECT_EQ(b.get_image(), &shared_image);
        b.assign(a);  // assigning the same entry keeps the count
        EXPECT_EQ(entry.ref_count, 2);
        auto* own = new RecordingImage;
        // Assigning a plain image detaches b from the entry: the count drops to 1 and b reports no
        // shared entry.
        b.assign_image(own);
        b.set_owned(true);
        EXPECT_EQ(entry.ref_count, 1);
        EXPECT_EQ(b.get_image(), own);
        EXPECT_EQ(b.get_shared_image(), nullptr);
        EXPECT_EQ(host.cleanup_requests, 0);
    }  // b deletes its own image; a releases the last reference
    EXPECT_EQ(entry.ref_count, 0);
    // Cleanup is requested once, only when the last handle lets go.
    EXPECT_EQ(host.cleanup_requests, 1);
    set_image_host(previous);
}
