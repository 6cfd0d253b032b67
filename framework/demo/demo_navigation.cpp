/*
 * Works out what the demo navigation dialogs show and where they jump. marker_list_entries labels
 * each marker still ahead with the playing time left at it. parse_jump_time turns "h:m:s" text
 * into seconds. jump_target_before_end turns milliseconds before the end into an update count, and
 * jump_target_for_time chains the two.
 */
#include "framework/demo/demo_navigation.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "framework/demo/developer_aids.h"

namespace Lark {

std::vector<MarkerListEntry> marker_list_entries(const std::vector<DemoMarker>& markers, std::int32_t current,
                                                 std::int32_t final_count, int frame_period) {
    std::vector<MarkerListEntry> entries;
    for (const DemoMarker& marker : markers) {
        // Markers at or before the current update are skipped.
        if (marker.update_count <= current) continue;
        // For example, a final count of 9000, a marker at 3000 and a period of 10 give 60000 ms.
        std::int64_t left = (static_cast<std::int64_t>(final_count) - marker.update_count) * frame_period;
        entries.push_back({marker.name + " (" + clock_text(left) + ")", marker.update_count});
    }
    return entries;
}

int parse_jump_time(const std::string& text) {
    // Kept within bounds so that no sum overflows.
    constexpr std::int64_t limit = 1000000000;
    std::int64_t seconds = 0;
    std::size_t start = 0;
    for (;;) {
        std::size_t colon = text.find(':', start);
        std::string piece = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // As atoi reads it (leading blanks, a sign, digits), kept in bounds.
        long long value = std::strtoll(piece.c_str(), nullptr, 10);
        if (value > limit) value = limit;
        if (value < -limit) value = -limit;
        // For example, "1:02:03" gives 1, then 62, then 3723. An empty piece reads as 0.
        seconds = seconds * 60 + value;
        if (seconds > limit) seconds = limit;
        if (seconds < -limit) seconds = -limit;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return static_cast<int>(seconds);
}

std::int32_t jump_target_before_end(std::int32_t final_count, std::int64_t milliseconds, int frame_period) {
    const int period = frame_period > 0 ? frame_period : 10;
    // For example, a final count of 9000 less 30000 ms at a period of 10 gives 6000.
    const std::int64_t target = static_cast<std::int64_t>(final_count) - milliseconds / period;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(target, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::int32_t jump_target_for_time(const std::string& text, std::int32_t final_count, int frame_period) {
    // For example, "30" becomes 31000 ms.
    return jump_target_before_end(final_count, (static_cast<std::int64_t>(parse_jump_time(text)) + 1) * 1000,
                                  frame_period);
}

}  // namespace Lark
