// Memory surfaces: the stand-in for the display's drawing surfaces. A surface
// is a heap buffer of 16- or 32-bit pixels with channel masks (32-bit
// 0xFF0000/0xFF00/0xFF, 16-bit 565 or 555, or any other masks a test asks
// for), a lock that hands out pointer, pitch and format, a source colour key,
// and a software Blt with clipping, key and point-sampled stretch. "Video
// memory" is only a budget: a fixed 64 MiB (k_video_memory_bytes) that video
// surfaces are counted against. Results are the display's result codes.
// Lacks: hardware, flipping chains, overlays, palettes, 24-bit pixels.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace platform {

// Result codes (the values the framework's error names know).
constexpr uint32_t SURFACE_OK = 0;
constexpr uint32_t SURFACE_ERR_INVALIDPARAMS = 0x80070057u;
constexpr uint32_t SURFACE_ERR_OUTOFMEMORY = 0x8007000Eu;
constexpr uint32_t SURFACE_ERR_INVALIDPIXELFORMAT = 0x88760091u;
constexpr uint32_t SURFACE_ERR_INVALIDRECT = 0x88760096u;
constexpr uint32_t SURFACE_ERR_OUTOFVIDEOMEMORY = 0x8876017Cu;
constexpr uint32_t SURFACE_ERR_SURFACEBUSY = 0x887601AEu;
constexpr uint32_t SURFACE_ERR_SURFACELOST = 0x887601C2u;
constexpr uint32_t SURFACE_ERR_NOTLOCKED = 0x88760248u;

// Largest side and largest buffer a surface may have.
constexpr int32_t k_surface_max_side = 16384;
constexpr int64_t k_surface_max_bytes = int64_t(512) << 20;
// The fixed amount of "video memory" surfaces of that kind are counted against.
constexpr int64_t k_video_memory_bytes = int64_t(64) << 20;

struct PixelFormat {
    int32_t bits = 32;
    uint32_t red_mask = 0x00FF0000;
    uint32_t green_mask = 0x0000FF00;
    uint32_t blue_mask = 0x000000FF;

    static constexpr PixelFormat xrgb8888() { return {32, 0x00FF0000, 0x0000FF00, 0x000000FF}; }
    static constexpr PixelFormat rgb565() { return {16, 0xF800, 0x07E0, 0x001F}; }
    static constexpr PixelFormat rgb555() { return {16, 0x7C00, 0x03E0, 0x001F}; }
    // 16 or 32 bits with three non-empty masks that fit the pixel.
    bool valid() const;
    uint32_t rgb_mask() const { return red_mask | green_mask | blue_mask; }
    bool operator==(const PixelFormat&) const = default;
};

enum class SurfaceMemory { system, video };

// A rectangle by its edges (right and bottom excluded), as Blt takes them.
struct SurfaceRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
};

struct LockedSurface {
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;  // bytes from one row to the next
    int32_t width = 0;
    int32_t height = 0;
    PixelFormat format;
};

// Blt flags.
constexpr uint32_t BLT_KEYSRC = 1;

class Surface {
public:
    // Makes a surface; on failure `out` is empty and the result says why:
    // INVALIDPARAMS for a side of 0 or less, OUTOFMEMORY for a side or buffer
    // above the limits or a failed allocation, INVALIDPIXELFORMAT for a bad
    // format, OUTOFVIDEOMEMORY when the video budget is used up.
    static uint32_t create(int32_t width, int32_t height, const PixelFormat& format,
                           SurfaceMemory memory, std::shared_ptr<Surface>& out);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t pitch() const { return pitch_; }
    const PixelFormat& format() const { return format_; }
    SurfaceMemory memory() const { return memory_; }

    // One lock at a time (a second gives SURFACEBUSY); a lost surface gives
    // SURFACELOST.
    uint32_t lock(LockedSurface& out);
    uint32_t unlock();
    bool is_locked() const { return locked_; }
    // How many locks succeeded so far (for tests of lock nesting above).
    int64_t lock_calls() const { return lock_calls_; }

    void set_color_key(uint32_t key);
    void clear_color_key();
    bool has_color_key() const { return has_key_; }
    uint32_t color_key() const { return key_; }

    // Copies src_rect of `src` onto dest_rect of this surface (null rects
    // mean the whole surface). Unequal sizes stretch by point sampling.
    // The destination rect is clipped to this surface, the source part moving
    // with it; a source rect outside the source is INVALIDRECT. With
    // BLT_KEYSRC, source pixels whose colour bits equal the source's key are
    // left out. Both surfaces must have one format (else INVALIDPIXELFORMAT)
    // and neither may be locked (SURFACEBUSY) or lost (SURFACELOST).
    uint32_t blt(const SurfaceRect* dest_rect, Surface* src, const SurfaceRect* src_rect,
                 uint32_t flags);
    // Sets every byte of every row to zero.
    uint32_t clear();

    // A lost surface refuses locks and blits until restored (its pixels are
    // then undefined; here they are kept).
    void set_lost(bool lost) { lost_ = lost; }

    // Video memory still free in the budget.
    static int64_t video_memory_free();

private:
    Surface() = default;

    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t pitch_ = 0;
    PixelFormat format_;
    SurfaceMemory memory_ = SurfaceMemory::system;
    struct FreeBytes {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, FreeBytes> pixels_;
    bool locked_ = false;
    bool lost_ = false;
    bool has_key_ = false;
    uint32_t key_ = 0;
    int64_t lock_calls_ = 0;
    int64_t bytes_ = 0;
};

}  // namespace platform
