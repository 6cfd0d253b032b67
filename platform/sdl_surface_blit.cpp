// Surface blit service over SDL2's software surfaces (see the header).
#include "platform/sdl_surface_blit.h"

#include <SDL.h>

namespace platform {

// Owns both SDL surfaces. Each wraps caller memory, except a source after
// convert_source_to_destination, whose pixels SDL allocated.
struct SurfaceBlitter::Impl {
    SDL_Surface* source = nullptr;
    SDL_Surface* destination = nullptr;

    // Null for a missing buffer or a side of 0 or less, so callers treat null as failure. Rows are
    // width * 4 bytes apart; for example, 640 pixels wide gives a pitch of 2560.
    static SDL_Surface* wrap(uint32_t* pixels, int32_t w, int32_t h) {
        if (!pixels || w <= 0 || h <= 0)
            return nullptr;
        return SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    }
    // Freeing a surface made over preallocated pixels releases only SDL's surface record. The
    // caller's buffer stays untouched.
    ~Impl() {
        if (source)
            SDL_FreeSurface(source);
        if (destination)
            SDL_FreeSurface(destination);
    }
};

SurfaceBlitter::SurfaceBlitter() : impl_(new Impl) {}
SurfaceBlitter::~SurfaceBlitter() = default;

bool SurfaceBlitter::set_source(uint32_t* pixels, int32_t width, int32_t height, Mode mode) {
    if (impl_->source)
        SDL_FreeSurface(impl_->source);
    // The old surface is freed before wrapping. A failed wrap therefore leaves no source, and
    // later blits return false instead of using stale memory.
    impl_->source = Impl::wrap(pixels, width, height);
    if (!impl_->source)
        return false;
    return SDL_SetSurfaceBlendMode(impl_->source, mode == Mode::blend ? SDL_BLENDMODE_BLEND
                                                                      : SDL_BLENDMODE_NONE) == 0;
}

bool SurfaceBlitter::set_destination(uint32_t* pixels, int32_t width, int32_t height) {
    if (impl_->destination)
        SDL_FreeSurface(impl_->destination);
    impl_->destination = Impl::wrap(pixels, width, height);
    return impl_->destination != nullptr;
}

bool SurfaceBlitter::set_destination(void* pixels, int32_t width, int32_t height, int32_t pitch,
                                     Layout layout) {
    if (impl_->destination)
        SDL_FreeSurface(impl_->destination);
    // Cleared before the checks, so a rejected call leaves no destination rather than a freed
    // pointer.
    impl_->destination = nullptr;
    if (!pixels || width <= 0 || height <= 0)
        return false;
    // Any layout other than xrgb8888 means RGB 565 at 16 bits per pixel.
    const bool wide = layout == Layout::xrgb8888;
    impl_->destination = SDL_CreateRGBSurfaceWithFormatFrom(
        pixels, width, height, wide ? 32 : 16, pitch,
        wide ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_RGB565);
    return impl_->destination != nullptr;
}

bool SurfaceBlitter::convert_source_to_destination() {
    if (!impl_->source || !impl_->destination)
        return false;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    // The converted surface is a new SDL surface, so the blend mode read here is set on it again
    // afterwards.
    SDL_GetSurfaceBlendMode(impl_->source, &mode);
    SDL_Surface* converted = SDL_ConvertSurface(impl_->source, impl_->destination->format, 0);
    if (!converted)
        return false;
    // From here the blitter owns the converted pixels, and the caller's source buffer is no longer
    // read.
    SDL_FreeSurface(impl_->source);
    impl_->source = converted;
    return SDL_SetSurfaceBlendMode(impl_->source, mode) == 0;
}

bool SurfaceBlitter::blit(int32_t x, int32_t y) {
    if (!impl_->source || !impl_->destination)
        return false;
    // The rectangle takes the source's full size; SDL_BlitSurface clips it to the destination.
    SDL_Rect to{x, y, impl_->source->w, impl_->source->h};
    return SDL_BlitSurface(impl_->source, nullptr, impl_->destination, &to) == 0;
}

} // namespace platform
