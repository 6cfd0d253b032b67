// The application's 3D switch: the stored "Is3D" decides, when the display
// is made, whether the 3D test runs and whether drawing is accelerated; the
// verdict lands in the application's settings.
#include <gtest/gtest.h>

#include <cstdint>

#include "framework/d3d/d3d_interface.h"
#include "framework/d3d/d3d_tester.h"
#include "framework/display/display.h"
#include "framework/graphics/graphics.h"
#include "framework/widgets/widget.h"
#include "framework/widgets/widget_manager.h"
#include "tests/common/temp_dir.h"
#include "tests/framework/app/app_test_support.h"

namespace {

using app_test::ScopedEnv;
using app_test::TestApp;

struct App : TestApp {
    explicit App(varnok_test::FakeClock& c) : TestApp(c) {
        registry_key = "Tovrenna54\\Varnok";
        width = 160;
        height = 120;
        no_sound = true;
    }
    void on_3d_test_notice() override { ++notices; }
    int notices = 0;
};

class App3DSwitch : public ::testing::Test {
protected:
    void store_is3d(App& app, std::uint32_t value) { ASSERT_TRUE(app_test::write_is3d(app, value)); }

    varnok_test::TempDir dir_;
    ScopedEnv data_{"XDG_DATA_HOME", dir_.path("data")};
    varnok_test::ScopedCurrentFolder cwd_{dir_.path()};
    varnok_test::FakeClock clock_;
    varnok_test::ScopedFakeClock scoped_{clock_};
};

TEST_F(App3DSwitch, StoredOffKeepsEverythingInSoftware) {
    App app(clock_);
    store_is3d(app, 0);
    ASSERT_EQ(app.init_display_on(nullptr), 0);
    EXPECT_FALSE(app.display()->is_3d());
    EXPECT_FALSE(app.is_3d_active());
    EXPECT_EQ(app.display()->tester(), nullptr);  // no test either
    EXPECT_FALSE(app.display()->d3d()->is_initialised());
}

TEST_F(App3DSwitch, StoredOnRunsTheTestAndDrawsAccelerated) {
    dir_.write("vhw.dat", "software\n");
    {
        App app(clock_);
        store_is3d(app, 1);
        ASSERT_EQ(app.init_display_on(nullptr), 0);
        ASSERT_NE(app.display()->tester(), nullptr);
        EXPECT_EQ(app.display()->tester()->failure_reason, "");
        EXPECT_TRUE(app.display()->is_3d());
        EXPECT_TRUE(app.display()->d3d()->is_initialised());
        // The verdict is new to this machine: the application is told.
        EXPECT_EQ(app.notices, 1);
        // The verdict is kept in the application's settings.
        std::uint32_t type = 0, version = 0, size = 4;
        ASSERT_TRUE(app.read_registry_value("Test3D\\Version", type, &version, size));
        EXPECT_EQ(version, 2u);
    }
    // The next start takes the stored verdict: nothing new to tell.
    App again(clock_);
    store_is3d(again, 1);
    ASSERT_EQ(again.init_display_on(nullptr), 0);
    ASSERT_NE(again.display()->tester(), nullptr);
    EXPECT_EQ(again.notices, 0);
}

// Keeps what the drawing contexts of its painting and of its overlay say.
class ContextProbe : public Lark::Widget {
public:
    void paint(Lark::Graphics& g) override {
        three_d_screen = g.is_3d_screen;
        smooth = g.smooth_transform;
        quick = g.get_quick_stretch();
        manager->pending_overlays.push_back({this, 1});
        manager->lowest_overlay_priority = 1;
    }
    void draw_overlay_at_priority(Lark::Graphics& g, int32_t) override {
        overlay_drawn = true;
        overlay_three_d_screen = g.is_3d_screen;
        overlay_smooth = g.smooth_transform;
        overlay_quick = g.get_quick_stretch();
    }

    bool three_d_screen = false, smooth = false, quick = true;
    bool overlay_drawn = false, overlay_three_d_screen = false, overlay_smooth = false, overlay_quick = true;
};

// The widgets paint the 3D screen through contexts that know it (smooth
// transforms then take the transform's matrix), overlays too.
TEST_F(App3DSwitch, WidgetsPaintTheThreeDScreenThroughContextsThatKnowIt) {
    dir_.write("vhw.dat", "software\n");
    App app(clock_);
    store_is3d(app, 1);
    ASSERT_EQ(app.init_display_on(nullptr), 0);
    ASSERT_TRUE(app.display()->is_3d());

    Lark::WidgetManager manager(&app);
    ContextProbe widget;
    widget.width = 100;
    widget.height = 80;
    manager.attach_child(&widget);
    manager.mark_all_dirty();
    ASSERT_TRUE(manager.paint_widgets());
    EXPECT_TRUE(widget.three_d_screen);
    EXPECT_TRUE(widget.smooth);
    EXPECT_FALSE(widget.quick);
    ASSERT_TRUE(widget.overlay_drawn);
    EXPECT_TRUE(widget.overlay_three_d_screen);
    EXPECT_TRUE(widget.overlay_smooth);
    EXPECT_FALSE(widget.overlay_quick);
    manager.detach_all_children(false, true);
}

TEST_F(App3DSwitch, NothingStoredLeavesThreeDOff) {
    App app(clock_);
    ASSERT_EQ(app.init_display_on(nullptr), 0);
    EXPECT_FALSE(app.display()->is_3d());
    EXPECT_EQ(app.display()->tester(), nullptr);
}

}  // namespace
