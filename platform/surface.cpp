// Memory surfaces (see the header).
#include "platform/surface.h"
#include "platform/display_faults.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace platform {

namespace {

// Bytes of all live video surfaces. create raises it; the destructor and a failed allocation lower
// it.
std::atomic<int64_t> g_video_used{0};

bool mask_fits(uint32_t m, int32_t bits) {
    // 32 bits is special-cased because shifting a 32-bit value by 32 is undefined. At 16 bits,
    // 0x1F0000 >> 16 is nonzero, so that mask is refused.
    return m != 0 && (bits == 32 || (m >> bits) == 0);
}

template <typename P>
void copy_rows(uint8_t* dst, int32_t dst_pitch, const uint8_t* src, int32_t src_pitch,
               int32_t dst_w, int32_t dst_h, int32_t src_w, int32_t src_h, bool keyed,
               uint32_t key, uint32_t rgb_mask) {
    // Key and pixel are compared on colour bits only, so bits outside the masks (such as the top
    // byte of XRGB 8888) never decide a match.
    const P k = P(key & rgb_mask);
    const P m = P(rgb_mask);
    // With equal sizes and no key, each row is a plain memcpy of width pixels.
    if (dst_w == src_w && dst_h == src_h && !keyed) {
        for (int32_t y = 0; y < dst_h; ++y)
            std::memcpy(dst + size_t(y) * dst_pitch, src + size_t(y) * src_pitch,
                        size_t(dst_w) * sizeof(P));
        return;
    }
    // 16.16 point sampling; equal sizes step by exactly one pixel.
    const int64_t du = (int64_t(src_w) << 16) / dst_w;
    const int64_t dv = (int64_t(src_h) << 16) / dst_h;
    // Example: 3 source columns onto 6 gives a du of 0x8000, so the source columns read are
    // 0,0,1,1,2,2.
    int64_t v = 0;
    for (int32_t y = 0; y < dst_h; ++y, v += dv) {
        const P* s = reinterpret_cast<const P*>(src + size_t(v >> 16) * src_pitch);
        P* d = reinterpret_cast<P*>(dst + size_t(y) * dst_pitch);
        int64_t u = 0;
        for (int32_t x = 0; x < dst_w; ++x, u += du) {
            P p = s[u >> 16];
            // Keyed pixels are skipped, leaving the destination pixel as it was.
            if (keyed && P(p & m) == k)
                continue;
            d[x] = p;
        }
    }
}

}  // namespace

bool PixelFormat::valid() const {
    if (bits != 16 && bits != 32)
        return false;
    if (!mask_fits(red_mask, bits) || !mask_fits(green_mask, bits) || !mask_fits(blue_mask, bits))
        return false;
    // Masks must not overlap. The 565 masks F800, 07E0 and 001F share no bits, so that format is
    // valid.
    return (red_mask & green_mask) == 0 && (red_mask & blue_mask) == 0 &&
           (green_mask & blue_mask) == 0;
}

uint32_t Surface::create(int32_t width, int32_t height, const PixelFormat& format,
                         SurfaceMemory memory, std::shared_ptr<Surface>& out) {
    // Emptied first, so every failure path leaves out empty.
    out.reset();
    if (width <= 0 || height <= 0)
        return SURFACE_ERR_INVALIDPARAMS;
    if (!format.valid())
        return SURFACE_ERR_INVALIDPIXELFORMAT;
    // Checking sides before computing bytes keeps the product small. The byte limit still applies:
    // 16384 x 16384 at 32 bits is 1 GiB, above 512 MiB.
    if (width > k_surface_max_side || height > k_surface_max_side)
        return SURFACE_ERR_OUTOFMEMORY;
    if (const DisplayFaults* faults = display_faults();
        faults && faults->refuse_video_memory && memory == SurfaceMemory::video)
        return SURFACE_ERR_OUTOFVIDEOMEMORY;
    // Rows start on 16-byte boundaries.
    const int64_t pitch = (int64_t(width) * (format.bits / 8) + 15) & ~int64_t(15);
    // Example: width 100 at 16 bits gives 200 bytes, rounded up to a pitch of 208, times the
    // height.
    const int64_t bytes = pitch * height;
    if (bytes > k_surface_max_bytes)
        return SURFACE_ERR_OUTOFMEMORY;
    if (memory == SurfaceMemory::video) {
        // The budget is reserved before allocating. If another thread changes the total,
        // compare_exchange_weak reloads used and the limit check repeats, so concurrent creates
        // cannot together exceed 64 MiB.
        int64_t used = g_video_used.load();
        do {
            if (used + bytes > k_video_memory_bytes)
                return SURFACE_ERR_OUTOFVIDEOMEMORY;
        } while (!g_video_used.compare_exchange_weak(used, used + bytes));
    }
    // The constructor is private, so the surface is built with new here.
    std::shared_ptr<Surface> s(new Surface);
    // Zeroed by the allocator: fresh pages come zero from the system and
    // are only touched once something draws into them.
    s->pixels_.reset(static_cast<uint8_t*>(std::calloc(size_t(bytes), 1)));
    if (!s->pixels_) {
        // The reservation made above is handed back, since no surface will own it.
        if (memory == SurfaceMemory::video)
            g_video_used -= bytes;
        return SURFACE_ERR_OUTOFMEMORY;
    }
    s->width_ = width;
    s->height_ = height;
    s->pitch_ = int32_t(pitch);
    s->format_ = format;
    s->memory_ = memory;
    s->bytes_ = bytes;
    out = std::move(s);
    return SURFACE_OK;
}

Surface::~Surface() {
    // Only video surfaces were counted, so only they give bytes back.
    if (memory_ == SurfaceMemory::video)
        g_video_used -= bytes_;
}

int64_t Surface::video_memory_free() { return k_video_memory_bytes - g_video_used.load(); }

uint32_t Surface::lock(LockedSurface& out) {
    if (lost_)
        return SURFACE_ERR_SURFACELOST;
    if (locked_)
        return SURFACE_ERR_SURFACEBUSY;
    locked_ = true;
    // Counted only after the busy and lost checks pass.
    ++lock_calls_;
    out.pixels = pixels_.get();
    out.pitch = pitch_;
    out.width = width_;
    out.height = height_;
    out.format = format_;
    return SURFACE_OK;
}

uint32_t Surface::unlock() {
    // Lost state is not checked, so a surface lost while locked can still be unlocked.
    if (!locked_)
        return SURFACE_ERR_NOTLOCKED;
    locked_ = false;
    return SURFACE_OK;
}

void Surface::set_color_key(uint32_t key) {
    has_key_ = true;
    key_ = key;
}

void Surface::clear_color_key() {
    has_key_ = false;
    key_ = 0;
}

uint32_t Surface::clear() {
    if (lost_)
        return SURFACE_ERR_SURFACELOST;
    if (locked_)
        return SURFACE_ERR_SURFACEBUSY;
    // Padding bytes at the end of each row are zeroed too.
    std::memset(pixels_.get(), 0, size_t(bytes_));
    return SURFACE_OK;
}

uint32_t Surface::blt(const SurfaceRect* dest_rect, Surface* src, const SurfaceRect* src_rect,
                      uint32_t flags) {
    if (!src)
        return SURFACE_ERR_INVALIDPARAMS;
    if (lost_ || src->lost_)
        return SURFACE_ERR_SURFACELOST;
    if (locked_ || src->locked_)
        return SURFACE_ERR_SURFACEBUSY;
    if (!(src->format_ == format_))
        return SURFACE_ERR_INVALIDPIXELFORMAT;
    SurfaceRect d = dest_rect ? *dest_rect : SurfaceRect{0, 0, width_, height_};
    SurfaceRect s = src_rect ? *src_rect : SurfaceRect{0, 0, src->width_, src->height_};
    // The source rect must lie inside the source. The destination rect may reach outside, because
    // it is clipped below.
    if (s.left < 0 || s.top < 0 || s.right > src->width_ || s.bottom > src->height_ ||
        s.width() <= 0 || s.height() <= 0 || d.width() <= 0 || d.height() <= 0)
        return SURFACE_ERR_INVALIDRECT;
    // Clip the destination to this surface; the source part moves in
    // proportion (exactly, for unstretched copies).
    const int64_t sw = s.width(), sh = s.height(), dw = d.width(), dh = d.height();
    SurfaceRect c{std::max(d.left, 0), std::max(d.top, 0), std::min(d.right, width_),
                  std::min(d.bottom, height_)};
    // A destination wholly outside the surface draws nothing but still succeeds.
    if (c.width() <= 0 || c.height() <= 0)
        return SURFACE_OK;
    // Clipped edges map back proportionally. With d from -10 to 90 (width 100) and a source 50
    // wide, clipping left to 0 gives cs.left = s.left + 10*50/100 = s.left + 5.
    SurfaceRect cs{s.left + int32_t((c.left - d.left) * sw / dw),
                   s.top + int32_t((c.top - d.top) * sh / dh),
                   s.left + int32_t((c.right - d.left) * sw / dw),
                   s.top + int32_t((c.bottom - d.top) * sh / dh)};
    // Rounding in a strong stretch can shrink the source part to nothing; widening it to one pixel
    // keeps at least one source column and row sampled.
    if (cs.width() <= 0)
        cs.right = cs.left + 1;
    if (cs.height() <= 0)
        cs.bottom = cs.top + 1;

    const int32_t bpp = format_.bits / 8;
    const uint8_t* from = src->pixels_.get() + size_t(cs.top) * src->pitch_ + size_t(cs.left) * bpp;
    int32_t from_pitch = src->pitch_;
    // A blit within one surface reads from a copy of the source part.
    std::vector<uint8_t> copy;
    // Blitting within one surface reads from a separate copy, so overlapping rows are not
    // overwritten before they are read.
    if (src == this) {
        copy.resize(size_t(cs.height()) * cs.width() * bpp);
        for (int32_t y = 0; y < cs.height(); ++y)
            std::memcpy(copy.data() + size_t(y) * cs.width() * bpp, from + size_t(y) * from_pitch,
                        size_t(cs.width()) * bpp);
        from = copy.data();
        from_pitch = cs.width() * bpp;
    }
    uint8_t* to = pixels_.get() + size_t(c.top) * pitch_ + size_t(c.left) * bpp;
    // Keying needs both the flag and a key set on the source.
    const bool keyed = (flags & BLT_KEYSRC) && src->has_key_;
    if (bpp == 2)
        copy_rows<uint16_t>(to, pitch_, from, from_pitch, c.width(), c.height(), cs.width(),
                            cs.height(), keyed, src->key_, format_.rgb_mask());
    else
        copy_rows<uint32_t>(to, pitch_, from, from_pitch, c.width(), c.height(), cs.width(),
                            cs.height(), keyed, src->key_, format_.rgb_mask());
    return SURFACE_OK;
}

}  // namespace platform
