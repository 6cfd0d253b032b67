// Spots: small drawables that are not widgets. A spot has a rectangle (in
// the coordinates of whatever draws it), a visibility flag and a drawing
// operation; its owner draws it inside its own drawing. Five kinds:
//
//   StringSpot       one line of text, rendered once into a cached image
//   OrientedString   the same, drawn rotated
//   TextSpot         several lines with line breaking and a typing reveal
//   ImageSpot        an image, cut to the spot or scaled
//   AnimationSpot    a frame animation over an image's grid of cels
//
// Fonts and images are borrowed (from the resource manager or the skin),
// never owned, except the text images the one-line kinds cache. Main thread
// only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/color.h"
#include "tovre/math/point2.h"

namespace Lark {
class Font;
class Graphics;
class Image;
class MemoryImage;
}  // namespace Lark

namespace tovre::larkui {

class BasicSpot {
public:
    BasicSpot() = default;
    virtual ~BasicSpot();
    BasicSpot(const BasicSpot&) = delete;
    BasicSpot& operator=(const BasicSpot&) = delete;

    // The kind's drawing.
    virtual void render(Lark::Graphics& /*g*/) {}
    // Advances by the seconds; true when a redraw is needed.
    virtual bool update(float /*seconds*/) { return false; }
    virtual void on_moved() {}
    virtual void on_resized() {}

    // render() when visible.
    void draw(Lark::Graphics& g);
    void set_visible(bool visible) { visible_ = visible; }
    void hide() { visible_ = false; }
    bool is_visible() const { return visible_; }

    // Moves the rectangle keeping its size, then on_moved() (always). The
    // position may come from a skin: an edge beyond the int range stops at
    // its limit, and the size shrinks to what is left up to it.
    void set_position(const math::Point2<int>& position);
    // A different size changes the rectangle and calls on_resized() (the
    // edges stop at the int range as above).
    void set_size(const math::Dimensions2<int>& size);
    const math::Point2<int>& position() const { return corner_; }
    math::Dimensions2<int> size() const { return {right_ - corner_.x, bottom_ - corner_.y}; }

    int left() const { return corner_.x; }
    int top() const { return corner_.y; }
    int width() const { return right_ - corner_.x; }
    int height() const { return bottom_ - corner_.y; }

private:
    math::Point2<int> corner_;
    int right_ = 0;
    int bottom_ = 0;
    bool visible_ = true;
};

// One line of text. The text is rendered once into an image of the text's
// width plus 20 (a 10-pixel margin on both sides) by the font's height, and
// that image is drawn, cut to the spot's width: a spot whose size was never
// set draws nothing.
class StringSpot : public BasicSpot {
public:
    StringSpot();
    ~StringSpot() override;

    void render(Lark::Graphics& g) override;

    void set_text(const std::string& text);
    void set_font(Lark::Font* font);
    void set_color(const Lark::Color& color);
    // From now on the text is centred on the spot's left edge.
    void set_centered();
    // The measured size: the font's string width + 20 by the font's height;
    // (0, 0) without font or text.
    math::Dimensions2<int> text_size() const { return measured_; }

    const std::string& text() const { return text_; }
    Lark::Font* font() const { return font_; }
    const Lark::Color& color() const { return color_; }

protected:
    void measure();
    // The cached text image (made when missing); null without font or text.
    Lark::MemoryImage* text_image();
    void drop_image();

    std::string text_;
    Lark::Font* font_ = nullptr;
    Lark::Color color_{0, 0, 0, 255};
    bool centered_ = false;
    std::unique_ptr<Lark::MemoryImage> image_;
    math::Dimensions2<int> measured_;
};

// One line of text drawn rotated by an angle (radians) about the spot's
// corner. No centring.
class OrientedString : public StringSpot {
public:
    OrientedString();
    ~OrientedString() override;

    void render(Lark::Graphics& g) override;
    void set_angle(float radians);
    float angle() const { return angle_; }

private:
    using StringSpot::set_centered;
    float angle_ = 0.0f;
};

// Several lines: the text is broken at blanks to fit the spot's width (a word
// longer than the width is broken too unless the wrap mode is off), "\n" in
// the text (also written as the two characters backslash and n) starts a new
// line. A typing reveal shows only the first visible characters, followed by
// fade characters drawn with their alpha scaled by the fade factor.
class TextSpot : public BasicSpot {
public:
    TextSpot();
    ~TextSpot() override;

    void render(Lark::Graphics& g) override;
    void on_resized() override;

    // Stores the text with backslash-n turned into a line break and
    // backslash-t into a blank; all of it becomes visible.
    void set_text(const std::string& text);
    const std::string& text() const { return text_; }
    void set_font(Lark::Font* font);
    void set_color(const Lark::Color& color);
    void set_line_centering(int on);
    void set_wrap_mode(bool break_long_words);
    void set_visible_characters(int count);
    void set_fade(int count, float factor);
    int visible_characters() const { return visible_characters_; }

    // The laid-out lines (laid out first when there are none).
    const std::vector<std::string>& lines();
    // The size of the laid-out text.
    math::Dimensions2<int> text_size();
    // The spot's size becomes the text's size.
    void fit_box_to_text();

private:
    void lay_out();
    void measure_lines();

    std::string text_;
    Lark::Font* font_ = nullptr;
    Lark::Color color_{0, 0, 0, 255};
    bool line_centering_ = false;
    int visible_characters_ = 0;
    int fade_count_ = 0;
    float fade_factor_ = 0.5f;
    math::Dimensions2<int> measured_;
    bool break_long_words_ = true;
    std::vector<std::string> lines_;
};

// An image drawn at the spot's corner: cut to the spot's size at scale 1,
// else stretched whole into the spot's size times the scale.
class ImageSpot : public BasicSpot {
public:
    ImageSpot();
    ~ImageSpot() override;

    void render(Lark::Graphics& g) override;
    // The spot's size is not changed.
    void set_image(Lark::Image* image);
    Lark::Image* image() const { return image_; }
    void set_scale(float scale) { scale_ = scale; }
    float scale() const { return scale_; }
    math::Dimensions2<int> image_size() const;

private:
    Lark::Image* image_ = nullptr;
    float scale_ = 1.0f;
};

// A frame animation: the image's cels (columns by rows) are its frames, in
// rows. It is drawn only while playing; update() advances it, and at the end
// it starts again (looped) or stops.
//
//   spot.set_image(strip);        // first: the frame count comes from it
//   spot.set_duration(1.0f);      // a whole cycle in seconds
//   spot.play();
//   spot.update(dt);              // each step
class AnimationSpot : public BasicSpot {
public:
    AnimationSpot();
    ~AnimationSpot() override;

    void render(Lark::Graphics& g) override;
    bool update(float seconds) override;
    void on_moved() override;
    // A new stopped spot with the same image, duration, looping, additive
    // drawing, rotation, scale and direction, at (0, 0).
    virtual std::unique_ptr<AnimationSpot> clone() const;

    // The first frame is shown and the spot takes the cel's size.
    void set_image(Lark::Image* image);
    Lark::Image* image() const { return image_; }
    // The whole cycle; the frame time is the duration over the frame count
    // (100 ms when that rounds to 0).
    void set_duration(float seconds);
    // Jumps to the time and shows its frame.
    void set_time(float seconds);
    void play();
    void stop();
    bool is_playing() const { return playing_; }
    bool is_finished() const { return finished_; }
    void set_looped(bool looped) { looped_ = looped; }
    // Additive drawing on.
    void set_additive() { additive_ = true; }
    // 0 forward, 1 backward; any other direction fails at the next update.
    void set_direction(int direction) { direction_ = direction; }
    void set_rotation(float radians) { rotation_ = radians; }
    void set_scale(float scale) { scale_ = scale; }
    float scale() const { return scale_; }

    int current_frame() const;
    int frame_count() const;
    int elapsed_ms() const { return elapsed_; }
    int duration_ms() const { return duration_; }
    int frame_time_ms() const { return frame_time_; }
    // The part of the image shown: x, y, width, height.
    int frame_x() const { return frame_x_; }
    int frame_y() const { return frame_y_; }
    int frame_width() const { return frame_w_; }
    int frame_height() const { return frame_h_; }

    // The position in whole pixels plus a fraction kept for transformed
    // drawing; a plain set_position drops the fraction.
    void set_float_position(float x, float y);
    math::Point2<float> float_position() const;

private:
    void advance(float seconds);
    bool select_frame();

    Lark::Image* image_ = nullptr;
    int elapsed_ = 0;
    int duration_ = 0;
    int frame_time_ = 0;
    int frame_x_ = 0, frame_y_ = 0, frame_w_ = 0, frame_h_ = 0;
    bool playing_ = false;
    bool finished_ = false;
    bool looped_ = false;
    bool additive_ = false;
    int direction_ = 0;
    float rotation_ = 0.0f;
    float scale_ = 1.0f;
    float fraction_x_ = 0.0f, fraction_y_ = 0.0f;
};

}  // namespace tovre::larkui
