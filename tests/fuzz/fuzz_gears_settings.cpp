// The gears settings reader over arbitrary bytes, and the board built from
// what it read. The input is the mini-game settings file; its node "g" is
// read. Reading either gives a record or fails with the reader's or the
// conversion's error; a record either builds a board or is refused with a
// runtime error. A board is then played: each loose gear is dragged to each
// point, in play and edit mode, with outlines on, stepped and drawn, and its
// points file written. Nothing may crash, hang or touch memory it does not
// own, whatever numbers (huge, not a number) the file holds.
//
// The harness makes its work folder current (the seeds name their pictures
// by relative paths): give libFuzzer its corpus folders as absolute paths.
#include <boost/make_shared.hpp>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gears/gear.h"
#include "gears/gears.h"
#include "gears/gears_board.h"
#include "gears/gears_settings.h"
#include "larkui/resource_manager.h"
#include "larkui/skin.h"
#include "tests/common/fuzz_workdir.h"
#include "tests/common/temp_dir.h"
#include "tests/framework/resource/resource_test_support.h"

namespace {

using tovre::gears::Gear;
using tovre::gears::Gears;
using tovre::gears::GearsSettings;

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_gears_settings: %s\n", what);
    std::abort();
}

// The pictures the seeds name ("pics/axis", "pics/axis_busy", "pics/gear")
// in the work folder, made current, and the skin that loads them.
struct Services {
    explicit Services(const varnok_test::FuzzWorkDir& dir) : current(dir.path("")) {
        Lark::set_image_host(&host.images);
        const auto write = [&](const std::string& name, int w, int h, std::uint32_t argb) {
            const std::vector<std::uint32_t> px(static_cast<std::size_t>(w * h), argb);
            const auto bytes = imagefile_fixtures::make_tga(w, h, px);
            dir.put_input(name, std::string(bytes.begin(), bytes.end()));
        };
        std::filesystem::create_directories(dir.path("pics"));
        write("pics/axis.tga", 6, 6, 0xFF0000FFu);
        write("pics/axis_busy.tga", 6, 6, 0xFFFF0000u);
        write("pics/gear.tga", 30, 30, 0xFFFFFFFFu);
        // The primary skin reads its resource manifest: an empty one.
        std::filesystem::create_directories(dir.path("properties"));
        dir.put_input("properties/resources.xml", "<ResourceManifest/>");
        resources = std::make_unique<tovre::larkui::ResourceManager>(&host);
        tovre::larkui::Skin::create_primary(resources.get());
    }
    ~Services() {
        tovre::larkui::Skin::destroy_primary();
        resources.reset();
        host.images.release_free_shared_images();
        Lark::set_image_host(nullptr);
    }
    varnok_test::ScopedCurrentFolder current;
    resource_test::TestHost host;
    std::unique_ptr<tovre::larkui::ResourceManager> resources;
};

tovre::math::Point2<int> cursor;

// A board position as a pointer position, when it is one.
bool pointer_at(tovre::math::Point2f p) {
    if (!(std::fabs(p.x) < 1e6f) || !(std::fabs(p.y) < 1e6f)) return false;
    cursor = {static_cast<int>(p.x), static_cast<int>(p.y)};
    return true;
}

void play(Gears& game, const varnok_test::FuzzWorkDir& dir) {
    Gears::Impl_& board = game.impl();
    Lark::MemoryImage picture;
    picture.create(160, 120);
    picture.clear();
    Lark::Graphics graphics(&picture);
    const std::size_t loose = board.gears.size();
    for (int mode : {Gears::play_mode, Gears::edit_mode}) {
        game.set_mode(mode);
        for (std::size_t i = 2; i < loose && i < 8; ++i)
            for (std::size_t p = 0; p < board.points.size() && p < 6; ++p) {
                if (!pointer_at(board.gears[i]->position)) continue;
                game.on_select_press();
                game.update(0.032f);
                if (p < board.points.size() && pointer_at(board.points[p].position)) game.update(0.032f);
                game.on_select_release();
                for (int k = 0; k < 4; ++k) game.update(0.05f);
                game.draw(graphics);
                if (game.is_complete() != board.is_complete()) fail("two answers to one question");
            }
    }
    unsigned most_teeth = 0;
    for (const auto& type : board.settings().gear_types) most_teeth = std::max(most_teeth, type.teeth);
    if (most_teeth <= 2000) {
        game.toggle_outlines();
        game.draw(graphics);
    }
    game.write_points(dir.path("gears_points.xml"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static varnok_test::FuzzWorkDir dir;
    static Services services(dir);
    const std::string file =
        dir.put_input("mini_games.xml", std::string(reinterpret_cast<const char*>(data), size));
    boost::shared_ptr<GearsSettings> settings;
    try {
        settings = boost::make_shared<GearsSettings>(file, "g", [] { return cursor; }, GearsSettings::AttachCallback());
    } catch (const std::exception& e) {
        const std::string what = e.what();
        if (what.rfind("Cannot convert value to ", 0) != 0 &&
            what.rfind("Number out of range in the mini-game settings: ", 0) != 0 &&
            what.rfind("Unsafe file name in the mini-game settings: ", 0) != 0)
            fail("an unexpected reader error");
        return 0;
    }
    if (settings->gear_types.size() != settings->gear_counts.size()) fail("types and counts differ in number");
    Gears game;
    try {
        game.create(settings);
    } catch (const std::runtime_error&) {
        return 0;
    }
    if (game.impl().gears.size() > 2 + GearsSettings::max_loose_gears) fail("too many loose gears");
    // The board's queries are quadratic in the points: big boards are built
    // but not played.
    if (game.impl().points.size() <= 64) play(game, dir);
    return 0;
}
