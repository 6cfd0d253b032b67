// Value widgets: a scroll bar with two arrow buttons, a track and a
// proportional thumb, reporting its position to a ScrollListener; and a
// slider (a thumb on a track, value 0..1) reporting to a SliderListener.
#pragma once

#include <memory>

#include "framework/widgets/button_widget.h"

namespace Lark {

// The receiver of a bar's clamped value, identified by the bar's id.
class ScrollListener {
public:
    virtual ~ScrollListener() = default;
    virtual void on_scroll_position(int32_t id, double value) = 0;
};

// Receives a slider's 0..1 value, identified by the slider's id.
class SliderListener {
public:
    virtual ~SliderListener() = default;
    virtual void on_slider_value(int32_t id, double value) = 0;
};

// An arrow button whose direction comes from its id, its type and horizontal.
class ScrollbuttonWidget : public ButtonWidget {
public:
    // arrow_type: 0 automatic, 1 up, 2 down, 3 left, 4 right.
    ScrollbuttonWidget(int32_t id, ButtonListener* listener, int32_t arrow_type);
    ~ScrollbuttonWidget() override;
    void paint(Graphics& g) override;

    bool horizontal = false;
    int32_t arrow_type;
};

// A scroll bar that is also the ButtonListener of its own arrow buttons.
class ScrollbarWidget : public Widget, public ButtonListener {
public:
    ScrollbarWidget(int32_t id, ScrollListener* listener);
    ~ScrollbarWidget() override;

    virtual void set_invisible_if_no_scroll(bool invisible);
    virtual void set_max_value(double value);
    virtual void set_page_size(double value);
    virtual void set_value(double value);
    virtual void set_horizontal(bool horizontal);
    virtual void resize_scrollbar(int32_t x, int32_t y, int32_t width, int32_t height);
    virtual bool at_bottom() const;
    virtual void go_to_bottom();
    virtual void draw_thumb(Graphics& g, int32_t x, int32_t y, int32_t width, int32_t height);
    virtual int32_t track_size() const;
    virtual int32_t thumb_size() const;
    virtual int32_t thumb_position() const;
    virtual void clamp_value();
    virtual void set_thumb_position(int32_t position);
    // -1 before the thumb, 1 after it, 0 on it.
    virtual int32_t thumb_region(int32_t x, int32_t y) const;

    void update() override;
    void paint(Graphics& g) override;
    void on_button_down(int32_t x, int32_t y, int32_t button, int32_t clicks) override;
    void on_button_up(int32_t x, int32_t y, int32_t button, int32_t clicks) override;
    void on_pointer_drag(int32_t x, int32_t y) override;
    void on_button_pressed(int32_t id) override;
    void on_button_held(int32_t id) override;

    // The bar owns its arrow buttons and also attaches them as children, so their place and paint
    // stay relative to the bar.
    std::unique_ptr<ScrollbuttonWidget> up_button;
    std::unique_ptr<ScrollbuttonWidget> down_button;
    bool invisible_if_no_scroll = false;
    int32_t id;
    double value = 0;
    double max_value = 0;
    double page_size = 0;
    bool horizontal = false;
    bool dragging = false;
    int32_t drag_thumb_start = 0;
    int32_t press_x = 0;
    int32_t press_y = 0;
    // Used by update() to keep paging and by paint to darken the pressed band.
    int32_t pressed_region = 0;  // 0 none, 1 before the thumb, 2 after it
    // Counts update() ticks toward the next repeated page step.
    int32_t page_repeat = 0;
    // Counts hold calls toward the next repeated arrow step.
    int32_t arrow_repeat = 0;
    // The last pointer position seen in a press or drag.
    int32_t last_x = 0;
    int32_t last_y = 0;
    ScrollListener* listener;

private:
    // The up button's width, which equals the arrow squares' size after resize_scrollbar, and 0
    // without a button.
    int32_t arrow() const { return up_button ? up_button->width : 0; }
    void arrow_step(int32_t button_id);
};

// A thumb image on a track image, holding a value from 0 to 1.
class Slider : public Widget {
public:
    Slider(Image* track_image, Image* thumb_image, int32_t id, SliderListener* listener);

    virtual void set_value(double value);
    // Reports the slider as see-through, since its images may not cover its whole rectangle.
    virtual bool is_see_through() const { return true; }

    void paint(Graphics& g) override;
    void on_pointer_leave() override;
    void on_pointer_move(int32_t x, int32_t y) override;
    void on_click_code_down(int32_t x, int32_t y, int32_t code) override;
    void on_release_at(int32_t x, int32_t y) override;
    void on_pointer_drag(int32_t x, int32_t y) override;

    // The thumb's top-left corner inside the slider.
    WidgetPoint thumb_point() const;

    SliderListener* listener;
    double value = 0;
    int32_t id;
    Image* track_image;
    Image* thumb_image;
    bool dragging = false;
    int32_t drag_offset_x = 0;
    int32_t drag_offset_y = 0;
    bool horizontal = true;

private:
    bool on_thumb(int32_t x, int32_t y) const;
};

}  // namespace Lark
