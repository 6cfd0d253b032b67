/*
 * Holds the shared reading settings (alpha colour and size limits, each in its own atomic) and
 * turns a picture name into pixels. ImageByName first takes a picture decoded ahead; otherwise
 * read_image_by_name tries kFormats in order through main_image_by_name and can merge a second,
 * alpha-only picture into the first. FindImageFile and ImageFileCandidates walk the same table in
 * the same order, so they name the files the reader would try. Every file reader opens its path
 * through Lark::file_source() and hands the stream to the format's stream reader.
 */
#include "framework/imagefile/image_files.h"

#include "framework/imagefile/decode_ahead.h"

#include "framework/util/read_source.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace ImageLib {
namespace {

// set_alpha_color stores the value already masked to 24 bits. The default gives white to
// alpha-only pictures.
std::atomic<uint32_t> g_alpha_color{0xFFFFFFu};
std::atomic<int32_t> g_max_side{16384};
// 1 << 26 is 67,108,864 pixels, the same defaults as SizeLimits.
std::atomic<int64_t> g_max_pixels{int64_t{1} << 26};

// Whole-string, case-blind match. ".PNG" against ".png" is true; ".pn" against ".png" is false
// because b still has a character left.
bool equals_no_case(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == 0;
}

struct Format {
    const char* extension;
    ImagePtr (*read)(const std::string&);
};

// Order counts here. main_image_by_name and FindImageFile take the first entry that succeeds, and
// ImageFileCandidates lists the entries in this order.
const Format kFormats[] = {
    {".tga", ReadTgaFile}, {".jpg", ReadJpegFile}, {".gif", ReadGifFile},
    {".png", ReadPngFile}, {".j2k", ReadJ2kFile},  {".jp2", ReadJ2kFile},
};

// The path split into its base and its own extension ("" when it has none).
std::pair<std::string, std::string> split_extension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t sep = path.find_last_of("\\/");
    // A dot counts only after the last slash or backslash. "dir.v2/logo" has no extension, and
    // "a/b.PNG" splits into "a/b" and ".PNG".
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep))
        return {path.substr(0, dot), path.substr(dot)};
    return {path, std::string()};
}

ImagePtr main_image_by_name(const std::string& path)
{
    const auto [base, extension] = split_extension(path);
    for (const Format& f : kFormats) {
        if (!extension.empty() && !equals_no_case(extension, f.extension)) continue;
        // The table's own spelling is appended, so "a/b.PNG" is read as "a/b.png". An extension
        // not in the table, such as ".bmp", matches nothing and gives null.
        if (ImagePtr image = f.read(base + f.extension)) return image;
    }
    return nullptr;
}

ImagePtr open_and_read(const std::string& path, ImagePtr (*reader)(Lark::ReadStream&))
{
    std::unique_ptr<Lark::ReadStream> stream = Lark::file_source().open(path);
    if (!stream) return nullptr;
    return reader(*stream);
}

}  // namespace

SizeLimits size_limits() { return SizeLimits{g_max_side.load(), g_max_pixels.load()}; }

void set_size_limits(const SizeLimits& limits)
{
    g_max_side = limits.max_side;
    g_max_pixels = limits.max_pixels;
}

bool size_allowed(int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0) return false;
    const int64_t side = g_max_side.load();
    // The sides are checked first, so the product of two in-range sides cannot overflow 64 bits.
    // With the defaults, 16384 x 4096 passes exactly and 16384 x 4097 fails.
    if (width > side || height > side) return false;
    return width * height <= g_max_pixels.load();
}

uint32_t alpha_color() { return g_alpha_color.load(); }
void set_alpha_color(uint32_t rgb) { g_alpha_color = rgb & 0xFFFFFFu; }

ImagePtr ReadTgaFile(const std::string& path) { return open_and_read(path, ReadTgaStream); }
ImagePtr ReadJpegFile(const std::string& path) { return open_and_read(path, ReadJpegStream); }
ImagePtr ReadGifFile(const std::string& path) { return open_and_read(path, ReadGifStream); }
ImagePtr ReadPngFile(const std::string& path) { return open_and_read(path, ReadPngStream); }

ImagePtr ReadJ2kFile(const std::string& path)
{
    if (!J2kCodecLoaded()) return nullptr;
    return open_and_read(path, ReadJ2kStream);
}

std::string FindImageFile(const std::string& path)
{
    const auto [base, extension] = split_extension(path);
    for (const Format& f : kFormats) {
        if (!extension.empty() && !equals_no_case(extension, f.extension)) continue;
        // The stream only proves that the file opens; it is destroyed at once.
        if (Lark::file_source().open(base + f.extension)) return base + f.extension;
    }
    return std::string();
}

std::string ImageFileCandidates(const std::string& path)
{
    const auto [base, extension] = split_extension(path);
    if (!extension.empty()) return path;
    std::string text = base + " (";
    const size_t count = sizeof kFormats / sizeof kFormats[0];
    for (size_t i = 0; i < count; ++i) {
        // The last separator is " or ", so six entries give ".tga, .jpg, .gif, .png, .j2k or
        // .jp2".
        if (i > 0) text += i + 1 == count ? " or " : ", ";
        text += kFormats[i].extension;
    }
    return text + ")";
}

ImagePtr ImageByName(const std::string& path, bool look_for_alpha)
{
    ImagePtr ahead;
    if (take_decoded_ahead(path, look_for_alpha, ahead)) return ahead;
    return read_image_by_name(path, look_for_alpha, alpha_color());
}

ImagePtr read_image_by_name(const std::string& path, bool look_for_alpha, uint32_t alpha_rgb)
{
    ImagePtr image = main_image_by_name(path);
    if (!look_for_alpha) return image;

    const size_t sep = path.find_last_of("\\/");
    const std::string folder = sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
    const std::string rest = sep == std::string::npos ? path : path.substr(sep + 1);
    // For "data/logo" the alpha is looked for as "data/_logo", then as "data/logo_". For
    // "data/logo.png" the second name becomes "data/logo.png_", whose extension matches no format.
    ImagePtr alpha = main_image_by_name(folder + "_" + rest);
    if (!alpha) alpha = main_image_by_name(path + "_");
    if (!alpha) return image;

    if (image) {
        // The blue byte of the alpha picture becomes each pixel's alpha only when both sizes
        // match; otherwise the main picture is returned as read.
        if (image->width == alpha->width && image->height == alpha->height) {
            for (size_t i = 0; i < image->pixels.size(); ++i)
                image->pixels[i] = (image->pixels[i] & 0x00FFFFFFu) | ((alpha->pixels[i] & 0xFFu) << 24);
        }
        return image;
    }
    const uint32_t rgb = alpha_rgb & 0xFFFFFFu;
    // With no main picture, the alpha picture itself is returned. Pixel 0xFF808040 under alpha_rgb
    // 0xFFFFFF becomes 0x40FFFFFF.
    for (uint32_t& p : alpha->pixels) p = ((p & 0xFFu) << 24) | rgb;
    return alpha;
}

}  // namespace ImageLib
