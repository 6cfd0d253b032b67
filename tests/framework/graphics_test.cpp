/*
 * Tests for the Graphics drawing context, which holds a translation, clip rect, colour, scale and
 * a stack of saved states, and passes drawing calls on to an Image after translating and clipping
 * them. RecordingImage overrides the Image draw methods so that each call only appends a text
 * line, which lets the tests compare the exact calls and arguments the context produces.
 * MemoryImage tests use set_pixels and pixel_at to check real pixels instead. The fixture derives
 * from PixelGuardTest, and the random test checks guard_intact after every draw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/raster/raster.h"
#include "framework/util/matrix.h"
#include "tests/common/pixel_guard.h"

using namespace Lark;
using varnok_test::pixel_at;
using varnok_test::set_pixels;

namespace {

// Gives the "x,y,width,height" form that every expected log string uses, so IntRect(2, 3, 5, 4)
// becomes "2,3,5,4".
std::string rect_text(const IntRect& r) {
    std::ostringstream s;
    s << r.x << "," << r.y << "," << r.width << "," << r.height;
    return s.str();
}

// An image that records the operations the drawing context calls.
class RecordingImage : public Image {
public:
    // The size given here becomes the context's starting clip, which
    // ClipOnlyShrinksAndStatesComeBack reads back as (0, 0, 100, 80).
    RecordingImage(int32_t w, int32_t h) { set_size(w, h); }
    // Colour and mode are unnamed, so fills and rects log only their rect.
    void fill_rect(const IntRect& r, const Color&, int32_t) override {
        log.push_back("fill " + rect_text(r));
    }
    void draw_rect(const IntRect& r, const Color&, int32_t) override {
        log.push_back("rect " + rect_text(r));
    }
    // The doubles are streamed with the stream's default formatting, so a clipped end at 4.0 logs
    // as "4", as the expected strings require.
    void draw_line(double x1, double y1, double x2, double y2, const Color&, int32_t) override {
        std::ostringstream s;
        s << "line " << x1 << "," << y1 << "," << x2 << "," << y2;
        log.push_back(s.str());
    }
    // This is the only override that keeps the colour, which lets a test see whether an image draw
    // was tinted.
    void draw_image(Image*, int32_t x, int32_t y, const IntRect& src, const Color& c,
                    int32_t) override {
        log.push_back("image " + std::to_string(x) + "," + std::to_string(y) + " " + rect_text(src));
        colors.push_back(c);
    }
    void draw_image_mirrored(Image*, int32_t x, int32_t y, const IntRect& src, const Color&,
                             int32_t) override {
        log.push_back("mirror " + std::to_string(x) + "," + std::to_string(y) + " " + rect_text(src));
    }
    // The clip is logged as well, and " quick" is added only when the quick flag is set.
    void draw_image_stretched(Image*, const IntRect& d, const IntRect& s, const IntRect& clip,
                              const Color&, int32_t, bool quick) override {
        log.push_back("stretch " + rect_text(d) + " " + rect_text(s) + " " + rect_text(clip) +
                      (quick ? " quick" : ""));
    }
    // Only the destination and source rects are logged. The clip and flag are dropped.
    void draw_image_stretched_mirrored(Image*, const IntRect& d, const IntRect& s, const IntRect&,
                                       const Color&, int32_t, bool) override {
        log.push_back("stretch-mirror " + rect_text(d) + " " + rect_text(s));
    }
    // The angle and the rotation centre are logged after the source rect.
    void draw_image_rotated(Image*, float x, float y, const IntRect& s, const IntRect&,
                            const Color&, int32_t, double angle, float cx, float cy) override {
        std::ostringstream o;
        o << "rotated " << x << "," << y << " " << rect_text(s) << " " << angle << " " << cx << ","
          << cy;
        log.push_back(o.str());
    }
    void draw_image_at_float(Image*, float x, float y, const IntRect& s, const IntRect&,
                             const Color&, int32_t) override {
        std::ostringstream o;
        o << "float " << x << "," << y << " " << rect_text(s);
        log.push_back(o.str());
    }
    // The matrix and clip are not logged. The source rect follows the position, and " smooth" is
    // added only when the flag is set.
    void draw_image_matrix(Image*, float x, float y, const Matrix3x3&, const IntRect&,
                           const Color&, int32_t, const IntRect& s, bool smooth) override {
        std::ostringstream o;
        o << "matrix " << x << "," << y << " " << rect_text(s) << (smooth ? " smooth" : "");
        log.push_back(o.str());
    }
    // Holds one line per intercepted call, in call order.
    std::vector<std::string> log;
    // Holds one entry per draw_image call only, so its indices count plain image draws.
    std::vector<Color> colors;
};

class GraphicsTest : public varnok_test::PixelGuardTest {};

} // namespace

// A colour with alpha 0 leaves both the fill and the rect outline at 0. The line from (0,0) to
// (3,3) passes through (1,1) but not (1,0).
TEST_F(GraphicsTest, AlphaZeroFillsNothingButLinesStillReachTheImage) {
    MemoryImage image;
    set_pixels(image, 4, 4, {}, 0);
    Graphics g(&image);
    g.set_color(Color(255, 255, 255, 0));
    g.fill_rect(0, 0, 4, 4);
    g.draw_rect(0, 0, 3, 3);
    EXPECT_EQ(pixel_at(image, 0, 0), 0u);
    g.draw_line(0, 0, 3, 3);
    EXPECT_EQ(pixel_at(image, 1, 1), 0xFF000000u);  // lines always leave alpha 255
    EXPECT_EQ(pixel_at(image, 1, 0), 0u);
}

// Both +0.7 and -0.7 become 0, so the 1x1 fill lands on (0,0). Flooring -0.7 would give -1, which
// would place the fill off the image.
TEST_F(GraphicsTest, TranslationIsTruncatedTowardZero) {
    for (float t : {0.7f, -0.7f}) {
        MemoryImage image;
        set_pixels(image, 3, 3, {}, 0);
        Graphics g(&image);
        g.trans_x = t;
        g.trans_y = t;
        g.set_color(Color(1, 2, 3));
        g.fill_rect(0, 0, 1, 1);
        // Color(1, 2, 3) with no alpha argument reads back as 0xFF010203.
        EXPECT_EQ(pixel_at(image, 0, 0), 0xFF010203u) << t;
        EXPECT_EQ(pixel_at(image, 1, 1), 0u);
    }
}

// The clip given in local coordinates is moved by the current translation and intersected with the
// current clip. pop_state restores the clip and colour that were saved at push time.
TEST_F(GraphicsTest, ClipOnlyShrinksAndStatesComeBack) {
    RecordingImage image(100, 80);
    Graphics g(&image);
    EXPECT_EQ(g.get_clip_rect(), IntRect(0, 0, 100, 80));
    g.translate(10, 5);
    g.push_state();
    // (0, 0, 50, 50) plus the translation (10, 5) gives (10, 5, 50, 50).
    g.set_clip_rect(0, 0, 50, 50);
    EXPECT_EQ(g.get_clip_rect(), IntRect(10, 5, 50, 50));
    g.set_clip_rect(-100, -100, 1000, 1000);  // cannot widen
    EXPECT_EQ(g.get_clip_rect(), IntRect(10, 5, 50, 50));
    g.set_color(Color(1, 2, 3));
    // The colour set after push_state is undone here and returns to Color().
    g.pop_state();
    EXPECT_EQ(g.get_clip_rect(), IntRect(0, 0, 100, 80));
    EXPECT_EQ(g.get_color(), Color());
    g.pop_state();  // empty stack: unchanged
    EXPECT_EQ(g.get_clip_rect(), IntRect(0, 0, 100, 80));
    // The translation was set before push_state, so the pop leaves it in place.
    EXPECT_EQ(g.trans_x, 10.0f);
    // create_copy returns an owned pointer. The copy keeps the translation but starts with no
    // saved states.
    std::unique_ptr<Graphics> copy(g.create_copy());
    EXPECT_EQ(copy->trans_y, 5.0f);
    EXPECT_EQ(copy->saved_state_count(), 0u);
}

// The rect covers x 2..7 and y 3..7. The clip of width 7 covers x 0..6, so the right edge at x 7
// is dropped. That leaves the top fill at y 3, the bottom fill at y 7 = 3 + 4, and the left side
// covering rows 4..6: three fills in all.
TEST_F(GraphicsTest, DrawRectInsideTheClipIsOneCallElseFourClippedFills) {
    RecordingImage image(20, 20);
    Graphics g(&image);
    g.set_color(Color(9, 9, 9));
    g.draw_rect(2, 3, 5, 4);
    EXPECT_EQ(image.log, (std::vector<std::string>{"rect 2,3,5,4"}));
    image.log.clear();
    g.set_clip_rect(0, 0, 7, 20);
    g.draw_rect(2, 3, 5, 4);
    EXPECT_EQ(image.log, (std::vector<std::string>{"fill 2,3,5,1", "fill 2,7,5,1", "fill 2,4,1,3"}));
}

// clip_line rewrites its four coordinates in place and returns false when no part of the segment
// lies in the clip. The last pixel of the clip is x + width - 1, so a clip of (0, 0, 5, 10) cuts x
// at 0 and 4. In the last case, the line x + y = 10 is cut to y 9 at x 1 and to x 9 at y 1.
TEST(ClipLineTest, Table) {
    struct Case {
        double x1, y1, x2, y2;
        IntRect clip;
        bool kept;
        double ex1, ey1, ex2, ey2;
    } cases[] = {
        {-10, 5, 10, 5, {0, 0, 5, 10}, true, 0, 5, 4, 5},
        {10, 5, -10, 5, {0, 0, 5, 10}, true, 0, 5, 4, 5},     // swapped into x order
        {-10, 5, -1, 5, {0, 0, 5, 10}, false, 0, 0, 0, 0},
        {6, 5, 8, 5, {0, 0, 5, 10}, false, 0, 0, 0, 0},
        {4, -5, 4, 20, {0, 0, 5, 10}, true, 4, 0, 4, 9},
        {4, 0, 4, 9, {0, 0, 5, 10}, true, 4, 0, 4, 9},         // on the last pixel: kept
        {-2, -2, 12, 12, {0, 0, 10, 10}, true, 0, 0, 9, 9},
        {0, 10, 10, 0, {0, 0, 10, 10}, true, 9, 1, 1, 9},
    };
    // Copies into mutable locals because clip_line writes through its arguments.
    for (const Case& c : cases) {
        double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        bool kept = Graphics::clip_line(x1, y1, x2, y2, c.clip);
        ASSERT_EQ(kept, c.kept) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        // The coordinates are not compared for a rejected segment.
        if (!kept)
            continue;
        EXPECT_DOUBLE_EQ(x1, c.ex1);
        EXPECT_DOUBLE_EQ(y1, c.ey1);
        EXPECT_DOUBLE_EQ(x2, c.ex2);
        EXPECT_DOUBLE_EQ(y2, c.ey2);
    }
}

// The translation of -20 turns 10..30 into -10..10 at y 5. The 5-wide image then cuts this to
// 0..4, the same as the first clip_line case.
TEST_F(GraphicsTest, LinesAreClippedAndTranslated) {
    RecordingImage image(5, 10);
    Graphics g(&image);
    g.translate(-20, 0);
    g.draw_line(10, 5, 30, 5);
    EXPECT_EQ(image.log, (std::vector<std::string>{"line 0,5,4,5"}));
}

// With a translation of (-3, 45), the 10x8 sprite drawn at (0, 0) starts at x -3. Its left 3
// columns are cut, giving source x 3 and width 7. Its bottom reaches 53 against a height of 50, so
// only 5 rows remain. The part at x 5 lands at 2, and its height is likewise cut to 5.
TEST_F(GraphicsTest, ImageDrawsAreClippedWithTheSourceRectOffset) {
    RecordingImage image(50, 50);
    RecordingImage sprite(10, 8);
    Graphics g(&image);
    g.translate(-3, 45);
    g.draw_image(&sprite, 0, 0);
    g.draw_image_part(&sprite, 5, 0, IntRect(2, 2, 6, 6));
    g.draw_image_part(&sprite, 5, 0, IntRect(5, 0, 6, 6));  // past the right edge: nothing
    g.draw_image_part(&sprite, 5, 0, IntRect(0, 3, 6, 6));  // past the bottom: nothing
    EXPECT_EQ(image.log, (std::vector<std::string>{"image 0,45 3,0,7,5", "image 2,45 2,2,6,5"}));
    // The colour is opaque white unless images are tinted.
    g.set_color(Color(1, 2, 3, 4));
    // The position (3, -45) cancels the translation, so the whole sprite fits. This adds colour
    // entries 2 and 3.
    g.draw_image(&sprite, 3, -45);
    g.set_tint_images(true);
    g.draw_image(&sprite, 3, -45);
    ASSERT_EQ(image.colors.size(), 4u);
    EXPECT_EQ(image.colors[2], opaque_white);
    EXPECT_EQ(image.colors[3], Color(1, 2, 3, 4));
}

// The destination x -2 is clipped by 2, so the source width goes from 6 to 4 while its x stays at
// 1.
TEST_F(GraphicsTest, MirroredPartMeasuresTheSourceFromItsRightEdge) {
    RecordingImage image(50, 50);
    RecordingImage sprite(10, 8);
    Graphics g(&image);
    g.draw_image_mirror_part(&sprite, -2, 0, IntRect(1, 0, 6, 8), true);
    // Clipped by 2 on the left: those are the source's rightmost 2 columns.
    EXPECT_EQ(image.log, (std::vector<std::string>{"mirror 0,0 1,0,4,8"}));
}

TEST_F(GraphicsTest, ScaledDrawsBecomeStretches) {
    RecordingImage image(100, 100);
    RecordingImage sprite(10, 7);
    Graphics g(&image);
    g.set_scale(1.5f, 0.5f);
    g.set_scale_origin(10, 10);
    g.set_quick_stretch(true);
    // The clip passes through unchanged as the whole 100x100 image, and the quick flag set above
    // is carried into the stretch call.
    g.draw_image(&sprite, 20, 21);
    // x: floor((20 - 10) * 1.5) + 10 = 25; y: floor((21 - 10) * 0.5) + 10 = 15;
    // size ceil(15) x ceil(3.5).
    EXPECT_EQ(image.log, (std::vector<std::string>{"stretch 25,15,15,4 0,0,10,7 0,0,100,100 quick"}));
    image.log.clear();
    g.set_scale(1, 1);
    // Even at scale 1, a sized draw goes through stretch with the whole sprite as its source. The
    // quick setting is still in effect.
    g.draw_image_sized(&sprite, 1, 2, 30, 40);
    EXPECT_EQ(image.log, (std::vector<std::string>{"stretch 1,2,30,40 0,0,10,7 0,0,100,100 quick"}));
}

TEST_F(GraphicsTest, NineSliceTilesEdgesAndCutsTheLastTile) {
    RecordingImage image(200, 200);
    RecordingImage skin(30, 30);
    Graphics g(&image);
    // The 95x40 destination gets 10-pixel corners, placed at x 95 - 10 = 85 and y 40 - 10 = 30, as
    // the corner strings below show.
    g.draw_nine_slice(IntRect(0, 0, 30, 30), IntRect(0, 0, 95, 40), &skin);
    std::vector<std::string> top;
    // ",0 10,0," matches draws at destination y 0 that take their source from (10, 0), which picks
    // out the top-edge tiles. The corners take their source from x 0 or x 20, so they are
    // excluded.
    for (const std::string& s : image.log)
        if (s.rfind("image ", 0) == 0 && s.find(",0 10,0,") != std::string::npos)
            top.push_back(s);
    // 8 tiles of width 10 from x 10; the last is cut to 5 by the clip at 85.
    std::vector<std::string> expected;
    for (int i = 0; i < 7; ++i)
        expected.push_back("image " + std::to_string(10 + 10 * i) + ",0 10,0,10,10");
    expected.push_back("image 80,0 10,0,5,10");
    EXPECT_EQ(top, expected);
    // Corners drawn once each.
    for (const char* corner : {"image 0,0 0,0,10,10", "image 85,0 20,0,10,10",
                               "image 0,30 0,20,10,10", "image 85,30 20,20,10,10"})
        EXPECT_EQ(std::count(image.log.begin(), image.log.end(), corner), 1) << corner;
    // Two rows of middle tiles (dh - 2g = 20), eight columns.
    int middle = 0;
    // " 10,10," matches source rects that start at (10, 10), which counts the middle tiles.
    for (const std::string& s : image.log)
        if (s.find(" 10,10,") != std::string::npos)
            ++middle;
    EXPECT_EQ(middle, 16);
}

// Each 3x3 block of the skin has its own colour, so every pixel in the destination shows which
// slice it came from. The destination (1, 1, 14, 10) covers x 1..14 and y 1..10, and its corners
// are 3 pixels wide.
TEST_F(GraphicsTest, NineSliceOnPixels) {
    MemoryImage skin;
    std::vector<uint32_t> px(9 * 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            px[size_t(y * 9 + x)] = 0xFF000000u | uint32_t((x / 3) * 0x40 + (y / 3) * 0x4000);
    set_pixels(skin, 9, 9, px);
    MemoryImage dest;
    set_pixels(dest, 20, 20, {}, 0xFFFFFFFF);
    Graphics g(&dest);
    g.draw_nine_slice_image(IntRect(1, 1, 14, 10), &skin);
    EXPECT_EQ(pixel_at(dest, 1, 1), 0xFF000000u);       // top-left corner
    // The right corner starts at 1 + 14 - 3 = 12, so x 14 reads from the skin's third column.
    EXPECT_EQ(pixel_at(dest, 14, 1), 0xFF000080u);      // top-right corner
    // The top edge runs over x 4..11 in tiles of 3 (4-6, 7-9, 10-12). The last tile is cut at 11,
    // which still reads from the middle column.
    EXPECT_EQ(pixel_at(dest, 11, 1), 0xFF000040u);      // top edge, last tile
    EXPECT_EQ(pixel_at(dest, 7, 6), 0xFF004040u);       // middle
    EXPECT_EQ(pixel_at(dest, 14, 10), 0xFF008080u);     // bottom-right corner
    EXPECT_EQ(pixel_at(dest, 15, 5), 0xFFFFFFFFu);      // outside
}

TEST_F(GraphicsTest, SimpleTransformsPickTheirDraw) {
    RecordingImage image(100, 100);
    RecordingImage sprite(10, 6);
    Graphics g(&image);
    Matrix3x3 m;
    const IntRect src(0, 0, 10, 6);

    SimpleTransform none;
    none.pre_x = 1;
    none.post_y = 2;
    // The final flag set to false gives an integer placement.
    g.draw_image_transformed(&sprite, none, m, src, 20, 30, false);
    // With the flag set to true, the same transform gives a float draw at 16.5, 29.5, with no
    // truncation.
    g.draw_image_transformed(&sprite, none, m, src, 20, 30, true);

    SimpleTransform rot;
    rot.has_rotation = true;
    rot.rotation = 0.5f;
    g.draw_image_transformed(&sprite, rot, m, src, 20, 30, false);

    SimpleTransform mirror;
    mirror.has_scale = true;
    mirror.scale_x = -1;
    g.draw_image_transformed(&sprite, mirror, m, src, 20, 30, false);

    SimpleTransform scale;
    scale.has_scale = true;
    scale.scale_x = 2;
    scale.scale_y = 0.5f;
    g.draw_image_transformed(&sprite, scale, m, src, 20, 30, false);

    SimpleTransform full;
    full.full = true;
    g.draw_image_transformed(&sprite, full, m, src, 20, 30, false);

    // The rotation and mirror draws are placed at 20 - 5 = 15 and 30 - 3 = 27, with the centre at
    // half of 10x6. The scale draw covers 10 * 2 = 20 by 6 * 0.5 = 3, at x 20 - 10 = 10 and y 30 -
    // 1.5 = 28.5, which becomes 28. The full transform goes to the matrix draw at the raw
    // position.
    EXPECT_EQ(image.log, (std::vector<std::string>{
                             "image 16,29 0,0,10,6",  // trunc(20 + 1 - 5 + 0.5), trunc(30 + 2 - 3 + 0.5)
                             "float 16.5,29.5 0,0,10,6",
                             "rotated 15,27 0,0,10,6 0.5 5,3",
                             "mirror 15,27 0,0,10,6",
                             "stretch 10,28,20,3 0,0,10,6 0,0,100,100",
                             "matrix 20,30 0,0,10,6",
                         }));
}

// A transform built only by translating gives a plain image draw, a rotation alone gives a rotated
// draw, and a scale alone gives a stretch. The mixed chain reports is_full and gives a matrix
// draw. Only the kind of each call is checked here.
TEST_F(GraphicsTest, AffineTransformTakesItsSimpleFormOrItsMatrix) {
    RecordingImage image(100, 100);
    RecordingImage sprite(10, 6);
    Graphics g(&image);
    const IntRect src(0, 0, 10, 6);

    AffineTransform shifted;
    shifted.translate(1, 2);
    g.draw_image_transformed(&sprite, shifted, src, 20, 30, false);

    AffineTransform turned;
    turned.rotate(0.5f);
    g.draw_image_transformed(&sprite, turned, src, 20, 30, false);

    AffineTransform stretched;
    stretched.scale(2, 0.5f);
    g.draw_image_transformed(&sprite, stretched, src, 20, 30, false);

    AffineTransform full;
    full.rotate(0.5f);
    full.scale(2, 2);
    full.translate(3, 4);
    full.rotate(0.25f);
    ASSERT_TRUE(full.is_full());
    g.draw_image_transformed(&sprite, full, src, 20, 30, false);

    ASSERT_EQ(image.log.size(), 4u);
    EXPECT_EQ(image.log[0].substr(0, 6), "image ");
    EXPECT_EQ(image.log[1].substr(0, 8), "rotated ");
    EXPECT_EQ(image.log[2].substr(0, 8), "stretch ");
    EXPECT_EQ(image.log[3].substr(0, 7), "matrix ");
}

// With no destination, the clip is empty, so every draw is cut away and the sprite is never read.
TEST_F(GraphicsTest, NullDestinationDrawsNothing) {
    Graphics g(nullptr);
    EXPECT_EQ(g.get_clip_rect(), IntRect(0, 0, 0, 0));
    MemoryImage sprite;
    set_pixels(sprite, 2, 2, {}, 0xFFFFFFFF);
    g.fill_rect(0, 0, 5, 5);
    g.draw_line(0, 0, 5, 5);
    g.draw_image(&sprite, 0, 0);
    g.draw_nine_slice_image(IntRect(0, 0, 10, 10), &sprite);
    EXPECT_FALSE(sprite.was_drawn_from());
}

// The translation and clip leave only row 3, at x 3..4. Sprite pixel (1, 0) is 0x00000000, so
// pixel (4, 3) keeps its black.
TEST_F(GraphicsTest, DrawingThroughTheContextOntoPixels) {
    MemoryImage sprite;
    set_pixels(sprite, 2, 2, {0xFF112233, 0x00000000, 0xFF445566, 0xFF778899});
    MemoryImage dest;
    set_pixels(dest, 6, 6, {}, 0xFF000000);
    Graphics g(&dest);
    g.translate(3, 3);
    g.set_clip_rect(0, 0, 2, 1);
    g.draw_image(&sprite, 0, 0);
    EXPECT_EQ(pixel_at(dest, 3, 3), 0xFF112233u);
    EXPECT_EQ(pixel_at(dest, 4, 3), 0xFF000000u);
    EXPECT_EQ(pixel_at(dest, 3, 4), 0xFF000000u);  // clipped
    EXPECT_TRUE(sprite.was_drawn_from());
}

// Each iteration mixes direct Image calls, which get raw and often negative rects and clips, with
// Graphics calls. A random source is used: the paletted image about one time in four, and
// otherwise the destination itself about one time in six.
TEST_F(GraphicsTest, RandomDrawsStayInsideTheirBuffers) {
    // Seeded random calls, many of them with rects, positions and angles far
    // outside the images; the address sanitizer and the guard words watch.
    std::mt19937 rng(1234);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    MemoryImage dest;
    set_pixels(dest, 23, 17, {}, 0xFF000000);
    MemoryImage sprite;
    std::vector<uint32_t> px(size_t(9 * 7));
    for (uint32_t& v : px)
        v = uint32_t(rng());
    set_pixels(sprite, 9, 7, px);
    MemoryImage paletted;
    set_pixels(paletted, 5, 4, {}, 0x80FF00FF);
    // The paletted image gives the draws a second source format.
    ASSERT_TRUE(paletted.palettize());
    Graphics g(&dest);
    // This is called once, before the loop that issues triangle draws.
    fill_triangle_variant_table();
    for (int i = 0; i < 3000; ++i) {
        Image* src = pick(0, 3) == 0 ? static_cast<Image*>(&paletted)
                                     : (pick(0, 5) == 0 ? static_cast<Image*>(&dest) : &sprite);
        IntRect r(pick(-12, 12), pick(-12, 12), pick(-3, 30), pick(-3, 30));
        IntRect clip(pick(-30, 30), pick(-30, 30), pick(-5, 60), pick(-5, 60));
        // Alpha is forced to 255 about one time in four. Otherwise it is random, including 0.
        Color c(pick(0, 255), pick(0, 255), pick(0, 255), pick(0, 3) == 0 ? 255 : pick(0, 255));
        int mode = pick(0, 2);
        // The float positions run from -40 to 40 in steps of 0.1.
        float fx = float(pick(-400, 400)) / 10, fy = float(pick(-400, 400)) / 10;
        switch (pick(0, 12)) {
        case 0: dest.draw_image(src, pick(-20, 30), pick(-20, 30), r, c, mode); break;
        case 1: dest.draw_image_stretched(src, IntRect(pick(-20, 20), pick(-20, 20), pick(-5, 50), pick(-5, 50)),
                                          r, clip, c, mode, pick(0, 1) == 1); break;
        case 2: dest.draw_image_rotated(src, fx, fy, r, clip, c, mode, pick(-700, 700) / 100.0,
                                        float(pick(-10, 20)), float(pick(-10, 20))); break;
        case 3: dest.draw_line(fx, fy, pick(-50, 50) / 1.5, pick(-50, 50) / 1.5, c, mode); break;
        case 4: dest.draw_line_smooth(fx, fy, pick(-50, 50) / 1.5, pick(-50, 50) / 1.5, c, mode); break;
        case 5: dest.fill_rect(r, c, mode); break;
        case 6: {
            // push_state and pop_state stop the random translation, clip, colour and tint from
            // piling up across iterations in the shared context.
            g.push_state();
            g.translate(pick(-10, 10), pick(-10, 10));
            g.set_clip_rect(clip.x, clip.y, clip.width, clip.height);
            g.set_color(c);
            g.set_tint_images(pick(0, 1) == 1);
            g.draw_image(src, pick(-20, 20), pick(-20, 20));
            g.draw_rect(r.x, r.y, r.width, r.height);
            g.draw_line(r.x, r.y, pick(-40, 40), pick(-40, 40));
            g.pop_state();
            break;
        }
        case 7: g.draw_nine_slice(r, IntRect(pick(-10, 10), pick(-10, 10), pick(-5, 40), pick(-5, 40)), src); break;
        case 8: dest.draw_image_at_float(src, fx, fy, r, clip, c, mode); break;
        case 9: {
            ImageSpan spans[3] = {{pick(-3, 20), pick(-5, 25), pick(-2, 30)},
                                  {pick(-3, 20), pick(-5, 25), pick(-2, 30)},
                                  {pick(-3, 20), pick(-5, 25), pick(-2, 30)}};
            std::vector<uint8_t> mask(size_t(100 * 100), uint8_t(pick(0, 255)));
            // The mask covers (-40, -40) .. (60, 60).
            dest.fill_spans_masked(spans, 3, c, mode, mask.data(), -40, -40, 100, 0);
            break;
        }
        case 10: dest.clear_rect(r); break;
        case 11: {
            // A fresh context is used so that the random scale never reaches g.
            Graphics scaled(&dest);
            scaled.set_scale(float(pick(1, 30)) / 10, float(pick(1, 30)) / 10);
            scaled.set_clip_rect(clip.x, clip.y, clip.width, clip.height);
            scaled.draw_image_part(src, pick(-20, 20), pick(-20, 20), r);
            break;
        }
        case 12: {
            Matrix3x3 m;
            m.rotate(float(pick(-300, 300)) / 100);
            m.scale(float(pick(-30, 30)) / 10, float(pick(-30, 30)) / 10);
            IntRect inside(pick(0, 4), pick(0, 3), pick(1, 5), pick(1, 4));
            dest.draw_image_matrix(src, fx, fy, m, clip, c, mode, inside, pick(0, 1) == 1);
            TriVertex tri[1][3] = {{{fx, fy, 0, 0, uint32_t(rng())},
                                    {float(pick(-30, 50)), float(pick(-30, 50)), 1, 0, 0},
                                    {float(pick(-30, 50)), float(pick(-30, 50)), 0, 1, 0}}};
            // The source is sometimes null, so triangles are drawn both with and without an image.
            dest.draw_image_triangles(pick(0, 1) ? src : nullptr, tri, 1, clip, c, mode, 0.5f, -0.5f,
                                      pick(0, 1) == 1);
            break;
        }
        }
        // ASSERT stops at the first iteration that breaks a guard word and reports i to identify
        // it.
        ASSERT_TRUE(varnok_test::guard_intact(dest)) << i;
    }
}

// The translation (2, 3) moves each position: (10, 20) becomes (12, 23), and (1.25, 2.5) becomes
// (3.25, 5.5). The 11x7 sprite turns about (5, 3), the 4x3 part about (2, 1), and
// draw_image_rotated_about keeps its explicit (7, 8).
TEST_F(GraphicsTest, RotatedFloatAndMatrixDrawsAreTranslated) {
    RecordingImage image(100, 100);
    RecordingImage sprite(11, 7);
    Graphics g(&image);
    g.translate(2, 3);
    g.draw_image_rotated(&sprite, 10, 20, 0.25);
    IntRect part(1, 1, 4, 3);
    g.draw_image_rotated(&sprite, 10, 20, 0.25, &part);
    g.draw_image_rotated_about(&sprite, 10, 20, 1.5, 7, 8, &part);
    g.draw_image_at_float(&sprite, 1.25f, 2.5f);
    g.set_smooth_transform(true);
    // set_smooth_transform is what adds " smooth". The matrix position (4, 5) becomes (6, 8).
    g.draw_image_matrix(&sprite, Matrix3x3(), part, 4, 5);
    EXPECT_EQ(image.log, (std::vector<std::string>{
                             "rotated 12,23 0,0,11,7 0.25 5,3",  // centre in integer halves
                             "rotated 12,23 1,1,4,3 0.25 2,1",
                             "rotated 12,23 1,1,4,3 1.5 7,8",
                             "float 3.25,5.5 0,0,11,7",
                             "matrix 6,8 1,1,4,3 smooth",
                         }));
}
