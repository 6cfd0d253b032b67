// Stretched, mirrored and rotated drawing into surfaces, and the frame the
// display presents.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "display_fixture.h"
#include "framework/graphics/graphics.h"

namespace {

using Lark::Color;
using Lark::DDImage;
using Lark::DisplayFormat;
using Lark::IntRect;
using Lark::MemoryImage;

// Reads the image's surface pixels back in the display's native layout through the fixture. An
// empty result is recorded as a failure but still returned, so the caller's own checks go on from
// there.
std::vector<uint32_t> raw_pixels(DDImage& img) {
    std::vector<uint32_t> px = display_test::surface_pixels(img);
    EXPECT_FALSE(px.empty());
    return px;
}

// Gives every destination pixel one known colour, so each pixel a draw leaves alone can be matched
// against the same pixel read back before the draw.
void opaque_dest(DDImage& dst, int32_t w, int32_t h, uint32_t argb) {
    std::vector<uint32_t> px(size_t(w) * size_t(h), argb);
    dst.set_bits(px.data(), w, h);
}

// Builds w x h pixels row by row, with red ramping by x*60, green by y*70 and blue by (x+y)*30;
// the tests keep the sizes small.
std::vector<uint32_t> checker(int32_t w, int32_t h, bool with_alpha) {
    std::vector<uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Without alpha every pixel is opaque; with it alpha varies, for example 230 at (2,1)
            // and 0 at (0,0), so the transparent-pixel branches are reached too.
            uint32_t a = with_alpha ? uint32_t((x * 90 + y * 50) % 256) : 255u;
            px.push_back(a << 24 | uint32_t(x * 60) << 16 | uint32_t(y * 70) << 8 | uint32_t((x + y) * 30));
        }
    return px;
}

// Stretch member rule per pixel (fast flag), over a native source value.
uint32_t ref_stretch(const DisplayFormat& f, uint32_t o, uint32_t v, const Color& c, bool additive) {
    // The untinted branches are taken only for a colour equal to opaque_white; any other colour,
    // including white with a lower alpha, goes through the tinted arithmetic below.
    const bool white = c == Lark::opaque_white;
    uint32_t out = 0;
    // Untinted normal draw: each destination channel keeps (256 - A)/256 in place, and the native
    // source value is then added whole, so its colour bits count as already weighted by alpha.
    if (!additive && white) {
        const uint32_t A = v >> 24;
        // A fully transparent source pixel leaves the destination unchanged.
        if (A == 0)
            return o;
        for (int ch = 0; ch < 3; ++ch)
            out += (((o & f.mask[ch]) * (256 - A)) >> 8) & f.mask[ch];
        // On 16 bits the sum is cut to the low 16 bits, which drops the alpha byte kept above the
        // colour; on 32 bits that byte stays in the result.
        return (out + v) & (f.bits == 32 ? 0xFFFFFFFFu : 0xFFFFu);
    }
    const uint32_t ca = uint32_t(c.alpha);
    // Each colour channel scaled by the colour's alpha; for Color(200, 100, 50, 160) that is 125,
    // 62 and 31.
    const uint32_t cm[3] = {ca * uint32_t(c.red) / 255, ca * uint32_t(c.green) / 255, ca * uint32_t(c.blue) / 255};
    if (!additive) {
        // The pixel's coverage is its alpha times the colour's alpha over 255; for example source
        // alpha 90 under colour alpha 160 gives 56, so the old pixel keeps 200/256.
        const uint32_t K = (v >> 24) * ca / 255;
        if (K == 0)
            return o;
        for (int ch = 0; ch < 3; ++ch) {
            const uint32_t m = f.mask[ch];
            // Channels are blended in place under their masks without being shifted down; the & m
            // after the shift drops what the products spill below the channel. The source channel
            // is weighted by cm alone, not by K.
            out += (((o & m) * (256 - K) + (v & m) * cm[ch]) >> 8) & m;
        }
        return out;
    }
    // Additive draws skip a source value that is zero in every bit, alpha included.
    if (v == 0)
        return o;
    for (int ch = 0; ch < 3; ++ch) {
        // N is the channel's largest value, such as 31 for a 5-bit channel, 63 for 565 green or
        // 255 for 8 bits.
        const uint32_t m = f.mask[ch], N = (1u << f.count[ch]) - 1;
        const int h = f.shift[ch];
        // White adds the two channel values directly; a tint first scales the source channel by
        // cm/256, e.g. 200 * 125 / 256 = 97, plus an old 64 gives 161. Either sum is clamped to N,
        // so the add saturates.
        const uint32_t idx = white ? ((o & m) + (v & m)) >> h : ((v & m) >> h) * cm[ch] / 256 + ((o & m) >> h);
        out |= std::min(idx, N) << h;
    }
    return out;
}

// Every pixel of an 8 x 5 destination, drawn and not, is compared with ref_stretch across scale,
// clip, colour, additive and mirroring, on 16- and 32-bit displays.
TEST(SurfaceStretch, MembersStretchASourceByTheirRules) {
    // The varied alpha includes 0 at (0,0), which exercises the unchanged-pixel branch of each
    // rule.
    const std::vector<uint32_t> spx = checker(3, 2, true);
    // Doubled; and kept at its size (whole, and a part clipped on the
    // left), which the plain blit draws for a white normal stretch.
    struct Case {
        // dest is src scaled by the whole number `scale`; clip may cut dest, as in the third case,
        // where only column 4 of dest 3..4 is inside the clip.
        IntRect src, dest, clip;
        int scale;
    } cases[] = {{IntRect(0, 0, 3, 2), IntRect(1, 0, 6, 4), IntRect(0, 0, 8, 5), 2},
                 {IntRect(0, 0, 3, 2), IntRect(2, 1, 3, 2), IntRect(0, 0, 8, 5), 1},
                 {IntRect(1, 0, 2, 2), IntRect(3, 2, 2, 2), IntRect(4, 0, 4, 5), 1}};
    for (const Case& k : cases) {
        for (int bits : {16, 32}) {
            auto d = display_test::make_display(bits);
            const DisplayFormat& f = d->format();
            for (const Color& c : {Color(255, 255, 255), Color(200, 100, 50, 160)}) {
                for (bool additive : {false, true}) {
                    for (bool mirrored : {false, true}) {
                        // A fresh source and destination for each combination, so `before` never
                        // holds an earlier draw.
                        MemoryImage src(static_cast<Lark::ImageHost*>(nullptr));
                        src.set_bits(spx.data(), 3, 2);
                        DDImage dst(d.get());
                        opaque_dest(dst, 8, 5, 0xFF4080C0u);
                        const std::vector<uint32_t> before = raw_pixels(dst);
                        if (mirrored)
                            dst.draw_image_stretched_mirrored(&src, k.dest, k.src, k.clip, c, additive, true);
                        else
                            dst.draw_image_stretched(&src, k.dest, k.src, k.clip, c, additive, true);
                        const std::vector<uint32_t> after = raw_pixels(dst);
                        // The native pixels the draw used, read in the display's format; the
                        // source is 3 wide, which is the row stride below.
                        const uint32_t* native = src.get_native_data(f.native());
                        // Only the part of dest inside the clip may change; everything else must
                        // equal `before`.
                        const IntRect drawn = k.dest.intersection(k.clip);
                        for (int y = 0; y < 5; ++y)
                            for (int x = 0; x < 8; ++x) {
                                const uint32_t o = before[size_t(y * 8 + x)];
                                uint32_t want = o;
                                if (x >= drawn.x && x < drawn.x + drawn.width && y >= drawn.y &&
                                    y < drawn.y + drawn.height) {
                                    // The source column is counted from dest, not from the clipped
                                    // area, so clipping never shifts the picture. Mirrored, dest x
                                    // 1 width 6 at x = 1 gives i = 5, source column 5 / 2 = 2; in
                                    // the clipped case x = 4 gives i = 1, column 1 + 1 = 2.
                                    const int i = mirrored ? k.dest.x + k.dest.width - 1 - x : x - k.dest.x;
                                    const int j = y - k.dest.y;
                                    // Nearest sampling: destination offsets divided by the whole
                                    // scale pick the source pixel, row stride 3.
                                    want = ref_stretch(f, o, native[(k.src.y + j / k.scale) * 3 + k.src.x + i / k.scale],
                                                       c, additive);
                                }
                                ASSERT_EQ(after[size_t(y * 8 + x)], want)
                                    << bits << " bits, scale " << k.scale << ", alpha " << c.alpha
                                    << (additive ? " additive" : "") << (mirrored ? " mirrored" : "") << " at " << x
                                    << "," << y;
                            }
                    }
                }
            }
        }
    }
}

// An opaque-white stretch must give the same colours whether it goes through the surface blit or
// the per-pixel loop.
TEST(SurfaceStretch, OpaqueWhiteQuickStretchBlitEqualsTheLoop) {
    // Without alpha, so both paths have only opaque pixels to lay down.
    const std::vector<uint32_t> spx = checker(4, 3, false);
    for (int bits : {16, 32}) {
        auto d = display_test::make_display(bits);
        // A surface image source takes the surface blit; a memory image the loop.
        DDImage by_blit_src(d.get());
        by_blit_src.set_bits(spx.data(), 4, 3);
        // The source needs a surface of its own for its draw to take the blit.
        ASSERT_TRUE(by_blit_src.generate_surface());
        MemoryImage by_loop_src(static_cast<Lark::ImageHost*>(nullptr));
        by_loop_src.set_bits(spx.data(), 4, 3);
        DDImage a(d.get()), b(d.get());
        opaque_dest(a, 12, 9, 0xFF102030u);
        opaque_dest(b, 12, 9, 0xFF102030u);
        const IntRect dest(1, 1, 8, 6), clip(0, 0, 12, 9);
        a.draw_image_stretched(&by_blit_src, dest, IntRect(0, 0, 4, 3), clip, Lark::opaque_white, 0, true);
        b.draw_image_stretched(&by_loop_src, dest, IntRect(0, 0, 4, 3), clip, Lark::opaque_white, 0, true);
        // The loop also writes the source's alpha byte above a 32-bit pixel's
        // colour; the colours are equal.
        const uint32_t colour_bits = bits == 32 ? 0xFFFFFFu : 0xFFFFu;
        std::vector<uint32_t> pa = raw_pixels(a), pb = raw_pixels(b);
        for (uint32_t& v : pa)
            v &= colour_bits;
        for (uint32_t& v : pb)
            v &= colour_bits;
        EXPECT_EQ(pa, pb) << bits;
        // The checker's pixel (0,0) is black, so the destination's top-left drawn pixel must have
        // changed from the fill.
        EXPECT_NE(pa[size_t(1 * 12 + 1)], 0x102030u & colour_bits);
        // A tinted stretch of the surface image takes the loop with the colour.
        DDImage c1(d.get()), c2(d.get());
        opaque_dest(c1, 12, 9, 0xFF102030u);
        opaque_dest(c2, 12, 9, 0xFF102030u);
        // Alpha 128 moves the surface source onto the loop as well, so both results are compared
        // whole, alpha byte included.
        const Color tint(255, 255, 255, 128);
        c1.draw_image_stretched(&by_blit_src, dest, IntRect(0, 0, 4, 3), clip, tint, 0, true);
        c2.draw_image_stretched(&by_loop_src, dest, IntRect(0, 0, 4, 3), clip, tint, 0, true);
        EXPECT_EQ(raw_pixels(c1), raw_pixels(c2));
        // The tinted draw must differ from the untinted one.
        EXPECT_NE(raw_pixels(c1), raw_pixels(a));
    }
}

TEST(SurfaceStretch, MirroredSwapAndEmptyClip) {
    auto d = display_test::make_display(32);
    // Red then blue, so mirroring shows as the two swapped.
    const uint32_t two[2] = {0xFFFF0000u, 0xFF0000FFu};
    MemoryImage src(static_cast<Lark::ImageHost*>(nullptr));
    src.set_bits(two, 2, 1);
    DDImage dst(d.get());
    opaque_dest(dst, 2, 1, 0xFF000000u);
    dst.draw_image_stretched_mirrored(&src, IntRect(0, 0, 2, 1), IntRect(0, 0, 2, 1), IntRect(0, 0, 2, 1),
                                      Lark::opaque_white, 0, true);
    const std::vector<uint32_t> px = raw_pixels(dst);
    // Mirrored, destination column 0 takes source column 1; the alpha byte is masked off.
    EXPECT_EQ(px[0] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(px[1] & 0xFFFFFF, 0xFF0000u);
    // A destination outside the clip draws nothing.
    dst.draw_image_stretched(&src, IntRect(0, 0, 2, 1), IntRect(0, 0, 2, 1), IntRect(5, 5, 2, 2),
                             Lark::opaque_white, 0, true);
    // The draw outside the clip must leave the pixels exactly as the mirrored draw left them.
    EXPECT_EQ(raw_pixels(dst), px);
}

// The last argument false selects the smooth stretch; white at colour alpha 128 over black must
// give channels near 128, where applying the alpha twice would give about 64.
TEST(SurfaceStretch, SmoothStretchBlendsTheUntintedPictureOnce) {
    auto d = display_test::make_display(32);
    const std::vector<uint32_t> white(4, 0xFFFFFFFFu);
    MemoryImage src(static_cast<Lark::ImageHost*>(nullptr));
    src.set_bits(white.data(), 2, 2);
    DDImage dst(d.get());
    opaque_dest(dst, 4, 4, 0xFF000000u);
    dst.draw_image_stretched(&src, IntRect(0, 0, 4, 4), IntRect(0, 0, 2, 2), IntRect(0, 0, 4, 4),
                             Color(255, 255, 255, 128), 0, false);
    // Checks blue, green and red bytes; the alpha byte is not compared.
    for (uint32_t p : raw_pixels(dst))
        for (int shift = 0; shift <= 16; shift += 8)
            EXPECT_NEAR(double((p >> shift) & 0xFF), 128.0, 2.0);
}

// With the fraction's lowest bit forced on, the main bilinear weight is 0xFFFE and alpha 255
// becomes 254/256, so 2/256 of the destination survives. On 565, 128 * 254 = 32512 gives red 32512
// >> 11 = 15, green >> 10 = 31 and blue 15, which is 0x7BEF.
TEST(SurfaceRotate, RotationByZeroKeepsTwo256thsOfTheDestination) {
    const std::vector<uint32_t> grey(16, 0xFF808080u);
    struct Case {
        int bits;
        uint32_t dest_argb, want;
    } cases[] = {
        // 8888: 128 x 254 >> 8 = 127, plus 2/256 of the destination.
        {32, 0xFF000000u, 0x007F7F7Fu},
        {32, 0xFFFFFFFFu, 0x00808080u},
        // 565 packed: the destination weight 2 >> 3 is 0 in 1/32 steps.
        {16, 0xFFFFFFFFu, 0x7BEFu},
    };
    for (const Case& c : cases) {
        // The 4 x 4 source lands at (2,2) on an 8 x 8 destination.
        auto d = display_test::make_display(c.bits);
        MemoryImage src(static_cast<Lark::ImageHost*>(nullptr));
        src.set_bits(grey.data(), 4, 4);
        DDImage dst(d.get());
        opaque_dest(dst, 8, 8, c.dest_argb);
        dst.draw_image_rotated(&src, 2.0f, 2.0f, IntRect(0, 0, 4, 4), IntRect(0, 0, 8, 8),
                               Lark::opaque_white, 0, 0.0, 0.0f, 0.0f);
        const std::vector<uint32_t> px = raw_pixels(dst);
        // The span cut starts a row one step in at an exact position.
        EXPECT_EQ(px[size_t(2 * 8 + 2)], raw_pixels(dst)[0]) << c.bits;
        // Inside the picture, pixels past the cut row start take the case's value.
        EXPECT_EQ(px[size_t(2 * 8 + 3)], c.want) << c.bits;
        EXPECT_EQ(px[size_t(3 * 8 + 4)], c.want) << c.bits;
        // The last source row and column have no right or lower neighbour.
        EXPECT_EQ(px[size_t(5 * 8 + 5)], raw_pixels(dst)[0]) << c.bits;
    }
}

// A quarter turn must carry each source column onto one destination row.
TEST(SurfaceRotate, QuarterTurnMapsColumnsToRows) {
    auto d = display_test::make_display(32);
    // A 4 x 4 source whose colour encodes its column.
    std::vector<uint32_t> px;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            px.push_back(0xFF000000u | uint32_t(x * 80) << 16);
    MemoryImage src(static_cast<Lark::ImageHost*>(nullptr));
    src.set_bits(px.data(), 4, 4);
    DDImage dst(d.get());
    opaque_dest(dst, 12, 12, 0xFF000000u);
    // A turn of pi/2 about the picture's centre (2,2), placed at (4,4) so the turned picture stays
    // inside the 12 x 12 clip.
    dst.draw_image_rotated(&src, 4.0f, 4.0f, IntRect(0, 0, 4, 4), IntRect(0, 0, 12, 12),
                           Lark::opaque_white, 0, 1.5707963267948966, 2.0f, 2.0f);
    const std::vector<uint32_t> out = raw_pixels(dst);
    // Along one row the red channel is constant (it came from one column).
    int lit_rows = 0;
    for (int y = 0; y < 12; ++y) {
        uint32_t first = 0;
        int n = 0;
        for (int x = 0; x < 12; ++x) {
            const uint32_t v = out[size_t(y * 12 + x)];
            // Pixels reading zero count as not drawn and are skipped; the rest of a row must agree
            // within 3.
            if (!v)
                continue;
            if (!n++)
                first = v;
            EXPECT_NEAR(double(v >> 16), double(first >> 16), 3.0) << x << "," << y;
        }
        lit_rows += n > 0;
    }
    // At least two lit rows show that the turned picture actually landed.
    EXPECT_GE(lit_rows, 2);
}

TEST(DisplayPresent, HeadlessFrameEqualsTheScreenImageWithTheCursorComposed) {
    for (int bits : {16, 32}) {
        auto d = display_test::make_display(bits, 40, 30);
        ASSERT_TRUE(d);
        DDImage* screen = d->get_screen_image();
        Lark::Graphics g(screen);
        g.set_color(Color(30, 60, 90));
        g.fill_rect(0, 0, 40, 30);
        g.set_color(Color(250, 200, 10));
        g.fill_rect(5, 5, 10, 8);
        g.draw_line(0, 29, 39, 0);
        MemoryImage sprite(static_cast<Lark::ImageHost*>(nullptr));
        const std::vector<uint32_t> spx = checker(6, 6, false);
        sprite.set_bits(spx.data(), 6, 6);
        g.draw_image(&sprite, 20, 12);

        MemoryImage cursor(static_cast<Lark::ImageHost*>(nullptr));
        const std::vector<uint32_t> cpx(4, 0xFF00FF00u);
        cursor.set_bits(cpx.data(), 2, 2);
        // Setting the same cursor image again reports false, for no change.
        EXPECT_TRUE(d->set_cursor_image(&cursor));
        EXPECT_FALSE(d->set_cursor_image(&cursor));
        d->move_cursor(30, 20);  // top-left 30 - 32 + 31 = 29, 19
        ASSERT_TRUE(d->present());

        // The expected frame is the screen image's pixels with the 2 x 2 green cursor over
        // (29..30, 19..20), on both the 16- and 32-bit screen.
        std::vector<uint32_t> want(screen->get_bits(), screen->get_bits() + 40 * 30);
        for (int y = 19; y < 21; ++y)
            for (int x = 29; x < 31; ++x)
                want[size_t(y * 40 + x)] = 0xFF00FF00u;
        const platform::Presenter* p = d->presenter();
        ASSERT_NE(p->last_frame(), nullptr);
        ASSERT_EQ(p->last_width(), 40);
        EXPECT_EQ(std::vector<uint32_t>(p->last_frame(), p->last_frame() + 40 * 30), want) << bits;
        // The presenter's hash must equal hash_pixels over the expected frame.
        EXPECT_EQ(p->last_frame_hash(), platform::Presenter::hash_pixels(want.data(), want.size()));

        // Only the mouse moves: the cached frame is shown again.
        EXPECT_FALSE(d->cursor_moved());
        d->move_cursor(2, 2);
        EXPECT_TRUE(d->cursor_moved());
        // The cursor-only present redraws the kept frame: the old cursor spot shows the screen
        // pixel again, and the cursor now covers (1,1), since 2 - 32 + 31 = 1.
        ASSERT_TRUE(d->present_cursor_moved());
        EXPECT_EQ(p->last_frame()[19 * 40 + 29], screen->get_bits()[19 * 40 + 29]);
        EXPECT_EQ(p->last_frame()[1 * 40 + 1], 0xFF00FF00u);
        // The cursor-only present does not count as a new frame shown.
        EXPECT_EQ(p->frames_shown(), 1);
        // `cursor` was declared after the display and is destroyed before it, so the cursor is
        // cleared first.
        d->set_cursor_image(nullptr);
    }
}

// Skipped when SDL has no video driver or the hidden window gets no renderer.
TEST(DisplayPresent, AFrameDrawnAppearsInAHiddenWindow) {
    platform::HiddenWindow window(800, 600);
    if (!window.get())
        GTEST_SKIP() << "no SDL video driver";
    auto dev = std::make_unique<display_test::ScriptedDevice>();
    dev->desktop.bits_per_pixel = 16;
    Lark::DDInterface d(Lark::DisplaySettings{}, std::move(dev));
    ASSERT_EQ(d.init(window.get(), true), Lark::DDInterface::RESULT_OK);
    if (d.presenter()->is_headless())
        GTEST_SKIP() << "no renderer for the hidden window";
    Lark::Graphics g(d.get_screen_image());
    g.set_color(Color(255, 0, 0));
    g.fill_rect(0, 0, 800, 600);
    g.set_color(Color(0, 0, 255));
    g.fill_rect(400, 300, 400, 300);
    ASSERT_TRUE(d.present());
    std::vector<uint32_t> out;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(d.presenter()->read_output(out, w, h));
    ASSERT_EQ(w, 800);
    // The 16-bit desktop keeps only the top five bits of 255, read back as 0xF8; (700,500) lies in
    // the blue quarter.
    EXPECT_EQ(out[size_t(10 * w + 10)], 0xF80000u);
    EXPECT_EQ(out[size_t(500 * w + 700)], 0x0000F8u);
}

// A lost draw surface fails the present and names the error; once the surface is back, present
// succeeds again.
TEST(DisplayPresent, LostDrawSurfaceFailsThePresentWithItsText) {
    auto d = display_test::make_display(32);
    d->draw_surface()->set_lost(true);
    EXPECT_FALSE(d->present());
    EXPECT_EQ(d->error_text(), "Redraw Windowed: DDERR_SURFACELOST");
    d->draw_surface()->set_lost(false);
    EXPECT_TRUE(d->present());
}

}  // namespace

namespace {

// One rotated pixel as the rotating blit makes it, from its 16.16 source
// position: the four source pixels around it weighted bilinearly by the
// position's fraction (its lowest bit set), each weight times the pixel's
// alpha (and times the colour's alpha when tinted and not additive); the
// weighted channels summed (and tinted by the colour) and laid over the old
// pixel, which keeps 256 minus the summed alpha, or added to it when
// additive.
uint32_t ref_rotated(const DisplayFormat& f, uint32_t old, const std::vector<uint32_t>& src, int32_t stride,
                     int64_t u, int64_t v, const Color& c, bool additive) {
    // The reference reads the 2 x 2 block at (U,V), so callers keep U + 1 and V + 1 inside the
    // source.
    const int64_t U = u >> 16, V = v >> 16;
    const uint32_t p[4] = {src[size_t(V * stride + U)], src[size_t(V * stride + U + 1)],
                           src[size_t((V + 1) * stride + U)], src[size_t((V + 1) * stride + U + 1)]};
    // For example an exact position gives fu = 1, so w[0] = 0xFFFE and w[1] = 0.
    const uint32_t fu = uint32_t(u & 0xFFFE) + 1, fv = uint32_t(v & 0xFFFE) + 1;
    const uint32_t w[4] = {((0x10000 - fu) * (0x10000 - fv)) >> 16, (fu * (0x10000 - fv)) >> 16,
                           ((0x10000 - fu) * fv) >> 16, (fu * fv) >> 16};
    const bool white = c == Lark::opaque_white;
    uint32_t a[4], sum = 0, S[3] = {0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        // a[k] is in 1/256 units; a tint multiplies by its alpha and shifts by 8 rather than
        // dividing by 255, e.g. 254 * 180 >> 8 = 178.
        a[k] = (w[k] * (p[k] >> 24)) >> 16;
        if (!white && !additive)
            a[k] = (a[k] * uint32_t(c.alpha)) >> 8;
        sum += a[k];
        for (int ch = 0; ch < 3; ++ch)
            S[ch] += ((p[k] >> (16 - 8 * ch)) & 0xFF) * a[k];
    }
    const uint32_t d = 256 - sum;
    const uint32_t K = f.spread_mask();
    // The packed path for 16-bit formats with red high: the old pixel is copied into the upper
    // half and masked by the format's spread mask, so all channels are scaled at once by d in 1/32
    // steps and the halves are folded back. The source channels come from S shifted down to 5
    // bits, or 6 for 565 green.
    if (!additive && white && f.bits == 16 && f.red_high && K) {
        const bool g6 = f.count[1] == 6;
        const uint32_t s = ((S[0] >> 11) << (g6 ? 11 : 10)) | ((S[1] >> (g6 ? 10 : 11)) << 5) | (S[2] >> 11);
        const uint32_t q = ((((old | (old << 16)) & K) * (d >> 3)) >> 5) & K;
        return s + ((q | (q >> 16)) & 0xFFFF);
    }
    uint32_t out = 0;
    const uint32_t col[3] = {uint32_t(c.red), uint32_t(c.green), uint32_t(c.blue)};
    for (int ch = 0; ch < 3; ++ch) {
        const uint32_t m = f.mask[ch], n = uint32_t(f.count[ch]);
        const int h = f.shift[ch];
        if (additive) {
            const uint32_t cm = uint32_t(c.alpha) * col[ch] / 255;
            // Red is shifted down before the tint multiply, green and blue after it; the sum with
            // the old channel saturates at the channel's top.
            const uint32_t add = ch == 0 ? ((S[0] >> (16 - n)) * cm) >> 8 : (S[ch] * cm) >> (24 - n);
            out |= std::min(add + ((old & m) >> h), (1u << n) - 1) << h;
        } else {
            // The sum is shifted down to the channel width, >> 8 for 8 bits or >> 11 for 5. A tint
            // multiplies by colour + 1, so 255 scales by 256 like white; blue is shifted before it
            // is multiplied.
            uint32_t s = S[ch] >> (16 - n);
            if (!white)
                s = ch == 2 ? ((S[2] >> 8) * (col[2] + 1)) >> (16 - n) : (S[ch] * (col[ch] + 1)) >> (24 - n);
            out |= (s << h) + ((((old & m) * d) >> 8) & m);
        }
    }
    return out;
}

// On five pixel layouts, three placements, two colours and both blend modes, each pixel must
// either be untouched outside the picture or equal ref_rotated.
TEST(SurfaceRotate, EveryDrawnPixelEqualsTheReferenceAndTheInsideIsDrawn) {
    std::vector<uint32_t> spx;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x)
            spx.push_back(uint32_t((x * 40 + y * 30) % 256) << 24 | uint32_t(x * 36) << 16 |
                          uint32_t(y * 50) << 8 | uint32_t(200 - x * 20));
    struct Layout {
        int bits;
        // The third 16-bit layout keeps red in the low bits, so it takes the per-channel reference
        // rather than the packed path.
        platform::PixelFormat format;
    } layouts[] = {{16, platform::PixelFormat::rgb565()},
                   {16, platform::PixelFormat::rgb555()},
                   {16, platform::PixelFormat{16, 0x001F, 0x07E0, 0xF800}},
                   {32, platform::PixelFormat::xrgb8888()},
                   {32, platform::PixelFormat{32, 0xFF, 0xFF00, 0xFF0000}}};
    // A turned picture; unturned ones at a fractional and at a whole-pixel
    // position (where only one bilinear tap weighs anything).
    struct Placement {
        // A turned picture, an unturned one at a fractional position, and one at a whole-pixel
        // position.
        double angle;
        float px, py, cx, cy;
    } placements[] = {{0.3, 3.25f, 2.5f, 3.0f, 2.0f}, {0.0, 3.25f, 2.5f, 3.0f, 2.0f}, {0.0, 3.0f, 2.0f, 0.0f, 0.0f}};
    for (const Placement& at_place : placements) {
    for (const Layout& l : layouts) {
        const double angle = at_place.angle;
        const float px = at_place.px, py = at_place.py, cx = at_place.cx, cy = at_place.cy;
        auto d = l.bits == 16 ? display_test::make_display(16, 32, 16, l.format)
                              : display_test::make_display(32, 32, 16, platform::PixelFormat::rgb565(), l.format);
        const DisplayFormat& f = d->format();
        for (const Color& c : {Color(255, 255, 255), Color(200, 100, 50, 180)}) {
            for (bool additive : {false, true}) {
                MemoryImage src(static_cast<Lark::ImageHost*>(nullptr));
                src.set_bits(spx.data(), 7, 6);
                DDImage dst(d.get());
                opaque_dest(dst, 14, 12, 0xFF408020u);
                const std::vector<uint32_t> before = raw_pixels(dst);
                const IntRect sr(0, 0, 7, 6), clip(0, 0, 14, 12);
                dst.draw_image_rotated(&src, px, py, sr, clip, c, additive, angle, cx, cy);
                const std::vector<uint32_t> after = raw_pixels(dst);
                Lark::FloatRect box;
                // The bounds must exist; their box limits the rows and columns the blit walks.
                ASSERT_TRUE(MemoryImage::rotated_bounds(px, py, sr, clip, angle, cx, cy, box));
                const int32_t x0 = int32_t(box.x), y0 = int32_t(box.y);
                const double cs = std::cos(angle), sn = std::sin(angle);
                // Per-column steps in 16.16, truncated; at angle 0 du is 65536 and dv is 0.
                const int64_t du = int64_t(cs * 65536.0), dv = int64_t(sn * 65536.0);
                const float dx0 = float(x0) - cx - px;
                int checked = 0;
                for (int y = 0; y < 12; ++y)
                    for (int x = 0; x < 14; ++x) {
                        const size_t at = size_t(y * 14 + x);
                        const float dy = float(y) - cy - py;
                        // Each row's start comes from the box's left column and is then stepped
                        // column by column, which is how the blit builds its positions.
                        const int64_t u_row = int64_t((double(dx0) * cs - double(dy) * sn + double(cx)) * 65536.0);
                        const int64_t v_row = int64_t((double(dy) * cs + double(cy) + double(dx0) * sn) * 65536.0);
                        const int64_t u = u_row + (x - x0) * du, v = v_row + (x - x0) * dv;
                        const int64_t U = u >> 16, V = v >> 16;
                        // in_box covers the box's rows and its columns up to x0 + int(width - 1).
                        const bool in_box = y >= y0 && double(y - y0) < box.height && x >= x0 && x <= x0 + int32_t(box.width - 1);
                        // A drawn pixel needs its whole 2 x 2 source block inside the 7 x 6
                        // picture.
                        const bool inside = in_box && U >= 0 && V >= 0 && U + 1 < 7 && V + 1 < 6;
                        // Pixels inside but not deep may be left out by the span cut, so they are
                        // checked only when they changed.
                        const bool deep = inside && U >= 1 && V >= 1 && U + 2 < 7 && V + 2 < 6;
                        if (!inside) {
                            ASSERT_EQ(after[at], before[at]) << l.bits << " outside " << x << "," << y;
                            continue;
                        }
                        const uint32_t want = ref_rotated(f, before[at], spx, 7, u, v, c, additive);
                        if (deep || after[at] != before[at]) {
                            ASSERT_EQ(after[at], want) << l.format.red_mask << " colour alpha " << c.alpha
                                                       << (additive ? " additive" : "") << " angle " << angle
                                                       << " position " << px << "," << py << " at " << x << "," << y;
                            ++checked;
                        }
                    }
                // At least 10 pixels must have been checked, so a draw that does nothing fails.
                EXPECT_GT(checked, 10);
            }
        }
    }
    }
}

// An unturned picture wider than any vector of the row kernels, at a
// fractional position on x8r8g8b8 over a destination of varied pixels:
// every pixel equals the reference, white and tinted.
TEST(SurfaceRotate, WideUnturnedRowsEqualTheReference) {
    // A 53 x 4 picture on a 60 x 7 destination.
    const int32_t sw = 53, sh = 4, dw = 60, dh = 7;
    std::vector<uint32_t> spx;
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
            spx.push_back(uint32_t((x * 73 + y * 151) % 256) << 24 | uint32_t((x * 29 + y * 7) % 256) << 16 |
                          uint32_t((x * 11 + y * 97) % 256) << 8 | uint32_t((250 - x * 3 + y) % 256));
    auto d = display_test::make_display(32, 32, 16, platform::PixelFormat::rgb565(),
                                        platform::PixelFormat::xrgb8888());
    const DisplayFormat& f = d->format();
    const float px = 2.25f, py = 1.5f;
    // The third colour is opaque but not white, so it takes the tinted path with green zero.
    for (const Color& c : {Color(255, 255, 255), Color(200, 100, 50, 180), Color(255, 0, 255, 255)}) {
        MemoryImage src(static_cast<Lark::ImageHost*>(nullptr));
        src.set_bits(spx.data(), sw, sh);
        DDImage dst(d.get());
        std::vector<uint32_t> dpx;
        for (int i = 0; i < dw * dh; ++i)
            dpx.push_back(0xFF000000u | uint32_t(i * 2654435761u) >> 8);
        dst.set_bits(dpx.data(), dw, dh);
        const std::vector<uint32_t> before = raw_pixels(dst);
        const IntRect sr(0, 0, sw, sh), clip(0, 0, dw, dh);
        dst.draw_image_rotated(&src, px, py, sr, clip, c, false, 0.0, 0.0f, 0.0f);
        const std::vector<uint32_t> after = raw_pixels(dst);
        int drawn = 0;
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                const size_t at = size_t(y * dw + x);
                // At angle 0 with no centre, u is x - px in 16.16; x = 3 gives 0.75 * 65536 =
                // 49152 and U = 0.
                const int64_t u = int64_t(double(float(x) - px) * 65536.0), v = int64_t(double(float(y) - py) * 65536.0);
                const int64_t U = u >> 16, V = v >> 16;
                // Negative positions or a 2 x 2 block past the source's edge must leave the pixel
                // untouched.
                if (u < 0 || v < 0 || U + 1 >= sw || V + 1 >= sh) {
                    ASSERT_EQ(after[at], before[at]) << "outside " << x << "," << y;
                    continue;
                }
                // The cut may leave the outermost samples out.
                const bool deep = U >= 1 && V >= 1 && U + 2 < sw && V + 2 < sh;
                if (deep || after[at] != before[at]) {
                    ASSERT_EQ(after[at], ref_rotated(f, before[at], spx, sw, u, v, c, false))
                        << "colour alpha " << c.alpha << " at " << x << "," << y;
                    ++drawn;
                }
            }
        // The deep pixels alone number at least (53 - 3) * (4 - 3) = 50.
        EXPECT_GE(drawn, (sw - 3) * (sh - 3));
    }
}

}  // namespace
