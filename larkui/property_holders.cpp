// Property holders and the holders overlay.
#include "larkui/property_holders.h"

#include <algorithm>

#include "framework/graphics/graphics.h"
#include "framework/widgets/widget.h"
#include "larkui/controls.h"
#include "tovre/properties/property_manager.h"

namespace tovre::larkui {

namespace {

// The process-wide holders manager, not owned here: set_visual_holders_manager stores it, and the
// manager's destructor sets it back to null only while it still points at that manager.
LarkUiVisualHoldersManager* g_holders_manager = nullptr;

}  // namespace

LarkUiVisualHoldersManager* visual_holders_manager() { return g_holders_manager; }
void set_visual_holders_manager(LarkUiVisualHoldersManager* manager) { g_holders_manager = manager; }
// False both when no manager is set and when the manager exists but its overlay is hidden.
bool visual_holders_shown() { return g_holders_manager && g_holders_manager->is_shown(); }

// ---------------------------------------------------------------- holders

RectanglePropertyHolderBase::RectanglePropertyHolderBase(const std::string& group_path, bool common)
    : binding_(open_group_binding(group_path, common)) {
    // The binding is opened first, in the member initializer, and may be null when no property
    // manager is registered. A holder registers only if a manager exists when it is built; one
    // built before the manager is set is never added to the overlay.
    if (g_holders_manager) g_holders_manager->register_holder(this);
}

RectanglePropertyHolderBase::~RectanglePropertyHolderBase() {
    // unregister_holder also clears the overlay's dragged and hovered pointers, so the overlay
    // never keeps pointing at a destroyed holder.
    if (g_holders_manager) g_holders_manager->unregister_holder(this);
}

// The default is returned when there is no binding or group, or when the property is missing;
// reading never creates the property.
std::string RectanglePropertyHolderBase::text(const std::string& name, const std::string& default_value) const {
    if (!binding_ || !binding_->group()) return default_value;
    boost::shared_ptr<properties::Property> p = binding_->group()->find_property(name);
    return p ? p->value() : default_value;
}

// Without a binding or group the value is dropped. An existing property takes the text through
// set_value; a missing one is created through the binding with the text as its default.
void RectanglePropertyHolderBase::set_text(const std::string& name, const std::string& value) {
    if (!binding_ || !binding_->group()) return;
    boost::shared_ptr<properties::Property> p = binding_->group()->find_property(name);
    if (p) {
        p->set_value(value);
    } else {
        (void)binding_->value(name, value);
    }
}

RectanglePropertyHolder::RectanglePropertyHolder(const std::string& group_path, bool common)
    : RectanglePropertyHolderBase(group_path, common) {
    // Creates both properties with these defaults when the group lacks them; the returned values
    // are discarded and no updater is attached.
    bind_pair(binding(), "position", math::Point2<int>(0, 0));
    bind_pair(binding(), "dimensions", math::Dimensions2<int>(50, 50));
}

RectanglePropertyHolder::~RectanglePropertyHolder() = default;

// The text is read and parsed on every call. "10; 20" gives (10, 20); any text without exactly two
// integers gives (0, 0).
math::Point2<int> RectanglePropertyHolder::position() const { return parse_pair(text("position", "0; 0")); }

math::Dimensions2<int> RectanglePropertyHolder::dimensions() const {
    return parse_dimensions(text("dimensions", "50; 50"));
}

void RectanglePropertyHolder::set_position(const math::Point2<int>& point) {
    set_text("position", format_pair(point));
}

void RectanglePropertyHolder::set_dimensions(const math::Dimensions2<int>& size) {
    set_text("dimensions", format_pair(size));
}

PropertyControlHolder::PropertyControlHolder(HeldRectangle held, const std::string& group_path, bool common)
    : RectanglePropertyHolder(group_path, common), held_(std::move(held)) {
    // The properties exist already, so the defaults given here do not apply:
    // the held rectangle takes the group's values at once.
    if (held_.move_to) {
        // The lambda holds a copy of the std::function, not this.
        auto move_to = held_.move_to;
        bind_pair(binding(), "position", math::Point2<int>(0, 0),
                  boost::shared_ptr<properties::PropertyValueUpdaterBase>(
                      new properties::PropertyValueUpdater<math::Point2<int>>(
                          [move_to](const math::Point2<int>& p) { move_to(p); })));
    }
    if (held_.resize_to) {
        auto resize_to = held_.resize_to;
        bind_pair(binding(), "dimensions", math::Dimensions2<int>(50, 50),
                  boost::shared_ptr<properties::PropertyValueUpdaterBase>(
                      new properties::PropertyValueUpdater<math::Dimensions2<int>>(
                          [resize_to](const math::Dimensions2<int>& d) { resize_to(d); })));
    }
}

// held_ is destroyed right after this body, but the binding lives on until the base destructor
// runs, so detaching has to happen here.
PropertyControlHolder::~PropertyControlHolder() {
    // The updaters call into the held rectangle: detach them before it goes.
    if (binding()) binding()->detach();
}

// Without an absolute_position function, the property's own position stands in for the screen
// position.
math::Point2<int> PropertyControlHolder::screen_position() const {
    return held_.absolute_position ? held_.absolute_position() : position();
}

// A missing active function counts as always active.
bool PropertyControlHolder::is_active() const { return !held_.active || held_.active(); }

// Always bound in the language manager (common false).
ControlRectangleHolder::ControlRectangleHolder(Control& control, const std::string& group_path)
    : RectanglePropertyHolderBase(group_path, false), control_(control) {}

ControlRectangleHolder::~ControlRectangleHolder() = default;

// The control's current position is the default, so a control at (5, 7) whose group has no
// "position" reports (5, 7).
math::Point2<int> ControlRectangleHolder::position() const {
    return parse_pair(text("position", format_pair(control_.position())));
}

// The size comes from the control, not the property; set_dimensions only writes the property.
math::Dimensions2<int> ControlRectangleHolder::dimensions() const { return control_.dimensions(); }

void ControlRectangleHolder::set_position(const math::Point2<int>& point) { set_text("position", format_pair(point)); }

void ControlRectangleHolder::set_dimensions(const math::Dimensions2<int>& size) {
    set_text("dimensions", format_pair(size));
}

math::Point2<int> ControlRectangleHolder::screen_position() const { return control_.absolute_position(); }

// All three conditions must hold.
bool ControlRectangleHolder::is_active() const {
    return control_.is_tunable() && control_.is_shown() && control_.is_on_top_screen();
}

// ---------------------------------------------------------------- the overlay

class LarkUiVisualHoldersManager::Impl : public Lark::Widget {
public:
    // Front to back runs from the latest registered to the earliest; hit_test walks it in that
    // order.
    std::list<RectanglePropertyHolderBase*> holders;
    bool shown = false;
    RectanglePropertyHolderBase* dragged = nullptr;
    RectanglePropertyHolderBase* hovered = nullptr;
    // The pointer position at the last press or drag step; a drag moves the holder by the
    // difference from it.
    int last_x = 0;
    int last_y = 0;

    // The rectangle is half-open. A holder at (10, 20) sized 50x50 covers x 10..59 and y 20..69,
    // so x = 60 misses. An inactive holder is skipped even when it holds the point, letting one
    // registered earlier win.
    RectanglePropertyHolderBase* hit_test(int px, int py) const {
        for (RectanglePropertyHolderBase* h : holders) {
            const math::Point2<int> at = h->screen_position();
            const math::Dimensions2<int> size = h->dimensions();
            if (px >= at.x && py >= at.y && px < at.x + size.width && py < at.y + size.height && h->is_active())
                return h;
        }
        return nullptr;
    }

    void set_hovered(RectanglePropertyHolderBase* h) {
        // Repaint only when the hovered holder changes, not on every pointer move.
        if (h != hovered) invalidate();
        hovered = h;
    }

    void on_pointer_move(int32_t px, int32_t py) override { set_hovered(hit_test(px, py)); }

    // Only button 0 is handled. A press over no holder leaves dragged null, so the drag that
    // follows does nothing.
    void on_button_down(int32_t px, int32_t py, int32_t button, int32_t) override {
        if (button != 0) return;
        dragged = hit_test(px, py);
        last_x = px;
        last_y = py;
        invalidate();
    }

    // The property position moves by the pointer delta. With last (100, 100), pointer (103, 98)
    // and position (10, 20), the new position is (13, 18).
    void on_pointer_drag(int32_t px, int32_t py) override {
        if (!dragged) return;
        const math::Point2<int> at = dragged->position();
        dragged->set_position(math::Point2<int>(at.x + (px - last_x), at.y + (py - last_y)));
        last_x = px;
        last_y = py;
        invalidate();
    }

    void on_button_up(int32_t, int32_t, int32_t button, int32_t) override {
        if (button != 0) return;
        dragged = nullptr;
        invalidate();
    }

    void paint(Lark::Graphics& g) override {
        // The dragged holder takes precedence over the hovered one; the fill is fainter while
        // dragging (alpha 25) than while hovering (75).
        RectanglePropertyHolderBase* h = dragged ? dragged : hovered;
        if (!h) return;
        const Lark::Color saved = g.get_color();
        const math::Point2<int> at = h->screen_position();
        const math::Dimensions2<int> size = h->dimensions();
        g.set_color(Lark::Color(255, 255, 255, dragged ? 25 : 75));
        g.fill_rect(at.x, at.y, size.width - 1, size.height - 1);
        g.set_color(Lark::Color(255, 0, 0, 255));
        g.draw_rect(at.x, at.y, size.width - 1, size.height - 1);
        // The graphics colour is restored so later painting is unaffected.
        g.set_color(saved);
    }
};

LarkUiVisualHoldersManager::LarkUiVisualHoldersManager() : impl_(std::make_unique<Impl>()) {
    // Marks the overlay widget as having alpha, as the transparent overlay needs.
    impl_->has_alpha = true;
}

LarkUiVisualHoldersManager::~LarkUiVisualHoldersManager() {
    // The widget is detached from its container before impl_ is destroyed with this object.
    hide();
    if (g_holders_manager == this) g_holders_manager = nullptr;
}

void LarkUiVisualHoldersManager::register_holder(RectanglePropertyHolderBase* holder) {
    // Removing first keeps a holder in the list once; registering again moves it to the front.
    impl_->holders.remove(holder);
    impl_->holders.push_front(holder);
}

void LarkUiVisualHoldersManager::unregister_holder(RectanglePropertyHolderBase* holder) {
    impl_->holders.remove(holder);
    if (impl_->dragged == holder) impl_->dragged = nullptr;
    if (impl_->hovered == holder) impl_->hovered = nullptr;
}

const std::list<RectanglePropertyHolderBase*>& LarkUiVisualHoldersManager::holders() const { return impl_->holders; }

void LarkUiVisualHoldersManager::show(Lark::WidgetContainer& container, int width, int height) {
    // Showing twice does nothing; the overlay is placed at (0, 0) with the full application size.
    if (impl_->shown) return;
    impl_->place(0, 0, width, height);
    container.attach_child(impl_.get());
    impl_->shown = true;
}

void LarkUiVisualHoldersManager::hide() {
    if (!impl_->shown) return;
    // Ends any drag. hovered is left set, but the widget no longer paints once detached.
    if (impl_->parent) impl_->parent->detach_child(impl_.get());
    impl_->shown = false;
    impl_->dragged = nullptr;
}

bool LarkUiVisualHoldersManager::is_shown() const { return impl_->shown; }

RectanglePropertyHolderBase* LarkUiVisualHoldersManager::hit_test(int x, int y) const {
    return impl_->hit_test(x, y);
}

RectanglePropertyHolderBase* LarkUiVisualHoldersManager::dragged() const { return impl_->dragged; }
RectanglePropertyHolderBase* LarkUiVisualHoldersManager::hovered() const { return impl_->hovered; }

Lark::Widget& LarkUiVisualHoldersManager::widget() { return *impl_; }

}  // namespace tovre::larkui
