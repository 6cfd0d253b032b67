// How the cels of an image play over time: the frame order, each frame's
// delay and the length of one cycle.
#include <algorithm>
#include <numeric>

#include "framework/graphics/image.h"

namespace Lark {

void CelAnimation::setup(int32_t cels, int32_t begin_delay, int32_t end_delay) {
    cel_count = cels < 1 ? 1 : cels;
    if (frame_delay < 1) frame_delay = 1;
    if (anim_type == 2 && cel_count > 1) {
        // Ping-pong: forward over every cel, then back without repeating the ends.
        frame_map.clear();
        for (int32_t i = 0; i < cel_count; ++i) frame_map.push_back(i);
        for (int32_t i = cel_count - 2; i >= 1; --i) frame_map.push_back(i);
    }
    if (!frame_map.empty()) cel_count = int32_t(frame_map.size());
    if (begin_delay > 0) {
        if (frame_delays.empty()) frame_delays.resize(1);
        frame_delays[0] = begin_delay;
    }
    if (end_delay > 0) {
        if (frame_delays.size() < size_t(cel_count)) frame_delays.resize(size_t(cel_count), 0);
        frame_delays[size_t(cel_count) - 1] = end_delay;
    }
    int64_t cycle = 0;
    if (frame_delays.empty()) {
        cycle = int64_t(cel_count) * frame_delay;
    } else {
        frame_delays.resize(size_t(cel_count), 0);
        for (int32_t& d : frame_delays)
            if (d < 1) d = frame_delay;
        cycle = std::accumulate(frame_delays.begin(), frame_delays.end(), int64_t{0});
    }
    cycle_time = int32_t(std::min<int64_t>(cycle, INT32_MAX));
    if (!frame_map.empty()) frame_map.resize(size_t(cel_count), 0);
}

}  // namespace Lark
