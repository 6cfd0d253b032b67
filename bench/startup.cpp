// The game's start-up: from starting the program to its first presented
// main-menu frame (logos skipped, a player already made), beside a reference
// program started the same way in the same run, which makes the same window
// and decodes the same start-up pictures with plain libpng on one thread,
// then presents one frame.
//
// Both are this program, started again in a child mode from a program folder
// of its own (bench/game_folder.h; the shipped configuration with
// "debug/@skip_logo" on) with a user folder of its own that holds one player.
// A first untimed run of the game records which picture files it reads
// before the menu shows; the reference decodes that list. The timed runs
// alternate game and reference.
//
//   SDL_VIDEODRIVER=dummy build/bench/bench_startup
//   (or under Xvfb for a real window)
//
// Counters: game_ms and reference_ms, the medians of the runs, and ratio =
// game_ms / reference_ms. Children run with SDL_AUDIODRIVER=dummy unless the
// environment names another driver.
//
// The game's screens step on a fixed clock ("app/@dt", 33 ms) that starts
// when the application object is made, and the menu comes at the fifth step
// (the screen system starts the session, the logo screen ends, the loading
// screen loads, it closes, the menu is pushed), so no start shows the menu
// before about 165 ms after that. A third program folder, the same but for a
// step of 1 ms, shows what the start costs besides that clock: unpaced_ms
// (its median) and unpaced_ratio = unpaced_ms / reference_ms.
#include <benchmark/benchmark.h>

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/game_folder.h"
#include "framework/crash/crash_report.h"
#include "framework/util/read_source.h"
#include "gui/app/game_app.h"
#include "gui/app/screen_system.h"
#include "gui/menus/main_menu_screen.h"
#include "gui/session/game_screen_factory.h"
#include "platform/child_process.h"
#include "platform/fs.h"
#include "platform/presenter.h"
#include "platform/signals.h"
#include "platform/system.h"
#include "platform/window.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 800, kHeight = 600;

// ------------------------------------------------------------ the game child

// Records the picture files the readers open (the discovery run).
class RecordingSource : public Lark::FileSource {
public:
    std::unique_ptr<Lark::ReadStream> open(const std::string& path) override {
        std::unique_ptr<Lark::ReadStream> stream = Lark::pak_file_source().open(path);
        if (stream && is_picture(path)) {
            const std::string real = platform::fs::resolve_path(path);
            std::lock_guard<std::mutex> lock(mutex_);
            if (seen_.insert(real).second)
                order_.push_back(real);
        }
        return stream;
    }
    void write(const std::string& file) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::ofstream out(file);
        for (const std::string& p : order_)
            out << p << '\n';
    }

private:
    static bool is_picture(const std::string& path) {
        const size_t dot = path.rfind('.');
        if (dot == std::string::npos)
            return false;
        std::string ext = path.substr(dot);
        for (char& c : ext)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return ext == ".png" || ext == ".jpg" || ext == ".tga" || ext == ".gif" || ext == ".j2k" || ext == ".jp2";
    }
    std::mutex mutex_;
    std::set<std::string> seen_;
    std::vector<std::string> order_;
};

// The game, which tells the parent when it has presented its first frame
// with the main menu (and its scenery) on top, and ends there.
class TimedGame : public tovre::varnok::GameApp {
public:
    TimedGame(RecordingSource* recorder, std::string record_file)
        : GameApp(tovre::varnok::gui::game_screen_factory()),
          recorder_(recorder),
          record_file_(std::move(record_file)) {}

    void present_frame() override {
        GameApp::present_frame();
        tovre::varnok::gui::ScreenSystem* screens = game_screen_system();
        auto* menu = screens ? dynamic_cast<tovre::varnok::gui::MainMenuScreen*>(screens->top_screen()) : nullptr;
        if (!menu || !menu->scenery())
            return;
        if (recorder_)
            recorder_->write(record_file_);
        platform::notify_parent();
        platform::exit_process_now(0);
    }

private:
    RecordingSource* recorder_;
    std::string record_file_;
};

// The game as the program's entry runs it, as the game; the program folder
// is this program's own (a copy in the prepared folder).
int run_game_child(const char* program, const std::string& record_file) {
    static RecordingSource recorder;
    if (!record_file.empty())
        Lark::set_file_source(&recorder);
    Lark::InstallCrashFilter();
    platform::install_signal_handlers();
    char* argv[] = {const_cast<char*>(program), nullptr};
    tovre::varnok::run_application(1, argv, [&record_file]() -> std::unique_ptr<tovre::varnok::GameApp> {
        return std::make_unique<TimedGame>(record_file.empty() ? nullptr : &recorder, record_file);
    });
    std::cerr << "the game ended before its main menu showed" << std::endl;
    return 3;
}

// ------------------------------------------------------- the reference child

// A decoded picture, as a plain program keeps one.
struct Picture {
    std::unique_ptr<uint32_t[]> pixels;
    uint32_t width = 0, height = 0;
};

// Plain libpng, the whole picture to 8-bit BGRA in a buffer it writes once.
bool decode_png(const std::string& path, Picture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_BGRA;
    out.width = image.width;
    out.height = image.height;
    out.pixels.reset(new uint32_t[size_t(image.width) * image.height]);
    const bool ok = png_image_finish_read(&image, nullptr, out.pixels.get(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

int run_reference_child(const std::string& list_file) {
    const std::string folder = platform::executable_folder();
    std::error_code ec;
    fs::current_path(folder, ec);
    std::vector<std::string> paths;
    {
        std::ifstream in(list_file);
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                paths.push_back(line);
    }
    std::string error;
    if (!platform::init_video(error)) {
        std::cerr << "no video: " << error << std::endl;
        return 2;
    }
    platform::Window window;
    if (!window.create("Varnok", kWidth, kHeight, 64, 64, false)) {
        std::cerr << "no window" << std::endl;
        return 2;
    }
    window.set_title("Varnok");
    window.show();
    platform::Presenter presenter(window.native());
    size_t decoded = 0;
    std::vector<Picture> pictures(paths.size());
    const Picture* full = nullptr;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (!decode_png(paths[i], pictures[i]))
            continue;
        ++decoded;
        if (pictures[i].width == kWidth && pictures[i].height == kHeight)
            full = &pictures[i];
    }
    // The last full-size picture (the menu's background) is the frame.
    std::vector<uint32_t> black;
    const uint32_t* frame = full ? full->pixels.get() : nullptr;
    if (!frame) {
        black.assign(size_t(kWidth) * kHeight, 0);
        frame = black.data();
    }
    presenter.present(frame, kWidth, kHeight, kWidth * 4, platform::PresentRect{0, 0, kWidth, kHeight}, kWidth,
                      kHeight);
    if (decoded != paths.size())
        std::cerr << "the reference decoded " << decoded << " of " << paths.size() << " pictures" << std::endl;
    platform::notify_parent();
    platform::exit_process_now(0);
}

// ------------------------------------------------------------ the parent

struct Setting {
    bench_game::Folder folder;
    bench_game::Folder unpaced;  // the same with a 1 ms logic step
    fs::path list;
    bool ready = false;
    std::string error;
};

Setting& setting() {
    static Setting s;
    return s;
}

// One child run to its notice; the milliseconds from the start, or a
// negative value when it failed.
double timed_child(const bench_game::Folder& f, const std::vector<std::string>& arguments, int timeout_ms = 60000) {
    platform::ChildProcess child;
    const auto start = std::chrono::steady_clock::now();
    if (!child.start(f.program.string(), arguments, f.env))
        return -1.0;
    const bool noticed = child.wait_notice(timeout_ms);
    const auto end = std::chrono::steady_clock::now();
    if (!noticed) {
        child.kill();
        return -1.0;
    }
    child.wait_exit();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

bool prepare() {
    Setting& s = setting();
    if (!bench_game::prepare(s.folder, {{false, "debug/@skip_logo", true}})) {
        s.error = s.folder.error;
        return false;
    }
    if (!bench_game::prepare(s.unpaced, {{false, "debug/@skip_logo", true},
                                         bench_game::ConfigChange::with_number(false, "app/@dt", 0.001f)})) {
        s.error = s.unpaced.error;
        return false;
    }
    s.list = s.folder.root / "pictures.txt";
    // The discovery run of the pictures.
    const std::string program = s.folder.program.string();
    if (timed_child(s.folder, {program, "--child=game", "--record=" + s.list.string()}) < 0) {
        s.error = "the game did not reach its main menu (run with SDL_VIDEODRIVER=dummy or a display)";
        return false;
    }
    s.ready = true;
    return true;
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Each iteration starts the reference, the game and the unpaced game (in
// turns, each order in its turn) and times the game; the counters hold the
// three medians.
void BM_Startup(benchmark::State& state) {
    Setting& s = setting();
    if (!s.ready) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const std::string program = s.folder.program.string();
    struct Run {
        const bench_game::Folder& folder;
        std::vector<std::string> arguments;
    };
    const Run runs[3] = {{s.folder, {program, "--child=game"}},
                         {s.folder, {program, "--child=reference", s.list.string()}},
                         {s.unpaced, {s.unpaced.program.string(), "--child=game"}}};
    std::vector<double> game, reference, unpaced;
    int turn = 0;
    for (auto _ : state) {
        double times[3] = {0, 0, 0};  // as runs: game, reference, unpaced
        for (int k = 0; k < 3; ++k) {
            const int which = (turn + k) % 3;
            times[which] = timed_child(runs[which].folder, runs[which].arguments);
        }
        turn = (turn + 1) % 3;
        if (times[0] < 0 || times[1] < 0 || times[2] < 0) {
            state.SkipWithError("a child failed");
            return;
        }
        game.push_back(times[0]);
        reference.push_back(times[1]);
        unpaced.push_back(times[2]);
        state.SetIterationTime(times[0] / 1000.0);
    }
    const double gm = median(game), rm = median(reference), um = median(unpaced);
    state.counters["game_ms"] = gm;
    state.counters["reference_ms"] = rm;
    state.counters["ratio"] = rm > 0 ? gm / rm : 0.0;
    state.counters["unpaced_ms"] = um;
    state.counters["unpaced_ratio"] = rm > 0 ? um / rm : 0.0;
    std::ifstream list(s.list);
    int pictures = 0;
    for (std::string line; std::getline(list, line);)
        pictures += !line.empty();
    state.counters["pictures"] = pictures;
}

BENCHMARK(BM_Startup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--child=game") {
            std::string record;
            if (i + 1 < argc && std::string(argv[i + 1]).rfind("--record=", 0) == 0)
                record = std::string(argv[i + 1]).substr(9);
            return run_game_child(argv[0], record);
        }
        if (a == "--child=setup")
            return bench_game::run_setup_child();
        if (a == "--child=reference" && i + 1 < argc)
            return run_reference_child(argv[i + 1]);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!prepare())
        std::cerr << "bench_startup: " << setting().error << std::endl;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench_game::remove(setting().folder);
    bench_game::remove(setting().unpaced);
    return 0;
}
