/*
 * Implements controls as handles over one framework widget each: the widget forwards painting and
 * pointer hooks back to its owner, while the control keeps its own parent link next to the widget
 * tree. The constructors chain from the bare one, which creates the widget, through the skin path,
 * which reads position, size and the live properties, to attaching under a parent. add_child and
 * remove_from_parent keep the widget tree and the parent_control link in step. The geometry
 * setters let the virtual on_moving and on_resizing hooks adjust a proposal before it is applied,
 * and ControlPropertyHolder routes property edits back through those same setters.
 */
#include "larkui/controls.h"

#include "framework/graphics/graphics.h"
#include "framework/widgets/widget_manager.h"
#include "larkui/property_files.h"
#include "larkui/property_holders.h"
#include "larkui/skin.h"
#include "larkui/ui_screen.h"

namespace tovre::larkui {

// ------------------------------------------------------------ the widget

Control_Impl_::Control_Impl_(Control& owner_control) : owner(owner_control) {}

// Runs from the explicit widget_.reset() in Control's destructor, so the owner the property holder
// refers to is still alive while the holder and its binding go.
Control_Impl_::~Control_Impl_() {
    property_holder.reset();
    skin_path.clear();
}

void Control_Impl_::paint(Lark::Graphics& g) { owner.draw(g); }
void Control_Impl_::on_pointer_enter() { owner.on_mouse_enter(); }
void Control_Impl_::on_pointer_leave() { owner.on_mouse_leave(); }
void Control_Impl_::on_pointer_move(int32_t x, int32_t y) { owner.on_mouse_move(x, y); }

// Only single and double clicks of buttons 0 and 1 reach the owner; any other button or click
// count (a triple click, say) is dropped.
void Control_Impl_::on_button_down(int32_t x, int32_t y, int32_t button, int32_t clicks) {
    if (button == 0 && clicks == 1) owner.on_left_press(x, y);
    else if (button == 0 && clicks == 2) owner.on_left_double_press(x, y);
    else if (button == 1 && clicks == 1) owner.on_right_press(x, y);
    else if (button == 1 && clicks == 2) owner.on_right_double_press(x, y);
}

// Releases are forwarded only with a click count of 1; a release reported with 2 reaches no hook.
void Control_Impl_::on_button_up(int32_t x, int32_t y, int32_t button, int32_t clicks) {
    if (button == 0 && clicks == 1) owner.on_left_release(x, y);
    else if (button == 1 && clicks == 1) owner.on_right_release(x, y);
}

// dynamic_cast yields null for any widget type other than Control_Impl_, which is how widgets no
// control owns are told apart.
Control* control_of(Lark::Widget* widget) {
    auto* impl = dynamic_cast<Control_Impl_*>(widget);
    return impl ? &impl->owner : nullptr;
}

// ------------------------------------------------------------ the control

Control::Control() : widget_(std::make_unique<Control_Impl_>(*this)) {}

// read_skin runs inside a constructor, so the set_position and set_dimensions calls it makes reach
// Control's own on_moving and on_resizing, never a derived class's overrides.
Control::Control(const std::string& skin_path) : Control() {
    widget_->skin_path = skin_path;
    read_skin();
}

// The child is attached only after its skin is read, so the parent's on_child_added sees it
// already placed and sized.
Control::Control(Control* parent, const std::string& skin_path) : Control(skin_path) {
    if (parent) parent->add_child(*this);
}

Control::~Control() {
    remove_from_parent();
    // A widget still in some tree (a top-level one, or under a widget that
    // is no control) leaves it before it goes.
    if (widget_->parent) widget_->parent->detach_child(widget_.get());
    // Children outlive their parent control: they are only unlinked.
    while (!widget_->children.empty()) {
        // Children are unlinked one by one from the front until none remain; each control child
        // loses its parent_control so it no longer points at this dying control.
        Lark::Widget* child = widget_->children.front();
        if (auto* impl = dynamic_cast<Control_Impl_*>(child)) impl->parent_control = nullptr;
        widget_->detach_child(child);
    }
    widget_.reset();
}

void Control::tooltip(boost::shared_ptr<Tooltip>& out) { out.reset(); }
bool Control::is_tunable() { return false; }
// A false result means the event is neither wanted nor consumed.
void Control::refuse_event(EventResult& result, events::Event&) { result.set(false); }
void Control::wants_event(EventResult& result, events::Event& event) { refuse_event(result, event); }
void Control::handle_event(EventResult& result, events::Event& event) { refuse_event(result, event); }
void Control::draw(Lark::Graphics&) {}
void Control::on_child_added() {}
void Control::on_moving(IntPoint&) {}
void Control::on_moved() {}
void Control::on_resizing(IntSize&) {}
void Control::on_resized() {}
void Control::on_mouse_move(int, int) {}
void Control::on_mouse_enter() {}
void Control::on_mouse_leave() {}
void Control::on_left_press(int, int) {}
void Control::on_left_release(int, int) {}
void Control::on_left_double_press(int, int) {}
void Control::on_right_press(int, int) {}
void Control::on_right_release(int, int) {}
void Control::on_right_double_press(int, int) {}

// The child leaves its old parent first so its widget is never in two child lists; a child already
// under this control is detached and attached again, which moves it to the top. on_child_added
// runs only after the link is set.
void Control::add_child(Control& child) {
    if (Control* old = child.parent()) {
        old->widget_->detach_child(child.widget_.get());
        child.widget_->parent_control = nullptr;
    } else if (child.widget_->parent) {
        child.widget_->parent->detach_child(child.widget_.get());
    }
    widget_->attach_child(child.widget_.get());
    child.widget_->parent_control = this;
    on_child_added();
}

// A widget under a parent that is no control is left where it is; the widget is returned either
// way.
Lark::Widget* Control::remove_from_parent() {
    if (Control* p = parent()) {
        p->widget_->detach_child(widget_.get());
        widget_->parent_control = nullptr;
    }
    return widget_.get();
}

Control* Control::parent() const { return widget_->parent_control; }

IntPoint Control::position() const { return {widget_->x, widget_->y}; }

IntPoint Control::absolute_position() const {
    const Lark::WidgetPoint p = widget_->absolute_position();
    return {p.x, p.y};
}

IntSize Control::dimensions() const { return {widget_->width, widget_->height}; }

// Two early exits: the same point, and a hook that puts the proposal back to the current position.
// Example: at (10, 10), a request for (20, 10) that on_moving snaps to (10, 10) moves nothing and
// calls no on_moved.
void Control::set_position(const IntPoint& point) {
    if (point == position()) return;
    IntPoint proposed = point;
    on_moving(proposed);
    if (proposed == position()) return;
    widget_->place_at(proposed.x, proposed.y);
    on_moved();
}

void Control::set_dimensions(const IntSize& size) {
    // Clamping happens before the hook, so (-5, 10) becomes (0, 10); what on_resizing returns is
    // not clamped again.
    IntSize proposed = max_point(size, IntSize{0, 0});
    if (proposed == dimensions()) return;
    on_resizing(proposed);
    if (proposed == dimensions()) return;
    widget_->place(widget_->x, widget_->y, proposed.width, proposed.height);
    on_resized();
}

// Half-open on both axes: a point at x + width lies outside, and a control of zero width or height
// contains no point.
bool Control::contains_point(const IntPoint& point) const {
    const IntPoint at = absolute_position();
    return point.x >= at.x && point.x < at.x + widget_->width && point.y >= at.y &&
           point.y < at.y + widget_->height;
}

void Control::set_shown(bool shown) { widget_->set_shown(shown); }
bool Control::is_shown() const { return widget_->visible; }
// Enabled is stored inverted, as the widget's input-disabled flag.
void Control::set_enabled(bool enabled) { widget_->set_input_disabled(!enabled); }
bool Control::is_enabled() const { return !widget_->disabled; }
void Control::request_redraw() { widget_->invalidate_child(widget_.get()); }
const std::string& Control::skin_path() const { return widget_->skin_path; }

// Walks up the widget chain from this control's own widget; widgets of no control are skipped,
// controls that are no screen root are passed, and the first ScreenControl found decides.
bool Control::is_on_top_screen() const {
    for (Lark::WidgetContainer* w = widget_.get(); w; w = w->parent) {
        auto* impl = dynamic_cast<Control_Impl_*>(w);
        if (!impl) continue;
        if (auto* root = dynamic_cast<ScreenControl*>(&impl->owner)) return root->screen().is_top();
    }
    return false;
}

// Every change to the graphics translation and the widget's flag modifiers is restored afterwards,
// so the regular tree pass draws as before.
void Control::draw_to(Lark::Graphics& g, int x, int y) {
    if (!widget_->visible) return;
    const float saved_x = g.trans_x, saved_y = g.trans_y;
    const Lark::WidgetFlagsMod saved_mod = widget_->flags_mod;
    g.trans_x = float(x);
    g.trans_y = float(y);
    // Both modifier masks are adjusted, so the draw flag is forced on whatever the stored
    // modifiers add or remove.
    widget_->flags_mod.add |= Lark::flag_draw;
    widget_->flags_mod.remove &= ~Lark::flag_draw;
    const int32_t all = Lark::flag_update | Lark::flag_draw | Lark::flag_clip;
    Lark::WidgetFlagState state{all, all, true};
    g.push_state();
    widget_->paint_all(state, g);
    g.pop_state();
    widget_->flags_mod = saved_mod;
    g.trans_x = saved_x;
    g.trans_y = saved_y;
}

// Without a path or a primary skin the control keeps its widget's current geometry and gets no
// property holder.
void Control::read_skin() {
    const std::string& path = widget_->skin_path;
    if (path.empty()) return;
    Skin* skin = Skin::primary();
    if (!skin) return;
    set_position(skin->position(path));
    set_dimensions(skin->dimensions(path));
    widget_->multi_instances = skin->bool_value(path, "multi_instances");
    // Only a node not marked multi_instances gets a property holder bound to this control.
    if (!widget_->multi_instances) {
        widget_->property_holder = std::make_unique<ControlPropertyHolder>(*this, path);
        widget_->property_holder->bind();
    }
}

// ------------------------------------------------------------ live properties

struct ControlPropertyHolder::Impl {
    std::unique_ptr<LarkUiGroupBinding> binding;
    // The holders overlay's handle on the control (only while it exists).
    std::unique_ptr<ControlRectangleHolder> visual;
};

// The binding may come back null; bind and the destructor check for that. The overlay handle
// exists only when the visual holders manager does.
ControlPropertyHolder::ControlPropertyHolder(Control& control, const std::string& skin_path)
    : control_(control), impl_(std::make_unique<Impl>()) {
    impl_->binding = open_group_binding(skin_path, false);
    if (visual_holders_manager()) impl_->visual = std::make_unique<ControlRectangleHolder>(control, skin_path);
}

// Detaching stops the binding from reaching this holder's control.
ControlPropertyHolder::~ControlPropertyHolder() {
    if (impl_->binding) impl_->binding->detach();
}

// Property edits go through set_position and set_dimensions, so the move and resize hooks and the
// size clamp apply to them as well.
void ControlPropertyHolder::bind() {
    if (!impl_->binding) return;
    Control* control = &control_;
    bind_pair(impl_->binding.get(), "position", control->position(),
              boost::shared_ptr<properties::PropertyValueUpdaterBase>(
                  new properties::PropertyValueUpdater<math::Point2<int>>(
                      [control](const math::Point2<int>& p) { control->set_position(p); })));
    bind_pair(impl_->binding.get(), "dimensions", control->dimensions(),
              boost::shared_ptr<properties::PropertyValueUpdaterBase>(
                  new properties::PropertyValueUpdater<math::Dimensions2<int>>(
                      [control](const math::Dimensions2<int>& s) { control->set_dimensions(s); })));
}

}  // namespace tovre::larkui
