// The menu scenery over an arbitrary skin file: the lamps, water, fog, owl
// and spider are built from whatever numbers it holds (over small one-colour
// pictures), stepped with the pointer on and off the spider, and drawn.
// Building may raise the skin's errors (std::exception); nothing crashes,
// overflows or asks for a giant picture.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/app/images_cache.h"
#include "gui/menus/menu_scenery.h"
#include "tests/fuzz/skin_world.h"
#include "tovre/math/saturating_sum.h"

namespace {

// The scenery's pictures, with cels as the seed skin's rows cut them.
const std::vector<varnok_fuzz::SkinPicture> kScenePictures = {
    {"data/gui/effects/mainmenu/water.tga", 8, 16, 0xFF0000A0u},
    {"data/gui/effects/mainmenu/fog.tga", 8, 8, 0xFF404040u},
    {"data/gui/effects/mainmenu/lamp_lighting.tga", 20, 40, 0xFFFFC080u},
    {"data/gui/effects/mainmenu/owl_eyes.tga", 6, 16, 0xFFE0E000u},
    {"data/gui/effects/mainmenu/spider_normal.tga", 10, 10, 0xFF101010u},
    {"data/gui/effects/mainmenu/spider_up.tga", 10, 10, 0xFF202020u},
    {"data/gui/effects/mainmenu/spider_down.tga", 10, 10, 0xFF303030u},
    {"data/gui/effects/mainmenu/spider_web.tga", 2, 40, 0xFFC0C0C0u},
    {"data/gui/effects/mainmenu/title_star.tga", 4, 8, 0xFFFFFFFFu},
    {"data/gui/effects/mainmenu/tree.tga", 30, 40, 0xFF204060u},
    {"data/gui/effects/mainmenu/bridge_car.tga", 20, 10, 0xFF603020u},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static varnok_fuzz::SkinWorld world(kScenePictures);
    const varnok_fuzz::SkinWorld::Input input(world, data, size);
    {
        tovre::varnok::core::ImagesCache cache;
        try {
            tovre::varnok::gui::MenuScenery scene(cache);
            Lark::MemoryImage frame;
            frame.create(200, 150);
            Lark::Graphics g(&frame);
            const tovre::math::Point2<int> spider = scene.spider().spot.position();
            const tovre::math::Point2<int> pointers[] = {{0, 0},
                                                         spider,
                                                         {tovre::math::saturating_sum(spider.x, 5),
                                                          tovre::math::saturating_sum(spider.y, 5)},
                                                         {400, 300}};
            for (const auto& at : pointers) {
                scene.update(0.25f, at, true);
                scene.draw(g);
            }
        } catch (const std::exception&) {
            // A value the skin lacks or cannot convert: the skin's error.
        }
    }
    return 0;
}
