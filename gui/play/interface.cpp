/*
 * Backs Interface with Impl_ and runs the lives panel. The constructor wires the four buttons to
 * their handlers and loads the layout and pictures from the skin. draw, called every frame, either
 * hides the buttons when no level can be played, or lays the panel out and paints it in a fixed
 * order: the differences frame, the background, the small ghosts, the overlay, the clock, the
 * tasks and the tip charge, then the frame and close button of a separate window. FoulsPanel keeps
 * one small ghost per life, and pop hands the last one to the big ghost. The box getters report
 * screen rectangles built with saturating sums.
 */
#include "gui/play/interface.h"

#include <cstdio>

#include "Core/campaign_player.h"
#include "Core/profiles.h"
#include "Core/session.h"
#include "framework/font/font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/app/draw_frame.h"
#include "gui/play/game_desktop.h"
#include "gui/play/ghost.h"
#include "gui/play/interface_impl.h"
#include "tovre/config/config_value.h"
#include "larkui/skin.h"
#include "logic/dynamic_obj.h"
#include "logic/game.h"
#include "logic/play_params.h"
#include "logic/services.h"
#include "tovre/math/float_to_int.h"
#include "tovre/math/parse_point.h"
#include "tovre/math/saturating_sum.h"

namespace tovre::varnok::gui {

namespace lg = logic;
using math::saturating_difference;
using math::saturating_int;
using math::saturating_sum;

const std::string g_interface_node = "menu/game/interface";

namespace {

// Limits how fast the shown clock catches up: at 5, a jump of 20 s takes 4 real seconds.
larkui::ConfigValueReadOnly<float> g_clock_speed_max("game_interface/@clock_speed_max", 5.0f);

// Throws when there is no primary skin, so FoulsPanel and Impl_ cannot be built without a layout.
larkui::Skin& skin() {
    larkui::Skin* s = larkui::Skin::primary();
    if (!s) throw std::runtime_error("The in-game interface needs the primary skin");
    return *s;
}

math::Point2f interface_skin_point(const std::string& node, const std::string& attribute) {
    // "x;y" read as two integers.
    const math::Point2f p = parse_point2f(skin().string_value(node, attribute));
    // Each coordinate goes through saturating_int<int>, so the point holds whole numbers.
    return {static_cast<float>(saturating_int<int>(p.x)), static_cast<float>(saturating_int<int>(p.y))};
}

}  // namespace

// Zero, negative and NaN give "00:00:00". Fractions are dropped: 3725.9 gives "01:02:05", and 100
// hours give "100:00:00".
std::string clock_text(float seconds) {
    const unsigned long s = seconds > 0.0f ? static_cast<unsigned long>(seconds) : 0ul;
    char text[64];
    std::snprintf(text, sizeof text, "%02lu:%02lu:%02lu", s / 3600, (s / 60) % 60, s % 60);
    return text;
}

// ---------------------------------------------------------------------------
// The ghost lives

FoulsPanel::FoulsPanel(GameDesktop* desktop, const std::string& node) : desktop_(desktop), path_(node) {
    // The layout and ghost parameters are read once here; the ghosts are built later, in
    // update_and_draw.
    larkui::Skin& s = skin();
    position_ = s.position(node);
    dimensions_ = s.dimensions(node);
    p0_ = interface_skin_point(node, "p0");
    p1_ = interface_skin_point(node, "p1");
    p2_ = interface_skin_point(node, "p2");
    const std::string ghost = node + "/ghost";
    speed_average_ = s.float_value(ghost, "speed_average");
    scale_time_ = s.float_value(ghost, "scale_time");
    wait_time_min_ = s.float_value(ghost, "wait_time_min");
    wait_time_max_ = s.float_value(ghost, "wait_time_max");
    time_animation_ = s.float_value(ghost, "time_animation");
    // Clamped to at least one row, since the value becomes a cel layout.
    num_rows_ = std::max(1, s.int_value(ghost, "num_rows"));
}

void FoulsPanel::update_and_draw(Lark::Graphics& g, float dt) {
    lg::Game& game = desktop_->game();
    // This only tops up. When the game's lives fall, ghosts leave only through pop.
    while (ghosts_.size() < game.lives()) {
        auto ghost = std::make_shared<Ghost>(desktop_, scale_time_);
        boost::shared_ptr<Lark::MemoryImage> image = skin().image_ptr("data/gui/images/ghost");
        // Without the picture, the ghost is still kept, so the count still matches the lives.
        if (image) {
            image->set_cel_layout(num_rows_, 1);
            ghost->set_image(image, time_animation_, p0_, p1_, p2_);
        }
        ghost->set_motion(speed_average_, wait_time_min_, wait_time_max_, 5);
        ghosts_.push_back(ghost);
    }
    // Every ghost's speed factor follows the game's error level and is reset only when it differs.
    const float error = game.bad_clicks().error();
    for (const auto& ghost : ghosts_) {
        ghost->update(dt);
        if (ghost->speed_factor() != error) ghost->set_speed_factor(error);
    }
    // All ghosts are updated before any is drawn.
    for (const auto& ghost : ghosts_) ghost->draw(g);
}

// If the game's lives have not fallen by the next update_and_draw, a fresh ghost takes the popped
// one's place.
std::shared_ptr<Ghost> FoulsPanel::pop() {
    if (ghosts_.empty()) return {};
    std::shared_ptr<Ghost> last = ghosts_.back();
    ghosts_.pop_back();
    return last;
}

IntBox FoulsPanel::box() const {
    return {position_.x, position_.y, saturating_sum(position_.x, dimensions_.width),
            saturating_sum(position_.y, dimensions_.height)};
}

// ---------------------------------------------------------------------------
// Construction

Interface::Impl_::Impl_(Interface& owner_, GameDesktop& desktop_)
    : owner(&owner_),
      desktop(&desktop_),
      menu_button(&desktop_, g_interface_node + "/menu"),
      campaign_button(&desktop_, g_interface_node + "/campaign"),
      tip_button(&desktop_, g_interface_node + "/tip"),
      close_button(&desktop_, g_interface_node + "/close_dyn_obj"),
      tasks_list(&desktop_, g_interface_node + "/tasks_list"),
      fouls(&desktop_, g_interface_node + "/fouls") {
    // The button members and fouls are built in the list above, and fouls calls skin() too, so a
    // missing skin throws before this line.
    larkui::Skin& s = skin();
    // Empty until set_on_menu, and then a click does nothing.
    menu_button.set_on_click([this] {
        if (menu_callback) menu_callback();
    });
    campaign_button.set_on_click([this] { on_campaign(); });
    tip_button.set_on_click([this] { on_tip(); });
    close_button.set_on_click([this] { on_close(); });
    // draw shows the close button only while a separate window is open.
    close_button.hide();

    // The one-second looped animation matches the 0-to-1 charge that draw passes to set_time. The
    // row count comes from the skin and is at least 1.
    tip_strip = image("data\\Gui\\Buttons\\tip-progress");
    if (tip_strip) {
        tip_strip->set_cel_layout(std::max(1, s.int_value(g_interface_node + "/tip", "animation_rows")), 1);
        tip_progress.set_image(tip_strip.get());
    }
    tip_progress.set_duration(1.0f);
    tip_progress.set_looped(true);
    tip_progress.set_position(s.position(g_interface_node + "/tip"));
    tip_progress.play();

    position = s.position(g_interface_node);
    // A skin with no background value gives an empty path, which image() turns into no picture.
    background = image(s.string_value(g_interface_node, "background"));
    overlay = image("data/Gui/backgrounds/interface1");
    differences_frame = image("data/Gui/backgrounds/frame");

    clock.set_font(s.node_font(g_interface_node + "/time/font"));
    clock.set_color(s.color(g_interface_node + "/time"));
    clock.set_position(s.position(g_interface_node + "/time"));
    clock.set_centered();
}

// Both an empty path and a load that throws give an empty pointer, and draw skips empty pictures.
boost::shared_ptr<Lark::MemoryImage> Interface::Impl_::image(const std::string& path) {
    if (path.empty()) return {};
    try {
        return images.skin_image(path);
    } catch (const std::exception&) {
        // A missing picture is drawn as nothing.
        return {};
    }
}

Interface::Interface(GameDesktop& desktop) : impl_(std::make_unique<Impl_>(*this, desktop)) {}
Interface::~Interface() = default;

// ---------------------------------------------------------------------------
// Buttons

void Interface::Impl_::on_campaign() {
    // The autosave comes first, so the level end sees the saved state.
    desktop->autosave_if_running();
    // A screen that set no level end has nowhere to go: nothing happens.
    if (level_end_callback) level_end_callback();
}

void Interface::Impl_::on_tip() {
    const std::vector<lg::MaterialObj*> objects = desktop->game().use_tip();
    desktop->show_tip(objects);
}

void Interface::Impl_::on_close() {
    // When the separate window's object is gone, the lock fails and nothing happens.
    if (const auto obj = desktop->game().dyn_obj_in_separate_window().lock()) obj->switch_to_next_state();
}

void Interface::Impl_::set_buttons_shown(bool shown) {
    menu_button.set_shown(shown);
    campaign_button.set_shown(shown);
    tip_button.set_shown(shown);
    // Showing does not bring the close button back; draw decides that from the separate window.
    if (!shown) close_button.hide();
}

// ---------------------------------------------------------------------------
// Drawing

void Interface::Impl_::update_clock(Lark::Graphics& g, float frame_dt) {
    // The target is 0 when there is no profile, level id or campaign player.
    float target = 0.0f;
    const core::LevelID* id = desktop->level_id();
    if (const auto profile = desktop->session().profile(); profile && id)
        if (core::CampaignPlayer* player = profile->campaign_player().get()) target = player->level_time(*id);
    const float step = frame_dt * g_clock_speed_max.value();
    // shown_time starts at -1, so the first draw jumps straight to the target. After that it
    // climbs one step per frame and snaps when it would pass the target or when the target falls
    // below it. Example: shown 10, target 30, frame_dt 0.5 gives a step of 2.5 and shows 12.5.
    if (shown_time < 0.0f || shown_time + step >= target)
        shown_time = target;
    else
        shown_time += step;
    clock.set_text(clock_text(shown_time));
    // The text width changes as the digits change, so the size is reset every frame.
    clock.set_size(clock.text_size());
    clock.draw(g);
}

void Interface::Impl_::draw(Lark::Graphics& g, float game_dt, float frame_dt) {
    lg::Game& game = desktop->game();
    // With the desktop disabled, in editor mode or with no level, nothing of the panel is drawn
    // and every button is hidden.
    if (!desktop->is_enabled() || game.editor_mode() != 0 || !desktop->has_level_id()) {
        set_buttons_shown(false);
        tip_progress_drawn = false;
        return;
    }
    // Only a full charge of exactly 1.0 shows and enables the tip button; below that its charge
    // animation is drawn instead.
    const bool charged = game.tip_charge() == 1.0f;
    tip_button.set_shown(charged);
    tip_button.set_enabled(charged);
    menu_button.set_shown(true);
    campaign_button.set_shown(true);

    // Drawn at the screen origin first, so it lies under the panel.
    if (game.level_marking().play_params().play_mode() == lg::PlayMode::search_differences && differences_frame)
        g.draw_image(differences_frame.get(), 0, 0);
    if (background) g.draw_image(background.get(), position.x, position.y);
    // The ghosts move with game time, while the clock below moves with real time.
    fouls.update_and_draw(g, game_dt);
    if (overlay) g.draw_image(overlay.get(), position.x, position.y);
    update_clock(g, frame_dt);
    tasks_list.update_and_draw(g, game_dt);
    tip_progress_drawn = !charged;
    if (!charged) {
        tip_progress.set_time(game.tip_charge());
        tip_progress.draw(g);
    }

    if (const auto obj = game.dyn_obj_in_separate_window().lock(); obj && obj->shape()) {
        math::RectF r;
        obj->shape()->bounds(r);
        const int left = saturating_int<int>(r.left), top = saturating_int<int>(r.top);
        const int right = saturating_int<int>(r.right), bottom = saturating_int<int>(r.bottom);
        const auto frame = image("data//gui//backgrounds//dyn_obj_frame");
        draw_frame_fitted(g, frame.get(), left, top, right, bottom);
        const math::Point2<int> offset = skin().offset(g_interface_node + "/close_dyn_obj");
        // The close button sits inside the frame's top-right corner. Right 800, width 32, offset
        // (8, 6) and top 100 give (760, 106).
        close_button.set_position(
            {saturating_difference(saturating_difference(right, close_button.dimensions().width), offset.x),
             saturating_sum(top, offset.y)});
        close_button.set_shown(true);
    } else {
        close_button.hide();
    }

    const bool ghost = desktop->is_ghost_alive();
    // The menu and the campaign button are disabled while any ghost renderer lives.
    menu_button.set_enabled(!ghost);
    campaign_button.set_enabled(!ghost);
}

// ---------------------------------------------------------------------------
// The interface's operations

void Interface::draw(Lark::Graphics& g, float game_dt, float frame_dt) { impl_->draw(g, game_dt, frame_dt); }
void Interface::set_on_menu(std::function<void()> callback) { impl_->menu_callback = std::move(callback); }
void Interface::set_on_level_end(std::function<void()> callback) {
    impl_->level_end_callback = std::move(callback);
}
bool Interface::leave_level() {
    if (!impl_->level_end_callback) return false;
    impl_->level_end_callback();
    return true;
}
void Interface::hide_buttons() { impl_->set_buttons_shown(false); }
larkui::Control& Interface::tip_button() { return impl_->tip_button; }
std::shared_ptr<Ghost> Interface::pop_ghost() { return impl_->fouls.pop(); }
void Interface::clear_tasks_list() { impl_->tasks_list.clear(); }

// True only on a pixel of the background bitmap with nonzero alpha. Without a background, or
// outside it, the answer is false.
bool Interface::is_over_panel(const larkui::IntPoint& point) const {
    Lark::MemoryImage* bg = impl_->background.get();
    if (!bg) return false;
    const int dx = saturating_difference(point.x, impl_->position.x);
    const int dy = saturating_difference(point.y, impl_->position.y);
    if (dx < 0 || dy < 0 || dx >= bg->get_width() || dy >= bg->get_height()) return false;
    const uint32_t* bits = bg->get_bits();
    if (!bits) return false;
    return (bits[static_cast<std::size_t>(dy) * static_cast<std::size_t>(bg->get_width()) +
                 static_cast<std::size_t>(dx)] >>
            24) != 0;
}

IntBox Interface::panel_box() const {
    const Lark::MemoryImage* bg = impl_->background.get();
    // Without a background the box is empty at the panel's position.
    const int w = bg ? bg->get_width() : 0, h = bg ? bg->get_height() : 0;
    return {impl_->position.x, impl_->position.y, saturating_sum(impl_->position.x, w),
            saturating_sum(impl_->position.y, h)};
}

IntBox Interface::tasks_list_box() const {
    const TasksListPanel& t = impl_->tasks_list;
    return {t.x(), t.y(), saturating_sum(t.x(), t.width()), saturating_sum(t.y(), t.height())};
}

IntBox Interface::tip_button_box() const {
    const larkui::IntPoint p = impl_->tip_button.position();
    const larkui::IntSize d = impl_->tip_button.dimensions();
    return {p.x, p.y, saturating_sum(p.x, d.width), saturating_sum(p.y, d.height)};
}

IntBox Interface::clock_box() const {
    const larkui::StringSpot& c = impl_->clock;
    return {c.left(), c.top(), saturating_sum(c.left(), c.width()), saturating_sum(c.top(), c.height())};
}

IntBox Interface::fouls_box() const { return impl_->fouls.box(); }

int Interface::task_element_count() const { return static_cast<int>(impl_->tasks_list.elements().size()); }

int Interface::task_element_alpha(int n) const {
    auto it = impl_->tasks_list.elements().begin();
    // The walk from begin is linear in n.
    std::advance(it, n);
    return static_cast<int>(it->alpha);
}

}  // namespace tovre::varnok::gui
