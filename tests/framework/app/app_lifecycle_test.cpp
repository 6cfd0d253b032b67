// Construction, initialisation, the run and the ordered shutdown of the
// application, headless on the fake clock.
#include <gtest/gtest.h>

#include <thread>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/imagefile/image_files.h"
#include "framework/util/read_source.h"
#include "platform/message_box.h"
#include "tests/common/log_capture.h"
#include "tests/framework/app/app_test_support.h"
#include "tovre/pak/pak_interface.h"
#include "tovre/pak/pak_writer.h"

namespace {

using app_test::ScopedEnv;
using app_test::TestApp;

class AppLifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        Lark::set_data_folder("");
        clock_.set_ms(1000);
    }
    void TearDown() override { Lark::set_data_folder(""); }

    varnok_test::TempDir dir_;
    ScopedEnv data_{"XDG_DATA_HOME", dir_.path("data")};
    ScopedEnv runtime_{"XDG_RUNTIME_DIR", dir_.path()};
    varnok_test::FakeClock clock_;
    varnok_test::ScopedFakeClock scoped_{clock_};
};

// Records the order of the life-cycle calls and stops itself after a number
// of updates, from another thread as a worker would.
struct OrderApp : TestApp {
    explicit OrderApp(varnok_test::FakeClock& c) : TestApp(c) {
        registry_key = "Tovrenna54\\Varnok";
        product_name = "Varnok";
        company_name = "Tovrenna54";
    }
    void before_init() override { order += "before_init "; }
    void on_window_ready() override { order += "window_ready "; }
    void on_init_done() override { order += "init_done "; }
    void on_loading_done() override { order += "loading_done "; }
    void on_shutdown() override { order += "shutdown "; }
    void on_loop_done() override { order += "loop_done "; }
    void load_resources() override { order_loading = "loaded"; }
    void do_update() override {
        TestApp::do_update();
        // Stops once loading has completed (the loading thread's timing is
        // not on the fake clock).
        if (stop_after > 0 && update_count >= stop_after && loading_thread().complete() && stopped_at == 0) {
            stopped_at = update_count;
            std::thread([this] { shutdown(); }).join();
        }
    }
    int stopped_at = 0;
    std::string order;
    std::string order_loading;
    int stop_after = 50;
};

TEST_F(AppLifecycle, HeadlessRunInitialisesUpdatesAndShutsDownInOrder) {
    {
        OrderApp app(clock_);
        EXPECT_EQ(Lark::the_app(), &app);
        EXPECT_EQ(Lark::crash_report_app(), &app);
        app.init();
        EXPECT_TRUE(app.initialised());
        EXPECT_TRUE(app.settings_read());
        app.run();
        EXPECT_EQ(app.order, "before_init window_ready init_done loading_done shutdown loop_done ");
        EXPECT_EQ(app.order_loading, "loaded");
        // The shutdown asked from another thread took effect at the next
        // frame: not one update later.
        EXPECT_GE(app.stopped_at, app.stop_after);
        EXPECT_EQ(app.update_count, app.stopped_at);
        EXPECT_TRUE(app.shutting_down());
        EXPECT_FALSE(app.cursor_thread().running());
        EXPECT_TRUE(app.loading_thread().done());
        // A second shutdown and an init after it do nothing.
        app.shutdown();
        app.init();
        EXPECT_EQ(app.order, "before_init window_ready init_done loading_done shutdown loop_done ");
    }
    EXPECT_EQ(Lark::the_app(), nullptr);
    // The clean end left "InProgress" at 0.
    Lark::SettingsStore store;
    ASSERT_TRUE(store.open(dir_.path("data/Tovrenna54/Varnok/settings.reg")));
    Lark::SettingsValue value;
    ASSERT_TRUE(store.read("InProgress", value));
    EXPECT_EQ(value.data, std::string("\0\0\0\0", 4));
}

TEST_F(AppLifecycle, ACloseMessageEndsTheRun) {
    OrderApp app(clock_);
    struct Script : platform::MessageSource {
        explicit Script(OrderApp& a) : app(a) {}
        bool next_message(platform::WindowMessage& out) override {
            if (!app.loading_thread().complete() || ++polls != 30) return false;
            out.message = platform::msg::close;
            return true;
        }
        OrderApp& app;
        int polls = 0;
    } script(app);
    app.stop_after = -1;
    app.set_message_source(&script);
    app.init();
    app.run();
    EXPECT_TRUE(app.shutting_down());
    EXPECT_GT(app.update_count, 0);
    EXPECT_EQ(app.order, "before_init window_ready init_done loading_done shutdown loop_done ");
}

TEST_F(AppLifecycle, StringTableAndDialogButtons) {
    TestApp app(clock_);
    EXPECT_EQ(app.get_string("DIALOG_BUTTON_CANCEL", "x"), "CANCEL");
    EXPECT_EQ(app.get_string("NEW_VERSION_TITLE", "x"), "New Version");
    EXPECT_EQ(app.get_string("FATAL_ERROR", "FATAL ERROR"), "FATAL ERROR");
    app.set_string("FATAL_ERROR", "Fehler");
    EXPECT_EQ(app.get_string("FATAL_ERROR", "FATAL ERROR"), "Fehler");

    struct Buttons : TestApp {
        using TestApp::TestApp;
        void on_button_pressed(int id) override { pressed.push_back(id); }
        std::vector<int> pressed;
    } buttons(clock_);
    buttons.on_dialog_button_pressed(7, 1000);
    buttons.on_dialog_button_pressed(7, 1001);
    buttons.on_dialog_button_pressed(7, 1002);
    buttons.on_button_pressed_clicks(42, 2);
    EXPECT_EQ(buttons.pressed, (std::vector<int>{2007, 3007, 42}));
}

// The pack "main.pak" of the working folder is mounted by init: the
// framework's reads find its files before the disk's. Shutdown takes it away
// again, and the JPEG 2000 codec that construction made available.
TEST_F(AppLifecycle, StartUpMountsThePackBesideTheProgramAndShutdownTakesItAway) {
    varnok_test::TempDir packed;
    packed.write("data/both.txt", "from the pack");
    packed.write("data/pack_only.txt", "only in the pack");
    varnok_test::ScopedCurrentFolder cwd(dir_.path());
    dir_.write("data/both.txt", "from the disk");
    auto read = [](const char* name) {
        std::unique_ptr<Lark::ReadStream> stream = Lark::file_source().open(name);
        std::vector<std::uint8_t> bytes;
        if (!stream || !Lark::read_all(*stream, bytes, 1000)) return std::string("<none>");
        return std::string(bytes.begin(), bytes.end());
    };
    struct Case {
        const char* name;
        const char* pack;  // "main.pak" as written (null: none)
        bool mounted;
        const char* logged;
    };
    const Case cases[] = {
        {"no pack", nullptr, false, nullptr},
        {"a pack", "pack", true, "The pack \"main.pak\" is mounted"},
        {"a damaged pack", "not a pack", false, "The pack \"main.pak\" cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir_.path("main.pak"));
        if (c.pack && std::string(c.pack) == "pack") {
            std::string error;
            ASSERT_TRUE(Lark::write_pack_from_folder(packed.path(), dir_.path("main.pak"), &error)) << error;
        } else if (c.pack) {
            dir_.write("main.pak", c.pack);
        }
        varnok_test::LogCapture log;
        ImageLib::FreeJ2kCodec();
        TestApp app(clock_);
        EXPECT_TRUE(ImageLib::J2kCodecLoaded());
        EXPECT_EQ(read("data/both.txt"), "from the disk");
        app.init();
        EXPECT_EQ(app.main_pack_mounted(), c.mounted);
        EXPECT_EQ(read("data/both.txt"), c.mounted ? "from the pack" : "from the disk");
        EXPECT_EQ(read("data/pack_only.txt"), c.mounted ? "only in the pack" : "<none>");
        if (c.logged) EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
        else EXPECT_EQ(log.text().find("main.pak"), std::string::npos) << log.text();

        app.shutdown();
        EXPECT_FALSE(app.main_pack_mounted());
        EXPECT_FALSE(ImageLib::J2kCodecLoaded());
        EXPECT_EQ(Lark::the_pak_interface().pack_count(), 0u);
        EXPECT_EQ(read("data/both.txt"), "from the disk");
        EXPECT_EQ(read("data/pack_only.txt"), "<none>");
    }
}

// "-changedir=FOLDER" makes the folder the current one before the pack is
// mounted: its "main.pak" is read, not the one of the folder the program was
// started in. A folder that cannot be made current leaves the current one,
// and its pack, as they were.
TEST_F(AppLifecycle, TheWorkingFolderOfTheCommandLineIsMadeCurrentAndItsPackMounted) {
    varnok_test::TempDir started_in, changed_to;
    for (varnok_test::TempDir* folder : {&started_in, &changed_to}) {
        varnok_test::TempDir packed;
        packed.write("data/which.txt", folder == &started_in ? "started in" : "changed to");
        std::string error;
        ASSERT_TRUE(Lark::write_pack_from_folder(packed.path(), folder->path("main.pak"), &error)) << error;
    }
    varnok_test::ScopedCurrentFolder cwd(started_in.path());
    const std::filesystem::path started = std::filesystem::current_path();
    struct Case {
        std::string switches;
        std::string current;  // the current folder after init
        const char* read;     // data/which.txt as the framework reads it
        const char* logged;
    };
    const Case cases[] = {
        {"", started_in.path(), "started in", nullptr},
        {"-changedir=" + changed_to.path(), changed_to.path(), "changed to", nullptr},
        {"-changedir=" + changed_to.path("missing"), started_in.path(), "started in", "Cannot make"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches);
        std::filesystem::current_path(started);
        varnok_test::LogCapture log;
        TestApp app(clock_);
        app.set_command_line_text("varnok " + c.switches);
        app.init();
        EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), c.current));
        EXPECT_TRUE(app.main_pack_mounted());
        std::unique_ptr<Lark::ReadStream> stream = Lark::file_source().open("data/which.txt");
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(stream && Lark::read_all(*stream, bytes, 100));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.read);
        if (c.logged) {
            EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
        }
        app.shutdown();
    }
}

TEST_F(AppLifecycle, SingleInstanceNamesFollowTheProduct) {
    TestApp app(clock_);
    app.init();
    EXPECT_EQ(app.mutex_name(), "ProductMutex");
    EXPECT_EQ(app.notify_name(), "NotifyProduct");
}

TEST_F(AppLifecycle, ASecondInstanceIsRefused) {
    // The lock is held by this process; a child started from it (the death
    // test) is a second instance and leaves with code 0. The child is a new
    // run of this program, not a bare fork: threads left by other tests may
    // hold the allocator's lock at a fork, and the child's exit would wait
    // for it forever.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestApp first(clock_);
    first.init();
    EXPECT_EXIT(
        {
            TestApp second(clock_);
            second.init();
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
