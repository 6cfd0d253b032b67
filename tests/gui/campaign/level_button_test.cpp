// The level buttons of the campaign screen: their pictures by level button
// id (with the trailing-blank name as the lit picture's fallback), the
// outline without pictures, the fade, the silent fade-in, and the skin node
// looked up by id.
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/app/basic_screen.h"
#include "gui/campaign/level_button.h"
#include "tests/common/log_capture.h"
#include "tests/gui/campaign/campaign_fixture.h"
#include "tests/gui/gui_fixture.h"

namespace {

using tovre::varnok::gui::LevelButton;

// A plain screen to put buttons on.
class Holder : public tovre::varnok::gui::BasicScreen {
public:
    // Buttons in these tests are made as children of this control, which is given an 800 x 600
    // size.
    explicit Holder(tovre::varnok::gui::ScreenSystem& system) : BasicScreen(system, "") {
        control().set_dimensions({800, 600});
    }
};

// Opaque colours with alpha in the top byte, then red, green and blue.
constexpr uint32_t kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u, kRed = 0xFFFF0000u, kGrey = 0xFF808080u;

// The colours agree within the rounding of a tinted drawing.
bool near(uint32_t a, uint32_t b) {
    // Only the three colour bytes are compared, each within 2, and alpha is left out: 0xFF0101FD
    // against kBlue differs by 1, 1 and 2, so it counts as near.
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
    return true;
}

class LevelButtonPictures : public gui_test::TempGuiFixture {
protected:
    LevelButtonPictures() {
        // No campaign is written for these tests; the skins are made with an empty argument and a
        // quiet controller is installed.
        make_skins("");
        screens().session_controller() = std::make_shared<gui_test::QuietController>(screens(), &profiles);
    }

    // Draws the button alone onto a fresh 200 x 200 canvas and reads one pixel with its alpha
    // forced to opaque; an untouched pixel reads 0xFF000000, which the tests take as nothing
    // drawn.
    uint32_t pixel_after_draw(LevelButton& button, int x, int y) {
        Lark::MemoryImage canvas;
        canvas.create(200, 200);
        Lark::Graphics g(&canvas);
        button.draw_on(g);
        return canvas.get_bits()[size_t(y) * 200 + size_t(x)] | 0xFF000000u;
    }
};

TEST_F(LevelButtonPictures, APictureByIdWithTheTrailingBlankNameAsTheLitOnesFallback) {
    const std::string folder = "data/gui/buttons/levels/";
    picture(folder + "a-normal.tga", 40, 30, kBlue);
    // a has only the lit picture whose name ends in a blank before .tga, so that one is the
    // fallback; b has both names and the plain one wins.
    picture(folder + "a-normal-active .tga", 40, 30, kGreen);  // only the blank name
    picture(folder + "b-normal.tga", 40, 30, kBlue);
    picture(folder + "b-normal-active.tga", 40, 30, kRed);
    picture(folder + "b-normal-active .tga", 40, 30, kGreen);  // not taken: the plain name exists
    struct Case {
        const char* id;
        uint32_t lit;
    };
    Holder holder(screens());
    screens().queue_push_screen(&holder);
    step();
    // Each case opens the button and updates it a full second, which completes the fade, so the
    // drawn colour matches within near; pixel (21, 31) lies inside the 40 x 30 picture placed at
    // (20, 30).
    for (const Case c : {Case{"a", kGreen}, Case{"b", kRed}}) {
        SCOPED_TRACE(c.id);
        LevelButton button(&holder.control(), "", c.id);
        ASSERT_TRUE(button.normal_image());
        ASSERT_TRUE(button.active_image());
        button.set_position({20, 30});
        button.set_open(true);
        button.update(1.0f);
        EXPECT_TRUE(near(pixel_after_draw(button, 21, 31), kBlue));
        EXPECT_EQ(button.dimensions(), (tovre::larkui::IntSize{40, 30})) << "the box follows the picture";
        // (35, 40) lies inside the box from (20, 30) to (60, 60), so the button is hovered; moving
        // to (5, 5) leaves it, and the next case starts not hovered.
        move(35, 40);
        ASSERT_TRUE(button.is_activated());
        EXPECT_TRUE(near(pixel_after_draw(button, 21, 31), c.lit));
        move(5, 5);
    }
}

TEST_F(LevelButtonPictures, WithoutPicturesAnOpenButtonIsAnOutlineGreenOrRedWhenHovered) {
    Holder holder(screens());
    screens().queue_push_screen(&holder);
    step();
    LevelButton button(&holder.control(), "", "nothing");
    button.set_position({20, 30});
    // The button is still closed and has had no update, so not even its outline is drawn.
    EXPECT_EQ(pixel_after_draw(button, 20, 30), 0xFF000000u) << "closed: nothing";
    button.set_open(true);
    struct Probe {
        int x, y;
        bool edge;
    };
    // The framework's outline of a 50 x 50 box takes its right and bottom
    // edges at x + 50 and y + 50.
    const Probe probes[] = {{20, 30, true}, {70, 30, true}, {20, 80, true}, {70, 80, true},
                            {45, 55, false}, {71, 30, false}, {69, 79, false}};
    for (bool hovered : {false, true}) {
        SCOPED_TRACE(hovered ? "hovered" : "not hovered");
        if (hovered) {
            move(40, 50);
            ASSERT_TRUE(button.is_activated());
        }
        for (const Probe& p : probes) {
            // Off the outline the canvas stays black; on it, the colour is red while hovered and
            // green otherwise.
            const uint32_t expected = !p.edge ? 0xFF000000u : hovered ? kRed : kGreen;
            EXPECT_EQ(pixel_after_draw(button, p.x, p.y), expected) << p.x << ", " << p.y;
        }
        EXPECT_EQ(button.dimensions(), (tovre::larkui::IntSize{50, 50}));
    }
}

TEST_F(LevelButtonPictures, ItFadesInWithinASecondWhenOpenAndOutWhenClosed) {
    picture("data/gui/buttons/levels/c-normal.tga", 10, 10, kGrey);
    Holder holder(screens());
    LevelButton button(&holder.control(), "", "c");
    struct Case {
        bool open;
        float dt;
        float alpha;
    };
    // Alpha moves 255 per second and is clamped: 0.1 s gives 25.5, another 0.5 s adds 127.5 for
    // 153, the next 0.5 s would pass 255 and stops there, closing for 0.2 s takes 51 off for 204,
    // and 2 s more ends at 0.
    const Case cases[] = {{true, 0.1f, 25.5f}, {true, 0.5f, 153.0f}, {true, 0.5f, 255.0f}, {false, 0.2f, 204.0f},
                          {false, 2.0f, 0.0f}};
    for (const Case& c : cases) {
        button.set_open(c.open);
        button.update(c.dt);
        EXPECT_FLOAT_EQ(button.alpha(), c.alpha) << c.open << " " << c.dt;
    }
    // With alpha at 0 and the button closed, not even the grey picture is drawn.
    EXPECT_EQ(pixel_after_draw(button, 1, 1), 0xFF000000u) << "faded out and closed: nothing is drawn";
}

class LevelButtonInTheCampaign : public gui_test::CampaignFixture {
protected:
    int asked(const std::string& state) const {
        int n = 0;
        // The level_button_ prefix keeps the names apart: level_button_activated is not found
        // inside level_button_deactivated, nor level_button_selected inside
        // level_button_deselected.
        for (const std::string& name : sounds->asked) n += name.find("level_button_" + state) != std::string::npos;
        return n;
    }
};

TEST_F(LevelButtonInTheCampaign, WhileItFadesInEnteringAndPressingAreSilent) {
    write_campaign(chapter(group(1, 1, level("lvl_demo_0_0_0", game("a")))));
    install_controller();
    Holder holder(screens());
    screens().queue_push_screen(&holder);
    step();
    LevelButton button(&holder.control(), "", "lvl_demo_0_0_0");
    button.set_position({100, 100});
    button.set_dimensions({96, 96});
    button.set_open(true);
    // Half a second leaves the fade half done (alpha 127.5), the state in which entering and
    // pressing stay silent.
    button.update(0.5f);
    struct Expect {
        int activated, selected, deselected, deactivated;
    };
    auto check = [&](const Expect& e) {
        EXPECT_EQ(asked("activated"), e.activated);
        EXPECT_EQ(asked("selected"), e.selected);
        EXPECT_EQ(asked("deselected"), e.deselected);
        EXPECT_EQ(asked("deactivated"), e.deactivated);
    };
    move(140, 140);
    press(140, 140);
    check({0, 0, 0, 0});
    release(140, 140);
    // Releasing and leaving while the fade is still running are heard once each, unlike entering
    // and pressing.
    move(10, 10);
    check({0, 0, 1, 1});
    // A further second completes the fade, so entering and pressing again now ask for their
    // sounds.
    button.update(1.0f);
    move(140, 140);
    press(140, 140);
    check({1, 1, 1, 1});
}

TEST_F(LevelButtonInTheCampaign, AnIdWithoutASkinNodeIsLoggedAndGetsNoPlace) {
    write_campaign(chapter(group(1, 1, level("lvl_demo_0_0_0", game("a")))));
    tovre::varnok::gui::CampaignScreen& campaign = open_campaign();
    // A known id gets its node under the chapter's level-button node; an unknown one gets an empty
    // path and a log line naming the chapter and the id.
    EXPECT_EQ(campaign.level_button_skin_path(0, "lvl_demo_0_0_1"), "menu/campaign/level-button/chapter0/button1");
    varnok_test::LogCapture log;
    EXPECT_EQ(campaign.level_button_skin_path(0, "nope"), "");
    EXPECT_NE(log.text().find("Could not find button_skin_path for chapter = 0 button_id = nope"), std::string::npos)
        << log.text();
}

}  // namespace
