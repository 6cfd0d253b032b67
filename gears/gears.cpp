// The gears game: building the board, input, the per-step update and drawing.
// The board's queries are in gears_board.cpp, the edit mode in gears_edit.cpp.
#include "gears/gears.h"

#include <boost/make_shared.hpp>
#include <cstdint>
#include <map>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gears/gears_board.h"
#include "gears/gears_sounds.h"
#include "larkui/skin.h"
#include "larkui/sound_helpers.h"
#include "tovre/exception.h"
#include "tovre/profiler.h"

namespace tovre::gears {

namespace {

// The file name given in error locations thrown by create.
constexpr const char* kFile = "gears\\Gears";

// Gives a null pointer both when no primary skin exists and when the skin lacks the picture, so
// one null check covers both.
boost::shared_ptr<Lark::MemoryImage> skin_image(const std::string& path, bool no_cache) {
    larkui::Skin* skin = larkui::Skin::primary();
    return skin ? skin->image_ptr(path, no_cache) : boost::shared_ptr<Lark::MemoryImage>();
}

}  // namespace

Gears::Gears() : impl_(std::make_unique<Impl_>(this)) {}

// -1 means no rotation sound was started.
Gears::~Gears() {
    if (impl_->rotation_sound != -1) larkui::stop_sound(impl_->rotation_sound);
}

// Clears the old board first. It throws unless the settings really are GearsSettings.
void Gears::create(boost::shared_ptr<larkui::MiniGameSettingsBase> base) {
    static const char function[] = "tovre::gears::Gears::create";
    clear();
    Impl_& board = *impl_;
    board.settings_ = boost::dynamic_pointer_cast<GearsSettings>(base);
    if (!board.settings_)
        throw_runtime_error_at(SourceLocation{kFile, __LINE__, function}, "The gears game needs gears settings");
    GearsSettings& settings = *board.settings_;
    settings.check_gear_types();

    // Every point starts with an empty gear pointer, so it is free.
    board.points.assign(settings.points.size(), AxisPoint{});
    for (std::size_t i = 0; i < settings.points.size(); ++i) board.points[i].position = settings.points[i];

    const auto start = boost::make_shared<Gear>(this, settings.start_gear);
    const auto finish = boost::make_shared<Gear>(this, settings.finish_gear);
    board.gears.push_back(start);
    board.gears.push_back(finish);
    // This runs before start_point and finish_point are used to index points.
    settings.check_ends();
    AxisPoint& start_at = board.points[settings.start_point];
    AxisPoint& finish_at = board.points[settings.finish_point];
    // Each point's weak pointer is set first, then the gear is attached and put directly on its
    // point.
    start_at.gear = start;
    start->attach_to(start_at);
    finish_at.gear = finish;
    finish->attach_to(finish_at);
    start->place_at(start_at);
    finish->place_at(finish_at);
    // on_update reads this copy; remove_free_points renumbers it together with the settings.
    board.start_point = static_cast<int>(settings.start_point);
    board.start_speed = settings.start_speed;

    // The loose gears: a column in the middle of their area, the largest
    // first (among equal radii the later type first).
    std::multimap<float, unsigned> by_radius;
    unsigned total = 0;
    for (unsigned i = 0; i < settings.gear_types.size(); ++i)
        if (settings.gear_counts[i] > 0) {
            // Keyed by outer radius. Equal radii keep their insertion order, so walking the map
            // backwards puts the larger radius first and, among equal radii, the later type first.
            by_radius.emplace(settings.outer_radius(i), i);
            total += settings.gear_counts[i];
        }
    if (!by_radius.empty()) {
        const float r_max = by_radius.rbegin()->first, r_min = by_radius.begin()->first;
        // Integer sums of the area's corners (in 64 bits: no overflow).
        const float x = static_cast<float>(static_cast<std::int64_t>(settings.field_min.x) + settings.field_max.x) * 0.5f;
        // The first centre sits one largest radius below the top, so the largest gear fits inside.
        float y = static_cast<float>(settings.field_min.y) + r_max;
        const float height = static_cast<float>(static_cast<std::int64_t>(settings.field_max.y) - settings.field_min.y);
        // The centres are spaced so the last, smallest gear touches the bottom. Example: height
        // 500, r_max 60, r_min 20, 5 gears gives step 420 / 4 = 105, and the last centre is at
        // min.y + 480, which is 20 above the bottom. A single gear divides by 1 and stays at the
        // top.
        const float step = (height - r_max - r_min) / static_cast<float>(total > 1 ? total - 1 : 1);
        for (auto it = by_radius.rbegin(); it != by_radius.rend(); ++it)
            for (unsigned k = 0; k < settings.gear_counts[it->second]; ++k) {
                const auto gear = boost::make_shared<Gear>(this, it->second);
                gear->set_position({x, y});
                board.gears.push_back(gear);
                y = y + step;
            }
    }

    const std::string axis = settings.gears_images_dir + "/axis";
    const std::string busy = settings.gears_images_dir + "/axis_busy";
    board.axis_image = skin_image(axis, false);
    if (!board.axis_image)
        throw_runtime_error_at(SourceLocation{kFile, __LINE__, function}, "Could not load image: " + axis);
    board.busy_axis_image = skin_image(busy, false);
    if (!board.busy_axis_image)
        throw_runtime_error_at(SourceLocation{kFile, __LINE__, function}, "Could not load image: " + busy);

    // A board built again keeps one rotation sound.
    if (board.rotation_sound != -1) larkui::stop_sound(board.rotation_sound);
    // A looping sound. The handle is kept so the destructor or a later create can stop it.
    board.rotation_sound = larkui::play_sound(sounds::rotation, true);
    // The border is optional; an empty name means none is drawn.
    board.border_image =
        settings.field_border.empty() ? boost::shared_ptr<Lark::MemoryImage>() : skin_image(settings.field_border, true);
}

// Without settings, on_update does nothing and draw shows only the mode label.
void Gears::clear() {
    impl_->gears.clear();
    impl_->made_shadows.clear();
    impl_->settings_.reset();
}

// Without settings nothing can be caught. In edit mode the free points are removed after the
// catch.
bool Gears::on_select_press() {
    const boost::shared_ptr<Gear> gear = impl_->settings_ ? impl_->gear_under_cursor() : nullptr;
    if (gear) gear->on_catch();
    if (impl_->mode == edit_mode && impl_->settings_) impl_->remove_free_points();
    return gear != nullptr;
}

void Gears::on_select_release() {
    for (const boost::shared_ptr<Gear>& gear : impl_->gears) {
        if (!gear->dragging) continue;
        // In edit mode, a release where the gear has no drop target adds a point at the gear's
        // position before on_release is called.
        if (impl_->mode == edit_mode && impl_->drop_target(*gear) < 0) impl_->add_point(gear->position);
        gear->on_release();
        return;
    }
}

bool Gears::is_complete() { return impl_->is_complete(); }

// All gears update first, then the start gear turns by dt times speed: 0.02 s at speed 1.5 gives
// 0.03. The index is checked because edit mode can renumber or remove points. No rotation happens
// while the start point holds no gear.
void Gears::on_update(float dt) {
    static const char name[] = "Gears::on_update()";
    ProfileScope scope(name);
    Impl_& board = *impl_;
    if (!board.settings_) return;
    // The list does not change while the gears update.
    for (const boost::shared_ptr<Gear>& gear : board.gears) gear->update(dt);
    if (board.start_point >= 0 && static_cast<std::size_t>(board.start_point) < board.points.size()) {
        const boost::shared_ptr<Gear> start = board.points[static_cast<std::size_t>(board.start_point)].occupant();
        if (start && board.start_speed != 0.0f) start->rotate(dt * board.start_speed);
    }
}

void Gears::draw(Lark::Graphics& graphics) {
    Impl_& board = *impl_;
    board.draw_mode_label(graphics);
    if (!board.settings_) return;

    // Points a gear would be dropped on show the busy picture.
    std::vector<bool> marked(board.points.size(), false);
    // A point is marked busy while any gear would be dropped on it now.
    for (const boost::shared_ptr<Gear>& gear : board.gears) {
        const int t = board.drop_target(*gear);
        if (t >= 0) marked[static_cast<std::size_t>(t)] = true;
    }
    for (std::size_t i = 0; i < board.points.size(); ++i) {
        Lark::MemoryImage* picture =
            (!board.points[i].is_free() || marked[i]) ? board.busy_axis_image.get() : board.axis_image.get();
        if (!picture) continue;
        // Each picture is centred on its point.
        graphics.draw_image_at_float(picture, board.points[i].position.x - static_cast<float>(picture->get_width()) / 2.0f,
                                     board.points[i].position.y - static_cast<float>(picture->get_height()) / 2.0f);
    }

    // Gears on points lie under the border, loose and held gears above it.
    for (const boost::shared_ptr<Gear>& gear : board.gears)
        if (gear->state != Gear::State::free) gear->draw_shadow(graphics);
    for (const boost::shared_ptr<Gear>& gear : board.gears)
        if (gear->state != Gear::State::free) gear->draw(graphics);
    if (board.border_image) graphics.draw_image(board.border_image.get(), 0, 0);
    // Each loose gear draws its shadow and then itself, so later gears in the list cover earlier
    // ones.
    for (const boost::shared_ptr<Gear>& gear : board.gears)
        if (gear->state == Gear::State::free) {
            gear->draw_shadow(graphics);
            gear->draw(graphics);
        }
}

}  // namespace tovre::gears
