// The darkness of a dark level. A level that names a darkening picture
// gets a full-screen layer over its scene, opened where lights are: round
// each burning light source, round extra light points the tutor asks for,
// and round the mouse while the player carries the "torch". The layer is
// recomputed only when a light changes and drawn once per frame.
//
// Two ways of drawing, by the user's 3D setting ("screen/@acceleration_3d"):
//  - 3D: the level's darkening picture is a light map; lights are added onto
//    a copy of it and the result multiplies the scene (draw mode 2);
//  - software: the fixed half-dark picture "darkening_software" is copied
//    and every light pixel at least "Lighting/@software_lighting_color_threshold"
//    grey makes its pixel wholly transparent; drawn normally.
//
//   Lighting light(desktop);
//   light.set_darkening_image("data/gui/images/darkening_cellar");
//   light.on_init_game_objs();       // the level's objects are ready
//   light.draw(g);                   // each frame, between scene and panel
//
// Main thread only.
#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <list>
#include <string>
#include <vector>

#include "gui/app/images_cache.h"
#include "tovre/math/point2.h"

namespace Lark {
class Graphics;
class MemoryImage;
}  // namespace Lark

namespace tovre::varnok::logic {
class MaterialObj;
class PresentationData;
}  // namespace tovre::varnok::logic

namespace tovre::varnok::gui {

class PlayContext;

class Lighting {
public:
    explicit Lighting(PlayContext& context);
    virtual ~Lighting();
    Lighting(const Lighting&) = delete;
    Lighting& operator=(const Lighting&) = delete;

    // "" for a level without darkness.
    void set_darkening_image(const std::string& path);
    bool is_dark() const { return level_darkening_ != nullptr; }
    void on_init_game_objs();
    void on_light_source_change(const boost::weak_ptr<logic::MaterialObj>& obj);
    void add_light_point(math::Point2<int> p);
    void remove_light_point(math::Point2<int> p);
    // The extra light points, in the order they were added.
    const std::list<math::Point2<int>>& light_points() const { return light_points_; }
    void draw(Lark::Graphics& g);

    // The layer with the lights of objects and points (null without darkness).
    Lark::MemoryImage* layer() const { return layer_.get(); }
    // What the last draw showed: the layer or the torch layer. (In software
    // the torch layer is put together only when asked for here: the draw
    // itself draws the layer round the torch's opening.)
    Lark::MemoryImage* shown();
    bool software() const { return software_; }

    // Opens the light `light` with its top-left at (x, y) into `target`,
    // clipped to the screen (see the header comment for the two ways).
    static void apply_light(Lark::MemoryImage& target, Lark::MemoryImage& light, int x, int y, bool software);
    // Draws `layer` into g with the software light `light` cut into it at
    // (x, y) (top-left): the same pixels as drawing a copy of the layer with
    // apply_light(copy, light, x, y, true) done on it, but the layer is
    // drawn in parts round the opened pixels and stays untouched, so the
    // buffers made for drawing it serve every frame.
    static void draw_with_software_light(Lark::Graphics& g, Lark::MemoryImage& layer, Lark::MemoryImage& light, int x,
                                         int y);

private:
    struct Light {
        boost::weak_ptr<logic::MaterialObj> obj;
        int x = 0, y = 0;
    };
    void rebuild();
    bool lights_moved();
    // The light's picture and its top-left now; false when it has none.
    bool light_of(const logic::MaterialObj& obj, const logic::PresentationData& data,
                  boost::shared_ptr<Lark::MemoryImage>& image, math::Point2<int>& at);
    boost::shared_ptr<Lark::MemoryImage> image(const std::string& relative);
    const logic::PresentationData* burning(const boost::shared_ptr<logic::MaterialObj>& obj) const;

    PlayContext& context_;
    bool software_;
    boost::shared_ptr<Lark::MemoryImage> level_darkening_;
    boost::shared_ptr<Lark::MemoryImage> software_darkening_;
    boost::shared_ptr<Lark::MemoryImage> layer_;
    boost::shared_ptr<Lark::MemoryImage> torch_layer_;
    // What shown() needs to put the software torch layer together.
    boost::shared_ptr<Lark::MemoryImage> torch_light_;
    math::Point2<int> torch_at_;
    bool torch_layer_stale_ = false;
    Lark::MemoryImage* shown_ = nullptr;
    core::ImagesCache images_;
    std::vector<Light> lights_;
    std::list<math::Point2<int>> light_points_;
};

}  // namespace tovre::varnok::gui
