// The application's side of its display (main_display.h): the settings it
// is made with, its start on each (re)made window, what a failed
// presentation leads to, and the questions at the end (whether to keep
// hardware acceleration).
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/app/lark_app.h"
#include "framework/d3d/d3d_interface.h"
#include "framework/d3d/d3d_tester.h"
#include "framework/display/display.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "tovre/log.h"

namespace Lark {

namespace {

const tovre::LogChannel display_info("Lark.Window", tovre::log_information);

// A question with Yes and No (Yes the default, answered headless); true
// for Yes. The desktop's boxes break lines at '\n' alone.
bool app_display_ask_yes_no(const std::string& caption, std::string text) {
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
    platform::ChoiceBoxRequest request;
    request.caption = caption;
    request.text = text;
    request.labels = {"Yes", "No"};
    request.default_index = 0;
    request.escape_index = 1;
    return platform::show_choice_box(request).index == 0;
}

}  // namespace

DisplaySettings LarkAppBase::display_settings() {
    DisplaySettings settings;
    settings.width = width;
    settings.height = height;
    settings.fullscreen_depth = fullscreen_depth;
    settings.page_flip = page_flipping;
    return settings;
}

bool LarkAppBase::is_3d_supported() const { return main_display_.is_3d_supported(); }

int LarkAppBase::init_display() { return init_display_on(window_ ? window_->native() : nullptr); }

int LarkAppBase::init_display_on(platform::NativeWindow* window) {
    if (!main_display_.made()) {
        main_display_.make(display_settings(), [this] { return recover_display(); });
        // 3D: the stored switch ("Is3D"; false keeps everything in
        // software), then the 3D test once when asked for. Once the test
        // ran, make_window deletes the switch; the questions at exit store
        // it again.
        bool is_3d = false;
        const bool stored = read_registry_bool("Is3D", is_3d);
        // The test's outcome is recorded, and replayed instead of testing.
        const bool new_verdict = main_display_.choose_3d(
            stored ? &is_3d : nullptr, playing(), [this](std::string& failure, std::string& warning, bool& verdict) {
                demo_sync_string(failure);
                demo_sync_string(warning);
                demo_sync_bool(verdict);
            });
        // An outcome new to this machine is the application's to tell.
        if (new_verdict) on_3d_test_notice();
        // A frame output handed in earlier (tests, tools) stays in charge.
        if (!output_) output_ = main_display_.frame_output();
    }
    const int result = main_display_.start(window, windowed_);
    if (result != 0) return result;
    const DDInterface& started = *main_display_.get();
    refresh_rate.store(started.refresh_rate());
    // A monitor whose refresh rate is unknown or outside 60..100 Hz cannot
    // pace the updates: vertical-blank timing is dropped for the run.
    if (started.vsync_broken() && !vblank_timing_dropped) {
        vblank_timing_dropped = true;
        display_info.entry() << "The monitor's refresh rate is not usable: vertical-blank timing is off" << std::endl;
    }
    update_window_mapping();
    return 0;
}

bool LarkAppBase::recover_display() {
    platform::ScreenRect work;
    if (windowed_ && platform::usable_desktop_area(work) && (width >= work.width || height >= work.height)) {
        // The desktop became too small for the window: full screen, unless
        // that failed already.
        if (windowed_failed_) {
            show_colour_depth_error();
            shutdown();
            return false;
        }
        forced_full_screen_ = true;
        set_windowed(false);
    } else {
        const int result = init_display();
        if (result == DDInterface::RESULT_INVALID_COLORDEPTH && windowed_) {
            // The window cannot take the desktop's colour depth any more.
            if (window_active_) {
                set_windowed(false);
                forced_full_screen_ = true;
            }
        } else if (result == DDInterface::RESULT_3D_FAIL) {
            set_3d_mode(false, true);
        }
    }
    return main_display_.started();
}

void LarkAppBase::show_colour_depth_error() {
    show_fatal_error(get_string("PLEASE_SET_COLOR_DEPTH", "Please set your desktop color depth to 16 bit."));
}

void LarkAppBase::update_window_mapping() {
    if (!widgets_ || !main_display_.started()) return;
    // From the picture's place in the window onto the draw buffer, whose
    // application area is centred in it.
    const IntRect shown = display()->window_rect();
    const DisplayLayout& layout = display()->layout();
    widgets_->set_window_mapping({shown.x, shown.y, shown.width, shown.height},
                                 {(width - layout.draw_width) / 2, (height - layout.draw_height) / 2,
                                  layout.draw_width, layout.draw_height});
}

void LarkAppBase::ask_hardware_acceleration_questions() {
    if (!display() || hardware_questions_asked_) return;
    hardware_questions_asked_ = true;
    const std::string caption =
        display_name + " " + get_string("HARDWARE_ACCEL_CONFIRMATION", "Hardware Acceleration Confirmation");
    if (main_display_.changed_3d()) {
        std::uint32_t type = 0, value = 0, size = 4;
        const bool stored_number = read_registry_value("Is3D", type, &value, size) && type == reg_dword;
        const D3DTester* tester = display()->tester();
        const bool recommended = tester && tester->failure_reason.empty() && tester->warning.empty();
        bool store = true;
        if (!stored_number && !recommended) {
            if (!display()->is_3d()) {
                store = false;
            } else {
                const bool keep = app_display_ask_yes_no(
                    caption, get_string("HARDWARE_ACCEL_SWITCHED_ON",
                                        "Hardware Acceleration was switched on during this session.\r\n"
                                        "If this resulted in slower performance, it should be switched off.\r\n"
                                        "Would you like to keep Hardware Acceleration switched on?"));
                display()->set_3d(keep);
                // No: nothing is kept, and nothing more is asked.
                if (!keep) return;
            }
        }
        if (store) {
            const std::uint32_t on = display()->is_3d() ? 1 : 0;
            write_registry_value("Is3D", reg_dword, &on, 4);
        }
    }
    if (D3DInterface::render_target_failed() && !saver_.mode()) {
        const bool keep = app_display_ask_yes_no(
            caption, get_string("HARDWARE_ACCEL_NOT_WORKING",
                                "Hardware Acceleration may not have been working correctly during this session.\r\n"
                                "If you noticed graphics problems, you may want to turn off Hardware Acceleration.\r\n"
                                "Would you like to keep Hardware Acceleration switched on?"));
        if (!keep) {
            const std::uint32_t off = 0;
            write_registry_value("Is3D", reg_dword, &off, 4);
        }
    }
}

void LarkAppBase::release_display() { main_display_.release(); }

}  // namespace Lark
