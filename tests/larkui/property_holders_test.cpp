// Property holders and dragging them in the holders overlay.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/widgets/widget.h"
#include "tests/larkui/larkui_test_support.h"
#include "larkui/property_holders.h"
#include "tovre/properties/property_manager.h"

namespace {

using tovre::larkui::HeldRectangle;
using tovre::larkui::LarkUiVisualHoldersManager;
using tovre::larkui::PropertyControlHolder;
using tovre::larkui::RectanglePropertyHolder;
using tovre::math::Dimensions2;
using tovre::math::Point2;

// Exposes its fields to a holder through the five callbacks of HeldRectangle: position,
// dimensions, the active flag and the two setters. The lambdas capture this, so a Box must outlive
// any holder made from it.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    bool active = true;
    HeldRectangle held() {
        return HeldRectangle{[this] { return Point2<int>(x, y); }, [this] { return Dimensions2<int>(w, h); },
                             [this] { return active; }, [this](const Point2<int>& p) { x = p.x, y = p.y; },
                             [this](const Dimensions2<int>& d) { w = d.width, h = d.height; }};
    }
};

class Holders : public larkui_test::UiFixture {
protected:
    // The overlay is registered for the fixture's lifetime, and holders created meanwhile add
    // themselves to it.
    Holders() { tovre::larkui::set_visual_holders_manager(&overlay); }
    ~Holders() override { tovre::larkui::set_visual_holders_manager(nullptr); }

    std::string text(tovre::properties::PropertyManager& m, const std::string& group, const std::string& name) {
        auto it = m.groups().find(group);
        if (it == m.groups().end()) return "<no group>";
        auto p = it->second->find_property(name);
        return p ? p->value() : "<no property>";
    }

    LarkUiVisualHoldersManager overlay;
};

TEST_F(Holders, DraggingAControlMovesItAndStoresThePositionForTheNextFlush) {
    language.load_file(dir.path("properties_en.xml"));
    {
        tovre::properties::GroupBinding seed(language, "menu/box");
        seed.value("position", "10; 20");
        seed.value("dimensions", "30; 40");
    }
    // Clearing the flag lets the test show that the drag alone makes the manager dirty.
    language.set_dirty(false);
    Box box;
    // false picks the language manager, where the seeded group was stored.
    PropertyControlHolder holder(box.held(), "menu/box", false);
    // The group's values applied at once.
    EXPECT_EQ(box.x, 10);
    EXPECT_EQ(box.y, 20);
    EXPECT_EQ(box.w, 30);
    EXPECT_EQ(box.h, 40);
    ASSERT_EQ(overlay.holders().front(), &holder);

    Lark::Widget& w = overlay.widget();
    w.on_pointer_move(12, 22);
    EXPECT_EQ(overlay.hovered(), &holder);
    w.on_button_down(15, 25, 0, 1);
    EXPECT_EQ(overlay.dragged(), &holder);
    w.on_pointer_drag(18, 24);
    w.on_pointer_drag(20, 22);
    w.on_button_up(20, 22, 0, 1);
    EXPECT_EQ(overlay.dragged(), nullptr);
    // The drag adds the pointer's movement since button-down to the start position: (10, 20) plus
    // (20 − 15, 22 − 25) gives (15, 17).
    EXPECT_EQ(text(language, "menu/box", "position"), "15; 17");
    EXPECT_EQ(box.x, 15);
    EXPECT_EQ(box.y, 17);
    EXPECT_TRUE(language.dirty());
    // The next flush writes the new value.
    language.flush();
    const std::string file = dir.read("properties_en.xml");
    EXPECT_NE(file.find("position=\"15; 17\""), std::string::npos) << file;
}

TEST_F(Holders, TheLatestActiveHolderUnderThePointWinsAndOthersButtonsDoNothing) {
    Box a{0, 0, 100, 100};
    Box b{50, 50, 100, 100};
    PropertyControlHolder first(a.held(), "menu/a", false);
    // true makes second read through the common manager, which is why its defaults show up there.
    PropertyControlHolder second(b.held(), "menu/b", true);
    // The properties were new: the defaults of a free rectangle apply.
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(b.w, 50);
    EXPECT_EQ(text(common, "menu/b", "dimensions"), "50; 50");
    first.set_dimensions(Dimensions2<int>(100, 100));
    EXPECT_EQ(a.w, 100);
    second.set_dimensions(Dimensions2<int>(100, 100));
    second.set_position(Point2<int>(50, 50));
    // Where both rectangles cover a point, the later-registered second wins.
    EXPECT_EQ(overlay.hit_test(60, 60), &second);
    EXPECT_EQ(overlay.hit_test(10, 10), &first);
    // (100, 100) is inside second only, because first's right and bottom edges are excluded.
    EXPECT_EQ(overlay.hit_test(100, 100), &second);
    EXPECT_EQ(overlay.hit_test(150, 150), nullptr);  // right and bottom edges excluded
    // A holder on a screen below the top is never taken.
    b.active = false;
    EXPECT_EQ(overlay.hit_test(60, 60), &first);
    // Only the first button drags.
    overlay.widget().on_button_down(60, 60, 1, 1);
    EXPECT_EQ(overlay.dragged(), nullptr);
    // A free rectangle keeps its values in its group only.
    RectanglePropertyHolder free_box("menu/free", false);
    EXPECT_EQ(free_box.position(), Point2<int>(0, 0));
    EXPECT_EQ(free_box.dimensions(), Dimensions2<int>(50, 50));
    // free_box, registered last at (0, 0) with 50x50, now covers (1, 1) ahead of first.
    EXPECT_EQ(overlay.hit_test(1, 1), &free_box);
}

TEST_F(Holders, WithoutTheOverlayNoHolderRegisters) {
    // With no overlay set, a new holder does not register and holders are reported as not shown.
    tovre::larkui::set_visual_holders_manager(nullptr);
    RectanglePropertyHolder free_box("menu/free", false);
    EXPECT_TRUE(overlay.holders().empty());
    EXPECT_FALSE(tovre::larkui::visual_holders_shown());
}

}  // namespace
