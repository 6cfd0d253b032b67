// The developer tools (developer_tools.h): the developer keys, the overlays,
// the section profiler, the speed and single-step controls, screenshots,
// the image dump, video statistics and the tunable-constant reload.
#include "framework/demo/developer_tools.h"

#include "framework/app/lark_app.h"
#include "framework/d3d/d3d_interface.h"
#include "framework/d3d/d3d_tester.h"
#include "framework/demo/demo_recorder.h"
#include "framework/demo/developer_aids.h"
#include "framework/demo/tunables.h"
#include "framework/display/dd_image.h"
#include "framework/display/display.h"
#include "framework/graphics/memory_image.h"
#include "tovre/paths.h"
#include "framework/sound/sound_manager.h"
#include "tovre/text/text_utils.h"
#include "framework/util/framework_util.h"
#include "framework/util/profiler.h"
#include "platform/clock.h"
#include "platform/presenter.h"
#include "tovre/log.h"

namespace Lark {

namespace {

// The channel for the screenshot, image-dump and tunable-reload entries below.
const tovre::LogChannel developer_log("Lark.Developer", tovre::log_information);

// What an image's 3D textures take (nothing when it has none).
bool texture_of(MemoryImage& image, TextureInfo& info) {
    // The TextureQuery for the image dump and the video statistics: an image with no renderer
    // record, or a record with no pieces, reports no texture and leaves info untouched.
    const ImageTexturePieces* record = D3DInterface::record_of(&image);
    if (!record || record->pieces.empty()) return false;
    info.bytes = record->texture_bytes;
    info.format = record->format;
    return true;
}

// Virtual-key codes of the developer keys.
constexpr int key_r = 'R';
constexpr int key_f2 = 0x71;
constexpr int key_f3 = 0x72;
constexpr int key_f8 = 0x77;
constexpr int key_f10 = 0x79;
constexpr int key_f11 = 0x7A;

}  // namespace

// Only a reference is kept, so the application must outlive these tools.
DeveloperTools::DeveloperTools(LarkAppBase& app) : app_(app) {}

DeveloperTools::~DeveloperTools() = default;

DeveloperOverlay& DeveloperTools::overlay() {
    // Made on demand, so after drop_overlay the next call builds a fresh overlay with new images.
    if (!overlay_) overlay_ = std::make_unique<DeveloperOverlay>();
    return *overlay_;
}

void DeveloperTools::drop_overlay() { overlay_.reset(); }

bool DeveloperTools::key_down(int key) {
    LarkAppBase& app = app_;
    WidgetTree* widgets = app.widget_tree();
    // With no widget tree every modifier counts as up, so Alt+R does nothing and F3, F8, F10 and
    // F11 take only their unmodified actions.
    const bool shift = widgets && widgets->key_down(platform::vk::shift);
    const bool ctrl = widgets && widgets->key_down(platform::vk::control);
    const bool alt = widgets && widgets->key_down(platform::vk::alt);
    // Alt+R, F2 and F3 return false even when acted on, so the key is not used up; F8, F10 and F11
    // always return true, whatever the modifiers.
    switch (key) {
        case key_r:
            if (!alt) return false;
            // A false result, a failure or no change found, comes after a message box shown by
            // reload_tunable_constants.
            if (app.reload_tunable_constants()) {
                app.play_menu_command_sound();
            } else if (widgets) {
                // The message box of the failure swallowed the key-ups.
                widgets->clear_key_states();
            }
            return false;
        case key_f2: {
            SectionProfiler& profiler = section_profiler();
            // F2 toggles the profiler; stopping it shows its report in a message box.
            if (profiler.is_running()) {
                profiler.stop();
                app.message_box(profiler.report(), "Perf Results", 0);
            } else {
                profiler.start();
            }
            // Emptying the time bank and restarting the clock keeps the pause of the toggle or of
            // the report box from being caught up afterwards.
            app.time_bank = 0.0;
            app.last_time = platform::ticks_ms();
            return false;
        }
        case key_f3:
            if (shift) {
                overlay_on = true;
                // Shift+F3 turns the overlay on and steps the mode from 0 to 1 and from 1 back to
                // 0; a mode of 2 or more also goes to 0.
                overlay_mode = overlay_mode + 1 >= 2 ? 0 : overlay_mode + 1;
            } else {
                overlay_on = !overlay_on;
            }
            if (widgets) widgets->mark_all_dirty();
            // Restarting makes the first frame-rate image show 0 and the count begin again from
            // this moment.
            if (overlay_on) overlay().restart();
            return false;
        case key_f8:
            if (shift) {
                // The message reads the mode back after the switch, so it reports the mode the
                // display ended in, not the one asked for.
                app.set_3d_mode(!(app.display() && app.display()->is_3d()), true);
                const bool on = app.display() && app.display()->is_3d();
                app.message_box(format_text("3D-Mode: %s", on ? "ON" : "OFF"), "Mode Switch", 0);
            } else {
                app.show_video_stats();
            }
            return true;
        case key_f10:
            if (ctrl) {
                // Ctrl+F10 toggles quarter speed: 0.25 goes back to 1.0 and any other multiplier
                // becomes 0.25. Shift+F10 sets frame mode 0 and restarts the clock; plain F10 sets
                // frame mode 1.
                app.speed_multiplier = app.speed_multiplier == 0.25 ? 1.0 : 0.25;
            } else if (shift) {
                app.frame_mode = 0;
                app.time_bank = 0.0;
                app.last_time = platform::ticks_ms();
            } else {
                app.frame_mode = 1;
            }
            return true;
        case key_f11:
            if (shift) app.write_image_dump();
            else app.save_screenshot();
            return true;
        default:
            return false;
    }
}

void DeveloperTools::draw_overlay() {
    if (!overlay_on) return;
    LarkAppBase& app = app_;
    DeveloperOverlay& shown = overlay();
    // Only one readout is updated per frame, chosen by the mode; the demo-time image is added
    // while a demo plays.
    if (overlay_mode == 0) shown.draw_frame_rate();
    else shown.draw_mouse_position(app.cursor_thread().mouse_x(), app.cursor_thread().mouse_y());
    if (app.playing()) {
        // The updates still to play times the period of one update, e.g. a final count of 1000, an
        // update count of 400 and a period of 10 give 6000 ms.
        std::int64_t remaining =
            (static_cast<std::int64_t>(app.demo().final_update_count()) - app.update_count) * app.frame_period;
        shown.draw_demo_time(remaining, app.speed_multiplier, platform::ticks_ms());
    }
    DDInterface* display = app.display();
    // The images are brought up to date even when there is no screen image to draw them into.
    if (display && display->get_screen_image()) shown.draw_onto(*display->get_screen_image(), app.playing());
}

std::string DeveloperTools::save_screenshot() {
    DDInterface* display = app_.display();
    DDImage* screen = display ? display->get_screen_image() : nullptr;
    // With no display or no screen image nothing is written and the clock is left alone.
    if (!screen) return {};
    std::string path;
    const platform::Presenter* presenter = display->presenter();
    if (presenter && presenter->last_frame()) {
        // The frame as it was last shown. (With 3D the screen image's own
        // memory pixels are not what was drawn: the renderer draws into its
        // surface.)
        path = write_screenshot(presenter->last_frame(), presenter->last_width(), presenter->last_height(),
                                get_data_folder());
    } else {
        // Nothing shown yet: a copy reads the screen's pixels (converting
        // its surface) and leaves the screen image as it was.
        MemoryImage copy(*screen);
        path = write_screenshot(copy.get_bits(), copy.get_width(), copy.get_height(), get_data_folder());
    }
    // The time spent writing is not caught up.
    app_.time_bank = 0.0;
    app_.last_time = platform::ticks_ms();
    // Only a written file is logged; the clock is reset either way.
    if (!path.empty()) developer_log.entry() << "Screenshot " << path << std::endl;
    return path;
}

std::string DeveloperTools::write_image_dump() {
    const std::set<MemoryImage*>& set = app_.images().image_set();
    // The set is copied in its own pointer order; the dump orders its page largest first.
    std::vector<MemoryImage*> images(set.begin(), set.end());
    std::string path = Lark::write_image_dump(images, get_data_folder(), texture_of);
    developer_log.entry() << "Image dump " << path << std::endl;
    app_.time_bank = 0.0;
    app_.last_time = platform::ticks_ms();
    return path;
}

void DeveloperTools::show_video_stats() {
    // The display has no video memory of its own to report: those two
    // figures are 0. Textures are the renderer's, per image.
    const DDInterface* display = app_.display();
    const bool use_3d = display && display->is_3d();
    const D3DTester* tester = display ? display->tester() : nullptr;
    // No tester or a recorded failure reason gives Unsupported; otherwise no warning gives
    // Recommended and a warning gives Supported.
    const char* verdict = !tester || !tester->failure_reason.empty() ? "Unsupported"
                          : tester->warning.empty()                  ? "Recommended"
                                                                     : "Supported";
    struct FormatSum {
        int code;
        const char* name;
        int count = 0;
        std::int64_t bytes = 0;
    };
    // The codes match TextureInfo's format codes; a texture with any other code counts in the
    // total but in no row.
    FormatSum formats[] = {{1, "A8R8G8B8"}, {2, "A4R4G4B4"}, {4, "R5G6B5"}, {8, "Palette8"}};
    std::int64_t texture_total = 0;
    ImageServices& all_images = app_.images();
    for (MemoryImage* image : all_images.image_set()) {
        TextureInfo texture;
        // Null entries and images without textures are skipped.
        if (!image || !texture_of(*image, texture)) continue;
        texture_total += texture.bytes;
        for (FormatSum& f : formats) {
            if (f.code != texture.format) continue;
            ++f.count;
            f.bytes += texture.bytes;
        }
    }
    // Whole kilobytes, truncated, e.g. 1536 bytes show as 1.
    auto kb = [](std::int64_t bytes) { return ThousandsSeparated(static_cast<int>(bytes / 1024)); };
    std::string text =
        format_text("3D-Mode is %s (3D is %s on this system)\r\n\r\n", use_3d ? "On" : "Off", verdict);
    text += format_text("Num Images: %d\r\n", static_cast<int>(all_images.image_count()));
    SoundManager* sounds = app_.get_sound_manager();
    // Without a sound manager the count reads 0.
    text += format_text("Num Sounds: %d\r\n", sounds ? sounds->get_loaded_sound_count() : 0);
    text += "Video Memory: " + kb(0) + "/" + kb(0) + " KB\r\n";
    text += "Texture Memory: " + kb(texture_total) + " KB\r\n";
    for (const FormatSum& f : formats)
        text += std::string(f.name) + ": " + std::to_string(f.count) + " - " + kb(f.bytes) + " KB\r\n";
    app_.message_box(text, "Video Stats", 0);
}

bool DeveloperTools::reload_tunable_constants() {
    // The registry reports its errors and warnings through the application's message box.
    bool changed = tunable_registry().reload_tunable_constants(
        [this](const std::string& text, const std::string& title) { app_.message_box(text, title, 0); });
    // Every reload is logged, whether it changed something or not.
    developer_log.entry() << "Tunable constants " << (changed ? "reloaded" : "not reloaded") << std::endl;
    return changed;
}

}  // namespace Lark
