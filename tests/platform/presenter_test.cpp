#include "platform/presenter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/renderer.h"

namespace {

using platform::Presenter;
using platform::PresentPath;
using platform::PresentRect;

// The two ways to the window, each forced.
const PresentPath k_window_paths[] = {PresentPath::surface, PresentPath::renderer};

std::vector<uint32_t> gradient(int32_t w, int32_t h) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            px[size_t(y) * size_t(w) + size_t(x)] = uint32_t(x * 16) << 16 | uint32_t(y * 16) << 8 | 0x40u;
    return px;
}

TEST(Presenter, HeadlessKeepsTheLastFrameOpaqueAndHashesIt) {
    Presenter p(nullptr);
    EXPECT_TRUE(p.is_headless());
    EXPECT_EQ(p.last_frame(), nullptr);
    EXPECT_EQ(p.last_frame_hash(), 0u);
    // Rows 5 pixels wide in a pitch of 8 pixels; the top byte is ignored.
    std::vector<uint32_t> buf(8 * 3, 0xAB000000u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            buf[size_t(y) * 8 + size_t(x)] = 0x12000000u | uint32_t(y << 8 | x);
    ASSERT_TRUE(p.present(buf.data(), 5, 3, 32, PresentRect{0, 0, 5, 3}, 5, 3));
    ASSERT_NE(p.last_frame(), nullptr);
    EXPECT_EQ(p.last_width(), 5);
    EXPECT_EQ(p.last_height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(p.last_frame()[y * 5 + x], 0xFF000000u | uint32_t(y << 8 | x));
    const uint64_t h1 = p.last_frame_hash();
    EXPECT_EQ(h1, Presenter::hash_pixels(p.last_frame(), 15));
    buf[8 + 2] ^= 1;
    p.present(buf.data(), 5, 3, 32, PresentRect{0, 0, 5, 3}, 5, 3);
    EXPECT_NE(p.last_frame_hash(), h1);
    EXPECT_EQ(p.frames_shown(), 2);
}

TEST(Presenter, HashIsFnv1aOverLittleEndianBytes) {
    EXPECT_EQ(Presenter::hash_pixels(nullptr, 0), 0xCBF29CE484222325ull);
    // FNV-1a of the bytes "abcd" (a known value of the 64-bit function).
    const uint32_t abcd = 'a' | 'b' << 8 | 'c' << 16 | uint32_t('d') << 24;
    EXPECT_EQ(Presenter::hash_pixels(&abcd, 1), 0xFC179F83EE0724DDull);
}

TEST(Presenter, RefusesBadFrames) {
    Presenter p(nullptr);
    std::vector<uint32_t> px(4, 0);
    EXPECT_FALSE(p.present(nullptr, 2, 2, 8, PresentRect{0, 0, 2, 2}, 2, 2));
    EXPECT_FALSE(p.present(px.data(), 0, 2, 8, PresentRect{0, 0, 2, 2}, 2, 2));
    EXPECT_FALSE(p.present(px.data(), 2, 2, 4, PresentRect{0, 0, 2, 2}, 2, 2));
    EXPECT_FALSE(p.present_again());
}

TEST(Presenter, ComposesTheCursorCentredInItsAreaAndRestoresTheBackground) {
    Presenter p(nullptr);
    const int32_t w = 16, h = 12;
    std::vector<uint32_t> frame = gradient(w, h);
    // A 2 x 2 cursor: opaque red, half-transparent white, transparent, opaque green.
    const uint32_t cursor[4] = {0xFFFF0000u, 0x80FFFFFFu, 0x00000000u, 0xFF00FF00u};
    p.set_cursor_image(cursor, 2, 2, 64, 64);
    p.set_cursor_position(5, 4);  // top-left at 5 - 32 + 31 = 4, 4 - 32 + 31 = 3
    ASSERT_TRUE(p.present(frame.data(), w, h, w * 4, PresentRect{0, 0, w, h}, w, h));
    const uint32_t* s = p.last_frame();
    auto bg = [&](int x, int y) { return frame[size_t(y) * w + size_t(x)] | 0xFF000000u; };
    EXPECT_EQ(s[3 * w + 4], 0xFFFF0000u);
    const uint32_t under = bg(5, 3);
    uint32_t want = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t d = (under >> shift) & 0xFF;
        want |= ((255 * 128 + d * 127 + 127) / 255) << shift;
    }
    EXPECT_EQ(s[3 * w + 5], want);
    EXPECT_EQ(s[4 * w + 4], bg(4, 4));
    EXPECT_EQ(s[4 * w + 5], 0xFF00FF00u);
    EXPECT_FALSE(p.cursor_moved());

    // Only the mouse moves: the cached frame is shown again without a trace.
    p.set_cursor_position(6, 4);
    EXPECT_TRUE(p.cursor_moved());
    ASSERT_TRUE(p.present_again());
    EXPECT_EQ(s[3 * w + 4], bg(4, 3));
    EXPECT_EQ(s[3 * w + 5], 0xFFFF0000u);
    EXPECT_EQ(s[4 * w + 6], 0xFF00FF00u);
    p.set_cursor_image(nullptr, 0, 0);
    p.present_again();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(s[y * w + x], bg(x, y)) << x << "," << y;
}

TEST(Presenter, CursorAtACornerIsClippedToTheFrame) {
    Presenter p(nullptr);
    std::vector<uint32_t> frame(4 * 4, 0);
    std::vector<uint32_t> cursor(8 * 8, 0xFFFFFFFFu);
    p.set_cursor_image(cursor.data(), 8, 8);
    p.set_cursor_position(0, 0);  // the image spans -4..3 in both directions
    ASSERT_TRUE(p.present(frame.data(), 4, 4, 16, PresentRect{0, 0, 4, 4}, 4, 4));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p.last_frame()[i], 0xFFFFFFFFu);
    p.set_cursor_position(100, -50);
    ASSERT_TRUE(p.present_again());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p.last_frame()[i], 0xFF000000u);
}

// The window paths: a hidden window under SDL's dummy driver, read back.
TEST(Presenter, WindowShowsTheFrameLetterboxedInBlack) {
    for (const PresentPath path : k_window_paths) {
        platform::HiddenWindow window(40, 20);
        if (!window.get())
            GTEST_SKIP() << "no SDL video driver";
        Presenter p(window.get(), path);
        ASSERT_FALSE(p.is_headless());
        EXPECT_EQ(p.path_name().substr(0, 7), path == PresentPath::surface ? "surface" : "rendere");
        // A 20 x 20 frame on a 40 x 20 display, pillarboxed at x = 10.
        std::vector<uint32_t> frame(20 * 20, 0x00336699u);
        ASSERT_TRUE(p.present(frame.data(), 20, 20, 80, PresentRect{10, 0, 20, 20}, 40, 20));
        std::vector<uint32_t> out;
        int32_t ow = 0, oh = 0;
        ASSERT_TRUE(p.read_output(out, ow, oh));
        ASSERT_EQ(ow, 40);
        ASSERT_EQ(oh, 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(out[size_t(y) * 40 + size_t(x)], (x >= 10 && x < 30) ? 0x336699u : 0u)
                    << p.path_name() << " " << x << "," << y;
        EXPECT_EQ(p.last_frame()[0], 0xFF336699u);
    }
}

// Without a GPU device the automatic choice is the window surface (no
// renderer draws in software where the window surface is cheaper).
TEST(Presenter, AutomaticChoiceWithoutAGpuIsTheWindowSurface) {
    std::error_code error;
    if (std::filesystem::exists("/dev/dri", error))
        GTEST_SKIP() << "this machine has a GPU device";
    platform::HiddenWindow window(8, 8);
    if (!window.get())
        GTEST_SKIP() << "no SDL video driver";
    Presenter p(window.get(), PresentPath::automatic);
    EXPECT_EQ(p.path_name(), "surface");
}

// A window shows what a headless presenter keeps, cursor included, and its
// last frame reads back the same: for a frame that covers the window (SDL's
// software renderer takes it into the window's framebuffer) and for one in
// a letterbox (through the texture); again after the mouse alone moved.
TEST(Presenter, WindowFramesEqualTheHeadlessOnesAndReadBack) {
    struct Case {
        int32_t window_w, window_h;
        PresentRect dest;
        PresentPath path;
    } cases[] = {{16, 12, PresentRect{0, 0, 16, 12}, PresentPath::surface},
                 {32, 12, PresentRect{8, 0, 16, 12}, PresentPath::surface},
                 {16, 12, PresentRect{0, 0, 16, 12}, PresentPath::renderer},
                 {32, 12, PresentRect{8, 0, 16, 12}, PresentPath::renderer}};
    const int32_t w = 16, h = 12;
    std::vector<uint32_t> frame = gradient(w, h);
    const uint32_t cursor[4] = {0xFFFF0000u, 0x80FFFFFFu, 0x00000000u, 0xFF00FF00u};
    for (const Case& c : cases) {
        platform::HiddenWindow window(c.window_w, c.window_h);
        if (!window.get())
            GTEST_SKIP() << "no SDL video driver";
        Presenter shown(window.get(), c.path);
        ASSERT_FALSE(shown.is_headless());
        Presenter kept(nullptr);
        for (Presenter* p : {&shown, &kept}) {
            p->set_cursor_image(cursor, 2, 2, 4, 4);
            p->set_cursor_position(5, 4);
            ASSERT_TRUE(p->present(frame.data(), w, h, w * 4, c.dest, c.window_w, c.window_h));
        }
        const std::vector<uint32_t> want(kept.last_frame(), kept.last_frame() + w * h);
        ASSERT_NE(shown.last_frame(), nullptr);
        EXPECT_EQ(std::vector<uint32_t>(shown.last_frame(), shown.last_frame() + w * h), want) << c.window_w;
        EXPECT_EQ(shown.last_frame_hash(), kept.last_frame_hash());
        std::vector<uint32_t> out;
        int32_t ow = 0, oh = 0;
        ASSERT_TRUE(shown.read_output(out, ow, oh));
        ASSERT_EQ(ow, c.window_w);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                ASSERT_EQ(out[size_t(y) * size_t(ow) + size_t(x + c.dest.x)], want[size_t(y * w + x)] & 0xFFFFFFu)
                    << c.window_w << " at " << x << "," << y;

        for (Presenter* p : {&shown, &kept}) {
            p->set_cursor_position(9, 7);
            ASSERT_TRUE(p->present_again());
        }
        EXPECT_EQ(std::vector<uint32_t>(shown.last_frame(), shown.last_frame() + w * h),
                  std::vector<uint32_t>(kept.last_frame(), kept.last_frame() + w * h))
            << c.window_w;
        EXPECT_NE(kept.last_frame_hash(), Presenter::hash_pixels(want.data(), want.size()));
        EXPECT_EQ(shown.frames_shown(), 1);
    }
}

// On a real X display (the CTest entry present_under_xvfb runs this with
// SDL's X11 driver): the pixels the X server holds for the window equal the
// frame, white staying white and each channel in its place, whichever way
// the frames take; again after the whole frame changed, after a few rows
// changed (only those are sent to the window), with the same frame again
// (nothing is), and after the window was hidden and shown (all of it is).
TEST(PresenterUnderXvfb, WindowPixelsEqualTheFrame) {
    if (!std::getenv("VARNOK_WINDOW_TESTS"))
        GTEST_SKIP() << "window tests are off (VARNOK_WINDOW_TESTS)";
    const int32_t w = 48, h = 32;
    std::vector<uint32_t> frame = gradient(w, h);
    // White, the primaries and grey in the top rows; the top bytes vary, as
    // a frame's may.
    const uint32_t colours[] = {0x00FFFFFFu, 0xFFFFFFFFu, 0x12FF0000u, 0x0000FF00u, 0x800000FFu, 0x00808080u};
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < 4; ++y)
            frame[size_t(y) * size_t(w) + size_t(x)] = colours[size_t(x) % 6];
    for (const PresentPath path : {PresentPath::automatic, PresentPath::surface, PresentPath::renderer}) {
        platform::HiddenWindow window(w, h);
        ASSERT_NE(window.get(), nullptr);
        ASSERT_EQ(platform::Renderer::video_driver_name(), "x11");
        window.show();
        Presenter p(window.get(), path);
        ASSERT_FALSE(p.is_headless());
        for (int round = 0; round < 5; ++round) {
            if (round == 1)
                for (uint32_t& px : frame)
                    px ^= 0x00FFFFFFu;
            if (round == 2)
                for (int32_t i = 10 * w; i < 13 * w; ++i)
                    frame[size_t(i)] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
            if (round == 4) {
                window.hide();
                window.show();
            }
            ASSERT_TRUE(p.present(frame.data(), w, h, w * 4, PresentRect{0, 0, w, h}, w, h));
            std::vector<uint32_t> out;
            int32_t ow = 0, oh = 0;
            ASSERT_TRUE(p.read_output(out, ow, oh)) << p.path_name();
            ASSERT_EQ(ow, w);
            ASSERT_EQ(oh, h);
            for (int32_t i = 0; i < w * h; ++i)
                ASSERT_EQ(out[size_t(i)], frame[size_t(i)] & 0xFFFFFFu)
                    << p.path_name() << " round " << round << " at " << i % w << "," << i / w;
        }
    }
}

// The window surface gets only the rows that changed: the pointer's rows go
// with them wherever the pointer moved, above or below the frame's own
// changes, and its old rows are sent clean. The X server's pixels equal a
// headless presenter's frames after each move.
TEST(PresenterUnderXvfb, ThePointerRowsAreSentWhereverThePointerMoves) {
    if (!std::getenv("VARNOK_WINDOW_TESTS"))
        GTEST_SKIP() << "window tests are off (VARNOK_WINDOW_TESTS)";
    const int32_t w = 48, h = 40;
    std::vector<uint32_t> frame = gradient(w, h);
    std::vector<uint32_t> cursor(6 * 6, 0xFFFFFFFFu);
    for (int i = 0; i < 6; ++i)
        cursor[size_t(i * 6 + i)] = 0xFF000000u;
    struct Move {
        const char* what;
        int32_t x, y;          // the pointer
        int32_t first, rows;   // the frame's rows that change (none: 0 rows)
    };
    const Move moves[] = {
        {"first frame", 20, 20, 0, 0},
        {"up, rows below change", 20, 8, 30, 3},
        {"down, rows below change", 24, 22, 34, 2},
        {"down, rows above change", 26, 30, 2, 3},
        {"up, rows above change", 10, 12, 0, 2},
        {"up, rows above and below change", 12, 5, 1, 38},
        {"still, rows below change", 12, 5, 25, 4},
        {"down, nothing else changes", 12, 26, 0, 0},
    };
    platform::HiddenWindow window(w, h);
    ASSERT_NE(window.get(), nullptr);
    ASSERT_EQ(platform::Renderer::video_driver_name(), "x11");
    window.show();
    Presenter shown(window.get(), PresentPath::surface);
    ASSERT_EQ(shown.path_name(), "surface");
    Presenter kept(nullptr);
    for (Presenter* p : {&shown, &kept})
        p->set_cursor_image(cursor.data(), 6, 6, 6, 6);
    int round = 0;
    for (const Move& m : moves) {
        for (int32_t i = m.first * w; i < (m.first + m.rows) * w; ++i)
            frame[size_t(i)] = 0xFF000000u | uint32_t((i + round) * 2654435761u >> 8);
        for (Presenter* p : {&shown, &kept}) {
            p->set_cursor_position(m.x, m.y);
            ASSERT_TRUE(p->present(frame.data(), w, h, w * 4, PresentRect{0, 0, w, h}, w, h)) << m.what;
        }
        std::vector<uint32_t> out;
        int32_t ow = 0, oh = 0;
        ASSERT_TRUE(shown.read_output(out, ow, oh)) << m.what;
        ASSERT_EQ(ow, w);
        ASSERT_EQ(oh, h);
        for (int32_t i = 0; i < w * h; ++i)
            ASSERT_EQ(out[size_t(i)], kept.last_frame()[i] & 0xFFFFFFu) << m.what << " at " << i % w << "," << i / w;
        ++round;
    }
}

}  // namespace
