/*
 * Builds, animates and draws one board element. Both constructors draw an idle time, load the
 * kind's five pictures into its layers, and then place the element in a grid cell or at a line
 * index. Loading reads the game's settings and its image cache, so the game must already hold its
 * settings when an element is made. update runs the state machine: normal0 counts down, normal1
 * plays once over it, the active flag switches to and from active, and disappear is left to
 * finish. draw chooses layers from the state and hint flag, and takes positions from the cell or
 * the line.
 */
#include "glide/glide_element.h"

#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "glide/glide.h"
#include "glide/glide_line.h"
#include "larkui/sound_helpers.h"
#include "tovre/random.h"

namespace tovre::glide {

GlideElement::GlideElement(Glide& game, const math::Point2<int>& cell, int kind) : game_(&game), kind_(kind) {
    draw_idle_time();
    load_images();
    place_in_grid(cell);
}

GlideElement::GlideElement(Glide& game, GlideLine* line, int index, int kind) : game_(&game), kind_(kind) {
    draw_idle_time();
    load_images();
    place_in_line(line, index);
}

GlideElement::~GlideElement() = default;

void GlideElement::draw_idle_time() {
    const GlideSettings& s = game_->settings();
    // The idle time is spread linearly between the normal1 pause bounds by the ratio of rand to
    // random_max; for example, bounds 2 and 6 with a ratio of 0.25 give 3.
    const float r = float(tovre::rand()) / float(tovre::random_max);
    idle_timer_ = s.normal1_pause_min + r * (s.normal1_pause_max - s.normal1_pause_min);
}

void GlideElement::load_images() {
    const GlideSettings& s = game_->settings();
    const ElementDescription& description = s.elements[std::size_t(kind_)];
    for (int i = 0; i < state_count; ++i) {
        const std::size_t layer = std::size_t(i);
        images_[layer] = game_->image(s.cells_images_dir + "/" + description.id + "_" + state_names[layer]);
        // Frames are relaid as the state's rows_in_animation rows by the picture's own column
        // count; a picture that did not load skips this, but its layer still gets the null image.
        if (Lark::MemoryImage* picture = images_[layer].get())
            picture->set_cel_layout(std::int32_t(description.states[layer].rows_in_animation),
                                    picture->get_cel_columns());
        layers_[layer].set_image(images_[layer].get());
        layers_[layer].set_duration(description.states[layer].animation_time);
    }
    // Whatever state came before, the element restarts in normal0 with that layer playing.
    state_ = normal0;
    layers_[normal0].play();
}

void GlideElement::place_in_grid(const math::Point2<int>& cell) {
    in_line_ = false;
    cell_ = cell;
}

void GlideElement::place_in_line(GlideLine* line, int index) {
    in_line_ = true;
    line_ = line;
    line_index_ = index;
}

void GlideElement::set_state(int state) {
    state_ = state;
    layers_[std::size_t(state)].play();
    if (state == normal1) larkui::play_sound("data//sound//game//glide//normal1", false);
    else if (state == active) larkui::play_sound("data//sound//game//glide//active", false);
}

bool GlideElement::is_gone() const { return state_ == disappear && !layers_[disappear].is_playing(); }

void GlideElement::update(float dt) {
    larkui::AnimationSpot& current = layers_[std::size_t(state_)];
    current.update(dt);
    if (state_ == normal1) {
        // While normal1 plays once on top, normal0 keeps looping beneath it and is restarted
        // whenever it stops.
        if (!layers_[normal0].is_playing()) layers_[normal0].play();
        layers_[normal0].update(dt);
    }
    // The hint layer runs only in the two idle states; any other case stops it, so it starts from
    // its beginning when shown again.
    if (hinted_ && (state_ == normal0 || state_ == normal1)) {
        if (!layers_[hint_layer].is_playing()) layers_[hint_layer].play();
        layers_[hint_layer].update(dt);
    } else {
        layers_[hint_layer].stop();
    }
    // A finished normal0 layer turns into normal1 only once the idle timer has run out; a finished
    // normal1 returns to normal0 with a fresh idle time.
    if (!layers_[std::size_t(state_)].is_playing()) {
        if (state_ == normal0 && idle_timer_ <= 0.0f) {
            set_state(normal1);
            layers_[normal0].play();
        } else if (state_ == normal1) {
            set_state(normal0);
            draw_idle_time();
        }
    }
    // Looping layers are restarted here, but disappear is left stopped so is_gone turns true. The
    // active flag then wins over the other states, except disappear: set, it enters active;
    // cleared, it drops back to normal0.
    if (state_ != disappear) {
        if (!layers_[std::size_t(state_)].is_playing()) layers_[std::size_t(state_)].play();
        if (active_ && state_ != active) set_state(active);
        else if (!active_ && state_ == active) set_state(normal0);
    }
    // The timer counts down only in normal0, so time spent in normal1 or active is not counted.
    if (state_ == normal0) idle_timer_ -= dt;
}

// A layer whose frame differs in size from normal0's is centred on normal0's frame; for example, a
// 40 px base and a 48 px hint frame put the hint 4 px up and 4 px left.
void GlideElement::draw_layer(Lark::Graphics& g, int layer, bool additive) {
    larkui::AnimationSpot& spot = layers_[std::size_t(layer)];
    if (additive) spot.set_additive();
    Lark::MemoryImage* base = images_[normal0].get();
    Lark::MemoryImage* own = images_[std::size_t(layer)].get();
    const int w0 = base ? base->get_cel_width() : 0, h0 = base ? base->get_cel_height() : 0;
    const int w = own ? own->get_cel_width() : 0, h = own ? own->get_cel_height() : 0;
    if (!in_line_) {
        const math::Point2<int> origin = game_->cell_origin(cell_);
        spot.set_position({origin.x + (w0 - w) / 2, origin.y + (h0 - h) / 2});
        spot.draw(g);
        return;
    }
    // In a line, the layer is drawn once for each position given, which includes the wrapped
    // copies of a wrapping line.
    std::vector<math::Point2f> positions;
    line_->draw_positions(line_index_, w0, h0, positions);
    for (const math::Point2f& p : positions) {
        spot.set_float_position(p.x + float(w0 - w) * 0.5f, p.y + float(h0 - h) * 0.5f);
        spot.draw(g);
    }
}

// The hint overlay takes the place of the normal1 overlay; both are drawn additively over normal0.
void GlideElement::draw(Lark::Graphics& g) {
    if (hinted_ && (state_ == normal0 || state_ == normal1)) {
        draw_layer(g, normal0, false);
        draw_layer(g, hint_layer, true);
    } else if (state_ == normal1) {
        draw_layer(g, normal0, false);
        draw_layer(g, normal1, true);
    } else {
        draw_layer(g, state_, false);
    }
}

}  // namespace tovre::glide
