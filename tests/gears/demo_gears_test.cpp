// The demo board "demo_gears_1" of the demo data, played headless: its
// pictures and sounds are there, a chain of drops wins it, and the painted
// teeth of meshing gears interlock while the chain turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "gears/gears_sounds.h"
#include "tests/gears/demo_plan.h"
#include "tests/gears/gears_test_support.h"

namespace {

using namespace gears_test;

// The source tree root: the UI services load the demo data from it, and the sound files are looked
// for under it.
const std::string source = VARNOK_SOURCE_DIR;

// SoundAppHolder is the first base, so it is constructed before the UI services and destroyed
// after them.
class DemoGears : protected SoundAppHolder, public larkui_test::UiServices {
protected:
    DemoGears() : UiServices(source) {
        // The resources file name is set before the primary skin is created from the loaded
        // resources.
        tovre::larkui::Skin::set_resources_file_name("data/resources.xml");
        tovre::larkui::Skin::create_primary(resources.get());
    }
    // The derived destructor body runs before the base destructors, so every sound is stopped
    // while the sound app still exists.
    ~DemoGears() override { tovre::larkui::stop_all_sounds(); }

    std::unique_ptr<Gears> game() {
        // The first callback reads the fixture's cursor at the moment of the call, so drag moves
        // the pointer just by changing the field. The second counts the attachments, which the
        // winning test expects to be three.
        auto settings = boost::make_shared<GearsSettings>("data/logic/levels/mini_games.xml", "demo_gears_1",
                                                          [this] { return cursor; }, [this] { ++attach_calls; });
        auto g = std::make_unique<Gears>();
        g->create(settings);
        return g;
    }

    // The press at the start, one 32 ms step, the move, a second step, then the release. Each step
    // lets the game see the cursor as it stands before the next event.
    void drag(Gears& g, Point2f from, Point2f to) {
        // The cursor is integral, and the cast truncates toward zero: 125.7 becomes 125.
        cursor = {static_cast<int>(from.x), static_cast<int>(from.y)};
        g.on_select_press();
        g.update(0.032f);
        cursor = {static_cast<int>(to.x), static_cast<int>(to.y)};
        g.update(0.032f);
        g.on_select_release();
    }

    tovre::math::Point2<int> cursor;
    int attach_calls = 0;
};

// Sample points, every half pixel, where both gears' pictures are opaque.
int overlap(Gear& a, Gear& b) {
    // The samples cover only the overlap of the two squares that bound the outer circles. When the
    // squares are apart, x0 > x1 or y0 > y1, neither loop runs and the result is 0.
    const float ra = a.outer_radius(), rb = b.outer_radius();
    const float x0 = std::max(a.position.x - ra, b.position.x - rb), x1 = std::min(a.position.x + ra, b.position.x + rb);
    const float y0 = std::max(a.position.y - ra, b.position.y - rb), y1 = std::min(a.position.y + ra, b.position.y + rb);
    int both = 0;
    // Half-pixel steps give four samples per square pixel, so a limit of 4 allows about one pixel
    // of common opaque area.
    for (float y = y0; y <= y1; y += 0.5f)
        for (float x = x0; x <= x1; x += 0.5f) both += a.contains({x, y}) && b.contains({x, y});
    return both;
}

TEST_F(DemoGears, TheBoardHasItsPicturesAndSounds) {
    const auto g = game();
    const Gears::Impl_& board = g->impl();
    const GearsSettings& s = board.settings();
    EXPECT_EQ(s.points.size(), 8u);
    EXPECT_EQ(s.gear_types.size(), 4u);
    ASSERT_TRUE(board.border_image);
    EXPECT_EQ(board.border_image->get_width(), 800);
    for (const auto& gear : board.gears) {
        ASSERT_TRUE(gear->image) << s.gear_types[gear->type].image;
        // A gear with its own shadow picture has a shadow as wide as its picture. Type 0's shadow
        // is narrower, which marks the made round shadow.
        const bool own_shadow = gear->shadow_image->get_width() == gear->image->get_width();
        EXPECT_EQ(own_shadow, gear->type != 0) << "the small gear shows the made round shadow";
    }
    for (const char* sound_path : {tovre::gears::sounds::rotation, tovre::gears::sounds::catch_attached,
                                   tovre::gears::sounds::catch_free, tovre::gears::sounds::release_attaching,
                                   tovre::gears::sounds::release_free, tovre::gears::sounds::connected}) {
        std::string file = std::string(sound_path) + ".wav";
        // Runs of slashes collapse to one, so "a//b.wav" becomes "a/b.wav" before the existence
        // check.
        file.erase(std::unique(file.begin(), file.end(), [](char a, char b) { return a == '/' && b == '/'; }),
                   file.end());
        EXPECT_TRUE(std::filesystem::exists(source + "/" + file)) << file;
    }
}

TEST_F(DemoGears, AChainOfDropsWinsAndThePaintedTeethInterlockWhileItTurns) {
    const auto g = game();
    Gears::Impl_& board = g->impl();
    const std::vector<Drop> plan = plan_chain(board);
    ASSERT_EQ(plan.size(), 3u) << "three gears join the start to the finish";
    // The chain lists point indices from start to finish. Each neighbouring pair holds meshing
    // gears, which the overlap loop below samples.
    std::vector<std::size_t> chain{board.settings().start_point};
    for (std::size_t k = 0; k < plan.size(); ++k) {
        ASSERT_FALSE(g->is_complete());
        // The first loose gear of the type, where the column put it.
        Gear* loose = nullptr;
        for (auto& each : board.gears)
            if (each->state == State::free && each->type == plan[k].type) {
                loose = each.get();
                break;
            }
        ASSERT_TRUE(loose);
        drag(*g, loose->position, board.points[plan[k].point].position);
        ASSERT_EQ(loose->state, State::attaching) << k;
        ASSERT_EQ(board.point_index(*loose), static_cast<int>(plan[k].point));
        chain.push_back(plan[k].point);
        // At most 60 steps of 32 ms, about 1.9 s, for the slide to end.
        for (int i = 0; i < 60 && loose->state != State::attached; ++i) g->update(0.032f);
        ASSERT_EQ(loose->state, State::attached);
    }
    chain.push_back(board.settings().finish_point);
    EXPECT_TRUE(g->is_complete());
    EXPECT_EQ(attach_calls, 3);

    Gear& finish = gear(*g, 1);
    // Ten steps let the drive reach the finish gear before is_driven is asked.
    for (int i = 0; i < 10; ++i) g->update(0.032f);
    ASSERT_TRUE(board.is_driven(finish));
    const float before = finish.angle;
    g->update(0.032f);
    EXPECT_NE(finish.angle, before) << "the finish gear turns";

    // Over a few seconds of turning, meshing pictures never overlap by more
    // than a few samples; half a tooth off, the teeth would stand on teeth.
    int worst = 0;
    // A hundred steps of 32 ms, 3.2 s of turning. Every meshing pair in the chain is sampled after
    // each step.
    for (int t = 0; t < 100; ++t) {
        g->update(0.032f);
        for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
            Gear& a = *board.points[chain[k]].occupant();
            Gear& b = *board.points[chain[k + 1]].occupant();
            worst = std::max(worst, overlap(a, b));
        }
    }
    EXPECT_LE(worst, 4);
    Gear& a = *board.points[chain[1]].occupant();
    Gear& b = *board.points[chain[2]].occupant();
    // Turning b by half a pitch puts its teeth on a's teeth. An overlap above 40 shows that the
    // measure can tell a bad mesh from a good one.
    b.angle += b.pitch_angle() / 2.0f;
    EXPECT_GT(overlap(a, b), 40) << "teeth on teeth";
}

}  // namespace
