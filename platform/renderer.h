// The accelerated renderer's device: an SDL_Renderer drawing into a memory
// surface (SDL's software renderer, which also runs under the dummy video
// driver). It holds ARGB8888 textures, draws coloured or textured triangles
// through SDL_RenderGeometry and lines through SDL's line drawing, with the
// blend modes blend, add and modulate and point or linear filtering, and
// reads its target back. Vertices use the pixel-centre convention of the
// framework's pre-transformed vertices (a pixel's centre at integer
// coordinates); the device moves them by half a pixel for SDL.
// Lacks: a hardware renderer (the frame is presented from the memory
// surface, so a GPU target would have to be read back every frame),
// palette-indexed and 16-bit textures (callers convert to ARGB8888), depth.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace platform {

enum class RenderBlend { none, blend, add, modulate };

// x, y in target pixels (pixel centres at integers), ARGB colour, u, v.
struct RenderVertex {
    float x = 0.0f;
    float y = 0.0f;
    uint32_t colour = 0xFFFFFFFF;
    float u = 0.0f;
    float v = 0.0f;
};

class RenderTexture;

class Renderer {
public:
    // A renderer drawing into the surface's memory (16- or 32-bit); the
    // renderer holds a reference to it. Null with the reason in `error`.
    static std::unique_ptr<Renderer> create_on_surface(std::shared_ptr<Surface> target,
                                                       std::string& error);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The renderer's name ("software", ...) and the running video driver's
    // ("none" when SDL's video is not running): together the adapter's identity.
    const std::string& name() const { return name_; }
    // True: the renderer draws on the processor into the target's memory
    // (a renderer on a graphics card would not), so drawing done directly
    // in that memory between its commands lands in the same picture.
    bool draws_in_memory() const { return true; }
    static std::string video_driver_name();
    // The file of the loaded SDL library (the renderer's "driver"); empty
    // when it cannot be found.
    static std::string driver_file();
    int32_t max_texture_width() const { return max_texture_width_; }
    int32_t max_texture_height() const { return max_texture_height_; }
    Surface* target() const { return target_.get(); }

    // The target's pixels when it holds 32-bit x8r8g8b8 pixels (null
    // otherwise): rows `pitch` bytes apart, `width` x `height`. Callers that
    // write them directly flush the queued commands first.
    struct MemoryPixels {
        uint32_t* pixels = nullptr;
        int32_t pitch = 0;
        int32_t width = 0;
        int32_t height = 0;
    };
    const MemoryPixels& target_pixels() const { return target_pixels_; }
    // The texture's own ARGB texels (its width + 1 x height + 1, the last
    // column and row copies), rows `pitch` bytes apart; null for a renderer
    // that does not keep them in memory.
    static const uint32_t* texture_texels(const RenderTexture* texture, int32_t& pitch);

    // ARGB8888 textures. Null with the reason in `error`.
    RenderTexture* create_texture(int32_t width, int32_t height, std::string& error);
    void destroy_texture(RenderTexture* texture);
    // Replaces the texture's texels by width x height ARGB pixels, rows
    // `pitch` bytes apart.
    bool update_texture(RenderTexture* texture, const uint32_t* pixels, int32_t pitch,
                        std::string& error);
    // The texture's width x height texels into `out`, rows `pitch` bytes
    // apart: the texture is the only copy of what was uploaded.
    bool read_texture(RenderTexture* texture, uint32_t* out, int32_t pitch, std::string& error);

    void set_blend(RenderBlend blend) { blend_ = blend; }
    RenderBlend blend() const { return blend_; }
    void set_linear_filter(bool linear) { linear_ = linear; }
    bool linear_filter() const { return linear_; }

    // Triangles (each three indices into `vertices`), textured when a texture
    // is given.
    bool draw_triangles(RenderTexture* texture, const RenderVertex* vertices, int32_t vertex_count,
                        const int32_t* indices, int32_t index_count, std::string& error);
    // Texels (sx, sy, sw, sh) of the texture copied onto the pixels
    // (dx, dy, dw, dh) (edges in SDL's pixel units: a pixel spans x .. x + 1),
    // stretched by point sampling or filtered, flipped left to right with
    // mirror, modulated by the colour. Exact where triangles are not: SDL's
    // software triangles spread texture coordinates slightly differently.
    bool draw_textured_rect(RenderTexture* texture, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                            float dx, float dy, float dw, float dh, uint32_t colour, bool mirror,
                            std::string& error);
    // A connected line through the points in one colour.
    bool draw_line_strip(const RenderVertex* points, int32_t count, std::string& error);
    // Fills the whole target with the colour, blending nothing.
    bool clear(uint32_t argb, std::string& error);
    // Carries out every queued drawing command into the target's memory.
    bool flush(std::string& error);

private:
    Renderer() = default;

    void* renderer_ = nullptr;  // SDL_Renderer
    void* surface_ = nullptr;   // SDL_Surface over the target's memory
    std::shared_ptr<Surface> target_;
    std::string name_;
    int32_t max_texture_width_ = 0;
    int32_t max_texture_height_ = 0;
    MemoryPixels target_pixels_;
    RenderBlend blend_ = RenderBlend::blend;
    bool linear_ = false;
};

}  // namespace platform
