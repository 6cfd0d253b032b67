// The animated scene behind the main menu and the credits: running water,
// drifting fog, lit lamps, owl eyes that light up now and then, a spider on
// its thread that flees the pointer, a tree and a bridge with a cart in the
// lower corners, and (with 3D drawing only) stars rising from the title.
// Everything is read from the skin node "menu/main", whichever screen shows
// it; the pictures come through the screen's image cache.
//
//   core::ImagesCache cache;
//   MenuScenery scene(cache);            // raises the skin's error on a missing or bad number;
//                                        // a picture that does not load leaves its part out
//                                        // (a missing decoration must not stop the menu)
//   scene.update(0.033f, pointer, three_d);
//   scene.draw(g);
//
// Main thread only.
#pragma once

#include <boost/shared_ptr.hpp>
#include <list>
#include <memory>
#include <vector>

#include "larkui/spots.h"
#include "tovre/math/point2.h"

namespace Lark {
class Graphics;
class MemoryImage;
}  // namespace Lark

namespace tovre::varnok::core {
class ImagesCache;
}

namespace tovre::varnok::gui {

class MovableAnimationSpot;

// Whether the display draws through 3D now: the screens pass it to
// MenuScenery::update, so the title stars exist only with 3D drawing.
bool scenery_stars_enabled();

class BasicScreen;
class MenuScenery;

// One step of a screen's scenery (the main menu's and the credits'): it is
// built on the first step the screen is enabled, on top, with no requests
// pending, and then updated every step. True when it was built this step.
bool step_menu_scenery(BasicScreen& screen, std::unique_ptr<MenuScenery>& scenery, core::ImagesCache& images);

class MenuScenery {
public:
    // Asks for the scenery's pictures to be decoded ahead.
    static void decode_pictures_ahead();

    // One lamp: its own scaled and dimmed copy of the glow's first frame
    // and the spot that shows it.
    struct Lamp {
        std::shared_ptr<larkui::AnimationSpot> spot;
        boost::shared_ptr<Lark::MemoryImage> image;
    };

    struct OwlEyes {
        larkui::AnimationSpot spot;
        float interval_min = 0.0f;
        float interval_max = 0.0f;
        float elapsed = 0.0f;
        float next_blink = 0.0f;
    };

    struct Spider {
        enum State { resting = 0, climbing = 1, descending = 2 };
        static constexpr int twitch_length = 5;

        larkui::AnimationSpot spot;
        larkui::ImageSpot web;
        math::Point2<int> home;
        float speed = 0.0f;
        int state = resting;
        boost::shared_ptr<Lark::MemoryImage> images[3];  // by state: normal, up, down
        float interval_min = 0.0f;
        float interval_max = 0.0f;
        float elapsed = 0.0f;
        float next_twitch = 0.0f;
        int twitch_sequence[twitch_length] = {0, 1, 0, 2, 0};
        int twitch_step = -1;
        float next_twitch_step = 0.0f;
        float twitch_step_duration = 0.0f;

        // The image shown now: the twitch's while one runs, else the state's.
        Lark::MemoryImage* shown_image() const;
    };

    // Stars rising along an outline; more where the weights are higher.
    struct StarEmitter {
        std::vector<math::Point2f> outline;  // x ascending
        std::vector<float> weights;
        std::list<std::shared_ptr<MovableAnimationSpot>> stars;
    };

    struct TitleStars {
        bool enabled = true;
        std::vector<StarEmitter> emitters;
    };

    explicit MenuScenery(core::ImagesCache& cache);
    ~MenuScenery();
    MenuScenery(const MenuScenery&) = delete;
    MenuScenery& operator=(const MenuScenery&) = delete;

    // One step of `seconds`; `pointer` in screen pixels; stars only while
    // `stars_enabled` (the screens pass whether 3D drawing is active).
    void update(float seconds, const math::Point2<int>& pointer, bool stars_enabled);
    void draw(Lark::Graphics& g);

    const std::vector<Lamp>& lamps() const { return lamps_; }
    const larkui::AnimationSpot& water() const { return water_; }
    const larkui::AnimationSpot& fog() const { return fog_; }
    const OwlEyes& owl() const { return owl_; }
    const Spider& spider() const { return spider_; }
    const TitleStars& title_stars() const { return stars_; }

private:
    void build_lamps();
    void build_owl();
    void build_spider();
    void update_owl(float seconds);
    void update_spider(float seconds, const math::Point2<int>& pointer);
    void update_emitter(StarEmitter& emitter, float seconds);

    core::ImagesCache& cache_;
    std::vector<Lamp> lamps_;
    larkui::AnimationSpot water_;
    larkui::AnimationSpot fog_;
    OwlEyes owl_;
    Spider spider_;
    TitleStars stars_;
    // The fixed pictures of the lower corners.
    boost::shared_ptr<Lark::MemoryImage> bridge_car_;
    boost::shared_ptr<Lark::MemoryImage> tree_;
};

}  // namespace tovre::varnok::gui
