// Buttons: controls that light up while the cursor is over them, show a
// pressed state, play a sound for each state change and call a stored
// callback when clicked (pressed and released inside).
//
//   ImagePushButton play(&root, "menu/main/play");   // images <node>/normal, ...
//   play.set_on_click([this] { start_game(); });
//
// BasicButton holds the state machine, the hit test with an optional input
// mask (<node>/input_mask: pixels with zero alpha are not part of the
// button) and the state sounds (a path pattern with "%state%", replaced by
// "selected", "deselected", "activated" or "deactivated"). Main thread only.
#pragma once

#include <boost/function.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/graphics/color.h"
#include "larkui/controls.h"

namespace Lark {
class Font;
class Image;
}

namespace tovre::larkui {

class BasicButton : public Control {
public:
    using Callback = boost::function<void()>;

    BasicButton(Control* parent, const std::string& node);
    ~BasicButton() override;

    void tooltip(boost::shared_ptr<Tooltip>& out) override;
    void wants_event(EventResult& result, events::Event& event) override;
    void handle_event(EventResult& result, events::Event& event) override;

    virtual void on_selected();
    virtual void on_deselected();
    virtual void on_activated();
    virtual void on_deactivated();

    void set_on_click(Callback callback) { on_click_ = std::move(callback); }
    void set_sound_path(const std::string& pattern) { sound_pattern_ = pattern; }
    const std::string& sound_path() const { return sound_pattern_; }
    bool is_activated() const { return activated_; }
    bool is_pressed() const { return pressed_; }
    bool has_input_mask() const { return !mask_.empty(); }

    // Inside the control and, with a mask, on a pixel of non-zero alpha.
    bool hit_test(const IntPoint& point) const;
    // Plays the pattern with "%state%" replaced by the word.
    void play_state_sound(const std::string& state);

private:
    Callback on_click_;
    bool pressed_ = false;
    bool activated_ = false;
    std::vector<std::uint32_t> mask_;
    int mask_width_ = 0;
    int mask_height_ = 0;
    std::string sound_pattern_;
};

// One image per state, stretched to the control's size.
class ImagePushButton : public BasicButton {
public:
    ImagePushButton(Control* parent, const std::string& node);

    bool is_tunable() override { return true; }
    void draw(Lark::Graphics& g) override;
    void on_selected() override;
    void on_deselected() override;
    void on_activated() override;
    void on_deactivated() override;

    Lark::Image* current_image() const { return current_; }
    Lark::Image* state_image(int state) const { return images_[state]; }

private:
    Lark::Image* images_[4] = {};  // normal, active, selected, disabled
    Lark::Image* current_ = nullptr;
};

// Image and text with a font and colour per state; the looks may be shared
// as a style under "menu/buttons/<type>".
class ImageTextPushButton : public BasicButton {
public:
    enum State { normal = 0, active = 1, selected = 2, disabled = 3 };

    ImageTextPushButton(Control* parent, const std::string& node);

    bool is_tunable() override { return tunable_; }
    void draw(Lark::Graphics& g) override;
    void on_moving(IntPoint& position) override;
    void on_selected() override;
    void on_deselected() override;
    void on_activated() override;
    void on_deactivated() override;

    void set_text(const std::string& text);
    const std::string& text() const { return text_; }
    State state() const { return current_; }
    const std::string& style() const { return style_; }
    Lark::Image* state_image(State s) const { return looks_[s].image; }
    const Lark::Color& state_color(State s) const { return looks_[s].color; }
    IntSize content_size() const;

private:
    struct Look {
        Lark::Image* image = nullptr;
        Lark::Font* font = nullptr;
        Lark::Color color;
    };
    void choose(State s);
    void fit_to_content();

    std::string style_;
    Look looks_[4];
    State current_ = normal;
    std::string text_;
    bool auto_size_ = false;
    bool tunable_ = true;
    IntPoint centre_;
};

// A toggle with eight images; the checked flag flips at the end of every
// press (before the click callback).
class ImageCheckButton : public BasicButton {
public:
    using ToggleCallback = boost::function<void(bool)>;

    ImageCheckButton(Control* parent, const std::string& node);

    void draw(Lark::Graphics& g) override;
    void on_selected() override;
    void on_deselected() override;
    void on_activated() override;
    void on_deactivated() override;

    bool is_checked() const { return checked_; }
    void set_checked(bool checked);
    void set_on_toggle(ToggleCallback callback) { on_toggle_ = std::move(callback); }
    Lark::Image* current_image() const { return current_; }
    Lark::Image* state_image(int index) const { return images_[index]; }

private:
    void select_image();

    // normal, active, selected, disabled, then the checked four.
    Lark::Image* images_[8] = {};
    Lark::Image* current_ = nullptr;
    bool checked_ = false;
    ToggleCallback on_toggle_;
};

}  // namespace tovre::larkui
