// Property holders and the holders overlay: developer tools over the live
// properties. A holder ties a rectangle to the "position" and "dimensions"
// properties of one property group; the overlay is a transparent widget
// over the whole application that outlines the holder under the cursor and
// lets the developer drag it, writing the dragged position into the
// property (whose updaters move the control at once; the value is saved
// with the property file).
//
// The overlay exists only when the application turns it on (the setting
// "app/@use_visual_property_holders"); holders register with it when it
// exists. Main thread only.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>

#include "larkui/property_files.h"
#include "tovre/math/point2.h"

namespace Lark {
class Graphics;
class Widget;
class WidgetContainer;
}

namespace tovre::larkui {

class RectanglePropertyHolderBase {
public:
    virtual ~RectanglePropertyHolderBase();
    RectanglePropertyHolderBase(const RectanglePropertyHolderBase&) = delete;
    RectanglePropertyHolderBase& operator=(const RectanglePropertyHolderBase&) = delete;

    virtual math::Point2<int> position() const = 0;
    virtual math::Dimensions2<int> dimensions() const = 0;
    virtual void set_position(const math::Point2<int>& point) = 0;
    virtual void set_dimensions(const math::Dimensions2<int>& size) = 0;
    // Where the rectangle is, in application coordinates.
    virtual math::Point2<int> screen_position() const = 0;
    // Whether the overlay may highlight and drag it.
    virtual bool is_active() const = 0;

    LarkUiGroupBinding* binding() const { return binding_.get(); }

protected:
    RectanglePropertyHolderBase(const std::string& group_path, bool common);
    // The property's text through the binding; the default when there is
    // no group.
    std::string text(const std::string& name, const std::string& default_value) const;
    // Sets the property's text: its updaters run, its manager becomes dirty
    // and its listeners hear of it.
    void set_text(const std::string& name, const std::string& value);

private:
    std::unique_ptr<LarkUiGroupBinding> binding_;
};

// A free rectangle kept only in its group: "position" (default 0; 0) and
// "dimensions" (default 50; 50).
class RectanglePropertyHolder : public RectanglePropertyHolderBase {
public:
    RectanglePropertyHolder(const std::string& group_path, bool common);
    ~RectanglePropertyHolder() override;

    math::Point2<int> position() const override;
    math::Dimensions2<int> dimensions() const override;
    void set_position(const math::Point2<int>& point) override;
    void set_dimensions(const math::Dimensions2<int>& size) override;
    math::Point2<int> screen_position() const override { return position(); }
    bool is_active() const override { return true; }
};

// A holder's view of what it moves (a control): where it is on screen and
// whether the overlay may take it.
struct HeldRectangle {
    std::function<math::Point2<int>()> absolute_position;
    std::function<math::Dimensions2<int>()> size;
    std::function<bool()> active;
    std::function<void(const math::Point2<int>&)> move_to;
    std::function<void(const math::Dimensions2<int>&)> resize_to;
};

// A rectangle kept in its group that moves and sizes something with it: the
// group's values apply at once, and every later change of "position" or
// "dimensions" (a drag in the overlay, the property window) follows.
class PropertyControlHolder : public RectanglePropertyHolder {
public:
    PropertyControlHolder(HeldRectangle held, const std::string& group_path, bool common);
    ~PropertyControlHolder() override;

    math::Point2<int> screen_position() const override;
    bool is_active() const override;

private:
    HeldRectangle held_;
};

class Control;

// The overlay's view of a control whose "position" and "dimensions" live in
// the language property manager (the control binds its own updaters): its
// position from the property, its size the control's, active while the
// control is tunable, shown and on the top screen.
class ControlRectangleHolder : public RectanglePropertyHolderBase {
public:
    ControlRectangleHolder(Control& control, const std::string& group_path);
    ~ControlRectangleHolder() override;

    math::Point2<int> position() const override;
    math::Dimensions2<int> dimensions() const override;
    void set_position(const math::Point2<int>& point) override;
    void set_dimensions(const math::Dimensions2<int>& size) override;
    math::Point2<int> screen_position() const override;
    bool is_active() const override;

private:
    Control& control_;
};

class LarkUiVisualHoldersManager {
public:
    LarkUiVisualHoldersManager();
    ~LarkUiVisualHoldersManager();
    LarkUiVisualHoldersManager(const LarkUiVisualHoldersManager&) = delete;
    LarkUiVisualHoldersManager& operator=(const LarkUiVisualHoldersManager&) = delete;

    // Puts the holder at the front (the latest registered wins a hit test).
    void register_holder(RectanglePropertyHolderBase* holder);
    void unregister_holder(RectanglePropertyHolderBase* holder);
    const std::list<RectanglePropertyHolderBase*>& holders() const;

    // Places the overlay over the whole application (width x height) in the
    // given widget container (the widget manager) and shows it; hide takes
    // it out again.
    void show(Lark::WidgetContainer& container, int width, int height);
    void hide();
    bool is_shown() const;

    // The active holder whose rectangle (right and bottom edges excluded)
    // holds the point, trying the latest registered first; null when none.
    RectanglePropertyHolderBase* hit_test(int x, int y) const;
    RectanglePropertyHolderBase* dragged() const;
    RectanglePropertyHolderBase* hovered() const;

    // The overlay widget (input and drawing come through it).
    Lark::Widget& widget();

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The process-wide holders manager (null unless the application turned the
// overlay on).
LarkUiVisualHoldersManager* visual_holders_manager();
void set_visual_holders_manager(LarkUiVisualHoldersManager* manager);
// Whether it exists and its overlay is shown.
bool visual_holders_shown();

}  // namespace tovre::larkui
