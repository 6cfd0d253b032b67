/*
 * Tests Surface creation, the video memory budget, locking and blt on small 16- and 32-bit
 * surfaces. The helpers make, at, paint and read hide the lock and unlock calls: pixels are only
 * touched through a LockedSurface, and each helper unlocks before it returns. That order matters
 * because a locked surface refuses a second lock and, as a blt source, returns a busy result. A
 * fresh surface reads as zero, which several tests rely on for pixels a blt leaves alone.
 */
#include "platform/surface.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using platform::PixelFormat;
using platform::Surface;
using platform::SurfaceMemory;
using platform::SurfaceRect;

// Creates a system-memory surface, 16-bit rgb565 unless told otherwise; a failed create is
// reported through EXPECT and returns a null pointer.
std::shared_ptr<Surface> make(int32_t w, int32_t h, PixelFormat f = PixelFormat::rgb565()) {
    std::shared_ptr<Surface> s;
    EXPECT_EQ(Surface::create(w, h, f, SurfaceMemory::system, s), platform::SURFACE_OK);
    return s;
}

// Rows are found by pitch in bytes, not by width, since pitch may be wider than width times the
// pixel size; row y starts at pixels + y * pitch.
template <typename P>
P& at(platform::LockedSurface& l, int32_t x, int32_t y) {
    return reinterpret_cast<P*>(l.pixels + size_t(y) * size_t(l.pitch))[x];
}

// Writes v(x, y) into every pixel.
template <typename P, typename F>
void paint(Surface& s, F v) {
    platform::LockedSurface l;
    // ASSERT in a void helper only leaves paint, not the calling test.
    ASSERT_EQ(s.lock(l), platform::SURFACE_OK);
    for (int32_t y = 0; y < l.height; ++y)
        for (int32_t x = 0; x < l.width; ++x)
            at<P>(l, x, y) = P(v(x, y));
    s.unlock();
}

// Locks and unlocks for each pixel read, so the surface must not already be locked by the caller.
template <typename P>
P read(Surface& s, int32_t x, int32_t y) {
    platform::LockedSurface l;
    EXPECT_EQ(s.lock(l), platform::SURFACE_OK);
    P v = at<P>(l, x, y);
    s.unlock();
    return v;
}

// A refused create must also leave the output pointer null. Sizes of zero or below give invalid
// params, and the large sizes give one of the out-of-memory results. The formats are refused for
// 24 bits, for red and green masks that share bits, and for a red mask above the low 16 bits.
TEST(Surface, RefusesBadSizesAndFormatsWithTheirResult) {
    struct Case {
        int32_t w, h;
        PixelFormat f;
        SurfaceMemory mem;
        uint32_t result;
    } cases[] = {
        {0, 10, PixelFormat::rgb565(), SurfaceMemory::system, platform::SURFACE_ERR_INVALIDPARAMS},
        {10, -3, PixelFormat::rgb565(), SurfaceMemory::system, platform::SURFACE_ERR_INVALIDPARAMS},
        {-1, -1, PixelFormat::xrgb8888(), SurfaceMemory::video, platform::SURFACE_ERR_INVALIDPARAMS},
        {16385, 1, PixelFormat::xrgb8888(), SurfaceMemory::system, platform::SURFACE_ERR_OUTOFMEMORY},
        {16384, 16384, PixelFormat::xrgb8888(), SurfaceMemory::system, platform::SURFACE_ERR_OUTOFMEMORY},
        {4200, 4200, PixelFormat::xrgb8888(), SurfaceMemory::video, platform::SURFACE_ERR_OUTOFVIDEOMEMORY},
        {8, 8, PixelFormat{24, 0xFF0000, 0xFF00, 0xFF}, SurfaceMemory::system,
         platform::SURFACE_ERR_INVALIDPIXELFORMAT},
        {8, 8, PixelFormat{16, 0xF800, 0xFC00, 0x1F}, SurfaceMemory::system,
         platform::SURFACE_ERR_INVALIDPIXELFORMAT},
        {8, 8, PixelFormat{16, 0x1F0000, 0x7E0, 0x1F}, SurfaceMemory::system,
         platform::SURFACE_ERR_INVALIDPIXELFORMAT},
    };
    for (const Case& c : cases) {
        std::shared_ptr<Surface> s;
        EXPECT_EQ(Surface::create(c.w, c.h, c.f, c.mem, s), c.result) << c.w << "x" << c.h;
        EXPECT_EQ(s, nullptr);
    }
}

// The free count drops by pitch times height, not width times four, and comes back when the
// surface is destroyed at the end of the inner scope.
TEST(Surface, VideoSurfacesCountAgainstTheFixedBudget) {
    const int64_t before = Surface::video_memory_free();
    {
        std::shared_ptr<Surface> s;
        ASSERT_EQ(Surface::create(100, 10, PixelFormat::xrgb8888(), SurfaceMemory::video, s),
                  platform::SURFACE_OK);
        EXPECT_EQ(Surface::video_memory_free(), before - int64_t(s->pitch()) * 10);
    }
    EXPECT_EQ(Surface::video_memory_free(), before);
    // The counter is process-wide, so this only holds while no other video surface is alive.
    EXPECT_EQ(before, platform::k_video_memory_bytes);
}

// lock_calls ends at one: only the successful lock is counted, not the busy attempt or the attempt
// on a lost surface.
TEST(Surface, LocksOnceAndRefusesWhileLockedOrLost) {
    auto s = make(5, 3);
    platform::LockedSurface l;
    ASSERT_EQ(s->lock(l), platform::SURFACE_OK);
    EXPECT_EQ(l.width, 5);
    EXPECT_EQ(l.height, 3);
    EXPECT_GE(l.pitch, 10);
    EXPECT_EQ(l.format, PixelFormat::rgb565());
    platform::LockedSurface again;
    EXPECT_EQ(s->lock(again), platform::SURFACE_ERR_SURFACEBUSY);
    EXPECT_EQ(s->unlock(), platform::SURFACE_OK);
    EXPECT_EQ(s->unlock(), platform::SURFACE_ERR_NOTLOCKED);
    // A lost surface refuses both lock and clear until the flag is cleared.
    s->set_lost(true);
    EXPECT_EQ(s->lock(l), platform::SURFACE_ERR_SURFACELOST);
    EXPECT_EQ(s->clear(), platform::SURFACE_ERR_SURFACELOST);
    EXPECT_EQ(s->lock_calls(), 1);
}

TEST(Surface, BltCopiesClipsToTheDestinationAndMovesTheSource) {
    auto src = make(4, 4);
    auto dst = make(6, 6);
    paint<uint16_t>(*src, [](int x, int y) { return 100 + y * 4 + x; });
    // Half of the destination rect hangs over the left and top edges.
    SurfaceRect to{-2, -1, 2, 3};
    ASSERT_EQ(dst->blt(&to, src.get(), nullptr, 0), platform::SURFACE_OK);
    EXPECT_EQ(read<uint16_t>(*dst, 0, 0), 100 + 1 * 4 + 2);
    EXPECT_EQ(read<uint16_t>(*dst, 1, 2), 100 + 3 * 4 + 3);
    EXPECT_EQ(read<uint16_t>(*dst, 2, 0), 0);
    EXPECT_EQ(read<uint16_t>(*dst, 0, 3), 0);
}

TEST(Surface, BltLeavesOutKeyedPixelsAndStretchesByPointSampling) {
    auto src = make(2, 1);
    paint<uint16_t>(*src, [](int x, int) { return x == 0 ? 0x1234 : 0xF800; });
    src->set_color_key(0x1234);
    auto dst = make(4, 2);
    paint<uint16_t>(*dst, [](int, int) { return 0x0007; });
    // A null destination rect stretches the 2x1 source over the whole 4x2 target, so each source
    // pixel fills a 2x2 block; the keyed left pixel leaves the background 7 in place.
    ASSERT_EQ(dst->blt(nullptr, src.get(), nullptr, platform::BLT_KEYSRC), platform::SURFACE_OK);
    const uint16_t want[2][4] = {{7, 7, 0xF800, 0xF800}, {7, 7, 0xF800, 0xF800}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(read<uint16_t>(*dst, x, y), want[y][x]) << x << "," << y;
    // Without the flag the key is not looked at.
    ASSERT_EQ(dst->blt(nullptr, src.get(), nullptr, 0), platform::SURFACE_OK);
    EXPECT_EQ(read<uint16_t>(*dst, 0, 0), 0x1234);
}

TEST(Surface, ThirtyTwoBitKeyComparesTheColourBitsOnly) {
    auto src = make(2, 1, PixelFormat::xrgb8888());
    // The left pixel differs from the key only in its top byte and is still skipped, so the
    // destination keeps its zero there.
    paint<uint32_t>(*src, [](int x, int) { return x == 0 ? 0x80ABCDEFu : 0x00ABCDEEu; });
    src->set_color_key(0x00ABCDEF);
    auto dst = make(2, 1, PixelFormat::xrgb8888());
    ASSERT_EQ(dst->blt(nullptr, src.get(), nullptr, platform::BLT_KEYSRC), platform::SURFACE_OK);
    EXPECT_EQ(read<uint32_t>(*dst, 0, 0), 0u);
    EXPECT_EQ(read<uint32_t>(*dst, 1, 0), 0x00ABCDEEu);
}

// Mixed 565 and 555 formats are refused, a source rect past the source's edge is refused rather
// than clipped, and a lost surface fails on either side.
TEST(Surface, BltRefusesWhatItCannotDo) {
    auto a = make(4, 4);
    auto b = make(4, 4, PixelFormat::rgb555());
    EXPECT_EQ(a->blt(nullptr, b.get(), nullptr, 0), platform::SURFACE_ERR_INVALIDPIXELFORMAT);
    auto c = make(4, 4);
    SurfaceRect outside{2, 2, 5, 5};
    EXPECT_EQ(a->blt(nullptr, c.get(), &outside, 0), platform::SURFACE_ERR_INVALIDRECT);
    EXPECT_EQ(a->blt(nullptr, nullptr, nullptr, 0), platform::SURFACE_ERR_INVALIDPARAMS);
    c->set_lost(true);
    EXPECT_EQ(a->blt(nullptr, c.get(), nullptr, 0), platform::SURFACE_ERR_SURFACELOST);
    EXPECT_EQ(c->blt(nullptr, a.get(), nullptr, 0), platform::SURFACE_ERR_SURFACELOST);
    platform::LockedSurface l;
    // The lock result goes unchecked; a locked source makes the blt report busy.
    a->lock(l);
    auto d = make(4, 4);
    EXPECT_EQ(d->blt(nullptr, a.get(), nullptr, 0), platform::SURFACE_ERR_SURFACEBUSY);
    a->unlock();
}

// Shifting right by one within the same surface must read the old pixels: a plain forward copy
// would smear 1 across the row instead of giving 1, 1, 2, 3, 4.
TEST(Surface, OverlappingBltWithinOneSurfaceReadsTheOldPixels) {
    auto s = make(5, 1);
    paint<uint16_t>(*s, [](int x, int) { return x + 1; });
    SurfaceRect from{0, 0, 4, 1}, to{1, 0, 5, 1};
    ASSERT_EQ(s->blt(&to, s.get(), &from, 0), platform::SURFACE_OK);
    const uint16_t want[5] = {1, 1, 2, 3, 4};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(read<uint16_t>(*s, x, 0), want[x]);
}

}  // namespace
