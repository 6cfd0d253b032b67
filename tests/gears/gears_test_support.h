// Fixtures for the gears game's tests: a temporary folder made current with
// the axis pictures (blue free axis, red busy axis) and the debug font, the
// primary skin over it, fake sounds that record what is played, a pointer
// the test moves, and a settings node written from a small description.
//
// The default tooth model has l0 + d = 2 pi, so a gear's pitch radius is its
// number of teeth (to float precision) and its outer radius 4 more.
#pragma once

#include <boost/make_shared.hpp>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gears/gear.h"
#include "gears/gears.h"
#include "gears/gears_board.h"
#include "gears/gears_settings.h"
#include "gears/gears_sounds.h"
#include "larkui/sound_helpers.h"
#include "tests/common/pixel_guard.h"
#include "tests/larkui/fake_sound.h"
#include "tests/larkui/larkui_test_support.h"

namespace gears_test {

using tovre::gears::Gear;
using tovre::gears::Gears;
using tovre::gears::GearsSettings;
using tovre::math::Point2f;
using State = tovre::gears::Gear::State;

constexpr std::uint32_t kAxisColour = 0xFF0000FFu;
constexpr std::uint32_t kBusyColour = 0xFFFF0000u;

struct TypeSpec {
    std::string image;
    std::string n;
    std::string num;
};

// One gears node of a settings file; every field is written as given.
struct NodeSpec {
    std::string node = "board";
    std::string images_dir = "gears";
    std::string h = "4", l0 = "3.1415927", l1 = "2", d = "3.1415927";
    std::vector<TypeSpec> types = {{"g10", "10", "0"}, {"g20", "20", "0"}};
    std::vector<std::string> points = {"100;100", "300;100"};
    std::string start_point = "0", start_gear = "0", speed = "1", finish_point = "1", finish_gear = "0";
    std::string field_min = "700;100", field_max = "760;500";
    std::string distance = "20", initial_speed = "2", speed_max = "8", acceleration = "20", back_acceleration = "20";
    std::string shadow_free = "0;0", shadow_attached = "0;0";
    std::string alpha_min = "100";
    std::string border;

    std::string xml() const {
        std::string s = "<mini_games>\n<" + node + " gears_images_dir=\"" + images_dir + "\"";
        if (!border.empty()) s += " game_field_border=\"" + border + "\"";
        s += ">\n";
        s += "<gear_attach distance=\"" + distance + "\" initial_speed=\"" + initial_speed + "\" speed_max=\"" +
             speed_max + "\" acceleration=\"" + acceleration + "\" back_acceleration=\"" + back_acceleration + "\"/>\n";
        s += "<gear_shadow_shift free=\"" + shadow_free + "\" attached=\"" + shadow_attached + "\"/>\n";
        s += "<gears alpha_min=\"" + alpha_min + "\">\n<tooth h=\"" + h + "\" l0=\"" + l0 + "\" l1=\"" + l1 +
             "\" d=\"" + d + "\"/>\n";
        for (std::size_t i = 0; i < types.size(); ++i) {
            s += "<gear" + std::to_string(i);
            if (!types[i].image.empty()) s += " image=\"" + types[i].image + "\"";
            if (!types[i].n.empty()) s += " n=\"" + types[i].n + "\"";
            if (!types[i].num.empty()) s += " num=\"" + types[i].num + "\"";
            s += "/>\n";
        }
        s += "</gears>\n<game_field min=\"" + field_min + "\" max=\"" + field_max + "\"/>\n<points";
        for (std::size_t i = 0; i < points.size(); ++i)
            if (!points[i].empty()) s += " point" + std::to_string(i) + "=\"" + points[i] + "\"";
        s += "/>\n<ends><start point=\"" + start_point + "\" gear=\"" + start_gear + "\" speed=\"" + speed +
             "\"/><finish point=\"" + finish_point + "\" gear=\"" + finish_gear + "\"/></ends>\n";
        s += "</" + node + ">\n</mini_games>\n";
        return s;
    }
};

// The application with the fake sounds installs its own image host: it is
// made before the fixture's services and goes after them.
struct SoundAppHolder {
    sound_test::SoundApp sound;
};

class GearsFixture : protected SoundAppHolder, public larkui_test::UiFixture {
protected:
    GearsFixture() {
        tga("gears/axis.tga", 8, 8, kAxisColour);
        tga("gears/axis_busy.tga", 8, 8, kBusyColour);
        dir.write("properties/resources.xml",
                  "<ResourceManifest><Resources id=\"Init\">"
                  "<Font id=\"DebugFont\" path=\"!sys:DejaVu Sans\" size=\"10\"/></Resources></ResourceManifest>");
        tovre::larkui::Skin::create_primary(resources.get())->load_resources("Init");
        // The fake sound manager plays the sounds that exist as files.
        for (const char* path : {tovre::gears::sounds::rotation, tovre::gears::sounds::catch_attached,
                                 tovre::gears::sounds::catch_free, tovre::gears::sounds::release_attaching,
                                 tovre::gears::sounds::release_free, tovre::gears::sounds::connected})
            dir.write(std::string(path) + ".wav", "x");
    }
    ~GearsFixture() override { tovre::larkui::stop_all_sounds(); }

    boost::shared_ptr<GearsSettings> settings(const NodeSpec& spec) {
        dir.write("mini_games.xml", spec.xml());
        return boost::make_shared<GearsSettings>(
            dir.path("mini_games.xml"), spec.node, [this] { return cursor; }, [this] { ++attach_calls; });
    }

    std::unique_ptr<Gears> game(const NodeSpec& spec) {
        auto g = std::make_unique<Gears>();
        g->create(settings(spec));
        return g;
    }

    // How often a sound was asked for, by its file name.
    int plays(const std::string& sound_path) const {
        const std::string name = sound_path.substr(sound_path.rfind('/') + 1);
        int count = 0;
        for (const std::string& asked : sound.sounds->asked) {
            const std::size_t cut = asked.find_last_of("\\/");
            if (asked.substr(cut == std::string::npos ? 0 : cut + 1) == name) ++count;
        }
        return count;
    }

    static void steps(Gears& g, int n, float dt = 0.032f) {
        for (int i = 0; i < n; ++i) g.update(dt);
    }

    void point_at(Point2f p) { cursor = {static_cast<int>(p.x), static_cast<int>(p.y)}; }

    // Picks the loose gear at `from` and releases it at `to`, one step apart.
    void drag(Gears& g, Point2f from, Point2f to) {
        point_at(from);
        g.on_select_press();
        g.update(0.032f);
        point_at(to);
        g.update(0.032f);
        g.on_select_release();
    }

    // Steps until the gear is attached (at most 10 seconds of steps).
    static bool settle(Gears& g, const Gear& gear) {
        for (int i = 0; i < 320 && gear.state != State::attached; ++i) g.update(0.032f);
        return gear.state == State::attached;
    }

    tovre::math::Point2<int> cursor;
    int attach_calls = 0;
};

// Colours as drawn (blending may round a channel by a step or two).
inline bool near_colour(std::uint32_t drawn, std::uint32_t expected) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((drawn >> shift) & 0xFF), b = static_cast<int>((expected >> shift) & 0xFF);
        if (a - b > 4 || b - a > 4) return false;
    }
    return true;
}

// The gear list's i-th gear.
inline Gear& gear(Gears& g, std::size_t i) { return *g.impl().gears.at(i); }

}  // namespace gears_test
