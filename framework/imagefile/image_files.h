// Reading image files (TGA, JPEG, GIF, PNG, JPEG 2000) into plain 32-bit
// pixel buffers and writing such buffers as JPEG or PNG files. Files are
// opened through the framework's file source (the pack file first, then the
// disk, once the application installs the pack source); the writers use the
// C library's files directly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Lark {
class ReadStream;
}

namespace ImageLib {

// An allocator that leaves new elements uninitialised, so a decoder can
// write every pixel once instead of after a clearing pass.
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <class U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using PixelVector = std::vector<uint32_t, DefaultInitAllocator<uint32_t>>;

// A decoded image: width x height pixels, rows top to bottom, each value
// 0xAARRGGBB (the bytes B, G, R, A in memory). A new image's pixels are not
// cleared: each reader writes all of them.
class Image {
public:
    Image() = default;
    // The pixels leave room for one more word (a memory image that takes
    // the buffer writes its guard there).
    Image(int32_t w, int32_t h) : width(w), height(h)
    {
        const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
        pixels.reserve(n + 1);
        pixels.resize(n);
    }
    virtual ~Image() = default;

    uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }

    int32_t width = 0;
    int32_t height = 0;
    PixelVector pixels;

    std::vector<uint32_t> pixel_copy() const { return std::vector<uint32_t>(pixels.begin(), pixels.end()); }
};

using ImagePtr = std::unique_ptr<Image>;

// Size limits every reader checks before it allocates pixels: a cap per side
// and on the pixel count. The defaults allow 16384 per side and 64M pixels.
struct SizeLimits {
    int32_t max_side = 16384;
    int64_t max_pixels = int64_t{1} << 26;
};
SizeLimits size_limits();
void set_size_limits(const SizeLimits& limits);
// True when an image of this size may be allocated.
bool size_allowed(int64_t width, int64_t height);

// RGB given to the pixels of an image that exists only as an alpha image
// (0xFFFFFF unless the resource loader sets it for one load).
uint32_t alpha_color();
void set_alpha_color(uint32_t rgb);

// Loads path, trying ".tga", ".jpg", ".gif", ".png", ".j2k", ".jp2" (only
// its own extension when the path has one). With look_for_alpha, an alpha
// image "dir/_name" or else "name_" gives the alpha from its blue byte.
// A picture decoded ahead for it (decode_ahead.h) is taken instead of read.
ImagePtr ImageByName(const std::string& path, bool look_for_alpha);
// The file that ImageByName would read as the main picture of path (the
// first of the extensions above that opens, through the same file source);
// empty when there is none. An alpha image alone does not count.
std::string FindImageFile(const std::string& path);
// The file names ImageByName looks for as path's main picture, joined for a
// message ("data/logo/a (.tga, .jpg, .gif, .png, .j2k or .jp2)"; the path
// itself when it has an extension).
std::string ImageFileCandidates(const std::string& path);
// The reading itself, always from the file, with alpha_rgb as the RGB of an
// alpha-only picture.
ImagePtr read_image_by_name(const std::string& path, bool look_for_alpha, uint32_t alpha_rgb);

ImagePtr ReadTgaFile(const std::string& path);
ImagePtr ReadJpegFile(const std::string& path);
ImagePtr ReadGifFile(const std::string& path);
ImagePtr ReadPngFile(const std::string& path);
// Null without opening the file while the codec is not loaded.
ImagePtr ReadJ2kFile(const std::string& path);

// The same readers over an open stream.
ImagePtr ReadTgaStream(Lark::ReadStream& stream);
ImagePtr ReadJpegStream(Lark::ReadStream& stream);
ImagePtr ReadGifStream(Lark::ReadStream& stream);
ImagePtr ReadPngStream(Lark::ReadStream& stream);
ImagePtr ReadJ2kStream(Lark::ReadStream& stream);

// Quality 80, baseline, RGB. False on any failure; no partial file is left.
bool WriteJpegFile(const std::string& path, const Image& image);
// 8-bit RGBA, no interlace. False on any failure; no partial file is left.
bool WritePngFile(const std::string& path, const Image& image);

// The JPEG 2000 codec (OpenJPEG, linked in) is made available by the
// application shell at start-up and withdrawn at shutdown.
void LoadJ2kCodec();
void FreeJ2kCodec();
bool J2kCodecLoaded();

}  // namespace ImageLib
