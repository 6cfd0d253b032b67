// The developer aids that the developer keys reach: the screenshot file, the
// image memory dump (an HTML page with every image and its memory), and the
// small overlay images drawn in the frame's bottom-right corner (frame rate,
// mouse position, playing time left in a demo).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/util/profiler.h"

namespace Lark {

class Font;
class Image;
class MemoryImage;

// ---- screenshots ----
// The largest N of the files "image<N>.png" in the folder (0 when none).
int last_screenshot_number(const std::string& folder);
// Writes the pixels (0xAARRGGBB rows) as the next "image<N>.png" of the
// folder data folder + "_screenshots"; the path written, empty on failure.
std::string write_screenshot(const std::uint32_t* pixels, int width, int height, const std::string& data_folder);

// ---- the image memory dump ----
// What a 3D texture of an image takes: its byte size and pixel-format code
// (1 A8R8G8B8, 2 A4R4G4B4, 4 R5G6B5, 8 Palette8).
struct TextureInfo {
    std::int64_t bytes = 0;
    int format = 0;
};
using TextureQuery = std::function<bool(MemoryImage& image, TextureInfo& info)>;

// The memory one image takes, by buffer.
struct ImageMemory {
    std::int64_t bits = 0;
    std::int64_t palettized = 0;
    std::int64_t surface = 0;
    std::int64_t texture = 0;
    bool has_texture = false;
    int texture_format = 0;
    std::int64_t native_alpha = 0;
    std::int64_t rl_alpha = 0;
    std::int64_t rl_additive = 0;
    std::int64_t total() const { return bits + palettized + surface + texture + native_alpha + rl_alpha + rl_additive; }
};
ImageMemory measure_image(MemoryImage& image, const TextureQuery& textures);
// The texture format's name ("A8R8G8B8", ...), empty for an unknown code.
const char* texture_format_name(int format);

// Writes data folder + "_dump": "imagelist.html" listing the images largest
// first, and per image "img<k>.png" and a 64 x 64 "thumb<k>.jpg". An earlier
// dump is removed first. The page's path.
std::string write_image_dump(const std::vector<MemoryImage*>& images, const std::string& data_folder,
                             const TextureQuery& textures = {});

// ---- overlays ----
// Frames per second, rounded: frames x 1000 / elapsed + 0.5, truncated.
int frame_rate_value(int frames, double elapsed_ms);
// "hh:mm:ss" of a time in milliseconds.
std::string clock_text(std::int64_t ms);

class DeveloperOverlay {
public:
    DeveloperOverlay();
    ~DeveloperOverlay();

    // Turning the overlay on: the next frame-rate step shows 0 and the
    // count starts again.
    void restart();
    // Once per drawing step: counts the frame and, once a second (or after a
    // restart), shows the new rate.
    void draw_frame_rate();
    void draw_mouse_position(int x, int y);
    // At most once per 1000 / speed ms of ticks: the demo's playing time left.
    void draw_demo_time(std::int64_t remaining_ms, double speed, std::uint32_t now);

    int frame_rate() const { return frame_rate_; }
    MemoryImage* overlay_image() const { return overlay_.get(); }
    // Draws the overlay image (and the demo-time image when asked) into the
    // bottom-right corner of the screen image.
    void draw_onto(Image& screen, bool with_demo_time);

private:
    void make_image(std::unique_ptr<MemoryImage>& image);
    void draw_text(MemoryImage& image, const std::string& text);

    std::unique_ptr<Font> font_;
    std::unique_ptr<MemoryImage> overlay_;
    std::unique_ptr<MemoryImage> demo_time_;
    IntervalTimer timer_;
    int frames_ = 0;
    int frame_rate_ = 0;
    bool restart_ = true;
    bool demo_time_stamped_ = false;
    std::uint32_t demo_time_stamp_ = 0;
};

}  // namespace Lark
