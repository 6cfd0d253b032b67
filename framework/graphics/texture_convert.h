// Row converters between a memory image and a locked texture of one of the
// four texture formats (ARGB 8888, ARGB 4444, RGB 565, 8-bit palette).
#pragma once

#include <cstdint>

namespace Lark {

class MemoryImage;

// One entry of a texture palette: red, green, blue and a flags byte (read
// back as alpha).
struct PaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0;
};

// Single-pixel conversions.
constexpr uint16_t argb_to_4444(uint32_t e) {
    return uint16_t(((e >> 16) & 0xF000) | ((e >> 12) & 0xF00) | ((e >> 8) & 0xF0) | ((e >> 4) & 0xF));
}
constexpr uint32_t argb_from_4444(uint32_t t) {
    return 0xFF000000u | ((t & 0xF00) << 12) | ((t & 0xF0) << 8) | ((t & 0xF) << 4);
}
constexpr uint16_t argb_to_565(uint32_t e) {
    return uint16_t(((e >> 8) & 0xF800) | ((e >> 5) & 0x7E0) | ((e >> 3) & 0x1F));
}
constexpr uint32_t argb_from_565(uint32_t t) {
    return 0xFF000000u | ((t & 0xF800) << 8) | ((t & 0x7E0) << 5) | ((t & 0x1F) << 3);
}

// Upload: `rows` rows of `per_row` pixels from (src_x, src_y) of the image into
// the texture, rows `pitch` bytes apart. With extend, each row gets one more
// texel, a copy of its last one. The part of the rect outside the image is
// not read (those texels are left as they were).
void upload_rows_argb8888(int32_t rows, void* texture, int32_t pitch, MemoryImage* image,
                          int32_t src_x, int32_t src_y, int32_t per_row, bool extend);
void upload_rows_argb4444(int32_t rows, void* texture, int32_t pitch, MemoryImage* image,
                          int32_t src_x, int32_t src_y, int32_t per_row, bool extend);
void upload_rows_rgb565(int32_t rows, void* texture, int32_t pitch, MemoryImage* image,
                        int32_t src_x, int32_t src_y, int32_t per_row, bool extend);
// Index bytes of a palettized image; nothing for other images.
void upload_rows_palette8(int32_t rows, void* texture, int32_t pitch, MemoryImage* image,
                          int32_t src_x, int32_t src_y, int32_t per_row, bool extend);

// Download: texels back into the image's 32-bit pixels at (dst_x, dst_y).
void download_rows_argb8888(const void* texture, int32_t pitch, MemoryImage* image,
                            int32_t dst_x, int32_t dst_y, int32_t per_row, int32_t rows);
void download_rows_argb4444(const void* texture, int32_t pitch, MemoryImage* image,
                            int32_t dst_x, int32_t dst_y, int32_t per_row, int32_t rows);
void download_rows_rgb565(const void* texture, int32_t pitch, MemoryImage* image, int32_t dst_x,
                          int32_t dst_y, int32_t per_row, int32_t rows);
void download_rows_palette8(const void* texture, int32_t pitch, MemoryImage* image,
                            int32_t dst_x, int32_t dst_y, int32_t per_row, int32_t rows,
                            const PaletteEntry* palette);

} // namespace Lark
