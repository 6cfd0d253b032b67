// The pictures of the dark demo level: its darkening light map (for 3D
// drawing: the scene is multiplied by it), the half-dark veil of software
// drawing, and the soft round light of a light point and of the torch.
#include <algorithm>
#include <cmath>

#include "tools/gen_demo_data/demo_data.h"
#include "tools/gen_demo_data/paint.h"

namespace demo {

namespace {

// Deep blue night, a little lighter near the window: dark enough that the
// room's things are only guessed until a light burns.
Canvas darkening_map() {
    Canvas c(800, 600);
    c.rect(0, 0, 800, 600, radial({560, 140}, 700, rgb(38, 42, 68), rgb(10, 11, 22)));
    return c.opaque();
}

// Black at about 93 % opacity.
Canvas darkening_veil() {
    Canvas c(800, 600);
    c.rect(0, 0, 800, 600, solid(rgb(8, 8, 20, 238)));
    return c;
}

// A warm round light, bright in the middle and fading out; opaque, so that
// its grey alone says how much light it brings.
Canvas light_source() {
    Canvas c(160, 160);
    c.shade([](float x, float y) {
        const float d = std::hypot(x - 80.0f, y - 80.0f) / 80.0f;
        const float k = std::clamp(1.0f - d, 0.0f, 1.0f);
        const float v = k * k * (3 - 2 * k);
        return rgb(static_cast<int>(255 * v), static_cast<int>(236 * v), static_cast<int>(190 * v), 255);
    });
    return c;
}

}  // namespace

void write_dark_level_art(Output& out) {
    out.png(darkening_map(), "gui/images/darkening_cellar.png");
    out.png(darkening_veil(), "gui/images/darkening_software.png");
    out.png(light_source(), "gui/images/LightSource.png");
}

}  // namespace demo
