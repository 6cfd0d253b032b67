// The bitmap font: text drawn from the layers of a FontData. Several fonts
// may share one FontData and differ in point size, scale and tags; each
// prepares its own active layers (the layers that apply, with glyph images
// scaled to its size) before it measures or draws.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "framework/font/font.h"
#include "framework/font/font_data.h"

namespace Lark {

class ActiveFontLayer {
public:
    explicit ActiveFontLayer(FontLayer* layer) : layer(layer) {}
    // Copies every glyph block; an owned image is copied through the font
    // data's application (copy_image), a shared one shared.
    ActiveFontLayer(const ActiveFontLayer& other);
    ActiveFontLayer& operator=(const ActiveFontLayer&) = delete;
    virtual ~ActiveFontLayer() = default;

    // The glyph rectangle of c in the image (block c >> 8, else block 0).
    const IntRect& glyph_rect(uint16_t c) const;

    FontLayer* layer;
    std::shared_ptr<MemoryImage> image;
    bool owns_image = false;
    std::array<std::unique_ptr<std::array<IntRect, 256>>, 256> blocks;
    double ratio = 1.0;  // the size factor the glyphs were made for
};

class ImageFont : public Font {
public:
    // From a descriptor script, for the application whose shared images its
    // layers' pictures are and which copies its scaled glyph pictures. A
    // script that fails leaves a font that measures 0 and draws nothing;
    // get_font_data()->is_loaded() tells.
    ImageFont(ResourceHost* application, const std::string& descriptor_path);
    // From a picture strip and its metrics file.
    ImageFont(ResourceHost* application, std::shared_ptr<MemoryImage> image, const std::string& metrics_path);
    // Shares the font data; the active layers are copied when prepared.
    ImageFont(const ImageFont& other);
    ~ImageFont() override;

    int32_t string_width(const std::string& text) override;
    int32_t char_width(char c) override;
    int32_t char_width_kerned(char c, char previous) override;
    void draw_string(Graphics& g, int32_t x, int32_t y, const std::string& text, const Color& color,
                     const IntRect& clip) override;
    Font* duplicate() const override;

    virtual void prepare_layers();
    // Draws (baseline at y) and gives each glyph's rectangle and the width.
    virtual void draw_string_ex(Graphics& g, int32_t x, int32_t y, const std::string& text, const Color& color,
                                const IntRect& clip, std::vector<IntRect>* rects, int32_t* width);
    virtual void draw_wide_string_ex(Graphics& g, int32_t x, int32_t y, const std::u16string& text,
                                     const Color& color, const IntRect& clip, std::vector<IntRect>* rects,
                                     int32_t* width);
    virtual int32_t char_width_wide(char16_t c);
    virtual int32_t char_width_kerned_wide(char16_t c, char16_t previous);
    virtual int32_t wide_string_width(const std::u16string& text);
    virtual void draw_wide_string(Graphics& g, int32_t x, int32_t y, const std::u16string& text,
                                  const Color& color, const IntRect& clip);
    virtual void set_point_size(int32_t size);
    virtual int32_t get_point_size() const { return point_size_; }
    virtual void set_scale(double scale);
    virtual double get_scale() const { return scale_; }
    virtual int32_t get_default_point_size() const;
    virtual bool add_tag(const std::string& tag);
    virtual bool remove_tag(const std::string& tag);
    virtual bool has_tag(const std::string& tag) const;
    virtual std::u16string get_define_text(const std::string& name);
    virtual void ensure_prepared();

    const std::shared_ptr<FontData>& get_font_data() const { return data_; }
    const std::vector<std::unique_ptr<ActiveFontLayer>>& active_layers() const { return active_; }
    bool is_prepared() const { return prepared_; }

    // Most glyphs one draw queues; further glyphs are neither drawn nor measured.
    static constexpr int kGlyphPoolSize = 4096;

private:
    template <class Codes>
    void draw_codes(Graphics& g, int32_t x, int32_t y, const Codes& codes, const Color& color,
                    std::vector<IntRect>* rects, int32_t* width);
    template <class Codes>
    int32_t codes_width(const Codes& codes);
    int32_t kerned_width(uint16_t c, uint16_t previous);

    std::shared_ptr<FontData> data_;
    int32_t point_size_ = 0;
    std::vector<std::u16string> tags_;
    bool prepared_ = false;
    std::vector<std::unique_ptr<ActiveFontLayer>> active_;
    double scale_ = 1.0;
};

}  // namespace Lark
