// The tutor's tooltips over an arbitrary skin file: a boxed tooltip and
// pointer tooltips at the screen's corners and middle are laid out from the
// file's frame, padding, font, colour and button values, and drawn. Nothing
// crashes or overflows, whatever the numbers; a value the skin cannot
// convert may raise its error (std::exception).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/tutor/tutor_tooltip.h"
#include "tests/fuzz/skin_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static varnok_fuzz::SkinWorld world({});
    const varnok_fuzz::SkinWorld::Input input(world, data, size);
    using namespace tovre::varnok::gui;
    try {
        std::vector<TutorTooltipPtr> tips;
        tips.push_back(make_tooltip("Find the key, then open the chest.", 100, 100, 700, 500));
        for (const tovre::math::Point2<int> at : {tovre::math::Point2<int>{0, 0}, {400, 300}, {799, 599}})
            tips.push_back(make_pointer_tooltip("Here.", at, {at.x, at.y}, {}));
        Lark::MemoryImage frame;
        frame.create(80, 60);
        Lark::Graphics g(&frame);
        for (const TutorTooltipPtr& tip : tips) {
            tip->set_max_width(40);
            tip->relayout();
            tip->draw(g);
            tip->close();
        }
    } catch (const std::exception&) {
        // A value the skin cannot convert: the skin's error.
    }
    return 0;
}
