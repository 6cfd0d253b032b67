// Statics: controls that show something and never take input. StaticText
// shows a multi-line text (and can reveal it a few characters at a time),
// StaticImage one image. Both read their looks from their skin node.
//
//   StaticText caption(&panel, "menu/comics/text");
//   caption.start_typing(2, 0.1f);      // two characters every 0.1 s
//   caption.advance_typing(dt);         // each step
#pragma once

#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>

#include "framework/graphics/color.h"
#include "larkui/controls.h"

namespace Lark {
class Font;
class Image;
class MemoryImage;
}  // namespace Lark

namespace tovre::larkui {

class TextSpot;
class ImageSpot;

// Refuses every event and draws nothing.
class BasicStatic : public Control {
public:
    BasicStatic();
    BasicStatic(Control* parent, const std::string& node);
    explicit BasicStatic(const std::string& node);
    ~BasicStatic() override;
};

class StaticText : public BasicStatic {
public:
    // Empty text, no font.
    StaticText();
    StaticText(Control* parent, const std::string& node);
    ~StaticText() override;

    void draw(Lark::Graphics& g) override;
    void on_resizing(IntSize& size) override;

    // Restarts the typing when it is on.
    void set_text(const std::string& text);
    const std::string& text() const;
    void set_font(Lark::Font* font);
    void set_color(const Lark::Color& color);
    // Lays the text out in the current width; the height follows the text
    // and the width becomes that of the widest line.
    void fit_to_text();

    // Interval 0 only turns typing off (what is shown stays as it is).
    void start_typing(int characters_per_step, float interval);
    void advance_typing(float seconds);
    bool is_typing() const;

    TextSpot& text_spot();

protected:
    void read_skin(const std::string& node);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class StaticImage : public BasicStatic {
public:
    explicit StaticImage(const std::string& node);
    StaticImage(Control* parent, const std::string& node);
    ~StaticImage() override;

    void draw(Lark::Graphics& g) override;
    void on_resized() override;

    // With an image the control takes the image's size.
    void set_image(Lark::Image* image);
    IntSize image_size() const;
    Lark::Image* image() const;

protected:
    // The node's image from the skin (its "path"), else the image resource
    // whose id is the node path; it keeps the control's size.
    void load_image();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tovre::larkui
