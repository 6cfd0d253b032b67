/*
 * Provides developer tools: numbered PNG screenshots, an HTML report of image memory with a PNG
 * file and a JPEG thumbnail per image, and small text overlays for frame rate, mouse position and
 * remaining demo time. measure_image estimates each image's byte use. write_image_dump sorts
 * images by that total and writes the table, a totals row and the files into a freshly emptied
 * folder. DeveloperOverlay keeps two volatile images that the draw_* calls redraw and draw_onto
 * pastes onto the screen; draw_onto draws nothing until a frame-rate or mouse-position overlay
 * exists.
 */
#include "framework/demo/developer_aids.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <thread>

#include "framework/display/dd_image.h"
#include "framework/font/sys_font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/imagefile/image_files.h"
#include "tovre/paths.h"
#include "tovre/text/text_utils.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "tovre/atomic_save.h"

namespace Lark {

namespace {

// Values above the int range are clamped to 2147483647 before formatting.
std::string separated(std::int64_t value) {
    return ThousandsSeparated(static_cast<int>(std::min<std::int64_t>(value, 0x7FFFFFFF)));
}

// Copies exactly width*height pixels, so pixels must hold at least that many.
ImageLib::Image as_file_image(const std::uint32_t* pixels, int width, int height) {
    ImageLib::Image image(width, height);
    std::copy(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
              image.pixels.begin());
    return image;
}

}  // namespace

// ---- screenshots ----

int last_screenshot_number(const std::string& folder) {
    std::vector<platform::fs::DirEntry> entries;
    int largest = 0;
    // A folder that cannot be listed counts as having no screenshots, so numbering restarts at 1.
    if (!platform::fs::list_folder(folder, "*.png", entries)) return 0;
    for (const platform::fs::DirEntry& entry : entries) {
        int number = 0;
        char rest = 0;
        // "image<N>.png" exactly, as sscanf with "image%d.png" reads it.
        if (std::sscanf(entry.name.c_str(), "image%d.pn%c", &number, &rest) == 2 && rest == 'g' &&
            number > largest)
            largest = number;
    }
    // Only the largest number matters; a gap such as a missing image2 is never refilled.
    return largest;
}

std::string write_screenshot(const std::uint32_t* pixels, int width, int height, const std::string& data_folder) {
    // Returns an empty path for no pixels, a non-positive size or a failed write.
    if (!pixels || width <= 0 || height <= 0) return {};
    std::string folder = data_folder + "_screenshots";
    make_directories(folder);
    folder += "/";
    // Example: with image1.png and image7.png present, the next file is image8.png.
    std::string path = folder + "image" + std::to_string(last_screenshot_number(folder) + 1) + ".png";
    if (!ImageLib::WritePngFile(path, as_file_image(pixels, width, height))) return {};
    return path;
}

// ---- the image memory dump ----

const char* texture_format_name(int format) {
    // Any other format value gives an empty name, which the dump prints as is.
    switch (format) {
        case 1: return "A8R8G8B8";
        case 2: return "A4R4G4B4";
        case 4: return "R5G6B5";
        case 8: return "Palette8";
        default: return "";
    }
}

ImageMemory measure_image(MemoryImage& image, const TextureQuery& textures) {
    ImageMemory memory;
    // The pixel count is kept in 64 bits and every estimate below derives from it. Example: a
    // 100x50 image with bits and an index gives bits 20000 and palettized 6024.
    const std::int64_t n = static_cast<std::int64_t>(image.get_width()) * image.get_height();
    const bool palettized = image.get_index_bytes() != nullptr;
    if (image.peek_bits()) memory.bits = 4 * n;
    if (palettized) memory.palettized = n + 1024;
    // Surface memory counts only for a DDImage that currently holds a surface.
    if (auto* surface_image = dynamic_cast<DDImage*>(&image); surface_image && surface_image->peek_surface())
        memory.surface = 4 * n;
    TextureInfo texture;
    // An empty query leaves the texture column blank for every image.
    if (textures && textures(image, texture)) {
        memory.has_texture = true;
        memory.texture = texture.bytes;
        memory.texture_format = texture.format;
    }
    // Native alpha is a fixed 1024 bytes for palettized images and 4 bytes per pixel otherwise.
    if (image.peek_native_data()) memory.native_alpha = palettized ? 1024 : 4 * n;
    if (image.peek_rl_alpha_data()) memory.rl_alpha = n;
    if (image.peek_rl_additive_data()) memory.rl_additive = n;
    return memory;
}

std::string write_image_dump(const std::vector<MemoryImage*>& images, const std::string& data_folder,
                             const TextureQuery& textures) {
    const std::string folder = data_folder + "_dump";
    // The whole previous dump is deleted first, so files from an earlier dump with more images do
    // not linger.
    DeleteTree(folder);
    // Removing a folder may finish a moment later on some file systems:
    // make it until it exists.
    while (platform::fs::create_folder(folder)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    make_directories(folder);

    struct Entry {
        MemoryImage* image;
        ImageMemory memory;
    };
    std::vector<Entry> list;
    // The grand total is summed before sorting and heads the page.
    std::int64_t grand_total = 0;
    for (MemoryImage* image : images) {
        list.push_back({image, measure_image(*image, textures)});
        grand_total += list.back().memory.total();
    }
    // Largest total first; stable_sort keeps the input order among equal totals.
    std::stable_sort(list.begin(), list.end(),
                     [](const Entry& a, const Entry& b) { return a.memory.total() > b.memory.total(); });

    std::string page;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64] = {};
    // The stamp ends with a newline, which lands inside the heading.
    std::strftime(stamp, sizeof stamp, "%a %b %e %H:%M:%S %Y\n", &local);
    page += std::string("<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>") + stamp + "</B></FONT><BR>\n";
    page += "Total Image Allocation: " + separated(grand_total) + " bytes<BR>";
    page += "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>";
    auto cell = [&page](const std::string& text) { page += "<TD>" + text + "</TD>\n"; };
    // A zero amount shows as a blank cell, so the columns stay aligned.
    auto amount = [&cell](const char* name, std::int64_t bytes) {
        cell(bytes ? std::string(name) + "<BR>" + separated(bytes) : std::string("&nbsp;"));
    };
    ImageMemory sums;
    std::int64_t total_sum = 0;
    char name[32];
    for (std::size_t k = 0; k < list.size(); ++k) {
        MemoryImage& image = *list[k].image;
        const ImageMemory& m = list[k].memory;
        // Files are named by rank after sorting, so img0000.png is the largest image.
        std::snprintf(name, sizeof name, "img%04d.png", static_cast<int>(k));
        std::string img = name;
        std::snprintf(name, sizeof name, "thumb%04d.jpg", static_cast<int>(k));
        std::string thumb = name;
        page += "<TR>\n";
        page += "<TD><A HREF=" + img + "><IMG SRC=" + thumb + " WIDTH=64 HEIGHT=64></A></TD>\n";
        page += "<TD ALIGN=RIGHT>" + std::to_string(image.get_width()) + " x " + std::to_string(image.get_height()) +
                "<BR>" + separated(m.total()) + " bytes</TD>\n";
        amount("mBits", m.bits);
        amount("Palletized", m.palettized);
        amount("DDSurface", m.surface);
        cell(m.has_texture ? std::string("Texture<BR>") + texture_format_name(m.texture_format) + "<BR>" +
                                 separated(m.texture)
                           : std::string("&nbsp;"));
        cell(image.is_volatile() ? "Volatile" : "&nbsp;");
        cell(image.is_mode_forced() ? "Forced" : "&nbsp;");
        cell(image.has_alpha() ? "HasAlpha" : "&nbsp;");
        cell(image.has_transparency() ? "HasTrans" : "&nbsp;");
        amount("NativeAlpha", m.native_alpha);
        amount("RLAlpha", m.rl_alpha);
        amount("RLAdditive", m.rl_additive);
        cell(image.get_path().empty() ? std::string("&nbsp;") : image.get_path());
        page += "</TR>\n";

        // The files: a copy's pixels, whole and as a sampled thumbnail.
        MemoryImage copy(image);
        // Pixels come from the copy; an image whose copy has no bits gets a table row but no
        // files.
        const std::uint32_t* pixels = copy.get_bits();
        const int w = image.get_width();
        const int h = image.get_height();
        if (pixels && w > 0 && h > 0) {
            ImageLib::Image small(64, 64);
            for (int r = 0; r < 64; ++r) {
                for (int c = 0; c < 64; ++c) {
                    // Samples the centre of each of 64x64 cells; for w = 200, column 0 reads x = 1
                    // and column 63 reads x = 198.
                    int x = static_cast<int>((c + 0.5) * w) / 64;
                    int y = static_cast<int>((r + 0.5) * h) / 64;
                    small.at(c, r) = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x];
                }
            }
            ImageLib::WriteJpegFile(folder + "/" + thumb, small);
            ImageLib::WritePngFile(folder + "/" + img, as_file_image(pixels, w, h));
        }
        total_sum += m.total();
        sums.bits += m.bits;
        sums.palettized += m.palettized;
        sums.surface += m.surface;
        sums.texture += m.texture;
        sums.native_alpha += m.native_alpha;
        sums.rl_alpha += m.rl_alpha;
        sums.rl_additive += m.rl_additive;
    }
    cell("Totals");
    // The totals row follows the column order: the overall total, bits, palettized, surface and
    // texture, then four blanks for the flag columns, then the three alpha sums and a blank path.
    for (std::int64_t sum : {total_sum, sums.bits, sums.palettized, sums.surface, sums.texture}) cell(separated(sum));
    for (int i = 0; i < 4; ++i) cell("&nbsp;");
    for (std::int64_t sum : {sums.native_alpha, sums.rl_alpha, sums.rl_additive}) cell(separated(sum));
    cell("&nbsp;");
    page += "</TABLE></CENTER></BODY></HTML>\n";
    std::string path = folder + "/imagelist.html";
    tovre::save_file_atomically(path, page);
    return path;
}

// ---- overlays ----

int frame_rate_value(int frames, double elapsed_ms) {
    // Rounds to the nearest frame per second: 30 frames in 480 ms gives 62.5 plus 0.5, so 63. A
    // zero or negative time gives 0.
    if (elapsed_ms <= 0.0) return 0;
    return static_cast<int>(frames * 1000.0 / elapsed_ms + 0.5);
}

std::string clock_text(std::int64_t ms) {
    // Negative times show as 00:00:00, and hours are not wrapped: 3725000 ms gives 01:02:05.
    if (ms < 0) ms = 0;
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(ms / 3600000),
                  static_cast<int>((ms / 60000) % 60), static_cast<int>((ms / 1000) % 60));
    return text;
}

DeveloperOverlay::DeveloperOverlay() = default;
DeveloperOverlay::~DeveloperOverlay() = default;

void DeveloperOverlay::make_image(std::unique_ptr<MemoryImage>& image) {
    // The font is shared by both overlays and made on the first draw.
    if (!font_) font_ = std::make_unique<SysFont>("Tahoma", 8);
    if (image) return;
    image = std::make_unique<MemoryImage>();
    // Fixed at 50 pixels wide and four pixels taller than the font.
    image->create(50, font_->get_height() + 4);
    image->set_image_mode(false, false);
    image->set_volatile(true);
}

void DeveloperOverlay::draw_text(MemoryImage& image, const std::string& text) {
    Graphics g(&image);
    g.set_color(Color(0, 0, 0));
    // Clears to black each time, so a shorter text leaves no trace of the previous one.
    g.fill_rect(0, 0, image.get_width(), image.get_height());
    g.set_font(font_.get());
    g.set_color(Color(0xFFFFFF, 255));
    // The baseline sits at the font ascent, two pixels in from the left.
    g.draw_string(text, 2, font_->get_ascent());
    image.bits_changed();
}

void DeveloperOverlay::restart() {
    timer_.start();
    frames_ = 0;
    frame_rate_ = 0;
    // restart_ makes the next draw_frame_rate reset the count and show 0 instead of a rate over
    // the old interval.
    restart_ = true;
}

void DeveloperOverlay::draw_frame_rate() {
    make_image(overlay_);
    ++frames_;
    double elapsed = timer_.elapsed_ms();
    // The rate is recomputed about once a second, from the frames counted since the timer last
    // started.
    if (elapsed >= 1000.0 || restart_) {
        timer_.stop();
        if (restart_) {
            restart_ = false;
            frame_rate_ = 0;
        } else {
            frame_rate_ = frame_rate_value(frames_, elapsed);
        }
        timer_.start();
        frames_ = 0;
    }
    draw_text(*overlay_, "FPS: " + std::to_string(frame_rate_));
}

void DeveloperOverlay::draw_mouse_position(int x, int y) {
    make_image(overlay_);
    draw_text(*overlay_, std::to_string(x) + "," + std::to_string(y));
}

void DeveloperOverlay::draw_demo_time(std::int64_t remaining_ms, double speed, std::uint32_t now) {
    make_image(demo_time_);
    // Redraws at most once per 1000/speed milliseconds of ticks, so every 250 ms at speed 4; a
    // speed of 0 or less redraws on every call.
    if (demo_time_stamped_ && speed > 0.0 && platform::ticks_elapsed(demo_time_stamp_, now) < 1000.0 / speed) return;
    demo_time_stamped_ = true;
    demo_time_stamp_ = now;
    draw_text(*demo_time_, clock_text(remaining_ms));
}

void DeveloperOverlay::draw_onto(Image& screen, bool with_demo_time) {
    if (!overlay_) return;
    Graphics g(&screen);
    const int sw = screen.get_width();
    const int sh = screen.get_height();
    // Placed at the bottom-right corner with a 10-pixel margin.
    g.draw_image(overlay_.get(), sw - overlay_->get_width() - 10, sh - overlay_->get_height() - 10);
    // The demo time goes 5 pixels above the other overlay, and only when that overlay exists.
    if (with_demo_time && demo_time_)
        g.draw_image(demo_time_.get(), sw - demo_time_->get_width() - 10,
                     sh - overlay_->get_height() - demo_time_->get_height() - 15);
}

}  // namespace Lark
