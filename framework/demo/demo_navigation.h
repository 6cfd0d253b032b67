// What the demo navigation dialogs show and do: the markers still ahead with
// the playing time left at each, and the jump target of a time left before
// the end of the demo ("h:m:s", "m:s" or seconds). Times are playing time
// left until the demo's end: (final update count - update count) x the frame
// period in milliseconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/demo/demo_file.h"

namespace Lark {

struct MarkerListEntry {
    std::string text;  // "<name> (hh:mm:ss)"
    std::int32_t update_count = 0;
};

// The markers after the current update, in list order.
std::vector<MarkerListEntry> marker_list_entries(const std::vector<DemoMarker>& markers, std::int32_t current,
                                                 std::int32_t final_count, int frame_period);

// The pieces between ':' read as decimal numbers (atoi) and folded as
// seconds x 60 + piece.
int parse_jump_time(const std::string& text);
// The update so many milliseconds of playing time before the end: the final
// update count less milliseconds / frame period (10 ms for a period not above
// 0), reckoned in 64 bits and kept within the update counter's range (a
// damaged demo's final count may be anything the counter holds).
std::int32_t jump_target_before_end(std::int32_t final_count, std::int64_t milliseconds, int frame_period);
// One second more than the time before the end, so that the frame of that
// time is shown.
std::int32_t jump_target_for_time(const std::string& text, std::int32_t final_count, int frame_period);

// The setting that keeps the last time entered.
constexpr const char* demo_jump_time_setting = "DemoJumpTime";

}  // namespace Lark
