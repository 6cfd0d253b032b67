/*
 * Couples a slider and an edit box so that both show one number. The slider's 0..1 position is the
 * stored value, mapped linearly onto the owner's min..max range. Each widget's change handler
 * updates the other widget and then calls the owner's callback.
 */
#include "gui/editor/slidebar_with_edit.h"

#include <cmath>
#include <sstream>

#include "larkui/widget_wrappers.h"

namespace tovre::varnok::gui {

SlidebarWithEdit::SlidebarWithEdit(Lark::WidgetContainer* parent, const std::string& node)
    : slider_(std::make_unique<larkui::Slidebar>(parent, node + "/slidebar")),
      edit_(std::make_unique<larkui::EditBox>(parent, node + "/edit")) {
    slider_->set_on_change([this](int) { slider_moved(slider_->value); });
    edit_->set_on_change([this] { text_edited(edit_->text()); });
    set_value(0.0f);
}

// The widget handlers capture this, so they are emptied before the widgets themselves are
// destroyed.
SlidebarWithEdit::~SlidebarWithEdit() {
    on_change_.clear();
    slider_->set_on_change({});
    edit_->set_on_change({});
    edit_.reset();
    slider_.reset();
}

void SlidebarWithEdit::set_range(float min, float max) {
    min_ = min;
    max_ = max;
}

float SlidebarWithEdit::value() const { return min_ + (max_ - min_) * static_cast<float>(slider_->value); }

double SlidebarWithEdit::position_of(float v) const {
    // An empty range puts the slider in the middle instead of dividing by zero. For example, the
    // range -2..2 with v = 1 gives (1 + 2) / 4 = 0.75.
    if (max_ == min_) return 0.5;
    return (double(v) - min_) / (double(max_) - min_);
}

void SlidebarWithEdit::set_value(float v) {
    std::ostringstream text;
    text << v;
    edit_->set_text(text.str());
    slider_->set_value(position_of(v));
}

void SlidebarWithEdit::slider_moved(double position) {
    // The position is stored before the text is formatted, because value() reads it back from the
    // slider.
    slider_->value = position;
    std::ostringstream text;
    text << value();
    edit_->set_text(text.str());
    if (on_change_) on_change_();
}

void SlidebarWithEdit::text_edited(const std::string& text) {
    std::istringstream in(text);
    float v = 0.0f;
    // A text that is no finite number keeps the old value.
    if (!(in >> v) || !std::isfinite(v)) return;
    // position_of does not clamp, so a number outside min..max gives a position outside 0..1
    // before the slider receives it.
    slider_->set_value(position_of(v));
    if (on_change_) on_change_();
}

void SlidebarWithEdit::set_shown(bool shown) {
    slider_->set_shown(shown);
    edit_->set_shown(shown);
}

}  // namespace tovre::varnok::gui
