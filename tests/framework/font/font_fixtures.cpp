/*
 * An in-memory file source that installs itself as the framework's file source for its own
 * lifetime and serves stored byte buffers by exact path. It also provides PNG bytes made by
 * writing a real image through the PNG writer, exact and tolerant pixel checks over a MemoryImage,
 * and a font with fixed metrics that records each draw call. Each MemoryFiles restores the source
 * it displaced, so nested instances have to be destroyed in the reverse order of their
 * construction.
 */
#include "tests/framework/font/font_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/imagefile/image_files.h"
#include "tests/common/temp_dir.h"

namespace font_test {

// set_file_source returns the source it replaced; the destructor puts that source back.
MemoryFiles::MemoryFiles() : previous_(Lark::set_file_source(this)) {}

MemoryFiles::~MemoryFiles() { Lark::set_file_source(previous_); }

void MemoryFiles::text(const std::string& path, const std::string& content) {
    // Stores the raw bytes of content, replacing any earlier file at the same path.
    files_[path] = std::vector<uint8_t>(content.begin(), content.end());
}

// Encodes by writing the filled image to strip.png in a fresh temporary directory and reading the
// file back. A failed write only records a non-fatal test failure.
std::vector<uint8_t> MemoryFiles::png_bytes(int w, int h, uint32_t (*pixel)(int x, int y)) {
    ImageLib::Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.at(x, y) = pixel(x, y);
    varnok_test::TempDir dir;
    EXPECT_TRUE(ImageLib::WritePngFile(dir.path("strip.png"), image));
    const std::string bytes = dir.read("strip.png");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void MemoryFiles::png(const std::string& path, int w, int h, uint32_t (*pixel)(int x, int y)) {
    files_[path] = png_bytes(w, h, pixel);
}

std::unique_ptr<Lark::ReadStream> MemoryFiles::open(const std::string& path) {
    const auto it = files_.find(path);
    // Lookup is by the exact path string; an unknown path yields nullptr.
    if (it == files_.end()) return nullptr;
    return std::make_unique<Lark::MemoryReadStream>(it->second.data(), it->second.size());
}

uint32_t white(int, int) { return 0xFFFFFFFFu; }

// Compares the four 8-bit channels one at a time. For example, 0xFFFF6E0A against 0xFFFF6D0C
// differs by 1 and 2 and passes, while a difference of 4 in any channel fails.
bool near_pixel(uint32_t actual, uint32_t expected) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (a - e > 3 || e - a > 3) return false;
    }
    return true;
}

int changed_pixels(Lark::MemoryImage& image, uint32_t background) {
    const uint32_t* p = image.get_bits();
    return int(std::count_if(p, p + image.pixel_count(), [&](uint32_t v) { return v != background; }));
}

Lark::IntRect changed_box(Lark::MemoryImage& image, uint32_t background) {
    const uint32_t* p = image.get_bits();
    // Starts from an empty range (minimums at width and height, maximums at -1), so the first
    // differing pixel sets all four bounds.
    int x0 = image.get_width(), y0 = image.get_height(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.get_height(); ++y)
        for (int x = 0; x < image.get_width(); ++x)
            if (p[y * image.get_width() + x] != background) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    // An x1 that is still -1 means no pixel differed. Otherwise the size is inclusive: pixels from
    // x 10 to 25 give width 16.
    if (x1 < 0) return {};
    return Lark::IntRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

RecordingFont::RecordingFont() {
    // The layout tests derive their numbers from these values: first baseline 8 - 1 = 7 below the
    // top, line spacing 12 + 2 = 14, and 4 rows below the baseline.
    ascent = 8;
    height = 12;
    line_spacing_offset = 2;
    ascent_padding = 1;
}

int32_t RecordingFont::string_width(const std::string& text) {
    int32_t w = 0;
    // Every byte counts 10, carets and newlines included; only 'i' counts 5.
    for (char c : text) w += c == 'i' ? 5 : 10;
    return w;
}

void RecordingFont::draw_string(Lark::Graphics&, int32_t x, int32_t y, const std::string& text,
                                const Lark::Color& color, const Lark::IntRect&) {
    // Only the position, text and colour are kept; the context and clip are ignored and nothing is
    // drawn.
    calls.push_back({x, y, text, color});
}

}  // namespace font_test
