// Fixtures for the UI layer's tests: a temporary folder made current with a
// skin file, a text table and a resource manifest written into it, the
// primary skin made from them, a widget manager of 800 x 600 and a font that
// records what it draws.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/font/font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/widgets/widget_manager.h"
#include "tests/framework/resource/resource_test_support.h"
#include "larkui/skin.h"

namespace ui_test {

// Every character is `advance` pixels wide; draws record text and colour.
class RecordingFont : public Lark::Font {
public:
    explicit RecordingFont(int advance = 10, int line_height = 12) : advance_(advance) {
        ascent = line_height - 2;
        height = line_height;
    }
    int32_t string_width(const std::string& text) override { return int32_t(text.size()) * advance_; }
    int32_t char_width(char) override { return advance_; }
    int32_t char_width_kerned(char, char) override { return advance_; }
    void draw_string(Lark::Graphics&, int32_t x, int32_t y, const std::string& text, const Lark::Color& color,
                     const Lark::IntRect&) override {
        draws.push_back({text, color, x, y});
    }
    Lark::Font* duplicate() const override { return new RecordingFont(*this); }

    struct Draw {
        std::string text;
        Lark::Color color;
        int x;
        int y;
    };
    std::vector<Draw> draws;

private:
    int advance_;
};

class UiFixture : public resource_test::ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        previous_screen_ = tovre::larkui::screen_size();
        previous_skin_file_ = tovre::larkui::Skin::skin_file_name();
        previous_text_table_ = tovre::larkui::Skin::text_table_file_name();
        previous_resources_ = tovre::larkui::Skin::resources_file_name();
        tovre::larkui::set_screen_size(800, 600);
        widgets.width = 800;
        widgets.height = 600;
    }
    void TearDown() override {
        tovre::larkui::Skin::destroy_primary();
        tovre::larkui::set_screen_size(previous_screen_.width, previous_screen_.height);
        tovre::larkui::Skin::set_skin_file_name(previous_skin_file_.c_str());
        tovre::larkui::Skin::set_text_table_file_name(previous_text_table_.c_str());
        tovre::larkui::Skin::set_resources_file_name(previous_resources_);
        ResourceFixture::TearDown();
    }

    // Writes the skin (elements inside the top "menu" element), the text
    // table and the manifest of the "Common" group, makes the primary skin
    // and loads the group.
    tovre::larkui::Skin& make_skin(const std::string& skin, const std::string& texts = "",
                                   const std::string& resources = "") {
        dir.write("skin.xml", "<menu>" + skin + "</menu>");
        dir.write("texts.xml", "<menu>" + texts + "</menu>");
        manifest("<Resources id=\"Common\">" + resources + "</Resources>");
        tovre::larkui::Skin::set_skin_file_name("skin.xml");
        tovre::larkui::Skin::set_text_table_file_name("texts.xml");
        tovre::larkui::Skin::set_resources_file_name("resources.xml");
        tovre::larkui::Skin* skin_made = tovre::larkui::Skin::create_primary(manager.get());
        EXPECT_TRUE(manager->load_group("Common")) << manager->get_error_text();
        return *skin_made;
    }

    // A w x h image filled with `colour`.
    static void fill(Lark::MemoryImage& image, int w, int h, uint32_t colour) {
        image.create(w, h);
        uint32_t* p = image.get_bits();
        for (int i = 0; i < w * h; ++i) p[i] = colour;
        image.bits_changed();
    }
    static uint32_t at(Lark::MemoryImage& image, int x, int y) {
        return image.get_bits()[size_t(y) * size_t(image.get_width()) + size_t(x)];
    }
    // A w x h transparent image with the control and its subtree drawn at
    // (x, y).
    template <class C>
    static void render(C& control, Lark::MemoryImage& out, int w, int h, int x = 0, int y = 0) {
        fill(out, w, h, 0);
        Lark::Graphics g(&out);
        control.draw_to(g, x, y);
    }
    // Image draws blend with a divisor of 256: an opaque texel can land one
    // below its value in each channel.
    static ::testing::AssertionResult drawn_as(uint32_t got, uint32_t want) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int g = int((got >> shift) & 0xFF), w = int((want >> shift) & 0xFF);
            if (g < w - 1 || g > w)
                return ::testing::AssertionFailure() << std::hex << "0x" << got << " is not 0x" << want;
        }
        return ::testing::AssertionSuccess();
    }

    Lark::WidgetManager widgets{nullptr};

private:
    // Process-wide settings, put back after each test.
    tovre::math::Dimensions2<int> previous_screen_;
    std::string previous_skin_file_, previous_text_table_, previous_resources_;
};

}  // namespace ui_test
