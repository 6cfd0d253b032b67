// The screen's memory of its last frame: every frame of a script shows the
// same pixels with the memo as when every draw is made at once, on the 16-
// and 32-bit surfaces and on the 3D screen; a frame that repeats the last
// one is not drawn, and one that differs late starts from the kept screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "display_fixture.h"
#include "framework/d3d/d3d_interface.h"
#include "framework/display/dd_image.h"
#include "framework/display/display.h"
#include "framework/display/frame_memo.h"
#include "framework/graphics/memory_image.h"
#include "framework/raster/raster.h"
#include "framework/resource/image_services.h"

namespace {

using Lark::Color;
using Lark::DDImage;
using Lark::DDInterface;
using Lark::FrameMemo;
using Lark::IntRect;
using Lark::MemoryImage;

constexpr int32_t kMemoW = 160;
constexpr int32_t kMemoH = 120;

enum class MemoScreen { surface16, surface32, three_d };

const char* screen_name(MemoScreen s) {
    return s == MemoScreen::surface16 ? "16-bit surface" : s == MemoScreen::surface32 ? "32-bit surface" : "3D screen";
}

// A picture whose pixels come from f(x, y). Without `alpha` its alpha is
// found from its pixels (an opaque one can then cover the screen); with it,
// the picture is forced to have alpha.
template <typename F>
std::unique_ptr<MemoryImage> memo_picture(int32_t w, int32_t h, bool alpha, F f) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            px[size_t(y * w + x)] = f(x, y);
    auto img = std::make_unique<MemoryImage>();
    img->set_bits(px.data(), w, h, false);
    if (alpha)
        img->set_image_mode(true, true);
    img->commit_bits();
    return img;
}

// What one run saw: the raw screen pixels after every frame and the memo's
// counts.
struct MemoRun {
    std::vector<std::vector<uint32_t>> frames;
    uint64_t repeated = 0;
    uint64_t resumed = 0;
};

// Draws frame `frame` on the screen image.
using MemoScript = std::function<void(DDImage& screen, int frame)>;

class FrameMemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        Lark::fill_triangle_variant_table();
        previous_ = Lark::get_image_host();
        Lark::set_image_host(&services_);
        back_ = memo_picture(kMemoW, kMemoH, false, [](int x, int y) {
            return 0xFF000000u | uint32_t(x) << 16 | uint32_t(y * 2) << 8 | uint32_t((x ^ y) & 0xFF);
        });
        ball_ = memo_picture(24, 24, true, [](int x, int y) {
            const int dx = x - 12, dy = y - 12, d = dx * dx + dy * dy;
            return (d >= 144 ? 0u : uint32_t(255 - d * 255 / 144)) << 24 | 0xFFC040u;
        });
        // Four cels of 16 x 16 side by side.
        cels_ = memo_picture(64, 16, true, [](int x, int y) {
            return uint32_t(80 + (x / 16) * 50) << 24 | uint32_t(x * 4) << 16 | uint32_t(y * 12) << 8 | 0x40u;
        });
        patch_ = fresh_patch();
    }
    static std::unique_ptr<MemoryImage> fresh_patch() {
        return memo_picture(40, 30, false, [](int x, int y) { return 0xFF000000u | uint32_t(x * 6) << 8 | uint32_t(y * 8); });
    }
    void TearDown() override {
        back_.reset();
        ball_.reset();
        cels_.reset();
        patch_.reset();
        services_.set_display(nullptr);
        Lark::set_image_host(previous_);
        Lark::D3DInterface::clear_runtime_error();
    }

    std::unique_ptr<DDInterface> make_screen(MemoScreen kind) {
        auto dev = std::make_unique<display_test::ScriptedDevice>();
        dev->desktop.bits_per_pixel = kind == MemoScreen::surface16 ? 16 : 32;
        Lark::DisplaySettings s;
        s.width = kMemoW;
        s.height = kMemoH;
        auto d = std::make_unique<DDInterface>(s, std::move(dev));
        d->set_3d(kind == MemoScreen::three_d);
        if (d->init(nullptr, true) != DDInterface::RESULT_OK)
            return nullptr;
        return d;
    }

    static std::vector<uint32_t> raw_pixels(DDInterface& d) {
        std::vector<uint32_t> out;
        platform::LockedSurface l;
        if (d.draw_surface()->lock(l) != platform::SURFACE_OK)
            return out;
        for (int y = 0; y < l.height; ++y)
            for (int x = 0; x < l.width; ++x) {
                const uint8_t* row = l.pixels + size_t(y) * size_t(l.pitch);
                out.push_back(l.format.bits == 32 ? reinterpret_cast<const uint32_t*>(row)[x]
                                                  : reinterpret_cast<const uint16_t*>(row)[x]);
            }
        d.draw_surface()->unlock();
        return out;
    }

    MemoRun run(MemoScreen kind, bool memo, int frames, const MemoScript& script) {
        MemoRun out;
        // The scripts may change this picture: each run starts from the same.
        patch_ = fresh_patch();
        std::unique_ptr<DDInterface> d = make_screen(kind);
        EXPECT_TRUE(d) << screen_name(kind);
        if (!d)
            return out;
        services_.set_display(d.get());
        FrameMemo* m = d->frame_memo();
        EXPECT_TRUE(m);
        if (!m)
            return out;
        m->set_enabled(memo);
        for (int f = 0; f < frames; ++f) {
            script(*d->get_screen_image(), f);
            d->present();
            out.frames.push_back(raw_pixels(*d));
        }
        out.repeated = m->repeated_frames();
        out.resumed = m->resumed_frames();
        // The pictures' textures belong to this screen.
        services_.set_display(nullptr);
        d.reset();
        return out;
    }

    // Runs the script with and without the memo on every screen kind and
    // expects the same pixels after every frame; the memo's runs go to
    // `memo_runs`.
    void compare(int frames, const MemoScript& script, std::vector<MemoRun>& memo_runs) {
        memo_runs.clear();
        for (MemoScreen kind : {MemoScreen::surface16, MemoScreen::surface32, MemoScreen::three_d}) {
            const MemoRun at_once = run(kind, false, frames, script);
            MemoRun held = run(kind, true, frames, script);
            EXPECT_EQ(at_once.repeated, 0u);
            EXPECT_EQ(held.frames.size(), size_t(frames));
            EXPECT_EQ(at_once.frames.size(), size_t(frames));
            for (size_t f = 0; f < held.frames.size() && f < at_once.frames.size(); ++f) {
                ASSERT_EQ(held.frames[f].size(), size_t(kMemoW * kMemoH)) << screen_name(kind);
                for (size_t i = 0; i < held.frames[f].size(); ++i)
                    ASSERT_EQ(held.frames[f][i], at_once.frames[f][i])
                        << screen_name(kind) << ", frame " << f << ", at " << i % kMemoW << "," << i / kMemoW;
            }
            memo_runs.push_back(std::move(held));
        }
    }

    // A full screen: the opaque background, then pictures over it.
    void still_scene(DDImage& s) const {
        s.draw_image(back_.get(), 0, 0, IntRect(0, 0, kMemoW, kMemoH), Color(0xFFFFFFFFu), 0);
        s.fill_rect(IntRect(10, 10, 50, 20), Color(0x2040FF, 140), 0);
        s.draw_image(ball_.get(), 70, 40, IntRect(0, 0, 24, 24), Color(0xFFFFFFFFu), 0);
        s.draw_image(ball_.get(), 90, 50, IntRect(0, 0, 24, 24), Color(0x80FF80, 200), 1);
        s.draw_line(5, 100, 150, 90, Color(0xFFFFFF, 255), 0);
        s.draw_image_stretched(patch_.get(), IntRect(100, 80, 50, 30), IntRect(0, 0, 40, 30),
                               IntRect(0, 0, kMemoW, kMemoH), Color(0xFFFFFFFFu), 0, true);
    }

    Lark::ImageServices services_;
    Lark::ImageHost* previous_ = nullptr;
    std::unique_ptr<MemoryImage> back_, ball_, cels_, patch_;
};

TEST_F(FrameMemoTest, AStillFrameIsDrawnOnceThenRepeated) {
    std::vector<MemoRun> runs;
    compare(6, [this](DDImage& s, int) { still_scene(s); }, runs);
    ASSERT_EQ(runs.size(), 3u);
    for (const MemoRun& r : runs)
        EXPECT_EQ(r.repeated, 5u);  // all but the first
}

TEST_F(FrameMemoTest, AFrameThatLeavesPixelsUncoveredIsDrawnEveryTime) {
    // Only half-transparent draws: each frame darkens what the last left.
    std::vector<MemoRun> runs;
    compare(
        5,
        [this](DDImage& s, int) {
            s.fill_rect(IntRect(0, 0, kMemoW, kMemoH), Color(0x000000, 60), 0);
            s.draw_image(ball_.get(), 30, 30, IntRect(0, 0, 24, 24), Color(0xFFFFFFFFu), 0);
        },
        runs);
    ASSERT_EQ(runs.size(), 3u);
    for (const MemoRun& r : runs)
        EXPECT_EQ(r.repeated, 0u);
}

TEST_F(FrameMemoTest, WhatChangesIsDrawnAsAtOnce) {
    struct Case {
        const char* what;
        MemoScript script;
        bool some_repeated;  // the memo still repeats some frames
        bool some_resumed;   // and starts some from the kept screen
    };
    std::vector<uint8_t> mask(40 * 10);
    // Spans are {y, x, width}.
    const std::vector<Lark::ImageSpan> spans = {{20, 60, 30}, {18, 61, 34}, {20, 62, 30}, {25, 64, 20}};
    const Case cases[] = {
        {"a picture's pixels set anew between frames",
         [this](DDImage& s, int f) {
             if (f == 3)
                 patch_->set_bits(back_->get_bits(), 40, 30);
             still_scene(s);
         },
         true, false},
        {"a picture written after it was drawn in the same frame",
         [this](DDImage& s, int f) {
             still_scene(s);
             if (f == 3 || f == 6) {
                 uint32_t* px = patch_->get_bits();
                 for (int i = 0; i < 40 * 30; ++i)
                     px[i] = 0xFF000000u | uint32_t(f * 40 + i);
                 patch_->bits_changed();
             }
             s.draw_image(patch_.get(), 5, 40, IntRect(0, 0, 40, 30), Color(0xFFFFFFFFu), 0);
         },
         true, false},
        {"the same draw from another picture",
         [this](DDImage& s, int f) {
             still_scene(s);
             s.draw_image(f < 4 ? patch_.get() : back_.get(), 5, 40, IntRect(0, 0, 40, 30), Color(0xFFFFFFFFu), 0);
         },
         true, false},
        {"a picture freed right after it was drawn",
         [this](DDImage& s, int f) {
             still_scene(s);
             auto temp = memo_picture(20, 20, false, [f](int x, int y) { return 0xFF000000u | uint32_t(x * y * (f % 2 + 1)); });
             s.draw_image(temp.get(), 120, 10, IntRect(0, 0, 20, 20), Color(0xFFFFFFFFu), 0);
         },
         false, false},
        {"an animation under a later opaque picture",
         [this](DDImage& s, int f) {
             s.fill_rect(IntRect(0, 0, kMemoW, kMemoH), Color(0x102030u), 0);
             s.draw_image(cels_.get(), 20, 20, IntRect((f % 4) * 16, 0, 16, 16), Color(0xFFFFFFFFu), 0);
             still_scene(s);
         },
         true, false},
        {"an animation over a still background",
         [this](DDImage& s, int f) {
             still_scene(s);
             s.draw_image(cels_.get(), 20 + f % 3, 60, IntRect((f % 4) * 16, 0, 16, 16), Color(0xFFFFFFFFu), 0);
             s.fill_rect(IntRect(0, 60, 80, 8), Color(0xFF0000, 100), 0);
         },
         false, true},
        {"a picture uncovered while another one changes",
         [this](DDImage& s, int f) {
             still_scene(s);
             s.draw_image(cels_.get(), 30, 20, IntRect((f % 4) * 16, 0, 16, 16), Color(0xFFFFFFFFu), 0);
             s.draw_image(cels_.get(), 100, 20, IntRect(((f + 1) % 4) * 16, 0, 16, 16), Color(0xFFFFFFFFu), 0);
             // Covers the first animation until frame 4.
             s.draw_image(patch_.get(), f < 4 ? 25 : 60, 15, IntRect(0, 0, 40, 30), Color(0xFFFFFFFFu), 0);
         },
         false, false},
        {"a picture uncovered after another opaque one and a later change",
         [this](DDImage& s, int f) {
             still_scene(s);
             // A changes every frame under the patch drawn last, which moves
             // away in frame 4; an opaque fill elsewhere and a change below
             // the first half come between them.
             s.draw_image(cels_.get(), 30, 20, IntRect((f % 4) * 16, 0, 16, 16), Color(0xFFFFFFFFu), 0);
             s.fill_rect(IntRect(140, 100, 10, 10), Color(0x804020u), 0);
             s.draw_image(cels_.get(), 100, 70, IntRect(((f + 2) % 4) * 16, 0, 16, 16), Color(0xFFFFFFFFu), 0);
             s.draw_image(patch_.get(), f < 4 ? 25 : 60, 15, IntRect(0, 0, 40, 30), Color(0xFFFFFFFFu), 0);
         },
         false, false},
        {"the opaque picture over one half dropped",
         [this](DDImage& s, int f) {
             // The left half is covered first, the right half after the
             // animation in the left one; from frame 5 the right half is not.
             s.draw_image(back_.get(), 0, 0, IntRect(0, 0, 80, kMemoH), Color(0xFFFFFFFFu), 0);
             s.fill_rect(IntRect(0, 0, kMemoW, kMemoH), Color(0x000000, 60), 0);
             s.draw_image(cels_.get(), 20 + f % 3, 60, IntRect((f % 4) * 16, 0, 16, 16), Color(0xFFFFFFFFu), 0);
             if (f < 5)
                 s.draw_image(back_.get(), 80, 0, IntRect(80, 0, 80, kMemoH), Color(0xFFFFFFFFu), 0);
             s.fill_rect(IntRect(80 + f * 5, 0, 4, 4), Color(0xFF2020u), 0);
         },
         false, false},
        {"the caller's mask changed under the same spans",
         [&](DDImage& s, int f) {
             for (size_t i = 0; i < mask.size(); ++i)
                 mask[i] = uint8_t(f >= 3 ? i * 7 : i * 3);
             still_scene(s);
             s.fill_spans_masked(spans.data(), int32_t(spans.size()), Color(0xFFFF00, 255), 0, mask.data(), 60, 18, 40, 0);
         },
         true, false},
        {"the screen's pixels read in the middle of a frame",
         [this](DDImage& s, int) {
             still_scene(s);
             s.get_bits();
             s.fill_rect(IntRect(0, 0, 20, 20), Color(0x00FF00, 120), 0);
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<MemoRun> runs;
        compare(8, c.script, runs);
        for (const MemoRun& r : runs) {
            if (c.some_repeated) {
                EXPECT_GT(r.repeated, 0u);
            }
            if (c.some_resumed) {
                EXPECT_GT(r.resumed, 0u);
            }
        }
        if (HasFatalFailure())
            return;
    }
}

TEST_F(FrameMemoTest, AChangeSeenThroughThePixelHolesOfALaterPictureIsDrawn) {
    // A frame of 40 x 40 whose middle is cut out: alpha only 0 or 255, as its
    // scan found (no forced mode). The cels change under it every frame,
    // seen through the hole.
    auto frame = memo_picture(40, 40, false, [](int x, int y) {
        const bool hole = x >= 10 && x < 30 && y >= 10 && y < 30;
        return hole ? 0x00000000u : 0xFF000000u | uint32_t(x * 5) << 16 | uint32_t(y * 5);
    });
    ASSERT_TRUE(frame->has_transparency());
    ASSERT_FALSE(frame->has_alpha());
    ASSERT_FALSE(frame->is_mode_forced());
    std::vector<MemoRun> runs;
    compare(
        8,
        [&](DDImage& s, int f) {
            still_scene(s);
            s.draw_image(cels_.get(), 32, 32, IntRect((f % 4) * 16, 0, 16, 16), Color(0xFFFFFFFFu), 0);
            s.draw_image(frame.get(), 20, 20, IntRect(0, 0, 40, 40), Color(0xFFFFFFFFu), 0);
        },
        runs);
}

TEST_F(FrameMemoTest, AFrameOfMoreDrawsThanItKeepsIsDrawnAndNotRepeated) {
    std::vector<MemoRun> runs;
    compare(
        3,
        [this](DDImage& s, int f) {
            // The first frame is as long as a frame is kept (its six draws
            // and the fills); the next ones repeat it and go on past that.
            still_scene(s);
            const size_t fills = FrameMemo::most_commands - 6 + (f > 0 ? 5 : 0);
            for (size_t i = 0; i < fills; ++i)
                s.fill_rect(IntRect(int32_t(i % kMemoW), int32_t(i / kMemoW % kMemoH), 1, 1),
                            Color(uint32_t(i * 2654435761u) & 0xFFFFFFu, 40), 0);
        },
        runs);
    ASSERT_EQ(runs.size(), 3u);
    for (const MemoRun& r : runs)
        EXPECT_EQ(r.repeated, 0u);
}

TEST_F(FrameMemoTest, RandomFramesShowWhatDrawingAtOnceShows) {
    // Each frame is the last one's draws, some of them changed, moved,
    // added or dropped; now and then a picture's pixels change.
    struct Draw {
        int kind;
        int x, y, cel, alpha;
    };
    std::mt19937 seed_source(20261216);
    const unsigned seed = seed_source();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::vector<std::vector<Draw>> frames;
    std::vector<bool> touch;
    {
        std::mt19937 rng(seed);
        auto any = [&](int n) { return int(rng() % unsigned(n)); };
        std::vector<Draw> draws;
        for (int i = 0; i < 8; ++i)
            draws.push_back({any(5), any(150), any(110), any(4), 40 + any(216)});
        for (int f = 0; f < 40; ++f) {
            const int change = any(6);
            if (change == 1 && !draws.empty())
                draws[size_t(any(int(draws.size())))].x = any(150);
            else if (change == 2 && !draws.empty())
                draws[size_t(any(int(draws.size())))].cel = any(4);
            else if (change == 3)
                draws.insert(draws.begin() + any(int(draws.size()) + 1), Draw{any(5), any(150), any(110), any(4), 40 + any(216)});
            else if (change == 4 && draws.size() > 1)
                draws.erase(draws.begin() + any(int(draws.size())));
            frames.push_back(draws);
            touch.push_back(any(8) == 0);
        }
    }
    std::vector<MemoRun> runs;
    compare(int(frames.size()), [&](DDImage& s, int f) {
        if (touch[size_t(f)])
            cels_->bits_changed();
        // Most frames cover the screen first; some do not.
        if (f % 7 != 5)
            s.draw_image(back_.get(), 0, 0, IntRect(0, 0, kMemoW, kMemoH), Color(0xFFFFFFFFu), 0);
        for (const Draw& d : frames[size_t(f)]) {
            const Color tint(0xFFFFFF, d.alpha);
            switch (d.kind) {
            case 0: s.draw_image(cels_.get(), d.x, d.y, IntRect(d.cel * 16, 0, 16, 16), tint, 0); break;
            case 1: s.fill_rect(IntRect(d.x, d.y, 30, 12), Color(0x40C0FF, d.alpha), 0); break;
            case 2: s.draw_image(ball_.get(), d.x, d.y, IntRect(0, 0, 24, 24), tint, d.cel % 2); break;
            case 3:
                s.draw_image_rotated(patch_.get(), float(d.x), float(d.y), IntRect(0, 0, 40, 30),
                                     IntRect(0, 0, kMemoW, kMemoH), tint, 0, d.cel * 0.4, 20.0f, 15.0f);
                break;
            default:
                s.draw_image(patch_.get(), d.x - 20, d.y - 10, IntRect(0, 0, 40, 30), Color(0xFFFFFFFFu), 0);
                break;
            }
        }
    }, runs);
    ASSERT_EQ(runs.size(), 3u);
    for (const MemoRun& r : runs)
        EXPECT_GT(r.repeated, 0u);
}

TEST(FrameMemoCover, RectanglesCoverTheScreenOnlyTogetherWhole) {
    struct Case {
        const char* what;
        std::vector<IntRect> rects;
        bool covers;
    };
    const Case cases[] = {
        {"nothing", {}, false},
        {"the whole screen", {IntRect(0, 0, 100, 50)}, true},
        {"more than the screen", {IntRect(-10, -10, 200, 200)}, true},
        {"two halves", {IntRect(0, 0, 50, 50), IntRect(50, 0, 50, 50)}, true},
        {"two halves a column apart", {IntRect(0, 0, 49, 50), IntRect(50, 0, 50, 50)}, false},
        {"bands of mixed widths", {IntRect(0, 0, 100, 20), IntRect(0, 20, 60, 30), IntRect(60, 20, 40, 30)}, true},
        {"a hole in the middle",
         {IntRect(0, 0, 100, 20), IntRect(0, 30, 100, 20), IntRect(0, 20, 40, 10), IntRect(41, 20, 59, 10)},
         false},
        {"the last row missing", {IntRect(0, 0, 100, 49)}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lark::rects_cover(c.rects, 100, 50), c.covers) << c.what;
}

}  // namespace
