// The darkness layer of a dark level with its light sources and the torch.
// The desktop owns one, hands it the level's darkening picture, tells it of
// light-source changes and draws it between the scene and the interface.
//
// This layer is the plain one: the level stays lit and nothing is drawn.
//
// Main thread only.
#pragma once

#include <boost/weak_ptr.hpp>
#include <string>

namespace Lark {
class Graphics;
}

namespace tovre::varnok::logic {
class MaterialObj;
}

namespace tovre::varnok::gui {

class GameDesktop;

class Lighting {
public:
    explicit Lighting(GameDesktop& desktop) : desktop_(desktop) {}
    virtual ~Lighting() = default;
    Lighting(const Lighting&) = delete;
    Lighting& operator=(const Lighting&) = delete;

    // "" for a level without darkness.
    void set_darkening_image(const std::string& path) { darkening_image_ = path; }
    const std::string& darkening_image() const { return darkening_image_; }
    void on_light_source_change(const boost::weak_ptr<logic::MaterialObj>& /*obj*/) {}
    void on_init_game_objs() {}
    void draw(Lark::Graphics& /*g*/) {}

private:
    [[maybe_unused]] GameDesktop& desktop_;
    std::string darkening_image_;
};

}  // namespace tovre::varnok::gui
