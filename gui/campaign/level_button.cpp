/*
 * Loads the button's two pictures by id through the primary skin and keeps an opacity that update
 * moves toward 255 or 0 depending on the open flag. Drawing uses the picture that matches the
 * cursor state, tinted by that opacity, or an outline when there is no picture. The state handlers
 * pass the base button's sounds and redraws on only while the button is open, and entering and
 * pressing only at full opacity. Full opacity is reached exactly, because update clamps it to 255.
 */
#include "gui/campaign/level_button.h"

#include <algorithm>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "tovre/config/config_value.h"
#include "larkui/skin.h"
#include "tovre/file.h"
#include "tovre/log.h"

namespace tovre::varnok::gui {

namespace {

larkui::ConfigValueReadOnly<bool> g_button_draw_control_rect("debug/@draw_control_rect", false);
// Written into the configuration file; nothing reads it.
larkui::ConfigValueReadOnly<bool> g_draw_level_dynamic_shine("campaign_screen/@draw_level_dynamic_shine", false);

const char* const kImagePrefix = "data/Gui/Buttons/Levels/";
const char* const kSoundPattern = "data/gui/sound/level_button_%state%.ogg";

const LogChannel& button_log() {
    static const LogChannel channel("Varnok.LevelButton", log_error);
    return channel;
}

// Gives null when there is no primary skin, and the button then draws its outline instead.
boost::shared_ptr<Lark::MemoryImage> load(const std::string& path) {
    larkui::Skin* skin = larkui::Skin::primary();
    return skin ? skin->image_ptr(path, true) : nullptr;
}

}  // namespace

LevelButton::LevelButton(larkui::Control* parent, const std::string& skin_path, const std::string& level_button_id)
    : BasicButton(parent, skin_path), name_(level_button_id) {
    (void)g_draw_level_dynamic_shine;
    // The id names picture files: a name that could leave the buttons'
    // folder gets none.
    if (tovre::is_safe_path_name(name_) && name_.find(':') == std::string::npos) {
        const std::string prefix = kImagePrefix + name_;
        normal_ = load(prefix + "-normal");
        active_ = load(prefix + "-normal-active");
        // This name is tried only when the plain name gives no picture.
        if (!active_) active_ = load(prefix + "-normal-active ");
    } else {
        button_log().entry() << "Refused the level button id \"" << name_ << "\" as a picture name" << std::endl;
    }
    set_sound_path(kSoundPattern);
}

LevelButton::~LevelButton() = default;

void LevelButton::set_open(bool open) {
    // Setting the same value again requests no redraw.
    if (open == open_) return;
    open_ = open;
    request_redraw();
}

void LevelButton::update(float dt) {
    // The rate is 255 per second whatever the step: two steps of 0.5 take the opacity from 0 to
    // 255, and ten steps of 0.1 do the same.
    const float d = dt * 255.0f;
    alpha_ = open_ ? std::min(255.0f, alpha_ + d) : std::max(0.0f, alpha_ - d);
}

void LevelButton::draw_on(Lark::Graphics& g) {
    const larkui::IntPoint at = position();
    // The debug outline uses the box from before this draw, which the picture branch may resize
    // below.
    if (g_button_draw_control_rect.value()) {
        g.push_state();
        g.set_color(Lark::Color(255, 255, 255, 255));
        g.draw_rect(at.x, at.y, dimensions().width, dimensions().height);
        g.pop_state();
    }
    if (alpha_ != 0.0f) {
        // With the cursor over the button but no active picture, drawing falls through to the
        // outline even when a normal picture is loaded.
        Lark::MemoryImage* image = (is_activated() ? active_ : normal_).get();
        if (image) {
            // The clickable box follows the picture.
            set_dimensions({image->get_cel_width(), image->get_cel_height()});
            g.push_state();
            // The clip keeps the drawing to one cel of the picture.
            g.set_clip_rect(at.x, at.y, dimensions().width, dimensions().height);
            g.set_tint_images(true);
            g.set_color(Lark::Color(255, 255, 255, static_cast<int>(alpha_)));
            g.draw_image(image, at.x, at.y);
            g.pop_state();
            return;
        }
    }
    // An open button still at opacity 0, as in the frame before its first update, draws the
    // outline; a closed one draws nothing.
    if (!open_) return;
    // The outline's box also becomes the clickable box.
    set_dimensions({50, 50});
    g.push_state();
    g.set_color(is_activated() ? Lark::Color(255, 0, 0, 255) : Lark::Color(0, 255, 0, 255));
    g.draw_rect(at.x, at.y, 50, 50);
    g.pop_state();
}

void LevelButton::on_selected() {
    if (open_ && alpha_ == 255.0f) BasicButton::on_selected();
}

void LevelButton::on_deselected() {
    // Leaving needs only the open flag, so a button entered at full opacity still gets its leave
    // event while it stays open.
    if (open_) BasicButton::on_deselected();
}

void LevelButton::on_activated() {
    if (!open_ || alpha_ != 255.0f) return;
    BasicButton::on_activated();
    request_redraw();
}

void LevelButton::on_deactivated() {
    if (!open_) return;
    BasicButton::on_deactivated();
    request_redraw();
}

}  // namespace tovre::varnok::gui
