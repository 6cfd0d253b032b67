// The application's display: made with the application's settings, brought
// up on each (re)made window, and used as the loop's frame output.
#include "framework/app/app_display.h"

#include "framework/app/lark_app.h"
#include "framework/d3d/d3d_tester.h"
#include "framework/display/display.h"
#include "platform/window.h"
#include "tovre/log.h"

namespace Lark {

namespace {

const tovre::LogChannel display_errors("Lark.Window", tovre::log_error);

}  // namespace

bool DisplayFrameOutput::present() { return display_.present(); }

bool DisplayFrameOutput::recover() { return app_.init_display() == 0; }

int DisplayFrameOutput::refresh_rate() const { return display_.refresh_rate(); }

bool DisplayFrameOutput::present_cursor_moved() { return display_.present_cursor_moved(); }

void DisplayFrameOutput::move_cursor(int x, int y) { display_.move_cursor(x, y); }

DisplaySettings LarkAppBase::display_settings() {
    DisplaySettings settings;
    settings.width = width;
    settings.height = height;
    settings.fullscreen_depth = fullscreen_depth;
    settings.page_flip = page_flipping;
    return settings;
}

bool LarkAppBase::is_3d_supported() const {
    return display_ && display_->tester() && display_->tester()->failure_reason.empty();
}

int LarkAppBase::init_display() { return init_display_on(window_ ? window_->native() : nullptr); }

int LarkAppBase::init_display_on(platform::NativeWindow* window) {
    if (!display_) {
        display_ = std::make_unique<DDInterface>(display_settings());
        images_.set_display(display_.get());
        // 3D: the stored switch ("Is3D"; false keeps everything in
        // software), then the 3D test once when asked for. The switch is
        // kept: nothing asks at exit yet whether to store it again.
        bool is_3d = false;
        const bool stored = read_registry_bool("Is3D", is_3d);
        apply_stored_3d_switch(stored ? &is_3d : nullptr, *display_);
        // The test's outcome is recorded, and replayed instead of testing.
        display_->run_3d_test(playing_, [this](std::string& failure, std::string& warning, bool& new_verdict) {
            demo_sync_string(failure);
            demo_sync_string(warning);
            demo_sync_bool(new_verdict);
        });
        display_output_ = std::make_unique<DisplayFrameOutput>(*this, *display_);
        // A frame output handed in earlier (tests, tools) stays in charge.
        if (!output_) output_ = display_output_.get();
    }
    images_.delete_all_native_alpha();
    int result = display_->init(window, windowed_);
    if (result != 0) {
        display_error_ = display_->error_text();
        if (windowed_) windowed_failed_ = true;
        display_errors.entry() << "Display initialisation failed: " << DDInterface::result_to_text(result) << " "
                               << display_error_ << std::endl;
        return result;
    }
    display_error_.clear();
    refresh_rate.store(display_->refresh_rate());
    images_.purge_all_images();
    update_window_mapping();
    return 0;
}

void LarkAppBase::update_window_mapping() {
    if (!widgets_ || !display_ || !display_->is_initialised()) return;
    // From the picture's place in the window onto the draw buffer, whose
    // application area is centred in it.
    const IntRect shown = display_->window_rect();
    const DisplayLayout& layout = display_->layout();
    widgets_->set_window_mapping({shown.x, shown.y, shown.width, shown.height},
                                 {(width - layout.draw_width) / 2, (height - layout.draw_height) / 2,
                                  layout.draw_width, layout.draw_height});
}

void LarkAppBase::release_display() {
    if (display_) display_->release_all();
}

}  // namespace Lark
