// A slider with an edit field beside it that shows and takes the same
// number, in a range of the owner's choice. The slider sits at the node's
// "/slidebar" child and the edit field at its "/edit" child.
//
//   SlidebarWithEdit angle(&panel_widget, "menu/editor-interface/angle");
//   angle.set_range(-6.2831855f, 6.2831855f);
//   angle.set_on_change([&] { use(angle.value()); });
//
// The owner reads value(): a number typed into the field passes through
// the slider's position. Main thread only.
#pragma once

#include <boost/function.hpp>
#include <memory>
#include <string>

namespace Lark {
class WidgetContainer;
}

namespace tovre::larkui {
class EditBox;
class Slidebar;
}  // namespace tovre::larkui

namespace tovre::varnok::gui {

class SlidebarWithEdit {
public:
    SlidebarWithEdit(Lark::WidgetContainer* parent, const std::string& node);
    ~SlidebarWithEdit();
    SlidebarWithEdit(const SlidebarWithEdit&) = delete;
    SlidebarWithEdit& operator=(const SlidebarWithEdit&) = delete;

    void set_range(float min, float max);
    // min + (max - min) * the slider's position.
    float value() const;
    // Shows v in the field (six significant digits) and moves the slider;
    // no callback.
    void set_value(float v);
    void set_shown(bool shown);
    void set_on_change(boost::function<void()> callback) { on_change_ = std::move(callback); }

    // What the user does (the widgets' callbacks call these).
    // The slider moved to `position` (0 .. 1).
    void slider_moved(double position);
    // The field's text changed. A text that does not read as a finite
    // number leaves the slider where it is (the value stays).
    void text_edited(const std::string& text);

    larkui::Slidebar& slider() { return *slider_; }
    larkui::EditBox& edit() { return *edit_; }

private:
    double position_of(float v) const;

    std::unique_ptr<larkui::Slidebar> slider_;
    std::unique_ptr<larkui::EditBox> edit_;
    float min_ = 0.0f;
    float max_ = 1.0f;
    boost::function<void()> on_change_;
};

}  // namespace tovre::varnok::gui
