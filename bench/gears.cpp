// The gears game on a board of 40 axis points and 20 gears: the drop target
// of every gear, as each drawn frame asks it (half the gears on a chain of
// points, half loose over the free points), and one step of a driven chain of
// 20 meshing gears (every gear updated, the start gear's turn passed along
// the whole chain).
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/app/lark_app.h"
#include "gears/gear.h"
#include "gears/gears.h"
#include "gears/gears_board.h"
#include "gears/gears_settings.h"
#include "larkui/resource_manager.h"
#include "larkui/skin.h"

namespace {

using tovre::gears::Gear;
using tovre::gears::Gears;
using tovre::gears::GearsSettings;

constexpr int chain_points = 20;
constexpr int free_points = 20;
constexpr int loose_gears = 18;

// An uncompressed 32-bit TGA of one colour.
void write_tga(const std::filesystem::path& file, int w, int h, std::uint32_t argb) {
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = static_cast<char>(w & 0xFF), bytes[13] = static_cast<char>(w >> 8);
    bytes[14] = static_cast<char>(h & 0xFF), bytes[15] = static_cast<char>(h >> 8);
    bytes[16] = 32, bytes[17] = 0x28;
    for (int i = 0; i < w * h; ++i)
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((argb >> (8 * k)) & 0xFF));
    std::ofstream(file, std::ios::binary) << bytes;
}

// The board's files in a private folder, its skin, and the pointer.
class Bench {
public:
    Bench() {
        folder_ = std::filesystem::temp_directory_path() / ("gears_bench_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_ / "pics");
        write_tga(folder_ / "pics" / "axis.tga", 8, 8, 0xFF0000FFu);
        write_tga(folder_ / "pics" / "axis_busy.tga", 8, 8, 0xFFFF0000u);
        // Points 0..19 a chain of meshing distances (26 for two gears of
        // pitch radius 10 and teeth 4 high), 20..39 free points below.
        std::string points;
        for (int i = 0; i < chain_points; ++i)
            points += " point" + std::to_string(i) + "=\"" + std::to_string(20 + 26 * i) + ";100\"";
        for (int i = 0; i < free_points; ++i)
            points += " point" + std::to_string(chain_points + i) + "=\"" + std::to_string(20 + 36 * i) + ";300\"";
        std::ofstream(folder_ / "mini_games.xml")
            << "<mini_games><g gears_images_dir=\"pics\">"
            << "<gear_attach distance=\"30\" initial_speed=\"2\" speed_max=\"8\" acceleration=\"20\" "
               "back_acceleration=\"20\"/>"
            << "<gear_shadow_shift free=\"6;8\" attached=\"2;3\"/>"
            << "<gears alpha_min=\"100\"><tooth h=\"4\" l0=\"3.1415927\" l1=\"2\" d=\"3.1415927\"/>"
            << "<gear0 image=\"none\" n=\"10\" num=\"" << loose_gears << "\"/></gears>"
            << "<game_field min=\"700;20\" max=\"780;580\"/><points" << points << "/>"
            << "<ends><start point=\"0\" gear=\"0\" speed=\"1.5\"/><finish point=\"" << chain_points - 1
            << "\" gear=\"0\"/></ends></g></mini_games>";
        // The settings name the pictures' folder relative to the current one.
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        // The primary skin reads its resource manifest: an empty one.
        std::filesystem::create_directories(folder_ / "properties");
        std::ofstream(folder_ / "properties" / "resources.xml") << "<ResourceManifest/>";
        resources_ = std::make_unique<tovre::larkui::ResourceManager>(&app_);
        tovre::larkui::Skin::create_primary(resources_.get());
    }
    ~Bench() {
        tovre::larkui::Skin::destroy_primary();
        resources_.reset();
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(folder_, ignored);
    }

    // A game with the first `on_chain` loose gears on chain points 1.., and
    // the others loose over the free points, where they could be dropped.
    std::unique_ptr<Gears> game(int on_chain) {
        auto settings = boost::make_shared<GearsSettings>((folder_ / "mini_games.xml").string(), "g",
                                                          [this] { return cursor_; }, GearsSettings::AttachCallback());
        auto g = std::make_unique<Gears>();
        g->create(settings);
        Gears::Impl_& board = g->impl();
        for (int i = 0; i < on_chain; ++i) {
            Gear& gear = *board.gears[static_cast<std::size_t>(2 + i)];
            gear.position = board.points[static_cast<std::size_t>(1 + i)].position;
            board.attach_gear(gear);
        }
        for (int k = 0; k < 200; ++k) g->update(0.032f);
        for (int i = on_chain; i < loose_gears; ++i) {
            Gear& gear = *board.gears[static_cast<std::size_t>(2 + i)];
            gear.position = board.points[static_cast<std::size_t>(chain_points + i)].position;
            gear.position.y -= 12.0f;
        }
        return g;
    }

private:
    std::filesystem::path folder_;
    std::filesystem::path previous_;
    // A bare application: the image services and the host of the resources.
    Lark::LarkAppBase app_;
    std::unique_ptr<tovre::larkui::ResourceManager> resources_;
    tovre::math::Point2<int> cursor_{400, 550};
};

void BM_DropTargetOfEveryGear(benchmark::State& state) {
    Bench bench;
    const auto g = bench.game(loose_gears / 2);
    Gears::Impl_& board = g->impl();
    for (int i = loose_gears / 2; i < loose_gears; ++i)
        if (board.drop_target(*board.gears[static_cast<std::size_t>(2 + i)]) != chain_points + i)
            state.SkipWithError("every loose gear over a free point should have that point as its target");
    for (auto _ : state) {
        int sum = 0;
        for (const auto& gear : board.gears) sum += board.drop_target(*gear);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(board.gears.size()));
}
BENCHMARK(BM_DropTargetOfEveryGear);

void BM_StepOfADrivenChain(benchmark::State& state) {
    Bench bench;
    const auto g = bench.game(loose_gears);
    Gears::Impl_& board = g->impl();
    if (!g->is_complete() || !board.is_driven(*board.gears[1]))
        state.SkipWithError("the chain should join and drive the finish gear");
    const float before = board.gears[1]->angle;
    g->update(0.032f);
    if (board.gears[1]->angle == before) state.SkipWithError("the finish gear should turn");
    for (auto _ : state) g->update(0.032f);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(board.gears.size()));
}
BENCHMARK(BM_StepOfADrivenChain);

}  // namespace
