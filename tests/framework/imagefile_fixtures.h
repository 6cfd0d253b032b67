// Builders of small image files in memory for the image-file tests, the
// fuzz seeds and the decode benchmark: PNG, JPEG and JPEG 2000 through the
// libraries' writers, GIF and TGA byte by byte.
#pragma once

#include <png.h>
#include <jpeglib.h>
#include <openjpeg.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace imagefile_fixtures {

using Bytes = std::vector<uint8_t>;

// ------------------------------------------------------------------ PNG

struct PngSpec {
    // The defaults describe a 4 by 3 RGBA image with 8-bit samples. rows must hold height rows,
    // because encode_png passes one pointer per row to libpng.
    int width = 4;
    int height = 3;
    int color_type = PNG_COLOR_TYPE_RGB_ALPHA;
    int bit_depth = 8;
    bool interlaced = false;
    // palette and trns are written only when non-empty, so other colour types leave them empty.
    std::vector<png_color> palette;  // palette images
    std::vector<png_byte> trns;      // palette alpha
    // Samples per row, packed as the colour type and depth need.
    std::vector<std::vector<uint8_t>> rows;
};

// This is libpng's write callback. The io pointer is the vector set by png_set_write_fn, and each
// chunk is appended to it in order.
inline void png_write_to_vector(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Output goes to memory, so a flush has nothing to do.
inline void png_flush_nothing(png_structp) {}

inline Bytes encode_png(const PngSpec& spec)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp back to this point. The structures are freed and an empty
    // vector is returned, which callers check for.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, png_write_to_vector, png_flush_nothing);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bit_depth, spec.color_type,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
    if (!spec.trns.empty()) png_set_tRNS(png, info, spec.trns.data(), static_cast<int>(spec.trns.size()), nullptr);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    // png_write_image takes non-const row pointers, so pointers into a copy are passed instead of
    // into the const spec.
    std::vector<std::vector<uint8_t>> copy = spec.rows;
    for (auto& r : copy) rows.push_back(r.data());
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// ------------------------------------------------------------------ JPEG

// components 1 (grey, one byte per pixel), 3 (R, G, B) or 4 (CMYK).
inline Bytes encode_jpeg(int width, int height, int components, const std::vector<uint8_t>& samples,
                         int quality = 95)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // libjpeg's standard error manager exits the process on a fatal error, so this builder has no
    // failure return.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the buffer and fills in buffer and size as compression proceeds.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : (components == 3 ? JCS_RGB : JCS_CMYK);
    jpeg_set_defaults(&cinfo);
    // TRUE forces baseline-compatible quantisation tables.
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Rows are width * components bytes each, so scanline n starts at n * width * components.
        // The cast is needed because libjpeg takes non-const rows.
        JSAMPROW row = const_cast<JSAMPROW>(&samples[cinfo.next_scanline * width * components]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The bytes are copied out before the libjpeg buffer is released with free.
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    free(buffer);
    return out;
}

// ------------------------------------------------------------------ GIF

inline void put16(Bytes& b, int v)
{
    // Low byte first, as GIF and TGA store 16-bit fields.
    b.push_back(static_cast<uint8_t>(v & 0xFF));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// LZW-compresses indices the way GIF encoders do (with a growing string
// table and a clear code when it is full) and packs the codes into data
// sub-blocks after the minimum code size byte.
inline Bytes gif_lzw(const std::vector<uint8_t>& indices, int min_size)
{
    // clear is the first code past the literal indices, clear + 1 ends the data, and new strings
    // start at clear + 2. Codes start one bit wider than min_size. For min_size 2, clear is 4, end
    // is 5, and the first new string gets 6, all in 3 bits.
    const int clear = 1 << min_size;
    Bytes packed;
    uint32_t acc = 0;
    int bits = 0;
    int width = min_size + 1;
    // Each code is appended above the pending bits, least significant bit first, and whole bytes
    // are moved out as they fill.
    const auto emit = [&](int code) {
        acc |= static_cast<uint32_t>(code) << bits;
        bits += width;
        while (bits >= 8) {
            packed.push_back(static_cast<uint8_t>(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    // Maps a prefix code plus one more index to the code of the longer string.
    std::map<std::pair<int, int>, int> table;
    int next = clear + 2;
    emit(clear);
    int current = -1;
    for (uint8_t c : indices) {
        if (current < 0) {
            current = c;
            continue;
        }
        // If the string extended by c is already known, it is followed further without emitting.
        const auto it = table.find({current, c});
        if (it != table.end()) {
            current = it->second;
            continue;
        }
        // The longest known string ends here. Its code is written, the extended string gets the
        // next free code if there is room, and c starts a new string.
        emit(current);
        if (next < 4096) {
            table[{current, c}] = next++;
            // Width grows once the entry just added equals 1 << width. With min_size 2, adding
            // entry 8 moves later codes from 3 to 4 bits. Width never passes 12.
            if (next - 1 == (1 << width) && width < 12) ++width;
        } else {
            // With all 4096 codes taken, a clear code restarts the table and the width. The pair
            // that did not fit is not added.
            emit(clear);
            table.clear();
            next = clear + 2;
            width = min_size + 1;
        }
        current = c;
    }
    // Flushes the last string, then the end code, then any partly filled byte.
    if (current >= 0) emit(current);
    emit(clear + 1);
    if (bits > 0) packed.push_back(static_cast<uint8_t>(acc & 0xFF));

    // After the minimum code size byte, the codes go out in sub-blocks of at most 255 bytes, each
    // led by its length. A zero-length block closes the data.
    Bytes out{static_cast<uint8_t>(min_size)};
    for (size_t i = 0; i < packed.size(); i += 255) {
        const size_t n = std::min<size_t>(255, packed.size() - i);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), packed.begin() + i, packed.begin() + i + n);
    }
    out.push_back(0);
    return out;
}

struct GifSpec {
    int width = 4;
    int height = 4;
    // A power-of-two count is needed because only the rounded-up size is written in the flags.
    std::vector<uint32_t> palette;  // 0xRRGGBB, a power of two entries
    std::vector<uint8_t> indices;   // in stored order (interlaced order when interlaced)
    bool interlaced = false;
    // -1 means no transparency block is written.
    int transparent = -1;
    bool local_table = false;
    int min_size = 2;
    // Adds a second frame with every index 0.
    bool second_frame = false;
};

inline Bytes encode_gif(const GifSpec& s)
{
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    put16(b, s.width);
    put16(b, s.height);
    int bits = 0;
    while ((2 << bits) < static_cast<int>(s.palette.size())) ++bits;
    const auto table = [&] {
        for (uint32_t c : s.palette) {
            b.push_back(static_cast<uint8_t>(c >> 16));
            b.push_back(static_cast<uint8_t>(c >> 8));
            b.push_back(static_cast<uint8_t>(c));
        }
    };
    // The top bit announces a global table of 2 << bits entries; with a local table it is left
    // clear. The next two bytes are the background index and aspect, both zero.
    b.push_back(static_cast<uint8_t>(s.local_table ? 0 : 0x80 | bits));
    b.push_back(0);
    b.push_back(0);
    if (!s.local_table) table();
    // A comment and a looping block, both passed over.
    const char comment[] = "made by a test";
    // Comment extension: label, length, text, then a zero terminator.
    b.push_back('!');
    b.push_back(0xFE);
    b.push_back(sizeof comment - 1);
    b.insert(b.end(), comment, comment + sizeof comment - 1);
    b.push_back(0);
    const char app[] = "NETSCAPE2.0";
    // Application block followed by a 3-byte sub-block and terminator.
    b.insert(b.end(), {'!', 0xFF, 11});
    b.insert(b.end(), app, app + 11);
    b.insert(b.end(), {3, 1, 0, 0, 0});
    // Graphic control block with the transparency flag, a delay of 10 and the given index. It is
    // written once, before the first frame only.
    if (s.transparent >= 0) b.insert(b.end(), {'!', 0xF9, 4, 1, 10, 0, static_cast<uint8_t>(s.transparent), 0});
    for (int frame = 0; frame < (s.second_frame ? 2 : 1); ++frame) {
        b.push_back(',');
        put16(b, 0);
        put16(b, 0);
        put16(b, s.width);
        put16(b, s.height);
        // Each frame covers the whole screen at 0,0. The flags carry the local table size when
        // used and 0x40 for interlacing.
        b.push_back(static_cast<uint8_t>((s.local_table ? 0x80 | bits : 0) | (s.interlaced ? 0x40 : 0)));
        if (s.local_table) table();
        std::vector<uint8_t> idx = s.indices;
        // The second frame is all index 0, so a reader that let it replace the first would show
        // different pixels.
        if (frame == 1)
            for (auto& v : idx) v = 0;
        const Bytes data = gif_lzw(idx, s.min_size);
        b.insert(b.end(), data.begin(), data.end());
    }
    b.push_back(';');
    return b;
}

// ------------------------------------------------------------------ TGA

// Pixels 0xAARRGGBB top to bottom; stored bottom-up unless top_down.
inline Bytes make_tga(int width, int height, const std::vector<uint32_t>& pixels, int bits = 32, int type = 2,
                      bool top_down = false, const std::string& id = "")
{
    // ID length, no colour map, and the image type. The five colour-map bytes and the x and y
    // origin that follow are zero.
    Bytes b{static_cast<uint8_t>(id.size()), 0, static_cast<uint8_t>(type)};
    put16(b, 0);
    put16(b, 0);
    b.push_back(0);
    put16(b, 0);
    put16(b, 0);
    put16(b, width);
    put16(b, height);
    b.push_back(static_cast<uint8_t>(bits));
    // The descriptor gives 8 alpha bits, and 0x20 marks rows stored top to bottom.
    b.push_back(static_cast<uint8_t>(8 | (top_down ? 0x20 : 0)));
    b.insert(b.end(), id.begin(), id.end());
    // Bytes are taken low first, so 32 bits give B, G, R, A, while 24 or 16 bits drop the high
    // bytes of the 0xAARRGGBB value.
    const int bytes = bits / 8;
    for (int r = 0; r < height; ++r) {
        // Bottom-up storage writes the last image row first.
        const int y = top_down ? r : height - 1 - r;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            for (int k = 0; k < bytes; ++k) b.push_back(static_cast<uint8_t>(p >> (8 * k)));
        }
    }
    return b;
}

// ------------------------------------------------------------------ JPEG 2000

struct J2kOutput {
    Bytes bytes;
    // Stream cursor. Writes, skips and seeks that pass the end grow bytes, filling gaps with
    // zeros.
    size_t position = 0;
};

inline OPJ_SIZE_T j2k_write(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* out = static_cast<J2kOutput*>(user);
    // Grows the buffer only when the write runs past its end, so a write after a backward seek
    // overwrites in place.
    if (out->bytes.size() < out->position + count) out->bytes.resize(out->position + count);
    std::memcpy(out->bytes.data() + out->position, buffer, count);
    out->position += count;
    return count;
}
inline OPJ_OFF_T j2k_skip(OPJ_OFF_T count, void* user)
{
    auto* out = static_cast<J2kOutput*>(user);
    // A skip moves the cursor and zero-fills to the new position.
    out->position += static_cast<size_t>(count);
    if (out->bytes.size() < out->position) out->bytes.resize(out->position);
    return count;
}
inline OPJ_BOOL j2k_seek(OPJ_OFF_T offset, void* user)
{
    auto* out = static_cast<J2kOutput*>(user);
    // A seek is absolute and never fails.
    out->position = static_cast<size_t>(offset);
    if (out->bytes.size() < out->position) out->bytes.resize(out->position);
    return OPJ_TRUE;
}

// Lossless; components 1 (grey) or 3 (R, G, B planes, each width x height).
inline Bytes encode_j2k(int width, int height, const std::vector<std::vector<int>>& planes, bool jp2 = false)
{
    const int n = static_cast<int>(planes.size());
    std::vector<opj_image_cmptparm_t> params(n);
    for (auto& p : params) {
        // Each component is full resolution, 8-bit and unsigned, sized to the image.
        std::memset(&p, 0, sizeof p);
        p.dx = p.dy = 1;
        p.w = width;
        p.h = height;
        p.prec = 8;
        p.sgnd = 0;
    }
    // Every plane must hold at least width * height values, because they are copied in without a
    // size check.
    opj_image_t* image = opj_image_create(n, params.data(), n == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB);
    image->x0 = image->y0 = 0;
    image->x1 = width;
    image->y1 = height;
    for (int c = 0; c < n; ++c)
        for (int i = 0; i < width * height; ++i) image->comps[c].data[i] = planes[c][i];
    opj_cparameters_t cp;
    opj_set_default_encoder_parameters(&cp);
    cp.tcp_numlayers = 1;
    // A single layer at rate 0 with the reversible transform keeps the encoding lossless.
    cp.tcp_rates[0] = 0;
    cp.cp_disto_alloc = 1;
    cp.numresolution = 2;
    cp.irreversible = 0;
    opj_codec_t* codec = opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_setup_encoder(codec, &cp, image);
    J2kOutput out;
    // OPJ_FALSE makes this an output stream, driven by the three callbacks below.
    opj_stream_t* s = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    opj_stream_set_user_data(s, &out, nullptr);
    opj_stream_set_write_function(s, j2k_write);
    opj_stream_set_skip_function(s, j2k_skip);
    opj_stream_set_seek_function(s, j2k_seek);
    // The steps short-circuit, and on any failure the caller gets an empty vector.
    const bool ok = opj_start_compress(codec, image, s) && opj_encode(codec, s) && opj_end_compress(codec, s);
    opj_stream_destroy(s);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok ? out.bytes : Bytes{};
}

}  // namespace imagefile_fixtures
