/*
 * Copies rectangles of rows between a memory image and a locked texture buffer, converting each
 * 32-bit pixel to or from the texture's texel format. Every entry point clips the requested column
 * span once with clip_span and then walks the rows `pitch` bytes apart. Rows outside the image are
 * skipped, but the texture pointer still advances, so texture rows stay lined up with the
 * requested rect. Uploads read through the colour table when the image has both a table and index
 * bytes. Downloads always write 32-bit pixels.
 */
#include "framework/graphics/texture_convert.h"

#include <algorithm>
#include <cstring>

#include "framework/graphics/memory_image.h"

namespace Lark {

namespace {

// Columns [first, first + count) of the request that lie inside 0..limit-1,
// as an offset into the request and a count.
bool clip_span(int32_t start, int32_t count, int32_t limit, int32_t& skip, int32_t& n) {
    // The sum is taken in 64 bits so start + count cannot overflow. Example: start -3, count 10,
    // limit 5 gives a = 0 and b = 5, so skip = 3 and n = 5.
    int64_t a = std::max<int64_t>(start, 0);
    int64_t b = std::min<int64_t>(int64_t(start) + count, limit);
    if (b <= a)
        return false;
    skip = int32_t(a - start);
    n = int32_t(b - a);
    return true;
}

// Writes the converted pixels into the texture. Texels before `skip` and after the clipped span
// are never written.
template <typename Texel, typename Convert>
void upload(int32_t rows, void* texture, int32_t pitch, MemoryImage* image, int32_t sx,
            int32_t sy, int32_t per_row, bool extend, Convert convert) {
    if (!image || !texture || rows <= 0 || per_row <= 0)
        return;
    const uint32_t* table = image->get_color_table();
    const uint8_t* idx = image->get_index_bytes();
    // An image with both a colour table and index bytes is read as palettized, with each pixel
    // looked up through the table; otherwise its 32-bit pixels are read.
    const bool paletted = table && idx;
    const uint32_t* pixels = paletted ? nullptr : image->get_bits();
    const int32_t w = image->get_width(), h = image->get_height();
    int32_t skip, n;
    if (!clip_span(sx, per_row, w, skip, n))
        return;
    auto* row = static_cast<uint8_t*>(texture);
    for (int32_t r = 0; r < rows; ++r, row += pitch) {
        const int32_t y = sy + r;
        if (y < 0 || y >= h)
            continue;
        // `out` starts `skip` texels into the row, so for a rect that begins left of the image,
        // the leading texels keep their old contents.
        Texel* out = reinterpret_cast<Texel*>(row) + skip;
        const size_t base = size_t(y) * size_t(w) + size_t(sx + skip);
        for (int32_t i = 0; i < n; ++i)
            out[i] = convert(paletted ? table[idx[base + size_t(i)]] : pixels[base + size_t(i)]);
        // Writes one texel past the clipped span, so the texture row needs room for it. n is at
        // least 1 after clip_span, so out[n - 1] exists.
        if (extend)
            out[n] = out[n - 1];
    }
}

// The reverse of upload: each texel is converted back to 32 bits, and the result overwrites the
// image pixels inside the clipped span.
template <typename Texel, typename Convert>
void download(const void* texture, int32_t pitch, MemoryImage* image, int32_t dx, int32_t dy,
              int32_t per_row, int32_t rows, Convert convert) {
    if (!image || !texture || rows <= 0 || per_row <= 0)
        return;
    uint32_t* pixels = image->get_bits();
    const int32_t w = image->get_width(), h = image->get_height();
    int32_t skip, n;
    if (!clip_span(dx, per_row, w, skip, n))
        return;
    auto* row = static_cast<const uint8_t*>(texture);
    for (int32_t r = 0; r < rows; ++r, row += pitch) {
        const int32_t y = dy + r;
        if (y < 0 || y >= h)
            continue;
        const Texel* in = reinterpret_cast<const Texel*>(row) + skip;
        uint32_t* out = pixels + size_t(y) * size_t(w) + size_t(dx + skip);
        for (int32_t i = 0; i < n; ++i)
            out[i] = convert(in[i]);
    }
}

} // namespace

void upload_rows_argb8888(int32_t rows, void* texture, int32_t pitch, MemoryImage* image,
                          int32_t sx, int32_t sy, int32_t per_row, bool extend) {
    upload<uint32_t>(rows, texture, pitch, image, sx, sy, per_row, extend,
                     [](uint32_t e) { return e; });
}

void upload_rows_argb4444(int32_t rows, void* texture, int32_t pitch, MemoryImage* image,
                          int32_t sx, int32_t sy, int32_t per_row, bool extend) {
    upload<uint16_t>(rows, texture, pitch, image, sx, sy, per_row, extend,
                     [](uint32_t e) { return argb_to_4444(e); });
}

void upload_rows_rgb565(int32_t rows, void* texture, int32_t pitch, MemoryImage* image,
                        int32_t sx, int32_t sy, int32_t per_row, bool extend) {
    upload<uint16_t>(rows, texture, pitch, image, sx, sy, per_row, extend,
                     [](uint32_t e) { return argb_to_565(e); });
}

// Copies raw index bytes with no conversion. It returns without writing anything unless the image
// has both index bytes and a colour table.
void upload_rows_palette8(int32_t rows, void* texture, int32_t pitch, MemoryImage* image,
                          int32_t sx, int32_t sy, int32_t per_row, bool extend) {
    if (!image || !texture || rows <= 0 || per_row <= 0)
        return;
    const uint8_t* idx = image->get_index_bytes();
    if (!idx || !image->get_color_table())
        return;
    const int32_t w = image->get_width(), h = image->get_height();
    int32_t skip, n;
    if (!clip_span(sx, per_row, w, skip, n))
        return;
    auto* row = static_cast<uint8_t*>(texture);
    for (int32_t r = 0; r < rows; ++r, row += pitch) {
        const int32_t y = sy + r;
        if (y < 0 || y >= h)
            continue;
        uint8_t* out = row + skip;
        // The source offset uses the image width as the index-byte stride, the same row layout as
        // the 32-bit pixels.
        std::memcpy(out, idx + size_t(y) * size_t(w) + size_t(sx + skip), size_t(n));
        if (extend)
            out[n] = out[n - 1];
    }
}

void download_rows_argb8888(const void* texture, int32_t pitch, MemoryImage* image, int32_t dx,
                            int32_t dy, int32_t per_row, int32_t rows) {
    download<uint32_t>(texture, pitch, image, dx, dy, per_row, rows, [](uint32_t t) { return t; });
}

void download_rows_argb4444(const void* texture, int32_t pitch, MemoryImage* image, int32_t dx,
                            int32_t dy, int32_t per_row, int32_t rows) {
    download<uint16_t>(texture, pitch, image, dx, dy, per_row, rows,
                       [](uint16_t t) { return argb_from_4444(t); });
}

void download_rows_rgb565(const void* texture, int32_t pitch, MemoryImage* image, int32_t dx,
                          int32_t dy, int32_t per_row, int32_t rows) {
    download<uint16_t>(texture, pitch, image, dx, dy, per_row, rows,
                       [](uint16_t t) { return argb_from_565(t); });
}

// Reads all 256 palette entries, so `palette` must hold that many. A null palette leaves the image
// untouched.
void download_rows_palette8(const void* texture, int32_t pitch, MemoryImage* image, int32_t dx,
                            int32_t dy, int32_t per_row, int32_t rows, const PaletteEntry* palette) {
    if (!palette)
        return;
    uint32_t colors[256];
    for (int i = 0; i < 256; ++i)
        colors[i] = (uint32_t(palette[i].flags) << 24) | (uint32_t(palette[i].red) << 16) |
                    (uint32_t(palette[i].green) << 8) | uint32_t(palette[i].blue);
    download<uint8_t>(texture, pitch, image, dx, dy, per_row, rows,
                      [&colors](uint8_t t) { return colors[t]; });
}

} // namespace Lark
