// The framework's push button, its skinnable variant for message boxes, and
// the listener they report to by integer id.
#pragma once

#include <memory>
#include <string>

#include "framework/font/font.h"
#include "framework/widgets/widget.h"

namespace Lark {

class ButtonListener {
public:
    virtual ~ButtonListener() = default;
    virtual void on_button_pressed_clicks(int32_t id, int32_t clicks);
    virtual void on_button_pressed(int32_t id);
    // The click is complete: released while hovered.
    virtual void on_button_released(int32_t id);
    // Once per update while pressed and hovered.
    virtual void on_button_held(int32_t id);
    virtual void on_button_mouse_enter(int32_t id);
    virtual void on_button_mouse_leave(int32_t id);
    virtual void on_button_mouse_move(int32_t id, int32_t x, int32_t y);
};

class ButtonWidget : public Widget {
public:
    ButtonWidget(int32_t id, ButtonListener* listener);
    ~ButtonWidget() override;

    virtual void draw_button_image(Graphics& g, Image* image, const IntRect& source, int32_t x, int32_t y);
    // Keeps a copy of the font.
    virtual void set_font(const Font* font);
    virtual bool is_pressed_look() const;

    void update() override;
    void paint(Graphics& g) override;
    void set_input_disabled(bool disabled) override;
    void on_pointer_enter() override;
    void on_pointer_leave() override;
    void on_pointer_move(int32_t x, int32_t y) override;
    void on_button_down(int32_t x, int32_t y, int32_t button, int32_t clicks) override;
    void on_button_up(int32_t x, int32_t y, int32_t button, int32_t clicks) override;

    int32_t id;
    std::string label;
    int32_t label_justification = 0;  // 0 centred, 1 right, other left
    std::unique_ptr<Font> font;
    Image* button_image = nullptr;
    Image* over_image = nullptr;
    Image* down_image = nullptr;
    Image* disabled_image = nullptr;
    IntRect normal_rect;
    IntRect over_rect;
    IntRect down_rect;
    IntRect disabled_rect;
    bool inverted = false;
    bool no_draw = false;
    bool frame_no_draw = false;
    ButtonListener* listener;
    double over_alpha = 0.0;
    double over_alpha_fade_out = 0.0;
    double over_alpha_fade_in = 0.0;

protected:
    bool has_over() const { return over_image || over_rect.width != 0; }
    // The label's position for the font in use.
    void label_position(int32_t& lx, int32_t& ly);
    void draw_label(Graphics& g, int32_t lx, int32_t ly, bool hovered);
    // Draws one state look: the sheet rectangle when set, else the image.
    void draw_state(Graphics& g, Image* image, const IntRect& rect, int32_t dx, int32_t dy);
    void hover_changed();
};

class DialogButton : public ButtonWidget {
public:
    DialogButton(Image* component_image, int32_t id, ButtonListener* listener);
    ~DialogButton() override;
    void paint(Graphics& g) override;

    Image* component_image;
    int32_t pressed_offset_x = 1;
    int32_t pressed_offset_y = 1;
    int32_t text_offset_x = 0;
    int32_t text_offset_y = 0;
};

}  // namespace Lark
