// The developer keys (switched on and off with Ctrl+Alt+D): the overlays,
// the section profiler, the speed and single-step controls, screenshots,
// the image dump, video statistics and the tunable-constant reload.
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

const tovre::LogChannel developer_log("Lark.Developer", tovre::log_information);

// What an image's 3D textures take (nothing when it has none).
bool texture_of(MemoryImage& image, TextureInfo& info) {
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

DeveloperOverlay& LarkAppBase::developer_overlay() {
    if (!overlay_) overlay_ = std::make_unique<DeveloperOverlay>();
    return *overlay_;
}

bool LarkAppBase::debug_key_down(int key) {
    const bool shift = widgets_ && widgets_->key_down(platform::vk::shift);
    const bool ctrl = widgets_ && widgets_->key_down(platform::vk::control);
    const bool alt = widgets_ && widgets_->key_down(platform::vk::alt);
    switch (key) {
        case key_r:
            if (!alt) return false;
            if (reload_tunable_constants()) {
                play_menu_command_sound();
            } else if (widgets_) {
                // The message box of the failure swallowed the key-ups.
                widgets_->clear_key_states();
            }
            return false;
        case key_f2: {
            SectionProfiler& profiler = section_profiler();
            if (profiler.is_running()) {
                profiler.stop();
                message_box(profiler.report(), "Perf Results", 0);
            } else {
                profiler.start();
            }
            time_bank = 0.0;
            last_time = platform::ticks_ms();
            return false;
        }
        case key_f3:
            if (shift) {
                overlay_on = true;
                overlay_mode = overlay_mode + 1 >= 2 ? 0 : overlay_mode + 1;
            } else {
                overlay_on = !overlay_on;
            }
            if (widgets_) widgets_->mark_all_dirty();
            if (overlay_on) developer_overlay().restart();
            return false;
        case key_f8:
            if (shift) {
                set_3d_mode(!(display() && display()->is_3d()), true);
                const bool on = display() && display()->is_3d();
                message_box(format_text("3D-Mode: %s", on ? "ON" : "OFF"), "Mode Switch", 0);
            } else {
                show_video_stats();
            }
            return true;
        case key_f10:
            if (ctrl) {
                speed_multiplier = speed_multiplier == 0.25 ? 1.0 : 0.25;
            } else if (shift) {
                frame_mode = 0;
                time_bank = 0.0;
                last_time = platform::ticks_ms();
            } else {
                frame_mode = 1;
            }
            return true;
        case key_f11:
            if (shift) write_image_dump();
            else save_screenshot();
            return true;
        default:
            return false;
    }
}

void LarkAppBase::draw_developer_overlay() {
    if (!overlay_on) return;
    DeveloperOverlay& overlay = developer_overlay();
    if (overlay_mode == 0) overlay.draw_frame_rate();
    else overlay.draw_mouse_position(cursor_.mouse_x(), cursor_.mouse_y());
    if (playing()) {
        std::int64_t remaining = (static_cast<std::int64_t>(demo().final_update_count()) - update_count) * frame_period;
        overlay.draw_demo_time(remaining, speed_multiplier, platform::ticks_ms());
    }
    if (display() && display()->get_screen_image()) overlay.draw_onto(*display()->get_screen_image(), playing());
}

std::string LarkAppBase::save_screenshot() {
    DDImage* screen = display() ? display()->get_screen_image() : nullptr;
    if (!screen) return {};
    std::string path;
    const platform::Presenter* presenter = display()->presenter();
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
    time_bank = 0.0;
    last_time = platform::ticks_ms();
    if (!path.empty()) developer_log.entry() << "Screenshot " << path << std::endl;
    return path;
}

std::string LarkAppBase::write_image_dump() {
    const std::set<MemoryImage*>& set = images_.image_set();
    std::vector<MemoryImage*> images(set.begin(), set.end());
    std::string path = Lark::write_image_dump(images, get_data_folder(), texture_of);
    developer_log.entry() << "Image dump " << path << std::endl;
    time_bank = 0.0;
    last_time = platform::ticks_ms();
    return path;
}

void LarkAppBase::show_video_stats() {
    // The display has no video memory of its own to report: those two
    // figures are 0. Textures are the renderer's, per image.
    const bool use_3d = display() && display()->is_3d();
    const D3DTester* tester = display() ? display()->tester() : nullptr;
    const char* verdict = !tester || !tester->failure_reason.empty() ? "Unsupported"
                          : tester->warning.empty()                  ? "Recommended"
                                                                     : "Supported";
    struct FormatSum {
        int code;
        const char* name;
        int count = 0;
        std::int64_t bytes = 0;
    };
    FormatSum formats[] = {{1, "A8R8G8B8"}, {2, "A4R4G4B4"}, {4, "R5G6B5"}, {8, "Palette8"}};
    std::int64_t texture_total = 0;
    for (MemoryImage* image : images_.image_set()) {
        TextureInfo texture;
        if (!image || !texture_of(*image, texture)) continue;
        texture_total += texture.bytes;
        for (FormatSum& f : formats) {
            if (f.code != texture.format) continue;
            ++f.count;
            f.bytes += texture.bytes;
        }
    }
    auto kb = [](std::int64_t bytes) { return ThousandsSeparated(static_cast<int>(bytes / 1024)); };
    std::string text =
        format_text("3D-Mode is %s (3D is %s on this system)\r\n\r\n", use_3d ? "On" : "Off", verdict);
    text += format_text("Num Images: %d\r\n", static_cast<int>(images_.image_count()));
    text += format_text("Num Sounds: %d\r\n", sound_manager_ ? sound_manager_->get_loaded_sound_count() : 0);
    text += "Video Memory: " + kb(0) + "/" + kb(0) + " KB\r\n";
    text += "Texture Memory: " + kb(texture_total) + " KB\r\n";
    for (const FormatSum& f : formats)
        text += std::string(f.name) + ": " + std::to_string(f.count) + " - " + kb(f.bytes) + " KB\r\n";
    message_box(text, "Video Stats", 0);
}

bool LarkAppBase::reload_tunable_constants() {
    bool changed = tunable_registry().reload_tunable_constants(
        [this](const std::string& text, const std::string& title) { message_box(text, title, 0); });
    developer_log.entry() << "Tunable constants " << (changed ? "reloaded" : "not reloaded") << std::endl;
    return changed;
}

}  // namespace Lark
