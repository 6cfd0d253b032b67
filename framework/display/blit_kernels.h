// The inner loops of the surface blitters, over a locked 16- or 32-bit
// surface. Internal to framework/display: the surface image checks, locks
// and clips before it calls them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/display/display_format.h"
#include "framework/graphics/color.h"

namespace Lark::blit {

struct Target {
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    int32_t width = 0;
    int32_t height = 0;
    const DisplayFormat* format = nullptr;
};

template <typename P>
inline P* row_of(const Target& t, int32_t y) {
    return reinterpret_cast<P*>(t.pixels + size_t(y) * size_t(t.pitch));
}

inline int32_t channel_of(const Color& c, int ch) {
    return ch == 0 ? c.red : ch == 1 ? c.green : c.blue;
}

// Rectangles and lines (the rectangle lies inside the target).
void fill_normal(const Target& t, const IntRect& r, const Color& c);
void fill_additive(const Target& t, const IntRect& r, const Color& c);
void line_normal(const Target& t, double x1, double y1, double x2, double y2, const Color& c);
void line_additive(const Target& t, double x1, double y1, double x2, double y2, const Color& c);
void line_smooth_normal(const Target& t, double x1, double y1, double x2, double y2, const Color& c);
void spans_masked(const Target& t, const ImageSpan* spans, int32_t count, const Color& c,
                  const uint8_t* mask, int32_t mask_x, int32_t mask_y, int32_t mask_stride);

// A source image as the image blitters read it.
struct Source {
    const uint32_t* native = nullptr;  // per pixel, or 256 entries with index bytes
    const uint8_t* index = nullptr;    // index bytes of a palettized source
    const uint8_t* runs = nullptr;     // run-length alpha or additive data
    const uint32_t* argb = nullptr;    // volatile path: pixels, or the colour table with index
    int32_t stride = 0;                // source width
    int32_t rows = 0;                  // source height
    uint32_t at(size_t i) const { return index ? native[index[i]] : native[i]; }
    uint32_t argb_at(size_t i) const { return index ? argb[index[i]] : argb[i]; }
};

// The destination (x, y, width, height) and source top-left lie inside
// their images. Mirrored draws lay each source row down right to left.
void image_volatile(const Target& t, const Source& s, int32_t x, int32_t y, const IntRect& sr);
void image_copy(const Target& t, const Source& s, int32_t x, int32_t y, const IntRect& sr,
                bool keyed);
void image_blend(const Target& t, const Source& s, int32_t x, int32_t y, const IntRect& sr,
                 const Color& c, bool mirrored);
void image_additive(const Target& t, const Source& s, int32_t x, int32_t y, const IntRect& sr,
                    const Color& c, bool mirrored);
void image_multiply(const Target& t, const Source& s, int32_t x, int32_t y, const IntRect& sr);

// Stretch members (fast flag): the visible destination rect and the source
// rect in doubles (clipped), 16.16 stepping. The source is native pixels
// (per pixel, or 256 entries with index bytes) of a source `stride` wide.
void stretch(const Target& t, const Source& s, const IntRect& dest, const FloatRect& src,
             const Color& c, bool additive, bool mirrored);

// Rotation members: ARGB source (pixels, or colour table with index bytes),
// the source rect, the clipped destination box, bilinear 16.16 stepping.
void rotate(const Target& t, const Source& s, float px, float py,
            const IntRect& sr, const FloatRect& box, const Color& c, bool additive, double angle,
            float cx, float cy);

}  // namespace Lark::blit
