// How to win a gears board: a chain of drops found by a depth-first search
// over the free points and the loose gears left, each drop meshing with the
// gear before it (the first with the start gear) and the last with the
// finish gear. The demo board's window test plays the same plan.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "gears/gears_board.h"

namespace gears_test {

struct Drop {
    unsigned type;
    std::size_t point;
};

// Empty when no chain exists (or when start and finish already mesh).
inline std::vector<Drop> plan_chain(const tovre::gears::Gears::Impl_& board) {
    const tovre::gears::GearsSettings& s = board.settings();
    std::vector<unsigned> left = s.gear_counts;
    std::vector<bool> used(s.points.size(), false);
    used[s.start_point] = used[s.finish_point] = true;
    std::vector<Drop> chain;
    const std::function<bool(std::size_t, unsigned)> walk = [&](std::size_t at, unsigned type) {
        if (!chain.empty() && board.meshes(type, s.finish_gear, s.points[at], s.points[s.finish_point])) return true;
        for (std::size_t q = 0; q < s.points.size(); ++q) {
            if (used[q]) continue;
            for (unsigned t = 0; t < left.size(); ++t) {
                if (left[t] == 0 || !board.meshes(type, t, s.points[at], s.points[q])) continue;
                used[q] = true;
                --left[t];
                chain.push_back({t, q});
                if (walk(q, t)) return true;
                chain.pop_back();
                ++left[t];
                used[q] = false;
            }
        }
        return false;
    };
    walk(s.start_point, s.start_gear);
    return chain;
}

}  // namespace gears_test
