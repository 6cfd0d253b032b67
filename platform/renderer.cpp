// The accelerated renderer's device over SDL_Renderer (see renderer.h).
// Lacks: hardware renderers, 16-bit and palette textures.
#include "platform/renderer.h"
#include "platform/display_faults.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <SDL.h>
#include <dlfcn.h>

namespace platform {

// Holds one texture: the SDL texture, the size callers asked for (the SDL texture is one texel
// wider and taller) and a pointer to its texels taken once at creation.
class RenderTexture {
public:
    SDL_Texture* texture = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    // Stays null when the lock at creation failed; the texture still draws, but texture_texels
    // then returns null.
    const uint32_t* texels = nullptr;  // the software texture's own memory
    int32_t texel_pitch = 0;
};

namespace {

// The header keeps the renderer as void* so it needs no SDL include; this turns it back.
SDL_Renderer* sdl(void* r) { return static_cast<SDL_Renderer*>(r); }


SDL_BlendMode sdl_blend(RenderBlend b) {
    switch (b) {
    case RenderBlend::none: return SDL_BLENDMODE_NONE;
    case RenderBlend::blend: return SDL_BLENDMODE_BLEND;
    case RenderBlend::add: return SDL_BLENDMODE_ADD;
    case RenderBlend::modulate: return SDL_BLENDMODE_MOD;
    }
    // Reached only for a value outside the enum, which then blends.
    return SDL_BLENDMODE_BLEND;
}

// Splits ARGB into SDL's channels, e.g. 0x80FF4020 gives r 0xFF, g 0x40, b 0x20, a 0x80.
SDL_Color sdl_colour(uint32_t argb) {
    return SDL_Color{uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)};
}

// Always returns false, so callers can write `return fail(...)`; SDL's own reason follows the name
// of the call that failed.
bool fail(std::string& error, const char* what) {
    error = std::string(what) + ": " + SDL_GetError();
    return false;
}

}  // namespace

std::unique_ptr<Renderer> Renderer::create_on_surface(std::shared_ptr<Surface> target,
                                                      std::string& error) {
    if (!target) {
        error = "no target surface";
        return nullptr;
    }
    // Checked before anything is locked or made, so a refusal leaves the target untouched.
    if (const DisplayFaults* faults = display_faults(); faults && faults->refuse_renderer) {
        error = "the renderer is refused (an injected fault)";
        return nullptr;
    }
    LockedSurface locked;
    if (target->lock(locked) != SURFACE_OK) {
        error = "the target surface cannot be locked";
        return nullptr;
    }
    // The surface's buffer stays where it is for the surface's life; the
    // renderer keeps the surface alive and draws into that buffer.
    SDL_Surface* s = SDL_CreateRGBSurfaceFrom(locked.pixels, locked.width, locked.height,
                                              locked.format.bits, locked.pitch,
                                              locked.format.red_mask, locked.format.green_mask,
                                              locked.format.blue_mask, 0);
    // Unlocked before `s` is checked, so no failure below leaves the target locked; the lock only
    // served to learn the buffer's address, pitch and layout.
    target->unlock();
    if (!s) {
        fail(error, "SDL_CreateRGBSurfaceFrom");
        return nullptr;
    }
    // Draws into `s`, that is, straight into the target's buffer.
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    if (!r) {
        fail(error, "SDL_CreateSoftwareRenderer");
        // `s` only wraps the target's memory, so freeing it leaves that memory alone.
        SDL_FreeSurface(s);
        return nullptr;
    }
    std::unique_ptr<Renderer> out(new Renderer());
    // Only the x8r8g8b8 layout is handed out for direct writes; any other layout leaves
    // target_pixels_ null. The pitch stays in bytes.
    if (locked.format.bits == 32 && locked.format.red_mask == 0x00FF0000u &&
        locked.format.green_mask == 0x0000FF00u && locked.format.blue_mask == 0x000000FFu)
        out->target_pixels_ = {reinterpret_cast<uint32_t*>(locked.pixels), locked.pitch, locked.width,
                               locked.height};
    out->renderer_ = r;
    out->surface_ = s;
    out->target_ = std::move(target);
    SDL_RendererInfo info{};
    // On failure the name stays empty and both limits stay 0, which the checks below replace.
    if (SDL_GetRendererInfo(r, &info) == 0) {
        out->name_ = info.name ? info.name : "";
        out->max_texture_width_ = info.max_texture_width;
        out->max_texture_height_ = info.max_texture_height;
    }
    // No limit reported: the largest surface there can be.
    if (out->max_texture_width_ <= 0)
        out->max_texture_width_ = k_surface_max_side;
    if (out->max_texture_height_ <= 0)
        out->max_texture_height_ = k_surface_max_side;
    return out;
}

// The renderer goes before the surface it draws into; target_ is released after this body, so the
// buffer outlives both.
Renderer::~Renderer() {
    if (renderer_)
        SDL_DestroyRenderer(sdl(renderer_));
    if (surface_)
        SDL_FreeSurface(static_cast<SDL_Surface*>(surface_));
}

std::string Renderer::video_driver_name() {
    // Asking SDL for the driver is only meaningful while its video runs.
    const char* d = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    return d ? d : "none";
}

std::string Renderer::driver_file() {
    Dl_info info{};
    // dladdr on an SDL function's address names the shared object it was loaded from.
    if (dladdr(reinterpret_cast<void*>(&SDL_CreateSoftwareRenderer), &info) == 0 || !info.dli_fname)
        return {};
    return info.dli_fname;
}

RenderTexture* Renderer::create_texture(int32_t width, int32_t height, std::string& error) {
    // The limits come from SDL's renderer info, or k_surface_max_side when it reported none.
    if (width <= 0 || height <= 0 || width > max_texture_width_ || height > max_texture_height_) {
        error = "texture size out of range";
        return nullptr;
    }
    // SDL's software triangles spread texture coordinates 0..1 over the
    // texels 0..size-1 (sampling the texel under each pixel centre); with
    // one more column and row (copies of the last) the caller's texels
    // 0..size-1 span 0..1 exactly, as texture coordinates mean.
    // Streaming: the software renderer's lock hands out the texture's own
    // texels, so uploads write them in place and read_texture reads them.
    SDL_Texture* t = SDL_CreateTexture(sdl(renderer_), SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, width + 1, height + 1);
    if (!t) {
        fail(error, "SDL_CreateTexture");
        return nullptr;
    }
    // Owned by the caller, who gives it back through destroy_texture.
    auto* out = new RenderTexture();
    out->texture = t;
    out->width = width;
    out->height = height;
    // The software renderer's lock hands out the texture's own texels, which
    // stay where they are for the texture's life.
    void* locked = nullptr;
    int locked_pitch = 0;
    // With a streaming software texture the lock hands out its own memory, so the pointer kept
    // here stays valid while the texture lives.
    if (SDL_LockTexture(t, nullptr, &locked, &locked_pitch) == 0) {
        out->texels = static_cast<const uint32_t*>(locked);
        out->texel_pitch = locked_pitch;
        SDL_UnlockTexture(t);
    }
    return out;
}

// A null texture gives a null pointer and a pitch of 0.
const uint32_t* Renderer::texture_texels(const RenderTexture* texture, int32_t& pitch) {
    pitch = texture ? texture->texel_pitch : 0;
    return texture ? texture->texels : nullptr;
}

void Renderer::destroy_texture(RenderTexture* texture) {
    if (!texture)
        return;
    if (texture->texture)
        SDL_DestroyTexture(texture->texture);
    delete texture;
}

bool Renderer::update_texture(RenderTexture* texture, const uint32_t* pixels, int32_t pitch,
                              std::string& error) {
    if (!texture || !pixels) {
        error = "no texture";
        return false;
    }
    const int32_t w = texture->width, h = texture->height;
    void* locked = nullptr;
    int locked_pitch = 0;
    if (SDL_LockTexture(texture->texture, nullptr, &locked, &locked_pitch) != 0)
        return fail(error, "SDL_LockTexture");
    // Writes h + 1 rows of w + 1 texels: the extra row repeats source row h - 1 and each extra
    // column repeats the row's last pixel. For a 2x2 upload, SDL rows 0, 1 and 2 come from source
    // rows 0, 1 and 1, each ending with a copy of column 1.
    for (int32_t y = 0; y <= h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(
            reinterpret_cast<const uint8_t*>(pixels) + size_t(std::min(y, h - 1)) * size_t(pitch));
        uint32_t* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked) + size_t(y) * size_t(locked_pitch));
        std::copy(row, row + w, out);
        out[w] = row[w - 1];
    }
    SDL_UnlockTexture(texture->texture);
    return true;
}

bool Renderer::read_texture(RenderTexture* texture, uint32_t* out, int32_t pitch, std::string& error) {
    if (!texture || !out) {
        error = "no texture";
        return false;
    }
    void* locked = nullptr;
    int locked_pitch = 0;
    if (SDL_LockTexture(texture->texture, nullptr, &locked, &locked_pitch) != 0)
        return fail(error, "SDL_LockTexture");
    // Only width x height texels come back; the padding column and row are skipped.
    for (int32_t y = 0; y < texture->height; ++y) {
        const uint32_t* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked) + size_t(y) * size_t(locked_pitch));
        std::copy(row, row + texture->width, reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + size_t(y) * size_t(pitch)));
    }
    SDL_UnlockTexture(texture->texture);
    return true;
}

namespace {

// Whether u depends on x alone and v on y alone among the vertices (the
// same x, within rounding, gives the same u; the same y the same v): a
// texture that is not turned.
bool texture_follows_axes(const RenderVertex* vertices, int32_t count) {
    // Two vertices count as the same column or row when they lie within 0.01 pixel; u and v
    // themselves must then match exactly. Every pair is compared, so the cost grows with the
    // square of the count.
    constexpr float same = 0.01f;
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = i + 1; j < count; ++j) {
            if (std::fabs(vertices[i].x - vertices[j].x) < same && vertices[i].u != vertices[j].u) return false;
            if (std::fabs(vertices[i].y - vertices[j].y) < same && vertices[i].v != vertices[j].v) return false;
        }
    return true;
}

}  // namespace

bool Renderer::draw_triangles(RenderTexture* texture, const RenderVertex* vertices,
                              int32_t vertex_count, const int32_t* indices, int32_t index_count,
                              std::string& error) {
    // Too few indices for a triangle is nothing to draw and not an error.
    if (vertex_count <= 0 || index_count < 3)
        return true;
    if (const DisplayFaults* faults = display_faults(); faults && faults->refuse_triangles) {
        error = "the triangles are refused (an injected fault)";
        return false;
    }
    std::vector<SDL_Vertex> v(static_cast<size_t>(vertex_count));
    for (int32_t i = 0; i < vertex_count; ++i) {
        // Moves from pixel centres at integers to SDL's pixel edges: a vertex at (3, 4) becomes
        // (3.5, 4.5), the centre of SDL's pixel (3, 4).
        v[size_t(i)].position = SDL_FPoint{vertices[i].x + 0.5f, vertices[i].y + 0.5f};
        v[size_t(i)].color = sdl_colour(vertices[i].colour);
        v[size_t(i)].tex_coord = SDL_FPoint{vertices[i].u, vertices[i].v};
    }
    SDL_Renderer* r = sdl(renderer_);
    // Blend and filter are only stored by set_blend and set_linear_filter, so they are applied
    // here on each call: on the texture when textured, else on the renderer's draw state.
    if (texture) {
        SDL_SetTextureBlendMode(texture->texture, sdl_blend(blend_));
        SDL_SetTextureScaleMode(texture->texture, linear_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    } else {
        SDL_SetRenderDrawBlendMode(r, sdl_blend(blend_));
    }
    // SDL's software renderer draws two textured triangles that cover an
    // upright rectangle as one (possibly mirrored) blit, which loses a
    // quarter turn of the texture (u running down, v across). Such a pair
    // goes one triangle at a time.
    const bool turned_quad = texture && index_count == 6 && !texture_follows_axes(vertices, vertex_count);
    // A turned pair takes two passes, first = 0 and 3; anything else takes one pass over all
    // indices.
    for (int32_t first = 0; first < index_count; first += turned_quad ? 3 : index_count) {
        const int32_t count = turned_quad ? 3 : index_count;
        // Each pass hands SDL every vertex and only its slice of indices; the int32_t indices are
        // passed as int.
        if (SDL_RenderGeometry(r, texture ? texture->texture : nullptr, v.data(), vertex_count,
                               reinterpret_cast<const int*>(indices + first), count) != 0)
            return fail(error, "SDL_RenderGeometry");
    }
    return true;
}

bool Renderer::draw_textured_rect(RenderTexture* texture, int32_t sx, int32_t sy, int32_t sw,
                                  int32_t sh, float dx, float dy, float dw, float dh,
                                  uint32_t colour, bool mirror, std::string& error) {
    // A null texture or an empty source or destination draws nothing and succeeds.
    if (!texture || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return true;
    SDL_Texture* t = texture->texture;
    const SDL_Color c = sdl_colour(colour);
    SDL_SetTextureBlendMode(t, sdl_blend(blend_));
    SDL_SetTextureScaleMode(t, linear_ ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    // The colour tints the copy through SDL's texture modulation, which is set back to 255 below
    // before `r` is checked, so a failed copy also leaves the texture untinted for later draws.
    SDL_SetTextureColorMod(t, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(t, c.a);
    const SDL_Rect from{sx, sy, sw, sh};
    const SDL_FRect to{dx, dy, dw, dh};
    const int r = SDL_RenderCopyExF(sdl(renderer_), t, &from, &to, 0.0, nullptr,
                                    mirror ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
    SDL_SetTextureColorMod(t, 255, 255, 255);
    SDL_SetTextureAlphaMod(t, 255);
    if (r != 0)
        return fail(error, "SDL_RenderCopyExF");
    return true;
}

bool Renderer::draw_line_strip(const RenderVertex* points, int32_t count, std::string& error) {
    if (count < 2)
        return true;
    std::vector<SDL_FPoint> p(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        p[size_t(i)] = SDL_FPoint{points[i].x, points[i].y};
    SDL_Renderer* r = sdl(renderer_);
    // The whole strip takes the first point's colour; the others' colours are ignored.
    const SDL_Color c = sdl_colour(points[0].colour);
    SDL_SetRenderDrawBlendMode(r, sdl_blend(blend_));
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
    if (SDL_RenderDrawLinesF(r, p.data(), count) != 0)
        return fail(error, "SDL_RenderDrawLinesF");
    return true;
}

bool Renderer::clear(uint32_t argb, std::string& error) {
    SDL_Renderer* r = sdl(renderer_);
    const SDL_Color c = sdl_colour(argb);
    // With no blending the colour's alpha is written as it is; every drawing call sets its own
    // blend mode again, so leaving it at none here affects nothing later.
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
    if (SDL_RenderClear(r) != 0)
        return fail(error, "SDL_RenderClear");
    return true;
}

// SDL may queue drawing commands; this pushes them into the target's memory before it is read or
// written there directly.
bool Renderer::flush(std::string& error) {
    if (SDL_RenderFlush(sdl(renderer_)) != 0)
        return fail(error, "SDL_RenderFlush");
    return true;
}

}  // namespace platform
