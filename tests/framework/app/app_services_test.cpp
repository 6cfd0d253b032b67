// The subsystems the application object owns: the display attached to the
// loop (frames and the software cursor reach the window), the sound manager
// and music back end behind the volumes, the image services and the
// resource manager, and the adapter the crash reporter talks to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/app_crash_hooks.h"
#include "framework/display/dd_image.h"
#include "framework/display/display.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/resource/resource_manager.h"
#include "framework/sound/music.h"
#include "framework/sound/sound_manager.h"
#include "platform/presenter.h"
#include "platform/window.h"
#include "tests/framework/app/app_test_support.h"
#include "tests/framework/widgets/widget_test_support.h"

namespace {

using app_test::LoggingTree;
using app_test::ScopedEnv;
using Lark::Color;

// An application on the fake clock with the display as its frame output
// (the test support's application logs frames instead).
class DisplayApp : public Lark::LarkAppBase {
public:
    // Logs of the tree go to log, which must already exist when tree is built. The 320 x 240 size
    // is what the pixel checks below index with (y * 320 + x). While paint_changes is false,
    // frame() draws nothing unless something else asks for a present, as the cursor test shows.
    explicit DisplayApp(varnok_test::FakeClock& clock) : clock_(clock), tree(log) {
        set_widget_tree(&tree);
        use_desktop_window = false;
        width = 320;
        height = 240;
        tree.paint_changes = false;
    }
    // The tree is a member, so it is destroyed before the base class's destructor runs; the base
    // is told to forget it here so it never holds a pointer to a dead object.
    ~DisplayApp() override { set_widget_tree(nullptr); }

    // Waits inside the application move the fake clock instead of sleeping, so loops that wait for
    // a time end at once and stay in step with the clock the tests read.
    void sleep_ms(int ms) override { clock_.advance_ms(static_cast<std::uint32_t>(ms)); }
    // Priority and folder changes do nothing, so a test run leaves the process and its current
    // folder alone; the folder change always reports success.
    void raise_main_priority(bool) override {}
    bool change_directory(const std::string&) override { return true; }

    // Paints the screen image in one colour (what a widget would do).
    void paint(Color colour, int x, int y, int w, int h) {
        // Needs the display set up by init_display_on first; the paint goes into the screen image
        // only and reaches the window at the next drawn frame.
        Lark::Graphics g(display()->get_screen_image());
        g.set_color(colour);
        g.fill_rect(x, y, w, h);
    }
    // One drawn frame after the next-draw time.
    bool frame() {
        // 50 ms of fake time is enough here for a frame to be due; the result is false when
        // draw_frame found nothing to draw, as after a cursor move with no present requested.
        clock_.advance_ms(50);
        return draw_frame();
    }

    // Refers to the fixture's clock, which must outlive the application.
    varnok_test::FakeClock& clock_;
    // Declared before tree because tree is built with a reference to it; reordering these members
    // would hand tree a string not yet constructed.
    std::string log;
    LoggingTree tree;
};

// Every test runs with XDG_DATA_HOME pointing into a fresh temporary folder, so anything the
// application saves for the user lands there, and with the fake clock installed for its whole
// length; dir_ comes first because data_ is built from its path.
class AppServices : public ::testing::Test {
protected:
    varnok_test::TempDir dir_;
    ScopedEnv data_{"XDG_DATA_HOME", dir_.path("data")};
    varnok_test::FakeClock clock_;
    varnok_test::ScopedFakeClock scoped_{clock_};
};

// Keeps the top five bits of red, green and blue and drops alpha, so small differences in a
// channel's low bits do not matter: 0xFFFF0000 and 0xFFF80000 both give 0xF80000.
std::uint32_t rgb_top_bits(std::uint32_t pixel) { return pixel & 0xF8F8F8u; }

TEST_F(AppServices, AFrameDrawnIntoTheScreenImageAppearsInTheWindow) {
    platform::HiddenWindow window(320, 240);
    // The test needs a real, hidden SDL window; without a video driver there is nothing to draw
    // into.
    if (!window.get()) GTEST_SKIP() << "no SDL video driver";
    DisplayApp app(clock_);
    app.no_sound = true;
    app.init();
    ASSERT_EQ(app.init_display_on(window.get()), 0) << app.main_display().error();
    // A headless presenter has no renderer behind it, so the window's output could not be read
    // back.
    if (app.display()->presenter()->is_headless()) GTEST_SKIP() << "no renderer for the hidden window";
    // The application's refresh rate is taken from the display it was attached to.
    EXPECT_EQ(app.refresh_rate.load(), app.display()->refresh_rate());

    // Red over the whole picture, then blue over the bottom-right quarter from (160, 120); the
    // checks below read (10, 10) in the red part and (300, 200) in the blue part.
    app.paint(Color(255, 0, 0), 0, 0, 320, 240);
    app.paint(Color(0, 0, 255), 160, 120, 160, 120);
    // Only now do the widgets report a change, so this first frame carries both paints.
    app.tree.paint_changes = true;
    ASSERT_TRUE(app.frame());
    EXPECT_EQ(app.present_count, 1);

    // read_output fills out with the window's pixels row by row and sets their size, so pixel (x,
    // y) is out[y * w + x].
    std::vector<std::uint32_t> out;
    std::int32_t w = 0, h = 0;
    ASSERT_TRUE(app.display()->presenter()->read_output(out, w, h));
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 240);
    EXPECT_EQ(rgb_top_bits(out[std::size_t(10 * w + 10)]), 0xF80000u);
    EXPECT_EQ(rgb_top_bits(out[std::size_t(200 * w + 300)]), 0x0000F8u);

    // The next drawn frame replaces it.
    app.paint(Color(0, 255, 0), 0, 0, 320, 240);
    // The widgets still report changes, so the screen image is read again and the pixel at (300,
    // 200) turns from blue to green.
    ASSERT_TRUE(app.frame());
    ASSERT_TRUE(app.display()->presenter()->read_output(out, w, h));
    EXPECT_EQ(rgb_top_bits(out[std::size_t(200 * w + 300)]), 0x00F800u);
}

// A mouse message through the shell's window procedure and queue.
void send_mouse(Lark::LarkAppBase& app, std::uint32_t message, int x, int y) {
    // The point is packed into lparam the way the platform packs window points; processing the
    // queue right after the procedure makes the message's effect visible as soon as this returns.
    platform::WindowMessage m;
    m.message = message;
    m.lparam = platform::make_point_param(x, y);
    app.window_procedure(m);
    app.process_queued_messages(false);
}

TEST_F(AppServices, MousePositionsInALetterboxedWindowMapToApplicationPoints) {
    // An 800 x 600 application in a window of another shape or size: the
    // picture is scaled to fit and centred, and the widgets must see the
    // application point under the mouse.
    platform::HiddenWindow window(800, 480);
    if (!window.get()) GTEST_SKIP() << "no SDL video driver";
    DisplayApp app(clock_);
    app.no_sound = true;
    app.width = 800;
    app.height = 600;
    // The widget manager replaces the logging tree, so mouse positions reach real widgets.
    Lark::WidgetManager manager(&app);
    app.set_widget_tree(&manager);
    widget_test::Log log;
    // A 4 x 4 probe at (398, 298) covers the centre of the 800 x 600 application: the point (400,
    // 300) falls on its local (2, 2).
    widget_test::Probe probe(&log, "probe", 398, 298, 4, 4);
    manager.attach_child(&probe);
    app.init();
    ASSERT_EQ(app.init_display_on(window.get()), 0) << app.main_display().error();

    // The picture is scaled by the smaller of the two window-to-application ratios and centred; a
    // window point maps back as (wx - left) / scale, fraction dropped. At 800 x 480 the scale is
    // 480 / 600 = 0.8 and the picture is 640 wide at left 80: (719, 479) gives 798.75 and 598.75,
    // so (798, 598), and (40, 100) gives (-50, 125). Doubled, (801, 601) gives 400.5 and 300.5, so
    // (400, 300).
    const struct {
        int window_width, window_height;  // the window's client size
        int wx, wy;                       // a mouse position in it
        int ax, ay;                       // the application point
    } cases[] = {
        {800, 480, 400, 240, 400, 300},   // pillarbox: picture at (80, 0, 640, 480)
        {800, 480, 80, 0, 0, 0},
        {800, 480, 719, 479, 798, 598},
        {800, 480, 40, 100, -50, 125},    // in the bar: outside the application
        {800, 750, 400, 375, 400, 300},   // letterbox: picture at (0, 75, 800, 600)
        {1000, 600, 500, 300, 400, 300},  // no scaling, picture at (100, 0)
        {1600, 1200, 801, 601, 400, 300}, // doubled
        {800, 600, 400, 300, 400, 300},   // the application's own size: identity
    };
    // The window changes size and the shell is told.
    auto resize = [&](int w, int h) {
        // The client area is moved first, then the size message with the new size in lparam is
        // sent and the queue processed, so the new mapping is in force before the next mouse
        // message.
        platform::place_window_client(window.get(), 0, 0, w, h);
        platform::WindowMessage size;
        size.message = platform::msg::size;
        size.wparam = platform::size_restored;
        size.lparam = platform::make_point_param(w, h);
        app.window_procedure(size);
        app.process_queued_messages(false);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.window_width) + "x" + std::to_string(c.window_height) + " at " +
                     std::to_string(c.wx) + "," + std::to_string(c.wy));
        // The first case is the window's starting size, so it needs no resize.
        if (&c != &cases[0]) resize(c.window_width, c.window_height);
        send_mouse(app, platform::msg::mouse_move, c.wx, c.wy);
        // The cursor thread holds the mouse position in application points, after the mapping.
        EXPECT_EQ(app.cursor_thread().mouse_x(), c.ax);
        EXPECT_EQ(app.cursor_thread().mouse_y(), c.ay);
        // Whatever the window's size, the widgets keep the application's 800 x 600.
        EXPECT_EQ(manager.width, 800);
        EXPECT_EQ(manager.height, 600);
    }
    // A press at the window point over the widget reaches it at its own
    // coordinates.
    resize(800, 480);
    // Drops what the probe logged during the moves above, so only the press and release are
    // compared.
    log.take();
    send_mouse(app, platform::msg::left_button_down, 400, 240);
    send_mouse(app, platform::msg::left_button_up, 400, 240);
    // The press is followed by a drag at the same point before the release, and every event
    // reaches the probe at its local (2, 2).
    EXPECT_EQ(log.take(), (std::vector<std::string>{"probe down 2,2 b0 c1", "probe drag 2,2", "probe up 2,2 b0 c1"}));
    // The probe and the manager are locals destroyed before the application, so both are detached
    // first and the application keeps no pointer to them.
    manager.detach_child(&probe);
    app.set_widget_tree(nullptr);
}

TEST_F(AppServices, AFullScreenWindowMapsTheMouseOntoTheScaledPicture) {
    // Full screen covers the desktop (1024 x 768 with the dummy driver); a
    // 640 x 400 application shows scaled by 1.6 between bars above and below.
    DisplayApp app(clock_);
    app.no_sound = true;
    app.width = 640;
    app.height = 400;
    // With the desktop window the application makes its own window, and set_windowed(false) then
    // makes it full screen.
    app.use_desktop_window = true;
    Lark::WidgetManager manager(&app);
    app.set_widget_tree(&manager);
    app.init();
    app.set_windowed(false);
    ASSERT_NE(app.main_window(), nullptr);
    int w = 0, h = 0;
    app.main_window()->client_size(w, h);
    // An unchanged 640 x 400 client size means the driver gave no full-screen size, and the
    // numbers below would not hold.
    if (w == 640 && h == 400) GTEST_SKIP() << "the video driver gives no full-screen size";
    ASSERT_EQ(w, 1024);
    ASSERT_EQ(h, 768);
    // The scale is min(1024 / 640, 768 / 400) = min(1.6, 1.92) = 1.6, so the picture is 1024 x
    // 640, centred at y = (768 - 640) / 2 = 64.
    EXPECT_EQ(manager.source_rect.x, 0);
    EXPECT_EQ(manager.source_rect.y, 64);
    EXPECT_EQ(manager.source_rect.width, 1024);
    EXPECT_EQ(manager.source_rect.height, 640);
    // (512, 384) maps to 512 / 1.6 = 320 and (384 - 64) / 1.6 = 200, the centre of the
    // application.
    send_mouse(app, platform::msg::mouse_move, 512, 384);
    EXPECT_EQ(app.cursor_thread().mouse_x(), 320);
    EXPECT_EQ(app.cursor_thread().mouse_y(), 200);
    // (1023, 703) gives 639.375 and 399.375, so the last pixel, (639, 399).
    send_mouse(app, platform::msg::mouse_move, 1023, 703);
    EXPECT_EQ(app.cursor_thread().mouse_x(), 639);
    EXPECT_EQ(app.cursor_thread().mouse_y(), 399);
    // Detached before the local manager is destroyed.
    app.set_widget_tree(nullptr);
}

TEST_F(AppServices, OnlyAMovedMouseShowsTheLastFrameAgainWithTheCursor) {
    DisplayApp app(clock_);
    app.no_sound = true;
    app.init();
    // With no window the display still has a presenter, and last_frame gives the 320 x 240 pixels
    // it was last given, indexed y * 320 + x.
    ASSERT_EQ(app.init_display_on(nullptr), 0);
    Lark::DDInterface& display = *app.display();
    // A solid green 4 x 4 cursor; its pixels are compared exactly (0xFF00FF00), with no masking.
    Lark::MemoryImage cursor;
    cursor.create(4, 4);
    {
        Lark::Graphics g(&cursor);
        g.set_color(Color(0, 255, 0));
        g.fill_rect(0, 0, 4, 4);
    }
    // The display draws this software cursor over each frame at the mouse position.
    display.set_cursor_image(&cursor);

    app.paint(Color(255, 0, 0), 0, 0, 320, 240);
    app.tree.paint_changes = true;
    // Pixel (40, 40) will show the cursor, and (100, 100), away from it, the red paint.
    app.set_mouse_position(40, 40);
    ASSERT_TRUE(app.frame());
    const platform::Presenter& presenter = *display.presenter();
    ASSERT_NE(presenter.last_frame(), nullptr);
    EXPECT_EQ(presenter.last_frame()[40 * 320 + 40], 0xFF00FF00u);
    EXPECT_EQ(rgb_top_bits(presenter.last_frame()[100 * 320 + 100]), 0xF80000u);

    // The screen image changes without the widgets saying so; only the mouse
    // moved, so the frame shown is the last one with the cursor moved.
    app.tree.paint_changes = false;
    app.paint(Color(0, 0, 255), 0, 0, 320, 240);
    app.set_mouse_position(100, 100);
    EXPECT_FALSE(app.frame()) << "nothing is due without the cursor thread's request";
    // A request from the cursor thread is what makes a frame due after a move of the cursor alone.
    app.cursor_thread().request_present();
    ASSERT_TRUE(app.frame());
    EXPECT_EQ(presenter.last_frame()[100 * 320 + 100], 0xFF00FF00u);
    EXPECT_EQ(rgb_top_bits(presenter.last_frame()[40 * 320 + 40]), 0xF80000u) << "the old cursor place is restored";
    // (300, 200) is still red, not the new blue, because the frame reused the last one instead of
    // the changed screen image.
    EXPECT_EQ(rgb_top_bits(presenter.last_frame()[200 * 320 + 300]), 0xF80000u) << "the screen image was not read again";

    // A frame the widgets painted reads the screen image again.
    app.tree.paint_changes = true;
    // With the widgets reporting a change, the screen image is read again and the blue shows.
    ASSERT_TRUE(app.frame());
    EXPECT_EQ(rgb_top_bits(presenter.last_frame()[200 * 320 + 300]), 0x0000F8u);
    // The cursor is a local image destroyed before the application, so the display lets go of it
    // first.
    display.set_cursor_image(nullptr);
}

TEST_F(AppServices, ImagesRegisterWithTheApplicationAndTheDisplayFollowsThe3DFlag) {
    DisplayApp app(clock_);
    app.no_sound = true;
    {
        // A MemoryImage registers itself with the application's image services when made and is
        // gone from them once destroyed, so the count is back to zero outside the block.
        Lark::MemoryImage image;
        EXPECT_TRUE(app.images().contains_image(&image));
    }
    EXPECT_EQ(app.images().image_count(), 0u);
    // The 3D flag is read from the display; before init_display_on it is off.
    EXPECT_FALSE(app.is_3d_active());
    ASSERT_EQ(app.init_display_on(nullptr), 0);
    // init_display_on also gives the display to the image services.
    EXPECT_EQ(app.images().display(), app.display());
    // The screen image is a surface image of the display and registered.
    EXPECT_TRUE(app.images().contains_image(app.display()->get_screen_image()));
    // is_3d_active follows the display's flag, which is switched back off before the application
    // ends.
    app.display()->set_3d(true);
    EXPECT_TRUE(app.is_3d_active());
    app.display()->set_3d(false);
}

TEST_F(AppServices, SharedImagesAreReleasedAtTheUpdateAfterTheirLastHandle) {
    DisplayApp app(clock_);
    app.no_sound = true;
    app.init();
    bool is_new = false;
    // The third argument comes back true when the call made a new shared image for the name.
    Lark::SharedImageHandle kept = app.get_shared_image("!Kept", "", is_new);
    EXPECT_TRUE(is_new);
    {
        Lark::SharedImageHandle dropped = app.get_shared_image("!dropped", "v", is_new);
        EXPECT_TRUE(is_new);
        // The same name in other letter case finds the entry just made, so no third image appears.
        Lark::SharedImageHandle again = app.get_shared_image("!DROPPED", "V", is_new);
        EXPECT_FALSE(is_new) << "names are compared without letter case";
        EXPECT_EQ(app.images().shared_image_count(), 2u);
    }
    EXPECT_EQ(app.images().shared_image_count(), 2u) << "kept until the next update";
    // The first update after an entry's last handle went away releases it; the kept image survives
    // this update and the next.
    app.do_update();
    EXPECT_EQ(app.images().shared_image_count(), 1u);
    app.do_update();
    EXPECT_EQ(app.images().shared_image_count(), 1u);
    // Assigning an empty handle drops the last one on the kept image, so the following update
    // releases it.
    kept = Lark::SharedImageHandle();
    app.do_update();
    EXPECT_EQ(app.images().shared_image_count(), 0u);
}

// A sound manager that writes what the application asks of it.
class LoggingInstance : public Lark::SoundInstance {
public:
    // The log is the manager's own string, so pan and play entries fall between the manager's
    // instance entries in the order they happened.
    explicit LoggingInstance(std::string& log) : log_(log) {}
    // Only set_pan and play write to the log; the other calls do nothing, and the queries report a
    // stopped, unreleased instance at full volume.
    void release() override {}
    void set_base_volume(double) override {}
    void set_base_pan(int) override {}
    void adjust_pitch(double) override {}
    void set_volume(double) override {}
    void set_pan(int pan) override { log_ += "pan " + std::to_string(pan) + ";"; }
    bool play(bool looping, bool auto_release) override {
        // An entry reads play, then looping and auto when those flags are set; play_sample gives
        // "play auto;", so it asks for auto release without looping.
        log_ += std::string("play") + (looping ? " looping" : "") + (auto_release ? " auto" : "") + ";";
        return true;
    }
    void stop() override {}
    bool is_playing() override { return false; }
    bool is_released() override { return false; }
    double get_volume() override { return 1.0; }

private:
    std::string& log_;
};

class LoggingSoundManager : public Lark::SoundManager {
public:
    bool is_initialized() override { return true; }
    // Every name maps to id 255, and every load succeeds.
    int find_sound_id(const std::string&) override { return 255; }
    bool load_sound(int, const std::string&) override { return true; }
    void release_sound(int) override {}
    void set_volume(double volume) override { volumes.push_back(volume); }
    bool set_base_volume(int, double) override { return true; }
    bool set_base_pan(int, int) override { return true; }
    // Each request is logged; only id 7 gets an instance, so the other ids show how the
    // application copes with none.
    Lark::SoundInstance* get_sound_instance(int id) override {
        log += "instance " + std::to_string(id) + ";";
        if (id != 7) return nullptr;
        // The instances are owned here, so each pointer handed out stays valid until the manager
        // is destroyed.
        instances.push_back(std::make_unique<LoggingInstance>(log));
        return instances.back().get();
    }
    void release_sounds() override {}
    void release_instances() override {}
    double get_mixer_volume() override { return mixer; }
    // The mixer volume is a plain field, so a test sees exactly what the application sent and what
    // it reads back.
    void set_mixer_volume(double volume) override { mixer = volume; }
    void update() override {}
    // Records each window handed over, in order.
    void set_cooperative_window(void* window, bool) override { cooperative_windows.push_back(window); }
    void stop_all_instances() override {}
    int get_free_sound_id() override { return 0; }
    int get_loaded_sound_count() override { return 0; }

    std::vector<void*> cooperative_windows;
    std::string log;
    std::vector<double> volumes;
    // Starts at 0.25, unlike the 0.85 defaults, so reading it back shows the application asked
    // this manager.
    double mixer = 0.25;
    std::vector<std::unique_ptr<LoggingInstance>> instances;
};

// Starts the application without sound and gives it a sound manager that
// logs what reaches it.
LoggingSoundManager& start_with_logging_sounds(DisplayApp& app) {
    // init with no_sound installs the silent back ends first; the logging manager then replaces
    // the sound manager.
    app.no_sound = true;
    app.init();
    auto owned = std::make_unique<LoggingSoundManager>();
    // The reference is taken before the move because owned is empty afterwards; the object itself
    // lives on inside the application.
    LoggingSoundManager& sounds = *owned;
    app.set_sound_manager(std::move(owned));
    return sounds;
}

// A switch of the screen mode makes a new main window: the sound manager
// is given it.
TEST_F(AppServices, TheSoundManagerFollowsTheWindowOfASwitchedScreenMode) {
    DisplayApp app(clock_);
    LoggingSoundManager& sounds = start_with_logging_sounds(app);
    app.use_desktop_window = true;
    // The manager was installed after init, and making the window hands it nothing, so only the
    // mode switch is expected to give it a window.
    app.make_window();
    ASSERT_NE(app.main_window(), nullptr);
    ASSERT_TRUE(sounds.cooperative_windows.empty());
    // Flips the current windowed setting, which makes a new main window; the manager must receive
    // exactly that window, once.
    app.switch_screen_mode(!app.windowed(), true);
    ASSERT_EQ(sounds.cooperative_windows.size(), 1u);
    EXPECT_NE(sounds.cooperative_windows[0], nullptr);
    EXPECT_EQ(sounds.cooperative_windows[0], static_cast<void*>(app.main_window()));
}

TEST_F(AppServices, SamplesReachTheSoundManagerOnceAndReleasedAtTheirEnd) {
    DisplayApp app(clock_);
    LoggingSoundManager& sounds = start_with_logging_sounds(app);
    ASSERT_EQ(app.get_sound_manager(), &sounds);

    struct Case {
        int id;
        bool with_pan;
        int pan;
        const char* log;
    };
    // A pan, when given, is set before the sample plays. For id 3 the manager returns no instance,
    // so nothing follows the request.
    const Case cases[] = {
        {7, false, 0, "instance 7;play auto;"},
        {7, true, -2500, "instance 7;pan -2500;play auto;"},
        {3, false, 0, "instance 3;"},  // no instance: nothing plays
        {3, true, 900, "instance 3;"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the log holds only that call.
        sounds.log.clear();
        if (c.with_pan) app.play_sample_with_pan(c.id, c.pan);
        else app.play_sample(c.id);
        EXPECT_EQ(sounds.log, c.log) << "id " << c.id;
    }

    // 0.25 is the logging manager's starting mixer volume, read through the application.
    EXPECT_DOUBLE_EQ(app.get_mixer_volume(), 0.25);
    app.set_mixer_volume(0.4);
    EXPECT_DOUBLE_EQ(sounds.mixer, 0.4);
    // The effects volume the application reports is the manager's mixer volume.
    EXPECT_DOUBLE_EQ(app.get_sfx_volume(), 0.4);
}

TEST_F(AppServices, VolumesAndMutesReachTheSoundManagerAndTheMusic) {
    DisplayApp app(clock_);
    app.init();  // the dummy audio driver: a real mixer that nobody hears
    // With sound on, init makes the mixer-backed manager and music; the casts come back null, and
    // the test stops, if other back ends were made.
    auto* sounds = dynamic_cast<Lark::DSoundManager*>(app.get_sound_manager());
    auto* music = dynamic_cast<Lark::MixerMusicInterface*>(app.music());
    ASSERT_NE(sounds, nullptr);
    ASSERT_NE(music, nullptr);
    // 0.85 is the starting volume for both, the same default the settings give.
    EXPECT_DOUBLE_EQ(sounds->master_volume(), 0.85);
    EXPECT_DOUBLE_EQ(music->global_volume(), 0.85);

    // mute(true) is an automatic mute and mute(false) the user's: two automatic mutes and one by
    // the user are now in force, and while any is, both volumes sent are 0.
    app.mute(true);
    app.mute(true);
    app.mute(false);
    EXPECT_TRUE(app.is_muted());
    EXPECT_DOUBLE_EQ(sounds->master_volume(), 0.0);
    EXPECT_DOUBLE_EQ(music->global_volume(), 0.0);
    // The new effects volume is kept but is not sent while muted.
    app.set_sfx_volume(0.5);
    EXPECT_DOUBLE_EQ(sounds->master_volume(), 0.0) << "0 is sent while muted";
    // The two automatic unmutes bring the automatic count to 0.
    app.unmute(true);
    app.unmute(true);
    EXPECT_TRUE(app.is_muted()) << "the user's own mute is still in force";
    EXPECT_EQ(app.automatic_mute_count(), 0);
    // The user's unmute ends the last mute, so the kept 0.5 and the music's 0.85 are sent again.
    app.unmute(false);
    EXPECT_FALSE(app.is_muted());
    EXPECT_DOUBLE_EQ(sounds->master_volume(), 0.5);
    EXPECT_DOUBLE_EQ(music->global_volume(), 0.85);
    // Unmuting at a count of 0 changes no count and sends the volumes again.
    app.unmute(true);
    EXPECT_EQ(app.mute_count(), 0);
    EXPECT_EQ(app.automatic_mute_count(), 0);
    EXPECT_DOUBLE_EQ(sounds->master_volume(), 0.5);
}

TEST_F(AppServices, NoSoundGivesTheSilentBackEnds) {
    DisplayApp app(clock_);
    app.no_sound = true;
    app.init();
    ASSERT_NE(app.get_sound_manager(), nullptr);
    // The silent manager reports itself uninitialised and the music is not the mixer-backed kind,
    // yet neither is null.
    EXPECT_FALSE(app.get_sound_manager()->is_initialized());
    ASSERT_NE(app.music(), nullptr);
    EXPECT_EQ(dynamic_cast<Lark::MixerMusicInterface*>(app.music()), nullptr);
    app.play_sample(0);  // nothing to play, nothing breaks
}

TEST_F(AppServices, StartUpStopsWithTheErrorTextOfAGroupThatFailsToLoad) {
    // The threadsafe style runs the death test in a fresh run of the test program, which copes
    // with an application that has started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string folder = dir_.path("res");
    std::filesystem::create_directories(folder);
    {
        // The manifest's Init group names one image whose file does not exist, so loading the
        // group must fail.
        std::ofstream manifest(folder + "/resources.xml");
        manifest << "<ResourceManifest>\n<Resources id=\"Init\">\n"
                    "<Image id=\"IMAGE_GONE\" path=\"images/not_there.png\"/>\n"
                    "</Resources>\n</ResourceManifest>\n";
    }
    // The relative manifest and image paths resolve against this folder for the rest of the test.
    varnok_test::ScopedCurrentFolder in_folder(folder);
    // In the child, exit code 3 marks a manifest that did not parse and 0 a group load that
    // returned; the test passes only when the load ends the program with exit_fatal and writes the
    // error text to standard error. std::_Exit ends the process at once, without running
    // destructors.
    EXPECT_EXIT(
        {
            DisplayApp app(clock_);
            app.no_sound = true;
            app.init();
            if (!app.resource_manager()->parse_resource_file("resources.xml")) std::_Exit(3);
            app.load_resource_group_or_exit("Init");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(Lark::exit_fatal), "Failed to load image: images/not_there.png");
}

// A font script that fails shows its error the way fatal errors are shown,
// before the group's load fails; the failed file then says what is wrong
// with the font.
TEST_F(AppServices, AFontScriptErrorIsShownAsAFatalError) {
    // Records the text instead of showing it, so the test can compare what would have been shown.
    struct RecordingApp : DisplayApp {
        using DisplayApp::DisplayApp;
        void show_fatal_error(const std::string& text) override { shown.push_back(text); }
        std::vector<std::string> shown;
    };
    struct Case {
        const char* script;  // null: no file
        std::vector<std::string> shown;
        const char* failed_file;
    };
    // The first script fails on its third line, an unknown command; the text shown names the file,
    // the line number and the line, with CR LF line ends. With no file nothing is shown, and only
    // failed_file tells the two cases apart.
    const Case cases[] = {
        {"CreateLayer A;\n# the next command is no command\nMakeItBold A;\n",
         {"Font Descriptor Error in fonts/bad.txt\r\nUnknown Command on Line 3:\r\n\r\nMakeItBold A"},
         "the font fonts/bad.txt has an error"},
        {nullptr, {}, "the font fonts/bad.txt is missing or cannot be read"},
    };
    const std::string folder = dir_.path("res");
    std::filesystem::create_directories(folder + "/fonts");
    {
        std::ofstream manifest(folder + "/resources.xml");
        manifest << "<ResourceManifest>\n<Resources id=\"Init\">\n"
                    "<Font id=\"BadFont\" path=\"fonts/bad.txt\"/>\n"
                    "</Resources>\n</ResourceManifest>\n";
    }
    varnok_test::ScopedCurrentFolder in_folder(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failed_file);
        // Each case starts without the font file; remove on a missing file just returns false.
        std::filesystem::remove(folder + "/fonts/bad.txt");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the load.
        if (c.script) std::ofstream(folder + "/fonts/bad.txt") << c.script;
        // A fresh application for each case, so shown holds only this case's texts; parsing and
        // loading work here without init.
        RecordingApp app(clock_);
        app.no_sound = true;
        ASSERT_TRUE(app.resource_manager()->parse_resource_file("resources.xml"));
        EXPECT_FALSE(app.resource_manager()->load_group("Init"));
        EXPECT_EQ(app.shown, c.shown);
        EXPECT_EQ(app.resource_manager()->failed_file(), c.failed_file);
        // The error text is the same in both cases.
        EXPECT_EQ(app.resource_manager()->get_error_text(), "Failed to load font: fonts/bad.txt");
    }
}

TEST_F(AppServices, CrashReporterHooksAnswerFromTheApplication) {
    {
        // Making the application installs its crash hooks as the process's hooks; destroying it
        // removes them, as the check after the block shows.
        DisplayApp app(clock_);
        // These are set after construction, yet the hooks report them, so the hooks read them from
        // the application when asked.
        app.product_name = "Varnok";
        app.product_version = "1.006";
        ASSERT_EQ(Lark::application_hooks(), &app.crash_hooks());
        Lark::ApplicationHooks& hooks = *Lark::application_hooks();
        EXPECT_EQ(hooks.product_name(), "Varnok");
        EXPECT_EQ(hooks.product_version(), "1.006");
        EXPECT_EQ(hooks.get_crash_info(), app.get_crash_info());
        EXPECT_NE(hooks.get_crash_info().find("Varnok"), std::string::npos);
        EXPECT_FALSE(hooks.demo_recording());
        EXPECT_FALSE(hooks.demo_playing());
        // on_crash silences the application, and the music volume reads 0 afterwards.
        hooks.on_crash();
        EXPECT_DOUBLE_EQ(app.get_music_volume(), 0.0) << "the application quietens itself";
    }
    EXPECT_EQ(Lark::application_hooks(), nullptr);
}

}  // namespace
