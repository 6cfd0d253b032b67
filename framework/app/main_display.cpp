/*
 * Owns the display interface and the frame output built on it, and keeps the image services
 * pointed at the current display. choose_3d and start dereference display_ without a check, so
 * make must run first. destroy tears down in reverse order of make. presentation_lost and
 * presentation_back pace recovery attempts after a failed present.
 */
#include "framework/app/main_display.h"

#include "framework/d3d/d3d_tester.h"
#include "framework/display/display.h"
#include "framework/resource/image_services.h"
#include "platform/clock.h"
#include "tovre/log.h"

namespace Lark {

namespace {

const tovre::LogChannel main_display_errors("Lark.Window", tovre::log_error);

}  // namespace

bool DisplayFrameOutput::present() { return display_.present(); }

// Without a recover callback, recovery reports failure.
bool DisplayFrameOutput::recover() { return recover_ && recover_(); }

int DisplayFrameOutput::refresh_rate() const { return display_.refresh_rate(); }

bool DisplayFrameOutput::present_cursor_moved() { return display_.present_cursor_moved(); }

void DisplayFrameOutput::move_cursor(int x, int y) { display_.move_cursor(x, y); }

MainDisplay::MainDisplay(ImageServices& images) : images_(images) {}

MainDisplay::~MainDisplay() = default;

FrameOutput* MainDisplay::frame_output() const { return output_.get(); }

void MainDisplay::make(const DisplaySettings& settings, std::function<bool()> recover) {
    display_ = std::make_unique<DDInterface>(settings);
    images_.set_display(display_.get());
    output_ = std::make_unique<DisplayFrameOutput>(*display_, std::move(recover));
}

bool MainDisplay::choose_3d(const bool* stored, bool replaying,
                            const std::function<void(std::string&, std::string&, bool&)>& sync) {
    apply_stored_3d_switch(stored, *display_);
    const bool tested = display_->run_3d_test(replaying, sync);
    // True only when the test ran and the tester's new verdict is true.
    return tested && display_->tester()->new_verdict;
}

int MainDisplay::start(platform::NativeWindow* window, bool windowed) {
    images_.delete_all_native_alpha();
    const int result = display_->init(window, windowed);
    // On failure the display's error text is kept in error_ and logged; on success it is cleared
    // and all images are purged.
    if (result != 0) {
        error_ = display_->error_text();
        main_display_errors.entry() << "Display initialisation failed: " << DDInterface::result_to_text(result) << " "
                                    << error_ << std::endl;
        return result;
    }
    error_.clear();
    images_.purge_all_images();
    return 0;
}

bool MainDisplay::started() const { return display_ && display_->is_initialised(); }

bool MainDisplay::is_3d_supported() const {
    return display_ && display_->tester() && display_->tester()->failure_reason.empty();
}

bool MainDisplay::set_3d(bool on) {
    if (!display_ || display_->is_3d() == on) return false;
    changed_3d_ = true;
    display_->set_3d(on);
    return true;
}

void MainDisplay::release() {
    if (display_) display_->release_all();
}

void MainDisplay::destroy() {
    // The output holds a reference to the display and the images hold its pointer, so both let go
    // before the display is freed.
    output_.reset();
    images_.set_display(nullptr);
    display_.reset();
}

bool MainDisplay::presentation_lost(std::uint32_t now, bool active, bool windowed, bool minimised) {
    presentation_failed_ = true;
    // Allowed while active, or when windowed and more than 1000 ticks have passed since the last
    // attempt; e.g. last 5000 and now 6200 give 1200, allowed only if windowed.
    const bool may_recover = active || (platform::ticks_elapsed(last_recovery_time_, now) > 1000 && windowed);
    if (!may_recover || minimised) return false;
    last_recovery_time_ = now;
    return true;
}

void MainDisplay::presentation_back() {
    // Resets only after a failure, zeroing last_recovery_time_ so the next loss is measured from
    // zero.
    if (!presentation_failed_) return;
    presentation_failed_ = false;
    last_recovery_time_ = 0;
}

}  // namespace Lark
