// The logo fader: full-screen pictures shown one after another over a solid
// background, each fading in, staying and fading out; a click or key press
// skips the rest. When the sequence is over the stored callback is called
// (on every step while the screen stays on the stack with nothing left).
//
//   LogoFaderScreen logos(screens);
//   logos.add_image(developer_logo);
//   logos.set_step_seconds(app.step_ms() * 0.001f);
//   logos.set_on_finished([&] { show_loading(); });
//
// The sequence only advances with drawn frames, so a minimised window
// stops its clock. Main thread only.
#pragma once

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <list>
#include <memory>

#include "larkui/ui_screen.h"

namespace Lark {
class Graphics;
class MemoryImage;
}

namespace tovre::larkui {

class LogoFaderObject {
public:
    virtual ~LogoFaderObject();
    // factor 0..1: how far the picture is faded in.
    virtual void draw(Lark::Graphics& g, float factor) = 0;
};

// A picture drawn at the top-left corner with alpha factor x 255.
class ImageLogoFaderObject : public LogoFaderObject {
public:
    explicit ImageLogoFaderObject(boost::shared_ptr<Lark::MemoryImage> image) : image_(std::move(image)) {}
    void draw(Lark::Graphics& g, float factor) override;

private:
    boost::shared_ptr<Lark::MemoryImage> image_;
};

class LogoFaderScreen : public BasicScreen {
public:
    using Callback = boost::function<void()>;
    enum Phase { idle = 0, fading_in = 1, holding = 2, fading_out = 3 };

    explicit LogoFaderScreen(ScreenSystem& system);
    ~LogoFaderScreen() override;

    void add_image(boost::shared_ptr<Lark::MemoryImage> image);
    void add_object(boost::shared_ptr<LogoFaderObject> object);
    void set_step_seconds(float seconds);
    void set_on_finished(Callback callback);
    void set_times(float hold_seconds, float fade_seconds);
    // Empties the sequence and calls the callback.
    void skip();

    void on_calculate() override;
    void on_screen_control_draw(Lark::Graphics& g) override;

    Phase phase() const;
    float timer() const;
    std::size_t remaining() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tovre::larkui
