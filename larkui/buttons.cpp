// Buttons: the state machine, hit test, state sounds and the three looks.
#include "larkui/buttons.h"

#include "framework/font/font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/image.h"
#include "framework/graphics/memory_image.h"
#include "larkui/skin.h"
#include "larkui/sound_helpers.h"
#include "tovre/log.h"
#include "tovre/math/saturating_sum.h"

namespace tovre::larkui {

namespace {

// Index order matters: 0 normal, 1 active, 2 selected, 3 disabled. The image and look arrays below
// use the same indices, and the words also name the skin nodes "<node>/<word>" and
// "<node>/checked-<word>".
const char* const state_words[4] = {"normal", "active", "selected", "disabled"};

// The source rectangle covering the whole image, so that draw_image_stretched maps all of it onto
// the control's area; callers pass a non-null image.
Lark::IntRect whole(Lark::Image* image) { return Lark::IntRect{0, 0, image->get_width(), image->get_height()}; }

// A button's skin node that names no font.
const LogChannel& buttons_warning_log() {
    // A function-local static, built on the first warning.
    static const LogChannel channel("LarkUi.Buttons", log_warning);
    return channel;
}

// The middle of content of that size with its corner at `at`; clamped at
// the integer limits (a skin position may lie anywhere).
IntPoint button_centre(IntPoint at, IntSize content) {
    // For example, a corner at (10, 20) with content 100 x 30 gives the centre (60, 35); odd sizes
    // round the half down.
    return {tovre::math::saturating_sum(at.x, content.width / 2), tovre::math::saturating_sum(at.y, content.height / 2)};
}

}  // namespace

// ---------------------------------------------------------------- BasicButton

BasicButton::BasicButton(Control* parent, const std::string& node) : Control(parent, node) {
    // Every button shows the hand cursor.
    widget()->hand_cursor = true;
    Skin* skin = Skin::primary();
    // Without a skin or node there is no mask or sound: the hit test is the plain rectangle and
    // the button stays silent.
    if (!skin || node.empty()) return;
    // A mask is taken only when the skin's image is a MemoryImage with pixels and a positive size;
    // its pixels are copied into mask_.
    if (auto* mask = dynamic_cast<Lark::MemoryImage*>(skin->find_image(node + "/input_mask"))) {
        const std::uint32_t* bits = mask->get_bits();
        if (bits && mask->get_width() > 0 && mask->get_height() > 0) {
            mask_width_ = mask->get_width();
            mask_height_ = mask->get_height();
            // The product is formed in size_t, so large masks do not overflow int; a 40 x 20 mask
            // copies 800 pixels.
            mask_.assign(bits, bits + std::size_t(mask_width_) * std::size_t(mask_height_));
        }
    }
    // The sound path may hold "%state%", which play_state_sound fills in for each transition.
    if (skin->has_value(node + "/sound", "path")) sound_pattern_ = skin->file_path(node + "/sound");
}

BasicButton::~BasicButton() = default;

// A tooltip is offered only while the pointer is over the button; otherwise out is cleared so none
// shows.
void BasicButton::tooltip(boost::shared_ptr<Tooltip>& out) {
    if (activated_) {
        Control::tooltip(out);
    } else {
        out.reset();
    }
}

// The rectangle is tested first; with no mask, the whole rectangle counts.
bool BasicButton::hit_test(const IntPoint& point) const {
    if (!contains_point(point)) return false;
    if (mask_.empty()) return true;
    // The mask is read with the control's width as its row length; a point
    // beyond the mask's own pixels counts as outside.
    const IntPoint at = absolute_position();
    const int x = point.x - at.x;
    const int y = point.y - at.y;
    // For example, with control width 50 and mask width 40, the point (45, 3) is outside, and (10,
    // 2) reads index 2 x 50 + 10 = 110.
    const int row = dimensions().width;
    if (x < 0 || y < 0 || x >= mask_width_) return false;
    const std::size_t index = std::size_t(y) * std::size_t(row) + std::size_t(x);
    if (index >= mask_.size() || y >= mask_height_) return false;
    // Any nonzero top byte (the alpha of a 0xAARRGGBB pixel) counts as inside.
    return (mask_[index] & 0xFF000000u) != 0;
}

// Only cursor events are asked for; the others never reach handle_event.
void BasicButton::wants_event(EventResult& result, events::Event& event) {
    result.set(dynamic_cast<events::CursorEvent*>(&event) != nullptr);
}

// The result stays false unless this button took the event, so the event can go on to other
// controls.
void BasicButton::handle_event(EventResult& result, events::Event& event) {
    result.set(false);
    // If another control has already consumed the event, this button neither activates nor
    // presses, but it can still deactivate and finish a release.
    const bool taken = event.consumer() != nullptr && event.consumer() != this;
    // Moves drive the hover state, and activated_ keeps the hooks from firing twice: entering
    // calls on_activated once, and leaving (or a taken move) calls on_deactivated once.
    if (auto* move = dynamic_cast<PositionEvent*>(&event)) {
        const auto [x, y] = move->position();
        if (hit_test(IntPoint(x, y)) && !taken) {
            if (!activated_) {
                activated_ = true;
                on_activated();
            }
            result.set(true);
        } else if (activated_) {
            activated_ = false;
            on_deactivated();
        }
    } else if (auto* press = dynamic_cast<SelectPressEvent*>(&event)) {
        const auto [x, y] = press->position();
        if (!taken && hit_test(IntPoint(x, y))) {
            const bool was = pressed_;
            pressed_ = !pressed_;
            if (was) {
                on_deselected();
            } else {
                on_selected();
            }
            result.set(true);
        }
    } else if (auto* release = dynamic_cast<SelectReleaseEvent*>(&event)) {
        // A release counts only after a press. The click callback runs only if the release point
        // still hits the button, so dragging off before releasing gives no click but still
        // deselects.
        if (pressed_) {
            on_deselected();
            const auto [x, y] = release->position();
            if (hit_test(IntPoint(x, y)) && on_click_) on_click_();
            pressed_ = false;
            result.set(true);
        }
    }
}

// An empty pattern means no sound. Otherwise "%state%" is replaced by the state word, for example
// "selected".
void BasicButton::play_state_sound(const std::string& state) {
    if (sound_pattern_.empty()) return;
    TextVariables variables;
    set_text_variable(variables, "%state%", state);
    play_sound(replace_text_variables(variables, sound_pattern_), false);
}

// Derived looks override these hooks and call them first, so the sound plays before the image
// changes.
void BasicButton::on_selected() { play_state_sound("selected"); }
void BasicButton::on_deselected() { play_state_sound("deselected"); }
void BasicButton::on_activated() { play_state_sound("activated"); }
void BasicButton::on_deactivated() { play_state_sound("deactivated"); }

// ---------------------------------------------------------------- ImagePushButton

ImagePushButton::ImagePushButton(Control* parent, const std::string& node) : BasicButton(parent, node) {
    if (Skin* skin = Skin::primary())
        for (int s = 0; s < 4; ++s) images_[s] = skin->find_image(node + "/" + state_words[s]);
    // The button starts with the normal image.
    current_ = images_[0];
}

void ImagePushButton::draw(Lark::Graphics& g) {
    const IntSize size = dimensions();
    // When disabled, the button uses the disabled image if the skin has one; otherwise it keeps
    // the current state's image.
    Lark::Image* image = (is_enabled() || !images_[3]) ? current_ : images_[3];
    if (image) g.draw_image_stretched(image, Lark::IntRect{0, 0, size.width, size.height}, whole(image));
}

void ImagePushButton::on_selected() {
    BasicButton::on_selected();
    current_ = images_[2];
    request_redraw();
}

void ImagePushButton::on_deselected() {
    BasicButton::on_deselected();
    // After deselecting, the button returns to the active image if the pointer is still over it,
    // else to normal.
    current_ = images_[is_activated() ? 1 : 0];
    request_redraw();
}

void ImagePushButton::on_activated() {
    BasicButton::on_activated();
    // Re-entering while still pressed shows the selected image again.
    current_ = images_[is_pressed() ? 2 : 1];
    request_redraw();
}

void ImagePushButton::on_deactivated() {
    BasicButton::on_deactivated();
    current_ = images_[0];
    request_redraw();
}

// ---------------------------------------------------------------- ImageTextPushButton

ImageTextPushButton::ImageTextPushButton(Control* parent, const std::string& node) : BasicButton(parent, node) {
    Skin* skin = Skin::primary();
    if (!skin) return;
    // A "type" value selects a shared style: "big" gives "menu/buttons/big". Otherwise the node is
    // its own style.
    style_ = skin->has_value(node, "type") ? "menu/buttons/" + skin->string_value(node, "type") : node;
    set_dimensions(skin->dimensions(style_));
    if (skin->has_value(style_, "sound_path")) set_sound_path(skin->string_value(style_, "sound_path"));
    // The style's font is the default for each state, and a state's own font replaces it; a state
    // left with neither logs one warning.
    Lark::Font* base_font = skin->node_font(style_ + "/font");
    for (int s = 0; s < 4; ++s) {
        const std::string state_node = style_ + "/" + state_words[s];
        looks_[s].image = skin->find_image(state_node);
        looks_[s].color = skin->color(state_node);
        looks_[s].font = base_font;
        if (Lark::Font* f = skin->find_font(state_node + "/font")) looks_[s].font = f;
        if (!looks_[s].font)
            buttons_warning_log().entry() << "No " << state_words[s] << ".font for " << node << std::endl;
    }
    // tunable_ is set only when "multi_instances" is false.
    tunable_ = !skin->bool_value(node, "multi_instances");
    const std::string text_path = skin->string_value(node, "text_path");
    if (!text_path.empty()) text_ = skin->text("menu/buttons/" + text_path);
    current_ = normal;
    const IntSize size = dimensions();
    // A skin size of 0 x 0 makes the button size itself to its content, and the centre is
    // remembered so that later content changes keep it in place.
    auto_size_ = size.width == 0 && size.height == 0;
    if (auto_size_) {
        const IntSize content = content_size();
        const IntPoint at = position();
        centre_ = button_centre(at, content);
        set_dimensions(content);
    }
}

// An image's size wins over the text's; with neither an image nor text and a font, the size is 0 x
// 0.
IntSize ImageTextPushButton::content_size() const {
    const Look& look = looks_[current_];
    if (look.image) return IntSize(look.image->get_width(), look.image->get_height());
    if (!text_.empty() && look.font) return IntSize(look.font->string_width(text_), look.font->get_height());
    return IntSize(0, 0);
}

void ImageTextPushButton::set_text(const std::string& text) {
    text_ = text;
    request_redraw();
}

// While auto-sized, each proposed move recomputes the centre from the proposed corner and the
// current content.
void ImageTextPushButton::on_moving(IntPoint& proposed) {
    if (!auto_size_) return;
    const IntSize content = content_size();
    centre_ = button_centre(proposed, content);
}

// For example, a centre of (60, 35) with content now 80 x 20 gives the corner (20, 25).
void ImageTextPushButton::fit_to_content() {
    const IntSize content = content_size();
    set_dimensions(content);
    // The corner that centres the content; clamped at the integer limits
    // (a skin position may lie anywhere).
    const IntPoint at(tovre::math::saturating_difference(centre_.x, content.width / 2),
                      tovre::math::saturating_difference(centre_.y, content.height / 2));
    if (at.x != position().x || at.y != position().y) {
        // Moving would re-centre on the proposed place: keep the centre.
        const IntPoint centre = centre_;
        set_position(at);
        centre_ = centre;
    }
}

void ImageTextPushButton::draw(Lark::Graphics& g) {
    // Fitting on every draw applies text and state changes to the size and place before painting.
    if (auto_size_) fit_to_content();
    const IntSize size = dimensions();
    const bool enabled = is_enabled();
    // Disabled takes the image and colour from the disabled look, but the font from the current
    // state.
    Lark::Image* image = enabled ? looks_[current_].image : looks_[disabled].image;
    if (image) g.draw_image_stretched(image, Lark::IntRect{0, 0, size.width, size.height}, whole(image));
    if (text_.empty()) return;
    Lark::Font* font = looks_[current_].font;
    if (!font) {
        buttons_warning_log().entry() << "!m->current->font, base = " << skin_path() << std::endl;
        return;
    }
    g.set_font(font);
    g.set_color(enabled ? looks_[current_].color : looks_[disabled].color);
    // The text is centred: with size 100 x 30, text width 40, height 16 and ascent 12, it draws at
    // x 30 and baseline 12 + 7 = 19.
    g.draw_string(text_, (size.width - font->string_width(text_)) / 2,
                  font->get_ascent() + (size.height - font->get_height()) / 2);
}

void ImageTextPushButton::choose(State s) {
    current_ = s;
    request_redraw();
}

void ImageTextPushButton::on_selected() {
    BasicButton::on_selected();
    choose(selected);
}

void ImageTextPushButton::on_deselected() {
    BasicButton::on_deselected();
    choose(is_activated() ? active : normal);
}

void ImageTextPushButton::on_activated() {
    BasicButton::on_activated();
    choose(is_pressed() ? selected : active);
}

void ImageTextPushButton::on_deactivated() {
    BasicButton::on_deactivated();
    choose(normal);
}

// ---------------------------------------------------------------- ImageCheckButton

ImageCheckButton::ImageCheckButton(Control* parent, const std::string& node) : BasicButton(parent, node) {
    // Slots 0 to 3 hold the unchecked looks and 4 to 7 the checked ones, in state_words order.
    if (Skin* skin = Skin::primary()) {
        for (int s = 0; s < 4; ++s) {
            images_[s] = skin->find_image(node + "/" + state_words[s]);
            images_[s + 4] = skin->find_image(node + "/checked-" + state_words[s]);
        }
    }
    current_ = images_[0];
}

void ImageCheckButton::select_image() {
    // Within the checked or unchecked half, the priority is disabled, then pressed, then hovered,
    // then normal.
    const int base = checked_ ? 4 : 0;
    if (!is_enabled()) {
        current_ = images_[base + 3];
    } else if (is_pressed()) {
        current_ = images_[base + 2];
    } else if (is_activated()) {
        current_ = images_[base + 1];
    } else {
        current_ = images_[base];
    }
}

void ImageCheckButton::set_checked(bool checked) {
    // Setting the same value does nothing, and the toggle callback does not fire.
    if (checked == checked_) return;
    checked_ = checked;
    select_image();
    request_redraw();
    if (on_toggle_) on_toggle_(checked_);
}

void ImageCheckButton::draw(Lark::Graphics& g) {
    Lark::Image* image = (is_enabled() || !images_[3]) ? current_ : images_[3];
    // Drawn at its own size at the control's corner, not stretched.
    if (image) g.draw_image(image, 0, 0);
}

void ImageCheckButton::on_selected() {
    BasicButton::on_selected();
    select_image();
    request_redraw();
}

void ImageCheckButton::on_deselected() {
    BasicButton::on_deselected();
    select_image();
    // The check flips on every deselect. A release after a press always deselects, wherever it
    // lands, and so does a second press.
    set_checked(!checked_);
    request_redraw();
}

void ImageCheckButton::on_activated() {
    BasicButton::on_activated();
    select_image();
    request_redraw();
}

void ImageCheckButton::on_deactivated() {
    BasicButton::on_deactivated();
    select_image();
    request_redraw();
}

}  // namespace tovre::larkui
