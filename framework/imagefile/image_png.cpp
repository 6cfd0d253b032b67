// PNG reader and writer on libpng. Every bit depth, palette, grey and
// interlaced image is expanded to 8-bit B, G, R, A bytes, which on this
// little-endian target are the 0xAARRGGBB pixels themselves.
#include "framework/imagefile/image_files.h"

#include "framework/util/read_source.h"
#include "platform/fs.h"

#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <filesystem>

// Builds stop on a big-endian host, where the same bytes would read as pixels with their channels
// swapped.
static_assert(std::endian::native == std::endian::little, "pixel byte order assumes a little-endian host");

namespace ImageLib {
namespace {

void read_callback(png_structp png, png_bytep data, size_t length)
{
    auto* stream = static_cast<Lark::ReadStream*>(png_get_io_ptr(png));
    // A short read raises a libpng error, which error_callback turns into a long jump back to
    // decode, so decode returns false.
    if (stream->read(data, length) != length) png_error(png, "Read Error");
}

// Warnings are discarded and decoding goes on.
void quiet_warning(png_structp, png_const_charp) {}

void error_callback(png_structp png, png_const_charp)
{
    // An error callback must not return; this jumps with value 1 to the setjmp in decode or
    // encode.
    png_longjmp(png, 1);
}

// Everything that must survive the long jump lives here, not in locals.
struct PngReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ImagePtr image;
    // Row pointers into image's pixels, held here so they are freed after a long jump as well.
    std::vector<png_bytep> rows;
};

bool decode(PngReadState& s, Lark::ReadStream& stream)
{
    // A nonzero return means an error jumped back here: the partial image in s is then dropped by
    // the caller.
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_set_read_fn(s.png, &stream, read_callback);
    const SizeLimits limits = size_limits();
    // libpng itself rejects larger sides while reading the header, which also ends in the jump.
    png_set_user_limits(s.png, static_cast<png_uint_32>(limits.max_side), static_cast<png_uint_32>(limits.max_side));
    // Limits the memory any single chunk may allocate to 8 MiB.
    png_set_chunk_malloc_max(s.png, 8u << 20);
    png_read_info(s.png, s.info);

    const png_uint_32 width = png_get_image_width(s.png, s.info);
    const png_uint_32 height = png_get_image_height(s.png, s.info);
    // Refused sizes return before any transform is set up or any pixels are allocated.
    if (!size_allowed(width, height)) return false;
    const int color_type = png_get_color_type(s.png, s.info);
    const int bit_depth = png_get_bit_depth(s.png, s.info);

    if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s.png);
    if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(s.png);
    if (png_get_valid(s.png, s.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(s.png);
    if (bit_depth == 16) png_set_strip_16(s.png);
    if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(s.png);
    // Adds an opaque alpha byte after the colour bytes only where the transforms above left no
    // alpha channel.
    png_set_filler(s.png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(s.png);
    // Makes png_read_image run every pass of an interlaced image into the same rows.
    png_set_interlace_handling(s.png);
    // The row size read next reflects the transforms only after this update.
    png_read_update_info(s.png, s.info);
    // Each transformed row must be exactly one Image row, such as 400 bytes for width 100, or
    // png_read_image would write past the pixel buffer.
    if (png_get_rowbytes(s.png, s.info) != static_cast<size_t>(width) * 4) return false;

    s.image = std::make_unique<Image>(static_cast<int32_t>(width), static_cast<int32_t>(height));
    s.rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        s.rows[y] = reinterpret_cast<png_bytep>(&s.image->pixels[static_cast<size_t>(y) * width]);
    png_read_image(s.png, s.rows.data());
    png_read_end(s.png, nullptr);
    return true;
}

struct PngWriteState {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<png_bytep> rows;
};

bool encode(PngWriteState& s, const Image& image)
{
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_init_io(s.png, s.file);
    png_color_8 sig_bit{};
    sig_bit.red = sig_bit.green = sig_bit.blue = sig_bit.alpha = 8;
    png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Marks all four channels as fully significant 8-bit data.
    png_set_sBIT(s.png, s.info, &sig_bit);
    png_write_info(s.png, s.info);
    // Set after the header so libpng takes B, G, R, A pixel bytes and writes them as RGBA.
    png_set_bgr(s.png);
    s.rows.resize(static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        s.rows[y] = const_cast<png_bytep>(
            reinterpret_cast<const png_byte*>(&image.pixels[static_cast<size_t>(y) * image.width]));
    png_write_image(s.png, s.rows.data());
    // Any error in these steps also jumps back to the setjmp, and WritePngFile then deletes the
    // file.
    png_write_end(s.png, s.info);
    return true;
}

}  // namespace

ImagePtr ReadPngStream(Lark::ReadStream& stream)
{
    PngReadState s;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, error_callback, quiet_warning);
    if (s.png == nullptr) return nullptr;
    s.info = png_create_info_struct(s.png);
    if (s.info == nullptr) {
        // Only the read struct exists here, so no info pointer is passed.
        png_destroy_read_struct(&s.png, nullptr, nullptr);
        return nullptr;
    }
    const bool ok = decode(s, stream);
    // Runs on success and failure alike; the decoded image lives in s.image, not in libpng's
    // structs.
    png_destroy_read_struct(&s.png, &s.info, nullptr);
    if (!ok) return nullptr;
    return std::move(s.image);
}

bool WritePngFile(const std::string& path, const Image& image)
{
    // Bad input is refused before the file is opened, so no file is left behind.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
        return false;
    PngWriteState s;
    const std::string real = platform::fs::resolve_path(path);
    s.file = std::fopen(real.c_str(), "wb");
    if (s.file == nullptr) return false;
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, error_callback, quiet_warning);
    if (s.png != nullptr) s.info = png_create_info_struct(s.png);
    bool ok = s.png != nullptr && s.info != nullptr && encode(s, image);
    // A null address tells libpng to skip a struct that was never created.
    png_destroy_write_struct(s.png ? &s.png : nullptr, s.info ? &s.info : nullptr);
    // A failed close can mean buffered bytes never reached the file, so it counts as a failure.
    if (std::fclose(s.file) != 0) ok = false;
    if (!ok) {
        std::error_code ec;
        // Deletes the partial file; a failed removal is ignored.
        std::filesystem::remove(real, ec);
    }
    return ok;
}

}  // namespace ImageLib
