// The demo navigation: markers ahead with their time left, and jump targets
// of times entered.
#include <gtest/gtest.h>

#include "framework/demo/demo_navigation.h"

namespace {

TEST(DemoNavigation, OnlyMarkersAheadAreListedWithTheTimeLeft) {
    // 10 ms updates; the demo ends at update 100000.
    const std::vector<Lark::DemoMarker> markers = {{"intro", 500}, {"boss", 91000}, {"now", 2000}, {"end", 100000}};
    auto entries = Lark::marker_list_entries(markers, 2000, 100000, 10);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "boss (00:01:30)");
    EXPECT_EQ(entries[0].update_count, 91000);
    EXPECT_EQ(entries[1].text, "end (00:00:00)");
    EXPECT_TRUE(Lark::marker_list_entries(markers, 100000, 100000, 10).empty());
}

TEST(DemoNavigation, TimesEnteredGiveTheirJumpTargets) {
    struct Case {
        const char* text;
        int seconds;
        std::int32_t target;
    };
    const Case cases[] = {
        {"0", 0, 100000 - 100},         // one second before the end
        {"1:30", 90, 100000 - 9100},    // 91 seconds before the end
        {"1:0:0", 3600, 100000 - 360100},
        {"90", 90, 100000 - 9100},
        {"junk", 0, 100000 - 100},      // not a time: 0 seconds
        {"2:x", 120, 100000 - 12100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Lark::parse_jump_time(c.text), c.seconds) << c.text;
        EXPECT_EQ(Lark::jump_target_for_time(c.text, 100000, 10), c.target) << c.text;
    }
    EXPECT_EQ(Lark::parse_jump_time("99999999999:99999999999:9"), 1000000000);
}

}  // namespace
