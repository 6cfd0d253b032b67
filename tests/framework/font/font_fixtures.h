// Small fixtures for the font tests: files served from memory through the
// framework's file source, picture strips made of solid glyph boxes, and a
// fixed-width font that records what it is asked to draw.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/font/font.h"
#include "framework/graphics/memory_image.h"
#include "framework/resource/image_services.h"
#include "framework/resource/resource_host.h"
#include "framework/util/read_source.h"

namespace font_test {

// Serves the files added to it while it lives (the previous source returns).
// Adding a file again replaces it.
class MemoryFiles : public Lark::FileSource {
public:
    MemoryFiles();
    ~MemoryFiles() override;
    MemoryFiles(const MemoryFiles&) = delete;
    MemoryFiles& operator=(const MemoryFiles&) = delete;

    void text(const std::string& path, const std::string& content);
    // A PNG of w x h pixels, each from the function of its position.
    void png(const std::string& path, int w, int h, uint32_t (*pixel)(int x, int y));
    static std::vector<uint8_t> png_bytes(int w, int h, uint32_t (*pixel)(int x, int y));
    std::unique_ptr<Lark::ReadStream> open(const std::string& path) override;

private:
    std::map<std::string, std::vector<uint8_t>> files_;
    Lark::FileSource* previous_;
};

// The application as an image font sees it: shared images and image copies
// from image services of its own (no display, no sound), counted. Fonts that
// use it go before it.
class FontApplication : public Lark::ResourceHost {
public:
    bool is_3d_active() const override { return false; }
    Lark::SharedImageHandle get_shared_image(const std::string& path, const std::string& variant,
                                             bool& is_new) override {
        ++shared_requests;
        return images.get_shared_image(path, variant, is_new);
    }
    Lark::DDImage* load_image_file(const std::string& path, bool commit) override {
        return images.load_image_file(path, commit);
    }
    Lark::DDImage* copy_image(Lark::MemoryImage* image) override {
        ++copies;
        return images.copy_image(image);
    }
    Lark::SoundManager* get_sound_manager() override { return nullptr; }

    Lark::ImageServices images;
    int shared_requests = 0;
    int copies = 0;
};

// Opaque white everywhere.
uint32_t white(int x, int y);

// Whether two pixels differ by at most 3 in every channel (tinted drawing
// rounds by a step or two).
bool near_pixel(uint32_t actual, uint32_t expected);

// Counts the pixels of the image that differ from `background`.
int changed_pixels(Lark::MemoryImage& image, uint32_t background);
// The smallest rectangle holding every pixel that differs from background
// (all zero when none does).
Lark::IntRect changed_box(Lark::MemoryImage& image, uint32_t background);

// A font of fixed advances (10 per character, 5 for 'i'), ascent 8, height
// 12, line-spacing offset 2, ascent padding 1. Drawing records the calls.
class RecordingFont : public Lark::Font {
public:
    struct Call {
        int32_t x, y;
        std::string text;
        Lark::Color color;
    };
    RecordingFont();
    int32_t string_width(const std::string& text) override;
    void draw_string(Lark::Graphics& g, int32_t x, int32_t y, const std::string& text, const Lark::Color& color,
                     const Lark::IntRect& clip) override;
    Lark::Font* duplicate() const override { return new RecordingFont(*this); }

    std::vector<Call> calls;
};

}  // namespace font_test
