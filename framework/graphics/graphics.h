// The drawing context: a destination image and a drawing state (translation,
// scale, clip, colour, font, draw mode, flags) with a stack of saved states.
// Every drawing call becomes one of the destination image's operations with
// translated and clipped coordinates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/graphics/color.h"
#include "framework/graphics/image.h"
#include "tovre/math/float_to_int.h"

namespace Lark {

class Font;
class Matrix3x3;
class AffineTransform;

struct GraphicsState {
    Image* destination = nullptr;
    float trans_x = 0.0f;
    float trans_y = 0.0f;
    float scale_x = 1.0f;
    float scale_y = 1.0f;
    float scale_origin_x = 0.0f;
    float scale_origin_y = 0.0f;
    IntRect clip_rect;
    Color color;
    Font* font = nullptr;
    int32_t draw_mode = DRAWMODE_NORMAL;
    bool tint_images = false;
    bool quick_stretch = false;
    bool color_codes = true;
    bool smooth_transform = false;
    // The destination is the 3D screen image (the surface image that the
    // accelerated renderer draws); set when the context is made.
    bool is_3d_screen = false;
};

// The simple form of a 2-D transform as the transformed draw reads it: a
// leading translation, a rotation or a scale, a trailing translation.
struct SimpleTransform {
    bool full = false;          // the transform is a full matrix
    bool has_rotation = false;
    bool has_scale = false;
    float pre_x = 0.0f, pre_y = 0.0f;
    float rotation = 0.0f;
    float scale_x = 1.0f, scale_y = 1.0f;
    float post_x = 0.0f, post_y = 0.0f;
};

class Graphics : public GraphicsState {
public:
    explicit Graphics(Image* destination);
    Graphics(const Graphics& other);
    Graphics& operator=(const Graphics&) = delete;
    virtual ~Graphics();

    Graphics* create_copy() const;

    void push_state();
    void pop_state();
    size_t saved_state_count() const { return stack_.size(); }

    void set_font(Font* font) { this->font = font; }
    Font* get_font() const { return font; }
    void set_color(const Color& c) { color = c; }
    const Color& get_color() const { return color; }
    void set_draw_mode(int32_t mode) { draw_mode = mode; }
    int32_t get_draw_mode() const { return draw_mode; }
    void set_tint_images(bool on) { tint_images = on; }
    bool set_quick_stretch(bool on) { return quick_stretch = on; }
    bool get_quick_stretch() const { return quick_stretch; }
    void set_smooth_transform(bool on) { smooth_transform = on; }
    void set_color_codes(bool on) { color_codes = on; }
    void set_scale(float sx, float sy) { scale_x = sx; scale_y = sy; }
    void set_scale_origin(float x, float y) { scale_origin_x = x; scale_origin_y = y; }

    Image* get_destination() const { return destination; }
    const IntRect& get_clip_rect() const { return clip_rect; }

    void translate(int32_t dx, int32_t dy);
    // The clip becomes the current clip intersected with the translated rect:
    // it can only shrink.
    void set_clip_rect(int32_t x, int32_t y, int32_t w, int32_t h);

    void fill_rect(int32_t x, int32_t y, int32_t w, int32_t h);
    void fill_rect_at(const IntRect& r) { fill_rect(r.x, r.y, r.width, r.height); }
    void draw_rect(int32_t x, int32_t y, int32_t w, int32_t h);
    void draw_rect_at(const IntRect& r) { draw_rect(r.x, r.y, r.width, r.height); }
    void draw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

    // Cuts a segment to the clip rect (right and bottom limits are the last
    // pixel inside). False when nothing is left.
    static bool clip_line(double& x1, double& y1, double& x2, double& y2, const IntRect& clip);

    void draw_image(Image* image, int32_t x, int32_t y);
    void draw_image_part(Image* image, int32_t x, int32_t y, const IntRect& src);
    void draw_image_mirror_part(Image* image, int32_t x, int32_t y, const IntRect& src, bool mirror);
    void draw_image_sized(Image* image, int32_t x, int32_t y, int32_t w, int32_t h);
    void draw_image_stretched(Image* image, const IntRect& dest, const IntRect& src);
    void draw_image_stretched_mirror(Image* image, const IntRect& dest, const IntRect& src,
                                     bool mirror);
    void draw_image_at_float(Image* image, float x, float y);
    void draw_image_part_at_float(Image* image, float x, float y, const IntRect& src);
    void draw_image_rotated_at_float(Image* image, float x, float y, double angle, float cx,
                                     float cy, const IntRect* src = nullptr);
    void draw_image_rotated(Image* image, int32_t x, int32_t y, double angle,
                            const IntRect* src = nullptr);
    void draw_image_rotated_about(Image* image, int32_t x, int32_t y, double angle, int32_t cx,
                                  int32_t cy, const IntRect* src);
    void draw_image_matrix(Image* image, const Matrix3x3& matrix, const IntRect& src, float x,
                           float y);
    // A transform in its simple form (and its matrix for the full form); the
    // middle of the source rect lands on (x, y) plus the translations.
    void draw_image_transformed(Image* image, const SimpleTransform& form, const Matrix3x3& matrix,
                                const IntRect& src, float x, float y, bool smooth);
    void draw_image_transformed(Image* image, AffineTransform& transform, const IntRect& src, float x,
                                float y, bool smooth);
    void draw_nine_slice(const IntRect& src, const IntRect& dest, Image* image);
    void draw_nine_slice_image(const IntRect& dest, Image* image);

    // ---- text (framework/font/text_layout.cpp) ----
    // One string with the current font and colour, y being the baseline.
    void draw_string(const std::string& text, int32_t x, int32_t y);
    // Draws (or only measures) one line with colour codes ("^RRGGBB^",
    // "^oldclr^", "^^"); justification 0 centres in width, 1 aligns right.
    // A start colour of -1 is the current colour. Returns the width.
    int32_t write_string(const std::string& text, int32_t x, int32_t y, int32_t width = 0,
                         int32_t justification = -1, bool draw = true, int32_t start = 0,
                         int32_t length = -1, int32_t start_color = -1);
    // Breaks text into lines that fit rect's width and draws them; returns
    // the height used. x_offset (in: first line's offset; out: the width of
    // the last line drawn) and max_width may be null.
    int32_t draw_wrapped_text(const IntRect& rect, const std::string& text, int32_t line_spacing = -1,
                              int32_t justification = -1, int32_t* max_width = nullptr,
                              int32_t length = -1, int32_t* x_offset = nullptr);
    // The height the wrapped text takes in width, drawing nothing.
    int32_t wrapped_text_height(int32_t width, const std::string& text, int32_t line_spacing = -1,
                                int32_t* max_width = nullptr);

private:
    const Color& image_color() const { return tint_images ? color : opaque_white; }
    // The translation can come from data (a font's glyph offsets): a result
    // beyond the integer range stops at its limit.
    int32_t tx(int32_t x) const { return tovre::math::saturating_int<int32_t>(float(x) + trans_x); }
    int32_t ty(int32_t y) const { return tovre::math::saturating_int<int32_t>(float(y) + trans_y); }

    std::vector<GraphicsState> stack_;
};

} // namespace Lark
