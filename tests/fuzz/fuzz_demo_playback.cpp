// A demo file of arbitrary bytes played back by the application shell, not
// only read: the shell replays its input records into the widget tree, and
// its updates ask the demo for what the recording read from outside (the
// settings, a file, synchronised texts, flags and data blocks, the 3D
// test's outcome), while the viewer's playback keys jump, step, speed up and
// pause. A file the reader refuses is not played (the shell would end the
// program with its error, as it should). Played files never crash the shell
// or run away; a bad record stops the playback with its message.
//
// With VARNOK_FUZZ_WRITE_SEEDS=<folder> set, the first run records seed
// demos of the same shell into that folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "framework/demo/demo_file.h"
#include "framework/demo/demo_recorder.h"
#include "framework/display/display.h"
#include "framework/util/buffer.h"
#include "platform/messages.h"
#include "tests/common/fake_clock.h"
#include "tests/common/fuzz_workdir.h"
#include "tests/framework/app/app_test_support.h"
#include "tovre/random.h"

// A whole application per input: the smoke run (without libFuzzer) takes
// fewer mutated inputs than the usual number.
extern "C" const int varnok_fuzz_smoke_mutations = 1000;

namespace {

using varnok_test::FuzzWorkDir;

// The shell with updates that read from outside through the demo.
struct ReplayApp : app_test::TestApp {
    explicit ReplayApp(varnok_test::FakeClock& c) : TestApp(c) {
        registry_key = "Tests\\DemoPlayback";
        product_name = "DemoPlayback";
        product_version = "1.0";
        start_loading_thread_wanted = false;
        no_sound = true;
        width = 64;
        height = 48;
    }
    void do_update() override {
        TestApp::do_update();
        // Time passes with the updates, also while a jump runs them.
        clock_.advance_ms(10);
        tovre::rand();
        const int n = update_count;
        if (n % 10 == 3) {
            std::uint32_t type = 0;
            char bytes[16] = {};
            std::uint32_t size = sizeof bytes;
            read_registry_value("Level", type, bytes, size);
        }
        if (n % 17 == 5) {
            Lark::Buffer file;
            demo_read_file("input.txt", file, false);
        }
        if (n % 20 == 7) {
            std::string text = "text " + std::to_string(n);
            demo_sync_string(text);
            bool flag = n % 40 == 7;
            demo_sync_bool(flag);
            Lark::Buffer block;
            block.write_long(n);
            demo_sync_data(block);
        }
        // The log of the test shell only grows; keep it small.
        if (log.size() > 4096) log.clear();
        if (tree.input.size() > 4096) tree.input.clear();
    }
    Lark::DisplaySettings display_settings() override {
        Lark::DisplaySettings settings = TestApp::display_settings();
        settings.test_3d = true;
        return settings;
    }
    int message_box(const std::string&, const std::string&, int) override { return 1; }
    void show_fatal_error(const std::string&) override {}
};

void start(ReplayApp& app, const std::string& switches) {
    app.set_command_line_text("varnok " + switches);
    app.init();
    app.set_frame_output(nullptr);
    app.init_display_on(nullptr);
    app.start_loading_thread();
    app.wait_for_loading_thread();
}

platform::WindowMessage message(std::uint32_t code, std::uint64_t wparam = 0, std::int64_t lparam = 0) {
    return app_test::make_message(code, wparam, lparam);
}

void write_seeds(const std::string& folder) {
    std::filesystem::create_directories(folder);
    varnok_test::FakeClock clock;
    varnok_test::ScopedFakeClock scoped(clock);
    for (int run = 0; run < 2; ++run) {
        ReplayApp app(clock);
        app.write_registry_string("Level", run ? "desert" : "forest");
        start(app, "-record -demofile=" + folder + "/session" + std::to_string(run) + ".dmo");
        bool updated = false;
        for (int s = 0; s < 400 && !app.shutting_down(); ++s) {
            if (s % 9 == 2) app.window_procedure(message(platform::msg::mouse_move, 0, platform::make_point_param(s % 64, s % 48)));
            if (s % 31 == 4) app.window_procedure(message(platform::msg::character, 'a' + s % 26));
            if (run && s % 47 == 6) app.window_procedure(message(platform::msg::left_button_down, 1, platform::make_point_param(5, 5)));
            if (s == 390) app.window_procedure(message(platform::msg::close));
            app.step(updated);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzWorkDir dir;
    static const bool prepared = [] {
        dir.put_input("input.txt", "what the recording read");
        std::filesystem::current_path(dir.path(""));
        ::setenv("XDG_DATA_HOME", dir.path("user").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", dir.path("").c_str(), 1);
        return true;
    }();
    (void)prepared;
    FuzzWorkDir::write_seeds_once(write_seeds);
    if (size > (1u << 16)) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Lark::DemoFileContents contents;
    std::string error;
    if (!Lark::parse_demo_file(bytes, "1.0", contents, error)) return 0;
    const std::string path = dir.put_input("play.dmo", bytes);

    varnok_test::FakeClock clock;
    varnok_test::ScopedFakeClock scoped(clock);
    ReplayApp app(clock);
    start(app, "-play -demofile=" + path);
    // The viewer's keys, at fixed steps: faster, one step, pause and on, a
    // jump to the end (which plays the whole demo), slower, a jump to a
    // minute before the end, fast forward.
    const std::pair<int, char> keys[] = {{10, '+'}, {20, 'n'}, {30, 'p'}, {35, 'p'}, {40, '0'},
                                         {60, '-'}, {70, '='}, {80, '6'}, {90, 'm'}};
    bool updated = false;
    std::size_t next_key = 0;
    for (int s = 0; s < 300 && !app.shutting_down(); ++s) {
        if (next_key < std::size(keys) && keys[next_key].first == s)
            app.window_procedure(message(platform::msg::character, std::uint64_t(keys[next_key++].second)));
        app.step(updated);
    }
    return 0;
}
