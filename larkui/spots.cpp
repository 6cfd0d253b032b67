/*
 * Implements the spot kinds. Each kind is a rectangle that its owner draws through draw(), which
 * calls the kind's render() only while the spot is visible. BasicSpot stores the corner and the
 * right and bottom edges, derives width and height from them, and calls on_moved or on_resized
 * after a change. StringSpot and OrientedString render their text once into a cached image, and
 * their text, font, colour and angle setters drop that image. TextSpot lays its text out into
 * lines only when asked, and clears them whenever the text, font, wrap mode or size changes.
 * AnimationSpot turns the milliseconds fed through update() into the rectangle of one cel of its
 * image, and draws only while playing.
 */
#include "larkui/spots.h"

#include <algorithm>
#include <cmath>

#include "framework/font/font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/image_host.h"
#include "framework/graphics/memory_image.h"
#include "framework/util/matrix.h"
#include "tovre/exception.h"
#include "tovre/math/float_to_int.h"
#include "tovre/math/saturating_sum.h"

namespace tovre::larkui {

namespace {

// Times, scales and positions come from the skin and other data files: a
// value beyond the int range stops at its limit (NaN gives 0).
int whole(double v) { return tovre::math::saturating_int<int>(v); }

// Seconds become milliseconds with 0.5 added before whole(), so 0.125 s is converted as 125.5 ms.
int round_ms(float seconds) { return whole(double(seconds) * 1000.0 + 0.5); }

// False when there is no image host, which sends AnimationSpot to its 2D drawing.
bool drawing_in_3d() {
    const Lark::ImageHost* host = Lark::get_image_host();
    return host && host->is_3d_active();
}

}  // namespace

// ---------------------------------------------------------------- BasicSpot

BasicSpot::~BasicSpot() = default;

// An invisible spot never reaches render; AnimationSpot::render checks visibility again for
// callers that call it directly.
void BasicSpot::draw(Lark::Graphics& g) {
    if (visible_) render(g);
}

void BasicSpot::set_position(const math::Point2<int>& position) {
    if (position != corner_) {
        // Width and height are read before the corner moves because both are measured from it.
        // Saturation example: a corner at INT_MAX - 5 with width 10 gives a right edge of INT_MAX
        // and a width of 5.
        const int w = width(), h = height();
        corner_ = position;
        right_ = tovre::math::saturating_sum(position.x, w);
        bottom_ = tovre::math::saturating_sum(position.y, h);
    }
    // on_moved runs even when the position is unchanged.
    on_moved();
}

void BasicSpot::set_size(const math::Dimensions2<int>& size) {
    // An equal size returns early, so on_resized is not called and a TextSpot keeps its lines.
    if (size == this->size()) return;
    right_ = tovre::math::saturating_sum(corner_.x, size.width);
    bottom_ = tovre::math::saturating_sum(corner_.y, size.height);
    on_resized();
}

// ---------------------------------------------------------------- StringSpot

StringSpot::StringSpot() = default;
StringSpot::~StringSpot() = default;

void StringSpot::set_text(const std::string& text) {
    // Equal text keeps the cached image. A change remeasures first and then drops the image, so
    // the next render rebuilds it at the new size.
    if (text == text_) return;
    text_ = text;
    measure();
    drop_image();
}

void StringSpot::set_font(Lark::Font* font) {
    if (font == font_) return;
    font_ = font;
    measure();
    drop_image();
}

// There is no equality check here, unlike text and font, so every call drops the cached image.
void StringSpot::set_color(const Lark::Color& color) {
    color_ = color;
    drop_image();
}

// Nothing turns centring off again.
void StringSpot::set_centered() { centered_ = true; }

void StringSpot::measure() {
    // The 20 extra pixels leave room for the 10-pixel offset at which text_image draws. For
    // example, text 80 wide measures 100.
    if (font_ && !text_.empty()) measured_ = {font_->string_width(text_) + 20, font_->get_height()};
    else measured_ = {0, 0};
}

void StringSpot::drop_image() { image_.reset(); }

Lark::MemoryImage* StringSpot::text_image() {
    // Without a positive measured size nothing is cached, and callers skip drawing.
    if (!font_ || text_.empty() || measured_.width <= 0 || measured_.height <= 0) return nullptr;
    if (!image_) {
        image_ = std::make_unique<Lark::MemoryImage>();
        image_->create(measured_.width, measured_.height);
        Lark::Graphics g(image_.get());
        // The text starts 10 pixels in, on a baseline at the font's ascent, clipped to the image.
        font_->draw_string(g, 10, font_->get_ascent(), text_, color_,
                           Lark::IntRect(0, 0, measured_.width, measured_.height));
    }
    return image_.get();
}

void StringSpot::render(Lark::Graphics& g) {
    Lark::MemoryImage* image = text_image();
    if (!image) return;
    // The image is cut to the spot's width, so a spot of width 0 returns before drawing.
    const Lark::IntRect src(0, 0, std::min(width(), image->get_width()), image->get_height());
    if (src.width <= 0) return;
    // Centred text puts the middle of the drawn part on the left edge: left 100 with a part 60
    // wide starts at 70.
    g.draw_image_part(image, centered_ ? left() - src.width / 2 : left(), top(), src);
}

// ---------------------------------------------------------------- OrientedString

OrientedString::OrientedString() = default;
OrientedString::~OrientedString() = default;

void OrientedString::set_angle(float radians) {
    // A new angle remeasures and drops the cached image, as the other setters do.
    if (radians == angle_) return;
    angle_ = radians;
    measure();
    drop_image();
}

void OrientedString::render(Lark::Graphics& g) {
    Lark::MemoryImage* image = text_image();
    if (!image) return;
    const Lark::IntRect src(0, 0, std::min(width(), image->get_width()), image->get_height());
    if (src.width <= 0) return;
    // The rotation is about the spot's corner, and centred_ is not consulted.
    g.draw_image_rotated(image, left(), top(), angle_, &src);
}

// ---------------------------------------------------------------- TextSpot

TextSpot::TextSpot() = default;
TextSpot::~TextSpot() = default;

void TextSpot::set_text(const std::string& text) {
    text_ = text;
    // Each search restarts from the front. The replacements contain no backslash, so no new pair
    // can form and both loops end.
    for (size_t at = text_.find("\\n"); at != std::string::npos; at = text_.find("\\n")) text_.replace(at, 2, "\n");
    for (size_t at = text_.find("\\t"); at != std::string::npos; at = text_.find("\\t")) text_.replace(at, 2, " ");
    lines_.clear();
    // The count comes from the raw text, which is at least as long as the stored text, so every
    // stored character is visible.
    visible_characters_ = int(text.size());
}

void TextSpot::set_font(Lark::Font* font) {
    // Line widths depend on the font, so a new font always drops the lines.
    font_ = font;
    lines_.clear();
}

void TextSpot::set_color(const Lark::Color& color) { color_ = color; }
void TextSpot::set_line_centering(int on) { line_centering_ = on != 0; }

void TextSpot::set_wrap_mode(bool break_long_words) {
    // Lines are dropped only when the mode actually changes.
    if (break_long_words != break_long_words_) lines_.clear();
    break_long_words_ = break_long_words;
}

void TextSpot::set_visible_characters(int count) { visible_characters_ = count; }

void TextSpot::set_fade(int count, float factor) {
    fade_count_ = count;
    fade_factor_ = factor;
}

// Layout depends on the width, so any size change forces a new layout on next use.
void TextSpot::on_resized() { lines_.clear(); }

const std::vector<std::string>& TextSpot::lines() {
    // An empty text lays out to no lines, so the layout is redone on every call.
    if (lines_.empty()) lay_out();
    return lines_;
}

math::Dimensions2<int> TextSpot::text_size() {
    if (lines_.empty()) lay_out();
    return measured_;
}

void TextSpot::fit_box_to_text() {
    if (lines_.empty()) lay_out();
    // If the size really changes, on_resized drops the lines, and the next use lays them out at
    // the new width.
    set_size(measured_);
}

// The loop walks the text once. It tracks the line start s, the last blank, and consumed, the
// count of characters already placed in lines, which includes each dropped blank or newline.
void TextSpot::lay_out() {
    lines_.clear();
    measured_ = {0, 0};
    if (!font_) return;
    const int limit = width();
    const size_t n = text_.size();
    size_t s = 0, consumed = 0;
    size_t blank = std::string::npos;
    for (size_t i = 0; i < n; ++i) {
        const char c = text_[i];
        if (c == ' ') {
            // Only the last blank of the current line is remembered; breaking there drops the
            // blank itself.
            blank = i;
        } else if (c == '\n') {
            lines_.push_back(text_.substr(s, i - s));
            consumed += i - s + 1;
            blank = std::string::npos;
            s = i + 1;
        } else if (font_->string_width(text_.substr(s, i - s + 1)) > limit) {
            if (blank != std::string::npos) {
                lines_.push_back(text_.substr(s, blank - s));
                consumed += blank - s + 1;
                s = blank + 1;
                blank = std::string::npos;
            } else if (break_long_words_) {
                lines_.push_back(text_.substr(s, i - s));
                consumed += i - s;
                // s = i makes c the first character of the new line, and the loop measures it
                // again with that line.
                s = i;
            }
        } else if (i + 1 == n) {
            lines_.push_back(text_.substr(s, i - s + 1));
            consumed += i - s + 1;
        }
    }
    // Picks up whatever the loop did not push, such as a text ending in a blank or in a character
    // that overflowed.
    if (consumed < n) lines_.push_back(text_.substr(consumed));
    measure_lines();
}

void TextSpot::measure_lines() {
    // Each line adds the font height plus the spacing offset, and one offset is taken back: three
    // lines of height 20 with offset 4 give 3 × 24 − 4 = 68.
    int widest = 0, height = 0;
    for (const std::string& line : lines_) {
        widest = std::max(widest, font_->string_width(line));
        height += font_->get_height() + font_->get_line_spacing_offset();
    }
    if (!lines_.empty()) height -= font_->get_line_spacing_offset();
    measured_ = {widest, height};
}

void TextSpot::render(Lark::Graphics& g) {
    if (!font_ || text_.empty()) return;
    if (lines_.empty()) lay_out();
    // The spot's own rectangle in destination coordinates. (Clipping at the
    // translation alone, without the spot's corner, would cut the text of
    // any spot not placed at its owner's origin.)
    const Lark::IntRect clip(whole(g.trans_x) + left(), whole(g.trans_y) + top(), width(), height());
    Lark::Color faded = color_;
    // Only alpha is scaled: 255 at factor 0.5 becomes 127.5 before whole().
    faded.alpha = whole(float(color_.alpha) * fade_factor_);
    // visible and fade are budgets shared over all lines, and each line spends what it draws.
    int visible = visible_characters_;
    int fade = fade_count_;
    int y = top() + font_->get_ascent();
    for (const std::string& laid : lines_) {
        if (visible <= 0 && fade <= 0) break;
        std::string line = laid;
        line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
        // Centring uses the width of the whole line rather than its visible part, so the reveal
        // does not shift the line.
        int x = line_centering_ ? left() + (width() - font_->string_width(line)) / 2 : left();
        std::string rest;
        if (visible >= 1) {
            // A line longer than the budget is split. With visible 5 and fade 3, "hello world"
            // draws "hello" normally and " wo" faded, and fade becomes 0.
            if (int(line.size()) > visible) {
                const std::string shown = line.substr(0, size_t(visible));
                font_->draw_string(g, x, y, shown, color_, clip);
                const char next = line[size_t(visible)];
                // The pen moves past the shown part, corrected by the kerning between its last
                // character and the next one, so the faded part continues where the full string
                // would have.
                x += font_->string_width(shown) + font_->char_width_kerned(next, shown.back()) -
                     font_->char_width(next);
                rest = line.substr(size_t(visible));
                visible = 0;
            } else {
                font_->draw_string(g, x, y, line, color_, clip);
                // A line drawn whole leaves the rest of the budget to later lines; when the budget
                // reaches exactly 0, the fade starts on the next line.
                visible -= int(line.size());
            }
        } else {
            rest = line;
        }
        if (visible <= 0 && fade > 0 && !rest.empty()) {
            const size_t count = std::min(rest.size(), size_t(fade));
            font_->draw_string(g, x, y, rest.substr(0, count), faded, clip);
            // A rest longer than the fade ends the fade; a shorter rest passes the remaining count
            // to the next line.
            fade = count < rest.size() ? 0 : fade - int(count);
        }
        y += font_->get_height() + font_->get_line_spacing_offset();
    }
}

// ---------------------------------------------------------------- ImageSpot

ImageSpot::ImageSpot() = default;
ImageSpot::~ImageSpot() = default;

void ImageSpot::set_image(Lark::Image* image) {
    // The spot's size stays as it was.
    if (image != image_) image_ = image;
}

math::Dimensions2<int> ImageSpot::image_size() const {
    return image_ ? math::Dimensions2<int>(image_->get_width(), image_->get_height()) : math::Dimensions2<int>();
}

void ImageSpot::render(Lark::Graphics& g) {
    if (!image_) return;
    // Scaled drawing stretches the whole image into the spot's size times the scale. For example,
    // 100 × 40 at 1.5 gives 150.5 × 60.5 before whole().
    if (scale_ != 1.0f) {
        const Lark::IntRect dest(left(), top(), whole(scale_ * float(width()) + 0.5f),
                                 whole(scale_ * float(height()) + 0.5f));
        g.draw_image_stretched(image_, dest, Lark::IntRect(0, 0, image_->get_width(), image_->get_height()));
        return;
    }
    // At scale 1 the image is cut to the spot, and an empty cut draws nothing.
    const Lark::IntRect src(0, 0, std::min(image_->get_width(), width()), std::min(image_->get_height(), height()));
    if (src.width > 0 && src.height > 0) g.draw_image_part(image_, left(), top(), src);
}

// ---------------------------------------------------------------- AnimationSpot

AnimationSpot::AnimationSpot() = default;
AnimationSpot::~AnimationSpot() = default;

void AnimationSpot::set_image(Lark::Image* image) {
    image_ = image;
    // A new image starts at the top-left cel and the spot takes one cel's size; the frame time is
    // left to set_duration.
    frame_x_ = frame_y_ = 0;
    frame_w_ = image ? image->get_cel_width() : 0;
    frame_h_ = image ? image->get_cel_height() : 0;
    set_size({frame_w_, frame_h_});
}

int AnimationSpot::frame_count() const {
    return image_ ? image_->get_cel_columns() * image_->get_cel_rows() : 0;
}

void AnimationSpot::set_duration(float seconds) {
    duration_ = round_ms(seconds);
    // At least one frame is assumed, so a spot without an image does not divide by zero. For
    // example, 1.0 s over 8 frames gives 125 ms, and 0.5 s over 3 frames gives 167.
    const int frames = std::max(frame_count(), 1);
    frame_time_ = int(std::trunc(double(duration_) / double(frames) + 0.5));
    // A frame time of 0 comes from less than half a millisecond per frame, as with a zero
    // duration.
    if (frame_time_ == 0) frame_time_ = 100;
}

// This is 0 before set_duration. At the end of a forward cycle elapsed equals the duration, which
// gives the frame count itself.
int AnimationSpot::current_frame() const { return frame_time_ > 0 ? elapsed_ / frame_time_ : 0; }

void AnimationSpot::set_time(float seconds) {
    elapsed_ = round_ms(seconds);
    select_frame();
    // The frame is chosen first. update(0) then wraps or stops a playing spot whose time is past
    // the duration, and does nothing to a stopped one.
    update(0.0f);
}

void AnimationSpot::play() {
    if (!image_) return;
    playing_ = true;
    finished_ = false;
    // Elapsed restarts at 0, but the frame is chosen only at the next update.
    elapsed_ = 0;
}

void AnimationSpot::stop() {
    playing_ = false;
    finished_ = true;
    elapsed_ = 0;
}

void AnimationSpot::advance(float seconds) {
    const int ms = round_ms(seconds);
    if (direction_ == 0) {
        elapsed_ += ms;
        // A cycle ends only when elapsed passes beyond the duration, and any overshoot is dropped:
        // with duration 1000, elapsed 990 and a 30 ms step give 1020, which becomes 0 when looped.
        if (elapsed_ > duration_) {
            if (looped_) elapsed_ = 0;
            else stop();
        }
    } else if (direction_ == 1) {
        elapsed_ -= ms;
        if (elapsed_ < 0) {
            if (looped_) elapsed_ = duration_;
            else stop();
        }
    } else {
        throw_exception("NOT IMPLEMENTED");
    }
}

bool AnimationSpot::select_frame() {
    if (!image_ || frame_time_ <= 0) return false;  // no frames before the duration is set
    const int columns = std::max(image_->get_cel_columns(), 1);
    const int rows = std::max(image_->get_cel_rows(), 1);
    const int index = elapsed_ / frame_time_;
    // Frames run across each row, and an index past the last row stays on that row: with 4
    // columns, 2 rows and 125 ms per frame, 1000 ms gives index 8, row 1, column 0.
    const int row = std::min(index / columns, rows - 1);
    const int column = index % columns;
    const int x = column * frame_w_, y = row * frame_h_;
    // The result tells update whether a redraw is needed.
    const bool changed = x != frame_x_ || y != frame_y_;
    frame_x_ = x;
    frame_y_ = y;
    return changed;
}

bool AnimationSpot::update(float seconds) {
    if (!image_ || !playing_) return false;
    advance(seconds);
    // A spot that stopped during advance reports true, so its owner redraws it; render skips spots
    // that are not playing.
    if (!playing_) return true;
    return select_frame();
}

void AnimationSpot::on_moved() { fraction_x_ = fraction_y_ = 0.0f; }

void AnimationSpot::set_float_position(float x, float y) {
    const float whole_x = std::trunc(x), whole_y = std::trunc(y);
    // set_position runs on_moved, which clears the fractions, so they must be set afterwards. For
    // example, x 10.75 gives left 10 and fraction 0.75, and x -2.5 gives -2 and -0.5.
    set_position({whole(whole_x), whole(whole_y)});
    fraction_x_ = x - whole_x;
    fraction_y_ = y - whole_y;
}

math::Point2<float> AnimationSpot::float_position() const {
    return {float(left()) + fraction_x_, float(top()) + fraction_y_};
}

std::unique_ptr<AnimationSpot> AnimationSpot::clone() const {
    auto copy = std::make_unique<AnimationSpot>();
    copy->set_image(image_);
    // The duration goes back through seconds and round_ms, so 1000 ms comes back as 1000. Elapsed
    // time, playing state and position are not copied.
    copy->set_duration(float(duration_) / 1000.0f);
    copy->looped_ = looped_;
    if (additive_) copy->additive_ = true;
    copy->rotation_ = rotation_;
    copy->scale_ = scale_;
    copy->direction_ = direction_;
    return copy;
}

void AnimationSpot::render(Lark::Graphics& g) {
    if (!is_visible() || !image_ || !playing_) return;
    // The draw mode is saved for every spot but changed and restored only for additive ones.
    const int saved_mode = g.get_draw_mode();
    if (additive_) g.set_draw_mode(1);
    const Lark::IntRect frame(frame_x_, frame_y_, frame_w_, frame_h_);
    // Rotation and the pixel fractions take effect only on the 3D path; the other paths apply only
    // the scale.
    const bool transformed = rotation_ != 0.0f || scale_ != 1.0f || fraction_x_ != 0.0f || fraction_y_ != 0.0f;
    if (transformed && drawing_in_3d()) {
        Lark::AffineTransform transform;
        transform.scale(scale_, scale_);
        transform.rotate(rotation_);
        // The transform is built as scale, then rotate, then translate to the centre of a
        // cel-sized rectangle at the spot's corner.
        transform.translate(float(left()) + float(frame_w_) * 0.5f, float(top()) + float(frame_h_) * 0.5f);
        g.draw_image_transformed(image_, transform, frame, fraction_x_, fraction_y_, g.smooth_transform);
    } else if (scale_ != 1.0f) {
        const int w = whole(float(frame_w_) * scale_ + 0.5f);
        const int h = whole(float(frame_h_) * scale_ + 0.5f);
        // The stretched frame stays centred on the unscaled frame. For example, a frame 64 wide at
        // scale 0.5 is drawn 32.5 wide before whole() and shifted by (32 + 1) / 2 = 16.5.
        const int x = left() + whole(((1.0f - scale_) * float(frame_w_) + 1.0f) / 2.0f);
        const int y = top() + whole(((1.0f - scale_) * float(frame_h_) + 1.0f) / 2.0f);
        g.draw_image_stretched(image_, Lark::IntRect(x, y, w, h), frame);
    } else {
        g.draw_image_part(image_, left(), top(), frame);
    }
    if (additive_) g.set_draw_mode(saved_mode);
}

}  // namespace tovre::larkui
