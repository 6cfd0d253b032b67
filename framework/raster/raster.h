// Software triangle rasteriser: draws textured and coloured triangles into
// 32-bit (ARGB 8888, RGB 888) or 16-bit (RGB 565, RGB 555) pixels without 3D
// hardware. Transformed images and textured triangle lists drawn in software
// end here.
//
// Fixed point: positions and texel coordinates are 16.16 numbers in signed
// 32-bit integers; colour channels are 0..255 shifted left by 16. A pixel is
// sampled at its integer coordinates: a point on a top or left edge is inside,
// one on a bottom or right edge is outside. Callers that want pixel centres on
// the sample points subtract 0.5 from their coordinates.
//
// The rasteriser keeps no state between calls and allocates nothing; the only
// shared state is the filler table, filled once at start-up and read after.
#pragma once

#include <cstdint>

namespace Lark {

// The float vertex of a call: x, y in destination pixels; u, v as fractions of
// the texture's width and height; a packed 0xAARRGGBB colour (not
// premultiplied).
struct RasterVertex {
    float x;
    float y;
    float u;
    float v;
    uint32_t colour;
};
static_assert(sizeof(RasterVertex) == 20, "RasterVertex is five 32-bit fields");

// One triangle corner in fixed point (see the header comment for encodings).
// u and v are in texels, not fractions.
struct FixedVertex {
    int32_t x;
    int32_t y;
    int32_t a;
    int32_t r;
    int32_t g;
    int32_t b;
    int32_t u;
    int32_t v;
};

// The texture as the fillers see it: ARGB 8888 texels (alpha in bits 24..31),
// width * height words row after row with no gap.
struct RasterTexture {
    const uint32_t* texels;
    int32_t shift;        // 16 - floor(log2(width)); 16 for widths 0 and 1
    int32_t max_u;        // (width - 1) << 16
    int32_t max_v;        // (height - 1) << 16
    int32_t width;
    int32_t texel_count;  // width * height
    int32_t height;
};

// The draw colour, each channel 0..255.
struct RasterColor {
    int32_t a;
    int32_t r;
    int32_t g;
    int32_t b;
};

// A rectangle in destination pixels: x, y, width, height.
struct RasterRect {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

// The pixels a filler may write: columns [left, right), rows [top, bottom).
// The entry passes its clip rectangle; the fillers never write outside it,
// whatever the vertices (a guard against step arithmetic that wraps on
// extremely thin triangles).
struct RasterBounds {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Destination format codes. Every code other than these three (the callers
// pass 0x8888) means ARGB 8888.
constexpr int32_t raster_format_rgb555 = 0x555;
constexpr int32_t raster_format_rgb565 = 0x565;
constexpr int32_t raster_format_rgb888 = 0x888;
constexpr int32_t raster_format_argb8888 = 0x8888;

// Bits of the variant index (the format block is bits 5 and 6).
constexpr int raster_feature_textured = 16;
constexpr int raster_feature_texture_alpha = 8;
constexpr int raster_feature_vertex_colours = 4;
constexpr int raster_feature_global_colour = 2;
constexpr int raster_feature_smoothing = 1;

// The block of 32 table entries selected by a format code: 96 for 0x555, 64
// for 0x565, 32 for 0x888, 0 for anything else.
int raster_format_block(int32_t format);

// One filler: draws the triangle of three records (in any order; the filler
// sorts them) into the destination (pixel at column 0, row 0), rows `pitch`
// bytes apart, writing only pixels inside `bounds`. It never changes the
// records and keeps no state.
using RasterVariant = void (*)(const FixedVertex* vertices, void* destination, int32_t pitch,
                               const RasterTexture* texture, const RasterColor* colour,
                               const RasterBounds* bounds);

// The 128 fillers, indexed by format block + feature bits. All null until
// fill_triangle_variant_table() runs; a null entry draws nothing.
extern RasterVariant raster_variant_table[128];

// Stores all 128 entries (idempotent). Called once at start-up before the
// first frame.
void fill_triangle_variant_table();

// Empties the table again (for tests of the unfilled state).
void reset_triangle_variant_table();

// The filler an index holds once the table is filled (the table itself is not
// touched).
RasterVariant raster_filler_for_index(int index);

// What the rasteriser needs of a texture image. The graphics subsystem adapts
// its images to this; RasterTextureView serves plain pixel buffers.
class RasterSource {
public:
    virtual ~RasterSource() = default;
    // Brings has_alpha() and has_transparency() up to date with the pixels.
    virtual void commit_bits() = 0;
    // The ARGB 8888 pixels, width() * height() words with no gap between
    // rows; null when they cannot be given right now (nothing is then drawn).
    virtual const uint32_t* get_bits() = 0;
    virtual int32_t width() const = 0;
    virtual int32_t height() const = 0;
    virtual bool has_alpha() const = 0;
    virtual bool has_transparency() const = 0;
};

// A texture view over a caller's pixel buffer.
class RasterTextureView final : public RasterSource {
public:
    RasterTextureView() = default;
    RasterTextureView(const uint32_t* pixels, int32_t width, int32_t height, bool has_alpha,
                      bool has_transparency)
        : pixels_(pixels), width_(width), height_(height), alpha_(has_alpha),
          transparency_(has_transparency) {}

    // A view whose flags are found by scanning the pixels: an alpha of 0 means
    // transparency, an alpha other than 0 and 255 means alpha.
    static RasterTextureView scanned(const uint32_t* pixels, int32_t width, int32_t height);

    void commit_bits() override { ++commits_; }
    const uint32_t* get_bits() override { return pixels_; }
    int32_t width() const override { return width_; }
    int32_t height() const override { return height_; }
    bool has_alpha() const override { return alpha_; }
    bool has_transparency() const override { return transparency_; }

    // How often commit_bits() has been called.
    int commits() const { return commits_; }

private:
    const uint32_t* pixels_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool alpha_ = false;
    bool transparency_ = false;
    int commits_ = 0;
};

// Draws the vertex list as a triangle strip (triangle k is k, k+1, k+2 for
// even k and k, k+2, k+1 for odd k). Each triangle is clipped to the clip
// rectangle (right and bottom bounds x + width - 1, y + height - 1), turned
// into fixed point and drawn as a fan through the filler that the format and
// the draw's features select.
//   texture:  null for an untextured draw; it is committed even when count < 3.
//   colour:   the draw colour; anything but opaque white modulates the draw.
//   draw_mode: accepted and not used.
//   clip:     must lie within the destination.
//   destination, pitch (bytes, > 0), format: see the format codes above; the
//             code must match the real pixel size (4 bytes for all but 0x565
//             and 0x555).
// Triangles with non-finite coordinates draw nothing. Nothing is reported.
void rasterise_triangles(const RasterVertex* vertices, int32_t count, RasterSource* texture,
                         const RasterColor& colour, int32_t draw_mode, const RasterRect& clip,
                         void* destination, int32_t pitch, int32_t format, bool smoothing,
                         bool vertex_colours);

// The clipper's working storage: the new vertices of one clip and the list of
// its intermediate stage. Lives on the caller's stack.
struct ClipWorkspace {
    RasterVertex pool[64];
    unsigned used = 0;
    const RasterVertex* scratch[65];
};

// Cuts a null-ended list of three vertex pointers against the four bounds
// (Sutherland-Hodgman; a vertex exactly on a bound is inside). Writes the
// clipped polygon into `out` (room for 64 pointers and the null end) and
// returns its vertex count: 0, or 3 and more. Result pointers point at input
// records (vertices inside every bound) or into the workspace's pool.
unsigned ClipPolygonToRect(const RasterVertex* const* input, const RasterVertex** out, float left,
                           float right, float top, float bottom, ClipWorkspace& workspace);

// 16-bit pixel helpers: a 0x..RRGGBB colour packed into a pixel (top bits of
// each channel, no dithering), and a pixel's fields scaled by k/32 (k 0..31).
constexpr uint32_t pack_rgb565(uint32_t c) {
    return ((c >> 8) & 0xF800u) | ((c >> 5) & 0x07E0u) | ((c >> 3) & 0x001Fu);
}
constexpr uint32_t scale_rgb565(uint32_t d, uint32_t k) {
    return ((((d & 0xF81Fu) * k) >> 5) & 0xF81Fu) | ((((d & 0x07E0u) * k) >> 5) & 0x07E0u);
}
constexpr uint32_t pack_rgb555(uint32_t c) {
    return ((c >> 9) & 0x7C00u) | ((c >> 6) & 0x03E0u) | ((c >> 3) & 0x001Fu);
}
constexpr uint32_t scale_rgb555(uint32_t d, uint32_t k) {
    return ((((d & 0x7C1Fu) * k) >> 5) & 0x7C1Fu) | ((((d & 0x03E0u) * k) >> 5) & 0x03E0u);
}

}  // namespace Lark
