// The demo navigation: markers ahead with their time left, and jump targets
// of times entered.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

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

TEST(DemoNavigation, JumpTargetsNearTheCountersLimitsStayInRange) {
    // A damaged demo's final update count may be anything the counter holds:
    // the target is reckoned without overflow and kept in the counter's range.
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    struct Case {
        std::int32_t final_count;
        std::int64_t milliseconds;
        int period;
        std::int32_t target;
    };
    const Case cases[] = {
        {100000, 120000, 10, 100000 - 12000},
        {100000, 5000, 0, 100000 - 500},       // no period: 10 ms
        {100000, 5000, -7, 100000 - 500},
        {100000, 5000, 1, 95000},
        {lowest, 120000, 10, lowest},          // would be 12000 below the lowest
        {lowest + 11999, 120000, 10, lowest},
        {lowest + 12000, 120000, 10, lowest},
        {lowest + 12001, 120000, 10, lowest + 1},
        {lowest, 5000, 1, lowest},
        {lowest, 0, 10, lowest},
        {highest, 120000, 10, highest - 12000},
        {highest, -5000, 1, highest},          // a time after the end
        {highest - 100, -5000, 10, highest},
        {0, std::int64_t{1} << 40, 1, lowest},
        {highest, std::int64_t{1} << 40, 10, lowest},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Lark::jump_target_before_end(c.final_count, c.milliseconds, c.period), c.target)
            << c.final_count << " less " << c.milliseconds << " ms at " << c.period << " ms";
    }
    // A time entered, at the limits: a billion seconds before the end.
    EXPECT_EQ(Lark::jump_target_for_time("99999999999", highest, 10), lowest);
    EXPECT_EQ(Lark::jump_target_for_time("0", lowest, 10), lowest);
    EXPECT_EQ(Lark::jump_target_for_time("-99999999999", highest, 10), highest);

    // The markers' times left reckon in 64 bits too.
    const std::vector<Lark::DemoMarker> markers = {{"far back", lowest}, {"end", highest}};
    auto entries = Lark::marker_list_entries(markers, lowest, highest, 10);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, "end (00:00:00)");
    entries = Lark::marker_list_entries({{"late", lowest + 1}}, lowest, highest, 10);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, "late (11930:27:52)");  // (2^32 - 2) x 10 ms
}

}  // namespace
