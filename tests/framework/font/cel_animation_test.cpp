// The frame order, delays and cycle length of a cel animation.
#include <gtest/gtest.h>

#include "framework/graphics/image.h"

namespace {

struct CelCase {
    const char* name;
    int32_t type, frame_delay;
    std::vector<int32_t> delays, map;
    int32_t cels, begin, end;
    // expected
    int32_t frames;
    std::vector<int32_t> out_delays, out_map;
    int32_t cycle;
};

// Cycle time is the sum of the frame delays. Ping-pong over 4 cels plays 0,1,2,3,2,1, which is 6
// frames of 10, so 60. Begin and end delays give 50 + 10 + 10 + 30 = 100. Five delays cut to three
// frames, with the zero taking the delay 4, give 9 + 4 + 2 = 15. No cels and no delay still expect
// 1 frame and a cycle of 1.
TEST(CelAnimation, SetupCompletesTheRecord) {
    const CelCase cases[] = {
        {"ping-pong over 4", 2, 10, {}, {}, 4, 0, 0, 6, {}, {0, 1, 2, 3, 2, 1}, 60},
        {"ping-pong replaces a given map", 2, 1, {}, {5, 5}, 3, 0, 0, 4, {}, {0, 1, 2, 1}, 4},
        {"ping-pong over 1", 2, 10, {}, {}, 1, 0, 0, 1, {}, {}, 10},
        {"begin and end delays", 3, 10, {}, {}, 4, 50, 30, 4, {50, 10, 10, 30}, {}, 100},
        {"a frame map sets the frame count", 3, 5, {}, {7, 0, 3}, 8, 0, 0, 3, {}, {7, 0, 3}, 15},
        {"delays cut to the frames, zeros take the frame delay", 1, 4, {9, 0, 2, 8, 8}, {}, 3, 0, 0, 3, {9, 4, 2}, {}, 15},
        {"no cels and no delay", 0, 0, {}, {}, 0, 0, 0, 1, {}, {}, 1},
    };
    // Each case starts from a fresh animation, so nothing set by an earlier case can leak into the
    // next one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lark::CelAnimation a;
        a.anim_type = c.type;
        a.frame_delay = c.frame_delay;
        a.frame_delays = c.delays;
        a.frame_map = c.map;
        a.setup(c.cels, c.begin, c.end);
        EXPECT_EQ(a.cel_count, c.frames);
        EXPECT_EQ(a.frame_delays, c.out_delays);
        EXPECT_EQ(a.frame_map, c.out_map);
        EXPECT_EQ(a.cycle_time, c.cycle);
    }
}

}  // namespace
