// Surface blit service: wraps caller-owned 32-bit ARGB pixel buffers as SDL
// software surfaces and copies between them with SDL_BlitSurface (alpha
// blended or opaque; a source may be converted once to the destination's
// layout). It serves as a reference point for the framework's own
// blitters. Sources are ARGB 8888; destinations ARGB 8888, XRGB 8888 or
// RGB 565. It lacks colour keys and stretching.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {

class SurfaceBlitter {
public:
    // Blend: source pixels are blended over the destination by their alpha;
    // copy: source pixels replace the destination.
    enum class Mode { blend, copy };

    SurfaceBlitter();
    ~SurfaceBlitter();
    SurfaceBlitter(const SurfaceBlitter&) = delete;
    SurfaceBlitter& operator=(const SurfaceBlitter&) = delete;

    // Wraps the buffers (not copied, not owned; pitch = width * 4). False when
    // SDL cannot make a surface over them.
    bool set_source(uint32_t* pixels, int32_t width, int32_t height, Mode mode);
    bool set_destination(uint32_t* pixels, int32_t width, int32_t height);
    // A destination of another layout, rows `pitch` bytes apart (XRGB 8888
    // or RGB 565; SDL converts the source's pixels while it blits).
    enum class Layout { xrgb8888, rgb565 };
    bool set_destination(void* pixels, int32_t width, int32_t height, int32_t pitch, Layout layout);

    // Converts the source once into the destination's layout (a copy the
    // blitter owns from then on), as a picture kept in the screen's format:
    // the blits then copy its pixels as they are. False without a source
    // and a destination, or when SDL cannot convert.
    bool convert_source_to_destination();

    // Blits the whole source with its top-left at (x, y). False on failure.
    bool blit(int32_t x, int32_t y);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
