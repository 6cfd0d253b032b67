// The game's main menu running: the cost of one frame, and the processor
// time of the menu left alone.
//
//   BM_MenuFrame*  (in a child running the game to its menu, drawn in
//                  software: "screen/@acceleration_3d" off): a frame is one
//                  update, the drawing of every widget and the presentation
//                  through the window; _Draw leaves out the presentation.
//                  The counter "memcpys" is the frame's processor time (of
//                  the thread) in frame-sized (800 x 600 x 4 bytes) memcpys
//                  measured in the same run, the best of a few rounds.
//   BM_IdleMenu    the game started as a player starts it, left at its
//                  main menu: "cpu_percent" is the processor time it used
//                  (all threads, from /proc) over VARNOK_IDLE_SECONDS
//                  seconds (default 10) after the menu showed, as a share of
//                  one core.
//
//   SDL_VIDEODRIVER=dummy build/bench/bench_menu    (SDL's software renderer)
//   (or under Xvfb for a real window; the frame child takes the usual
//   benchmark options after --)
//
// Both run in a program folder and user folder of their own with one player
// (bench/game_folder.h) and with logos skipped.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "bench/game_folder.h"
#include "framework/crash/crash_report.h"
#include "framework/widgets/widget_manager.h"
#include "gui/app/game_app.h"
#include "gui/app/screen_system.h"
#include "gui/menus/main_menu_screen.h"
#include "gui/session/game_screen_factory.h"
#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/signals.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

// The game that reaches its menu; `at_menu` runs once, on the first frame
// presented with the menu and its scenery on top.
class MenuGame : public tovre::varnok::GameApp {
public:
    explicit MenuGame(std::function<void(MenuGame&)> at_menu)
        : GameApp(tovre::varnok::gui::game_screen_factory()), at_menu_(std::move(at_menu)) {}

    void present_frame() override {
        GameApp::present_frame();
        if (reached_)
            return;
        tovre::varnok::gui::ScreenSystem* screens = game_screen_system();
        auto* menu = screens ? dynamic_cast<tovre::varnok::gui::MainMenuScreen*>(screens->top_screen()) : nullptr;
        if (!menu || !menu->scenery())
            return;
        reached_ = true;
        at_menu_(*this);
    }

private:
    std::function<void(MenuGame&)> at_menu_;
    bool reached_ = false;
};

int run_game(const char* program, std::function<void(MenuGame&)> at_menu) {
    Lark::InstallCrashFilter();
    platform::install_signal_handlers();
    char* argv[] = {const_cast<char*>(program), nullptr};
    return tovre::varnok::run_application(1, argv, [&at_menu]() -> std::unique_ptr<tovre::varnok::GameApp> {
        return std::make_unique<MenuGame>(at_menu);
    });
}

// ------------------------------------------------------------ frame child

MenuGame* g_game = nullptr;

// Processor time of the calling thread for one frame-sized memcpy.
double memcpy_seconds(int count) {
    std::vector<uint32_t> from(size_t(kWidth) * kHeight, 0x00336699u), to(from.size());
    std::memcpy(to.data(), from.data(), from.size() * 4);
    const double start = platform::thread_cpu_seconds();
    for (int i = 0; i < count; ++i) {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    return (platform::thread_cpu_seconds() - start) / count;
}

void frame_benchmark(benchmark::State& state, bool present) {
    MenuGame& game = *g_game;
    Lark::WidgetManager& widgets = game.widget_manager();
    const double start = platform::thread_cpu_seconds();
    for (auto _ : state) {
        game.run_update();
        widgets.paint_widgets();
        if (present)
            game.present_frame();
    }
    const double frame = (platform::thread_cpu_seconds() - start) / double(state.iterations());
    // The same run's frame-sized memcpy, from the best of a few rounds.
    double copy = memcpy_seconds(50);
    for (int i = 0; i < 4; ++i)
        copy = std::min(copy, memcpy_seconds(50));
    state.counters["memcpys"] = copy > 0 ? frame / copy : 0.0;
    state.counters["memcpy_us"] = copy * 1e6;
}

void BM_MenuFrame(benchmark::State& state) { frame_benchmark(state, true); }
void BM_MenuFrame_Draw(benchmark::State& state) { frame_benchmark(state, false); }

void BM_Frame_memcpy(benchmark::State& state) {
    std::vector<uint32_t> from(size_t(kWidth) * kHeight, 0x00336699u), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(from.size()) * 4);
}

int run_frame_child(int argc, char** argv) {
    return run_game(argv[0], [argc, argv](MenuGame& game) mutable {
        g_game = &game;
        benchmark::RegisterBenchmark("BM_MenuFrame", BM_MenuFrame)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_MenuFrame_Draw", BM_MenuFrame_Draw)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_Frame_memcpy", BM_Frame_memcpy)->Unit(benchmark::kMicrosecond);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        std::cout.flush();
        platform::exit_process_now(0);
    });
}

// ------------------------------------------------------------- idle child

int run_idle_child(const char* program) {
    return run_game(program, [](MenuGame&) { platform::notify_parent(); });
}

// ------------------------------------------------------------------ parent

bench_game::Folder& folder() {
    static bench_game::Folder f;
    return f;
}
bool g_ready = false;

void BM_IdleMenu(benchmark::State& state) {
    if (!g_ready) {
        state.SkipWithError(folder().error.c_str());
        return;
    }
    const char* text = std::getenv("VARNOK_IDLE_SECONDS");
    const double seconds = text && std::atof(text) > 0 ? std::atof(text) : 10.0;
    const bench_game::Folder& f = folder();
    double percent = 0.0;
    for (auto _ : state) {
        platform::ChildProcess child;
        if (!child.start(f.program.string(), {f.program.string(), "--child=idle"}, f.env) ||
            !child.wait_notice(60000)) {
            state.SkipWithError("the game did not reach its main menu");
            return;
        }
        // A second to settle after the first menu frame, then the sample.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double before = child.cpu_seconds();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double after = child.cpu_seconds();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        child.kill();
        if (before < 0 || after < 0) {
            state.SkipWithError("the child's processor time cannot be read");
            return;
        }
        percent = 100.0 * (after - before) / wall;
        state.SetIterationTime(wall);
    }
    state.counters["cpu_percent"] = percent;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--child=setup") == 0)
        return bench_game::run_setup_child();
    if (argc > 1 && std::strcmp(argv[1], "--child=frames") == 0) {
        // The benchmark options follow the mode.
        argv[1] = argv[0];
        return run_frame_child(argc - 1, argv + 1);
    }
    if (argc > 1 && std::strcmp(argv[1], "--child=idle") == 0)
        return run_idle_child(argv[0]);

    // The options after "--" go to the frame child.
    std::vector<std::string> child_options;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--") == 0) {
            for (int j = i + 1; j < argc; ++j)
                child_options.emplace_back(argv[j]);
            argc = i;
            break;
        }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    g_ready = bench_game::prepare(folder(), {{false, "debug/@skip_logo", true}, {true, "screen/@acceleration_3d", false}});
    if (!g_ready) {
        std::cerr << "bench_menu: " << folder().error << std::endl;
    } else {
        // The frames, in a child of their own (its table comes first).
        std::vector<std::string> args = {folder().program.string(), "--child=frames"};
        args.insert(args.end(), child_options.begin(), child_options.end());
        platform::ChildProcess frames;
        if (!frames.start(folder().program.string(), args, folder().env) || frames.wait_exit() != 0)
            std::cerr << "bench_menu: the frame child failed" << std::endl;
    }
    benchmark::RegisterBenchmark("BM_IdleMenu", BM_IdleMenu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench_game::remove(folder());
    return 0;
}
