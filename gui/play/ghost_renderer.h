// The big foul ghost over the playfield. A foul hands one of the
// interface's small ghosts to a new GhostRenderer: the ghost takes the big
// picture (fitted to half the playfield when larger), grows from its small
// size to full size and roams the whole playfield with a waving life bar at
// the bottom. Each click on an opaque pixel of the grown ghost takes
// "game/@ghost_click_damage" of its life and speeds it up for a while; at
// no life left it fades out and the renderer expires. While it has life the
// level clock runs "game/@ghost_time_k" times as fast. While any ghost
// renderer lives the desktop is not in normal mode: clicks do not reach the
// logic and the mission-failed dialog waits.
//
//   if (auto r = make_ghost_renderer(desktop, desktop.interface().pop_ghost()))
//       desktop.add_renderer(r);
//   r->on_click(x, y);     // every playfield click while it lives
//
// Main thread only.
#pragma once

#include <memory>

#include "gui/app/images_cache.h"
#include "gui/play/basic_renderer.h"
#include "gui/play/interface.h"

namespace tovre::varnok::gui {

class Ghost;

class GhostRenderer : public BasicRenderer {
public:
    // The ghost must not be null (make_ghost_renderer checks).
    GhostRenderer(PlayContext& context, std::shared_ptr<Ghost> ghost);
    // Gives the desktop its normal mode back when no other ghost renderer lives.
    ~GhostRenderer() override;

    // Grown to full size and life above 0.
    virtual bool is_clickable() const;
    // On a pixel of the ghost's first frame with alpha of at least
    // "game/@ghost_alpha_threshold" (scale and wave ignored).
    bool hit_test(int x, int y) const;
    // A left click at the screen point: a miss sound, or damage.
    virtual void on_click(int x, int y);

    bool is_expired() override;
    void draw(Lark::Graphics& g) override;
    void draw_shadow(Lark::Graphics&) override {}
    void update(float dt) override;
    bool predicate() override { return true; }

    float life() const { return life_; }
    float speed_factor() const { return k_; }
    const std::shared_ptr<Ghost>& ghost() const { return ghost_; }

    // The life bar's slide offset, shared by all ghost renderers (150 at
    // start): it slides in while a ghost has life and out after.
    static int bar_offset();
    static void set_bar_offset(int offset);

private:
    std::shared_ptr<Ghost> ghost_;
    float life_ = 1.0f;
    float k_ = 1.0f;
    float timer_ = 0.0f;
    core::ImagesCache images_;
};

// A renderer for the ghost, or none when there is no ghost.
std::shared_ptr<GhostRenderer> make_ghost_renderer(PlayContext& context, std::shared_ptr<Ghost> ghost);

// The big picture fitted to a playfield (w, h): the image itself when its
// cel is smaller both ways; else a copy scaled by min(w / 2 / cel width,
// h / 2 / cel height), its width truncated and its height rounded.
boost::shared_ptr<Lark::MemoryImage> fit_ghost_image(const boost::shared_ptr<Lark::MemoryImage>& image, int w,
                                                     int h);

// A small ghost as the interface's fouls box holds one for each life: the
// picture "data/gui/images/ghost" roaming the box (skin
// "menu/game/interface/fouls"); empty without the picture.
std::shared_ptr<Ghost> make_small_ghost(PlayContext& context);

}  // namespace tovre::varnok::gui
