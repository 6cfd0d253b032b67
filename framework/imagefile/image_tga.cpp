// Targa reader: uncompressed 32-bit true-colour images only.
#include "framework/imagefile/image_files.h"

#include "framework/util/read_source.h"

namespace ImageLib {

ImagePtr ReadTgaStream(Lark::ReadStream& stream)
{
    uint8_t h[18];
    if (stream.read(h, sizeof h) != sizeof h) return nullptr;
    const auto u16 = [&](int at) { return static_cast<int>(h[at] | h[at + 1] << 8); };
    const int id_length = h[0];
    const int color_map_type = h[1];
    const int image_type = h[2];
    const int map_length = u16(5);
    const int map_entry_bits = h[7];
    const int width = u16(12);
    const int height = u16(14);
    const int bits = h[16];
    const int descriptor = h[17];

    // Only uncompressed true-colour pixels of 32 bits are read; run-length
    // and colour-mapped files would come out as garbage and are refused.
    if (bits != 32 || image_type != 2) return nullptr;
    if (!size_allowed(width, height)) return nullptr;

    // Skip the image ID field and a colour map that a true-colour file may
    // carry anyway.
    int64_t offset = 18 + id_length;
    if (color_map_type == 1) offset += static_cast<int64_t>(map_length) * ((map_entry_bits + 7) / 8);
    if (!stream.seek(offset)) return nullptr;

    auto image = std::make_unique<Image>(width, height);
    // Rows are stored bottom-up unless the descriptor's top-left origin bit
    // (bit 5) says otherwise.
    const bool top_down = (descriptor & 0x20) != 0;
    const size_t row_bytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> row(row_bytes);
    for (int r = 0; r < height; ++r) {
        if (stream.read(row.data(), row_bytes) != row_bytes) return nullptr;
        const int y = top_down ? r : height - 1 - r;
        uint32_t* out = &image->at(0, y);
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &row[static_cast<size_t>(x) * 4];
            out[x] = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                     static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
        }
    }
    return image;
}

}  // namespace ImageLib
