// One piece of the glide board: a kind and five animation layers, one per
// picture ("normal0", "normal1", "active", "disappear", "hint"), each a strip
// of frames stacked vertically. It lives in a grid cell or, while its row or
// column moves, at an index of a line.
//
// States: 0 normal0 (loops; when its idle timer has run out, normal1 plays
// once over it, drawn additively), 1 normal1, 2 active (part of the match
// preview; loops), 3 disappear (plays once; then the element is gone). The
// hint layer is drawn additively over normal0 while the element is hinted
// in state 0 or 1.
#pragma once

#include <array>
#include <boost/shared_ptr.hpp>
#include <cstdint>

#include "glide/glide_settings.h"
#include "larkui/spots.h"
#include "tovre/math/point2.h"

namespace Lark {
class Graphics;
class MemoryImage;
}  // namespace Lark

namespace tovre::glide {

class Glide;
class GlideLine;

class GlideElement {
public:
    enum State { normal0 = 0, normal1 = 1, active = 2, disappear = 3 };
    static constexpr int hint_layer = 4;

    // An element in the grid at the cell.
    GlideElement(Glide& game, const math::Point2<int>& cell, int kind);
    // An element made inside a falling line at the index.
    GlideElement(Glide& game, GlideLine* line, int index, int kind);
    ~GlideElement();
    GlideElement(const GlideElement&) = delete;
    GlideElement& operator=(const GlideElement&) = delete;

    void update(float dt);
    void draw(Lark::Graphics& g);
    // The state's layer plays from its start (normal1 and active with their sounds).
    void set_state(int state);
    // Disappeared: in state 3 and its layer has stopped.
    bool is_gone() const;
    void set_active(bool on) { active_ = on; }
    void set_hinted(bool on) { hinted_ = on; }
    void place_in_grid(const math::Point2<int>& cell);
    void place_in_line(GlideLine* line, int index);

    int kind() const { return kind_; }
    int state() const { return state_; }
    bool is_active() const { return active_; }
    bool is_hinted() const { return hinted_; }
    const math::Point2<int>& cell() const { return cell_; }
    GlideLine* line() const { return line_; }
    int line_index() const { return line_index_; }
    float idle_timer() const { return idle_timer_; }
    const larkui::AnimationSpot& layer(int i) const { return layers_[std::size_t(i)]; }
    // The picture of layer i (shared by every element of the kind).
    Lark::MemoryImage* image(int i) const { return images_[std::size_t(i)].get(); }

private:
    void load_images();
    void draw_idle_time();
    void draw_layer(Lark::Graphics& g, int layer, bool additive);

    Glide* game_;
    int kind_;
    bool in_line_ = false;
    math::Point2<int> cell_;
    GlideLine* line_ = nullptr;
    int line_index_ = 0;
    int state_ = normal0;
    std::array<boost::shared_ptr<Lark::MemoryImage>, state_count> images_;
    std::array<larkui::AnimationSpot, state_count> layers_;
    bool active_ = false;
    float idle_timer_ = 0.0f;
    bool hinted_ = false;
};

}  // namespace tovre::glide
