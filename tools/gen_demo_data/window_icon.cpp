// The icon of the game's windows: a magnifying glass over the night sky,
// with a star caught in its lens (painted large, kept at 32 x 32).
#include <cmath>
#include <vector>

#include "tools/gen_demo_data/demo_data.h"
#include "tools/gen_demo_data/paint.h"

namespace demo {

void write_window_icon(Output& out) {
    constexpr int size = 128;
    Canvas c(size, size);
    // The night sky on a rounded square.
    c.round_rect(4, 4, 124, 124, 26, linear({64, 4}, rgb(22, 30, 74), {64, 124}, rgb(8, 10, 30)));
    c.circle(24, 28, 2.5f, solid(rgb(220, 226, 255, 200)));
    c.circle(102, 22, 2, solid(rgb(220, 226, 255, 170)));
    c.circle(20, 96, 1.8f, solid(rgb(220, 226, 255, 150)));
    // The handle, then the lens: pale glass in a gold rim.
    c.line(76, 76, 112, 112, 18, linear({76, 76}, rgb(120, 70, 34), {112, 112}, rgb(70, 38, 18)));
    c.line(76, 76, 84, 84, 20, solid(rgb(214, 170, 74)));
    c.circle(54, 54, 34, radial({44, 42}, 40, rgb(170, 206, 236, 235), rgb(74, 110, 160, 235)));
    c.ring(54, 54, 40, 32, linear({20, 20}, rgb(252, 222, 130), {90, 90}, rgb(176, 124, 40)));
    // A star in the lens, and the glint on the glass.
    const float cx = 54, cy = 56, outer = 17, inner = 7;
    std::vector<Pt> star;
    for (int i = 0; i < 10; ++i) {
        const float angle = -1.5707964f + i * 0.62831855f;
        const float r = i % 2 == 0 ? outer : inner;
        star.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
    }
    c.polygon(star, radial({cx, cy - 4}, outer, rgb(255, 246, 190), rgb(244, 196, 70)));
    c.ellipse(40, 36, 9, 5, solid(rgb(255, 255, 255, 110)));
    out.png(c.scaled(32, 32), "gui/icon.png");
}

}  // namespace demo
