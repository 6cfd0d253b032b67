// Skinned wrappers around the framework's widgets.
#include "larkui/widget_wrappers.h"

#include "framework/font/font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/image.h"
#include "larkui/skin.h"

namespace tovre::larkui {

namespace {

// Ids per kind, from 1, never reused.
int next_edit_id = 0;
// Each counter is bumped inside the wrapper's base-class initializer and then copied into the
// wrapper's id, so the first edit box, slider and list each get id 1.
int next_slider_id = 0;
int next_list_id = 0;

// Every skinned wrapper reads its layout through this, so building any wrapper throws when no
// primary skin is set.
Skin& skin() {
    Skin* s = Skin::primary();
    if (!s) throw std::runtime_error("There is no skin for a skinned widget");
    return *s;
}

// The skin node's position and dimensions become the widget's placement, relative to the container
// it is later attached to.
void place_from_skin(Lark::Widget& w, const std::string& node) {
    const math::Point2<int> at = skin().position(node);
    const math::Dimensions2<int> size = skin().dimensions(node);
    w.place(at.x, at.y, size.width, size.height);
}

// Colour slot `index` from node "color" when the skin has it.
void colour_from_skin(Lark::Widget& w, int index, const std::string& node) {
    // Slots with no "color" value under the node are left as they are, e.g. transparent for slots
    // 0 and 1.
    if (skin().has_value(node, "color")) w.set_color(index, skin().color(node));
}

// The background and border colours (0 and 1) start fully transparent, so
// that a background image shows through unless the skin gives colours.
void clear_wrapper_back_colours(Lark::Widget& w) {
    w.set_color(0, Lark::Color(0, 0, 0, 0));
    w.set_color(1, Lark::Color(0, 0, 0, 0));
}

}  // namespace

// Drops one character at a time from the end until the text plus "..." fits. For example, with
// width 40, "Alexander" might end as "Alex...". Once every character is gone it returns "..." even
// if that is still too wide.
std::string shorten_with_ellipsis(Lark::Font& font, const std::string& text, int width) {
    if (font.string_width(text) <= width) return text;
    std::string cut = text;
    while (!cut.empty()) {
        cut.pop_back();
        const std::string candidate = cut + "...";
        if (font.string_width(candidate) <= width || cut.empty()) return candidate;
    }
    // Reached only when the text is empty and did not fit the width.
    return "...";
}

// ---------------------------------------------------------------- EditBox

EditBox::EditBox(Lark::WidgetContainer* parent, const std::string& skin_path)
    : Lark::EditWidget(++next_edit_id, this), id_(next_edit_id), skin_path_(skin_path), parent_(parent) {
    // The font is duplicated into font_, so the box owns its copy and passes it as both of the
    // edit widget's fonts.
    Skin& s = skin();
    if (Lark::Font* f = s.find_font(skin_path + "/font")) {
        font_.reset(f->duplicate());
        set_font(font_.get(), font_.get());
    }
    // The background image is looked up at the box's own node, not a "/background" child. When it
    // exists, the node's background and border colours are ignored.
    background_ = s.find_image(skin_path);
    clear_wrapper_back_colours(*this);
    if (!background_) {
        colour_from_skin(*this, 0, skin_path + "/background");
        colour_from_skin(*this, 1, skin_path + "/border");
    }
    colour_from_skin(*this, 2, skin_path + "/text");
    colour_from_skin(*this, 3, skin_path + "/hilite");
    colour_from_skin(*this, 4, skin_path + "/hilite_text");
    place_from_skin(*this, skin_path);
    // Attaching here and detaching in the destructor ties the widget's membership in the container
    // to the wrapper's lifetime.
    if (parent_) parent_->attach_child(this);
}

EditBox::~EditBox() {
    // Uses the framework's current parent rather than parent_, so the box leaves whichever
    // container holds it now.
    if (this->parent) this->parent->detach_child(this);
}

void EditBox::set_text(const std::string& value) { EditWidget::set_text(value, true); }

void EditBox::on_char(int32_t character) {
    // The base handles the character first, so the change callback sees the updated text.
    EditWidget::on_char(character);
    if (on_change_) on_change_();
}

void EditBox::on_edit_enter(int32_t, const std::string& value) {
    if (on_enter_) on_enter_(value);
}

void EditBox::on_edit_limit(int32_t) {
    if (on_limit_) on_limit_();
}

void EditBox::paint(Lark::Graphics& g) {
    if (background_) g.draw_image(background_, 0, 0);
    EditWidget::paint(g);
}

// ---------------------------------------------------------------- Slidebar

Slidebar::Slidebar(Lark::WidgetContainer* parent, const std::string& skin_path)
    : Lark::Slider(skin().find_image(skin_path + "/track"), skin().image(skin_path + "/thumb"), ++next_slider_id,
                   this),
      id_(next_slider_id),
      skin_path_(skin_path),
      parent_(parent) {
    place_from_skin(*this, skin_path);
    if (parent_) parent_->attach_child(this);
}

Slidebar::~Slidebar() {
    if (this->parent) this->parent->detach_child(this);
}

void Slidebar::on_slider_value(int32_t, double v) {
    // Turns the slider's fraction into a whole percent by truncation: 0.5 gives 50 and 0.999 gives
    // 99. set_percent does the reverse.
    if (on_change_) on_change_(int(v * 100));
}

// ---------------------------------------------------------------- ScrollBarButton

ScrollBarButton::ScrollBarButton(ScrollBar& scroll_bar, int kind, const std::string& skin_path)
    : Lark::ScrollbuttonWidget(kind, this, kind), scroll_bar_(scroll_bar), kind_(kind) {
    // A missing image ends the loading.
    Skin& s = skin();
    // Because the lookups are chained, a missing "normal" image also leaves the active and
    // selected images null.
    if ((normal_ = s.find_image(skin_path + "/normal")))
        if ((active_ = s.find_image(skin_path + "/active"))) selected_ = s.find_image(skin_path + "/selected");
    // A null current image makes paint fall back to the framework's own button drawing.
    current_ = normal_;
    scroll_bar_.attach_child(this);
}

ScrollBarButton::~ScrollBarButton() {
    if (this->parent) this->parent->detach_child(this);
}

void ScrollBarButton::show(Lark::Image* image) {
    current_ = image;
    invalidate();
}

void ScrollBarButton::paint(Lark::Graphics& g) {
    if (current_) {
        g.draw_image(current_, 0, 0);
    } else {
        ScrollbuttonWidget::paint(g);
    }
}

void ScrollBarButton::on_pointer_enter() {
    show(active_);
    ScrollbuttonWidget::on_pointer_enter();
}

void ScrollBarButton::on_pointer_leave() {
    show(normal_);
    ScrollbuttonWidget::on_pointer_leave();
}

void ScrollBarButton::on_button_down(int32_t x, int32_t y, int32_t button, int32_t clicks) {
    // The pressed image shows until release, which switches to the hover image because the pointer
    // is still over the button.
    show(selected_);
    ScrollbuttonWidget::on_button_down(x, y, button, clicks);
}

void ScrollBarButton::on_release_at(int32_t x, int32_t y) {
    show(active_);
    ScrollbuttonWidget::on_release_at(x, y);
}

void ScrollBarButton::on_button_pressed(int32_t) {
    // One line per press; holding does not repeat.
    if (!scroll_bar_.attached_list()) return;
    // Down arrows (kinds 2 and 4) move one line toward the end of the list and every other kind
    // moves one line back. Nothing happens while the bar is not attached to a list.
    if (kind_ == 2 || kind_ == 4) {
        scroll_bar_.set_value(scroll_bar_.value + 1);
    } else {
        scroll_bar_.set_value(scroll_bar_.value - 1);
    }
}

// ---------------------------------------------------------------- ScrollBar

ScrollBar::ScrollBar(const std::string& skin_path) : Lark::ScrollbarWidget(0, this) {
    Skin& s = skin();
    const math::Dimensions2<int> size = s.dimensions(skin_path);
    place(0, 0, size.width, size.height);
    // Without a thumb size in the skin, thumb_length_ stays -1 and thumb_size() falls back to the
    // framework's computed size.
    if (s.has_value(skin_path + "/thumb", "dimensions")) thumb_length_ = s.dimensions(skin_path + "/thumb").height;
    // The skinned arrows take the place of the framework's, which stay as
    // zero-sized children that are never seen or hit.
    plain_up_ = std::move(up_button);
    plain_down_ = std::move(down_button);
    plain_up_->place(0, 0, 0, 0);
    plain_down_->place(0, 0, 0, 0);
    up_button = std::make_unique<ScrollBarButton>(*this, 1, skin_path + "/buttons/up");
    down_button = std::make_unique<ScrollBarButton>(*this, 2, skin_path + "/buttons/down");
    const math::Dimensions2<int> up = s.dimensions(skin_path + "/buttons/up");
    const math::Dimensions2<int> down = s.dimensions(skin_path + "/buttons/down");
    up_button->place(0, 0, up.width, up.height);
    // The down arrow sits on the bottom edge. For example, a 200-pixel bar with a 16-pixel arrow
    // places it at y 184.
    down_button->place(0, size.height - down.height, down.width, down.height);
    if ((thumb_normal_ = s.find_image(skin_path + "/thumb_normal")))
        if ((thumb_active_ = s.find_image(skin_path + "/thumb_active")))
            thumb_selected_ = s.find_image(skin_path + "/thumb_selected");
    thumb_current_ = thumb_normal_;
    background_ = s.find_image(skin_path + "/background");
    // Input is switched on explicitly so the bar responds to the pointer as soon as it is built.
    set_input_disabled(false);
}

ScrollBar::~ScrollBar() {
    if (attached_list_) {
        // The list's back-pointer is cleared only if it still names this bar, so a newer bar the
        // list points to is kept.
        if (attached_list_->scrollbar == this) attached_list_->scrollbar = nullptr;
        attached_list_->detach_child(this);
        attached_list_ = nullptr;
    }
    // The arrows go with their unique pointers; take them out first.
    while (!children.empty()) detach_child(children.front());
}

// The bar leaves any earlier list first. Passing null only detaches it.
void ScrollBar::attach_to_list(Lark::ListWidget* list) {
    if (attached_list_) {
        if (attached_list_->scrollbar == this) attached_list_->scrollbar = nullptr;
        attached_list_->detach_child(this);
    }
    attached_list_ = list;
    if (!list) return;
    // The size is read before attaching so the bar keeps its own dimensions when it is resized.
    const int w = width, h = height;
    list->attach_child(this);
    // The bar is docked to the list's right edge. For example, a 300-pixel-wide list and a
    // 16-pixel bar put it at x 284.
    resize_scrollbar(list->width - w, 0, w, h);
    up_button->place(0, 0, up_button->width, up_button->height);
    down_button->place(0, h - down_button->height, down_button->width, down_button->height);
    // The range is one step per line, and the page size is the list's, so the thumb reflects how
    // much of the list is visible.
    set_max_value(list->line_count());
    set_page_size(list->page_size);
    list->scrollbar = this;
}

void ScrollBar::on_scroll_position(int32_t scroll_id, double v) {
    // Scrolling the bar moves the list's view by forwarding to the list's own handler.
    if (attached_list_) attached_list_->on_scroll_position(scroll_id, v);
}

int32_t ScrollBar::thumb_size() const {
    return thumb_length_ != -1 ? thumb_length_ : ScrollbarWidget::thumb_size();
}

void ScrollBar::draw_thumb(Lark::Graphics& g, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (thumb_current_) {
        g.draw_image(thumb_current_, x, y);
    } else {
        ScrollbarWidget::draw_thumb(g, x, y, w, h);
    }
}

void ScrollBar::paint(Lark::Graphics& g) {
    if (!background_) {
        ScrollbarWidget::paint(g);
        return;
    }
    g.draw_image(background_, 0, 0);
    // With a skinned background, the thumb is drawn directly over it, full width at the current
    // thumb position.
    draw_thumb(g, 0, thumb_position(), width, thumb_size());
}

void ScrollBar::show_thumb(Lark::Image* image) {
    // The bar is repainted only when the thumb image actually changes, so pointer moves over the
    // same part cause no redraws.
    if (image == thumb_current_) return;
    thumb_current_ = image;
    invalidate();
}

void ScrollBar::on_pointer_move(int32_t x, int32_t y) {
    const int32_t at = thumb_position();
    // Hit-tests the thumb using the skin's thumb length and the thumb's current top.
    const bool inside = x >= 0 && x < width && y >= at && y < at + thumb_length_;
    show_thumb(inside ? thumb_active_ : thumb_normal_);
    ScrollbarWidget::on_pointer_move(x, y);
}

void ScrollBar::on_pointer_leave() {
    show_thumb(thumb_normal_);
    ScrollbarWidget::on_pointer_leave();
}

void ScrollBar::on_release_at(int32_t x, int32_t y) {
    const Lark::WidgetPoint abs = absolute_position();
    // The release point is shifted by the difference between the bar's own offset and its absolute
    // position before the same thumb hit test used for pointer moves.
    const int32_t px = x + this->x - abs.x;
    const int32_t py = y + this->y - abs.y;
    const int32_t at = thumb_position();
    const bool inside = px >= 0 && px < width && py >= at && py < at + thumb_length_;
    show_thumb(inside ? thumb_active_ : thumb_normal_);
    ScrollbarWidget::on_release_at(x, y);
}

void ScrollBar::update() {
    ScrollbarWidget::update();
    // The pressed thumb image shows only while dragging, and only when the skin gives a thumb
    // size.
    if (dragging && thumb_length_ != -1) show_thumb(thumb_selected_);
}

// ---------------------------------------------------------------- ListBox

ListBox::ListBox(Lark::WidgetContainer* parent, const std::string& skin_path)
    : Lark::ListWidget(++next_list_id, skin().font(skin_path + "/font"), this),
      id_(next_list_id),
      skin_path_(skin_path),
      parent_(parent) {
    Skin& s = skin();
    place_from_skin(*this, skin_path);
    background_ = s.find_image(skin_path + "/background");
    clear_wrapper_back_colours(*this);
    if (!background_) {
        colour_from_skin(*this, 0, skin_path + "/background");
        colour_from_skin(*this, 1, skin_path + "/border");
    }
    colour_from_skin(*this, 2, skin_path + "/text");
    colour_from_skin(*this, 3, skin_path + "/hilite");
    colour_from_skin(*this, 4, skin_path + "/select");
    colour_from_skin(*this, 5, skin_path + "/select_text");
    if (parent_) parent_->attach_child(this);
}

ListBox::~ListBox() {
    // The scroll bar is destroyed first so that it detaches itself from this list while the list
    // is still whole.
    scroll_bar_.reset();
    if (this->parent) this->parent->detach_child(this);
}

int ListBox::add_line(const std::string& text) {
    lines_.push_back(text);
    std::string shown = text;
    // Only the displayed copy is shortened, to 30 pixels under the list width. For example, a
    // 200-pixel list allows 170 pixels. lines_ keeps the full text for line().
    if (font) shown = shorten_with_ellipsis(*font, text, width - 30);
    const int index = ListWidget::add_line(shown, false);
    update_scroll_bar();
    return index;
}

void ListBox::remove_line(int index) {
    if (index < 0 || index >= int(lines_.size())) return;
    lines_.erase(lines_.begin() + index);
    ListWidget::remove_line(index);
    update_scroll_bar();
    if (lines_.empty()) {
        select_index = -1;
    } else if (select_index >= int(lines_.size())) {
        select_index = int(lines_.size()) - 1;
    }
}

void ListBox::clear() {
    lines_.clear();
    // Clearing everything makes the lines fit, so update_scroll_bar drops the bar.
    remove_all();
    update_scroll_bar();
}

const std::string& ListBox::line(int index) const {
    // Out-of-range indexes return a reference to a static empty string, which stays valid for the
    // caller.
    static const std::string none;
    return index >= 0 && index < int(lines_.size()) ? lines_[std::size_t(index)] : none;
}

std::unique_ptr<ScrollBar> ListBox::create_scrollbar() {
    return std::make_unique<ScrollBar>(skin_path_ + "/scrollbar");
}

void ListBox::update_scroll_bar() {
    // The bar is created when the lines need more height than the list has, and destroyed when
    // they fit again. Its destructor detaches it and clears the list's scrollbar pointer.
    if (optimal_height() > height) {
        if (!scroll_bar_) {
            scroll_bar_ = create_scrollbar();
            scroll_bar_->attach_to_list(this);
        }
    } else if (scroll_bar_) {
        scroll_bar_.reset();
    }
}

void ListBox::select_line(int index) {
    invalidate();
    // The selection changes before the callback runs, so selected_index() already returns the new
    // line inside it.
    set_select(index);
    if (on_select_) on_select_(index);
}

void ListBox::notify_double_click(int index) {
    if (on_double_click_) on_double_click_(index);
}

void ListBox::on_hilite_changed() { invalidate(); }

void ListBox::on_list_clicked(int32_t, int32_t index, int32_t clicks) {
    // A single click selects and a double click notifies. Other click counts are ignored.
    if (clicks == 1) {
        select_line(index);
    } else if (clicks == 2) {
        notify_double_click(index);
    }
}

void ListBox::on_list_hilite_changed(int32_t, int32_t, int32_t) { on_hilite_changed(); }

void ListBox::on_pointer_leave() {
    ListWidget::on_pointer_leave();
    on_hilite_changed();
}

void ListBox::paint(Lark::Graphics& g) {
    // The background goes down first so that the list's lines are painted over it.
    if (background_) g.draw_image(background_, 0, 0);
    ListWidget::paint(g);
}

}  // namespace tovre::larkui
