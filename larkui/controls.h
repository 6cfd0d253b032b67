// Controls: the elements every screen is built from (buttons, statics,
// tooltips, the screens' root controls, the play field). A control is a
// handle that owns one framework widget, which sits in the widget manager's
// tree and does the clipping, drawing order and pointer tracking. The control
// adds a parent link between controls, position and size read from a skin
// node and tunable while the program runs, hit testing, and the two event
// operations through which the screen system delivers input events.
//
//   Control panel("menu/main/panel");        // position and size from the skin
//   Control label(&panel, "menu/main/panel/title");
//   panel.set_dimensions({-5, 10});          // clamped: (0, 10)
//
// Main thread only.
#pragma once

#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>

#include "framework/widgets/widget.h"
#include "larkui/input_event.h"
#include "tovre/math/point2.h"
#include "tovre/vitality_informer.h"

namespace Lark {
class Graphics;
}

namespace tovre::larkui {

class Control;
class ControlPropertyHolder;
class Tooltip;

using IntPoint = math::Point2<int>;
using IntSize = math::Dimensions2<int>;

// Componentwise maximum.
inline IntPoint max_point(const IntPoint& a, const IntPoint& b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y};
}
inline IntSize max_point(const IntSize& a, const IntSize& b) {
    return {a.width > b.width ? a.width : b.width, a.height > b.height ? a.height : b.height};
}

// The widget a control owns: forwards painting and the pointer hooks to it.
class Control_Impl_ : public Lark::Widget {
public:
    explicit Control_Impl_(Control& owner);
    ~Control_Impl_() override;

    void paint(Lark::Graphics& g) override;
    void on_pointer_enter() override;
    void on_pointer_leave() override;
    void on_pointer_move(int32_t x, int32_t y) override;
    void on_button_down(int32_t x, int32_t y, int32_t button, int32_t clicks) override;
    void on_button_up(int32_t x, int32_t y, int32_t button, int32_t clicks) override;

    Control& owner;
    std::string skin_path;
    Control* parent_control = nullptr;
    std::unique_ptr<ControlPropertyHolder> property_holder;
    bool multi_instances = false;
};

// The control of a widget, or null for a widget no control owns.
Control* control_of(Lark::Widget* widget);

class Control : public VitalityInformer {
public:
    using WeakHandle = VitalityInformer::Handle<Control>;

    Control();
    explicit Control(const std::string& skin_path);
    // Attached to the parent (when not null) as add_child does.
    Control(Control* parent, const std::string& skin_path);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    ~Control() override;

    // The tooltip to show while the cursor rests here; none by default.
    virtual void tooltip(boost::shared_ptr<Tooltip>& out);
    virtual bool is_tunable();
    virtual void wants_event(EventResult& result, events::Event& event);
    virtual void handle_event(EventResult& result, events::Event& event);
    virtual void draw(Lark::Graphics& g);
    virtual void on_child_added();
    // May change a proposed new position or size.
    virtual void on_moving(IntPoint& position);
    virtual void on_moved();
    virtual void on_resizing(IntSize& size);
    virtual void on_resized();
    // Pointer notifications from the widget manager (widget coordinates).
    virtual void on_mouse_move(int x, int y);
    virtual void on_mouse_enter();
    virtual void on_mouse_leave();
    virtual void on_left_press(int x, int y);
    virtual void on_left_release(int x, int y);
    virtual void on_left_double_press(int x, int y);
    virtual void on_right_press(int x, int y);
    virtual void on_right_release(int x, int y);
    virtual void on_right_double_press(int x, int y);

    // The base answer to both event questions: no.
    static void refuse_event(EventResult& result, events::Event& event);

    // ---- tree ----
    // Takes the child from its old parent and puts it on top of this one's
    // children.
    void add_child(Control& child);
    // Detaches from the parent control (when any); returns the widget.
    Lark::Widget* remove_from_parent();
    Control* parent() const;
    Control_Impl_* widget() const { return widget_.get(); }

    // ---- geometry ----
    IntPoint position() const;
    // In application coordinates.
    IntPoint absolute_position() const;
    IntSize dimensions() const;
    void set_position(const IntPoint& position);
    // Negative components become 0.
    void set_dimensions(const IntSize& size);
    // [x, x + width) by [y, y + height) at the absolute position.
    bool contains_point(const IntPoint& point) const;

    // ---- state ----
    void set_shown(bool shown);
    void hide() { set_shown(false); }
    bool is_shown() const;
    void set_enabled(bool enabled);
    void disable() { set_enabled(false); }
    bool is_enabled() const;
    void request_redraw();
    const std::string& skin_path() const;
    // Whether the nearest screen root control above (or this one) belongs to
    // the top screen of its stack; false outside every screen.
    bool is_on_top_screen() const;
    // Draws the control and its subtree at (x, y) of the graphics, even
    // where the tree would not draw it now; nothing when it is hidden.
    void draw_to(Lark::Graphics& g, int x, int y);

    WeakHandle weak_handle() { return VitalityInformer::weak_handle(this); }

protected:
    // Position, size and live properties from the skin node; nothing for an
    // empty path.
    void read_skin();

private:
    std::unique_ptr<Control_Impl_> widget_;
};

// Keeps a control's two live properties ("position" and "dimensions" of its
// skin node in the language property manager) bound to the control.
class ControlPropertyHolder {
public:
    ControlPropertyHolder(Control& control, const std::string& skin_path);
    ~ControlPropertyHolder();
    ControlPropertyHolder(const ControlPropertyHolder&) = delete;
    ControlPropertyHolder& operator=(const ControlPropertyHolder&) = delete;

    // Registers both properties with the control's current values; a value
    // the property group already holds is applied to the control.
    void bind();
    Control& control() const { return control_; }

private:
    struct Impl;
    Control& control_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tovre::larkui
