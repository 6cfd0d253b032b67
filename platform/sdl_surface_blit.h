// Surface blit service: wraps caller-owned 32-bit ARGB pixel buffers as SDL
// software surfaces and copies between them with SDL_BlitSurface (alpha
// blended or opaque). It serves as a reference point for the framework's own
// blitters. It lacks every pixel format other than ARGB 8888, colour keys and
// stretching.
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

    // Blits the whole source with its top-left at (x, y). False on failure.
    bool blit(int32_t x, int32_t y);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
