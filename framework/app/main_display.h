// The application's display: made once with the application's settings
// (the stored 3D switch and the 3D test applied), brought up on each
// (re)made window, the loop's frame output, and the retries of a failed
// presentation. The application wires it: which settings, whether a demo
// records or gives back the 3D test's outcome, what a failed presentation
// leads to (LarkAppBase::recover_display).
//
// DisplayFrameOutput is the display as the loop's frame output: it presents
// the screen image after each drawn frame, re-shows the last frame when
// only the cursor moved, passes mouse positions to the software cursor, and
// asks for the display to be brought back when a presentation failed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "framework/app/app_services.h"

namespace platform {
struct NativeWindow;
}

namespace Lark {

class DDInterface;
class ImageServices;
struct DisplaySettings;

class DisplayFrameOutput : public FrameOutput {
public:
    // `recover` brings the display back; true when it is back.
    DisplayFrameOutput(DDInterface& display, std::function<bool()> recover)
        : display_(display), recover_(std::move(recover)) {}

    bool present() override;
    bool recover() override;
    int refresh_rate() const override;
    bool present_cursor_moved() override;
    void move_cursor(int x, int y) override;

private:
    DDInterface& display_;
    std::function<bool()> recover_;
};

class MainDisplay {
public:
    // The images are made on the display once there is one.
    explicit MainDisplay(ImageServices& images);
    ~MainDisplay();
    MainDisplay(const MainDisplay&) = delete;
    MainDisplay& operator=(const MainDisplay&) = delete;

    // Null before make.
    DDInterface* get() const { return display_.get(); }
    FrameOutput* frame_output() const;
    bool made() const { return display_ != nullptr; }
    // Makes the display with `settings`; the frame output calls `recover`
    // after a failed presentation.
    void make(const DisplaySettings& settings, std::function<bool()> recover);
    // 3D as stored (null: nothing stored), then the 3D test once when the
    // settings ask for it, its outcome passed through `sync` (a demo records
    // it; while one plays, `replaying`, it gives the outcome instead of the
    // test). True when the test ran now with an outcome new to this machine.
    bool choose_3d(const bool* stored, bool replaying,
                   const std::function<void(std::string&, std::string&, bool&)>& sync);
    // Initialises the display on `window` (null: headless), windowed or
    // full screen: 0 on success (the images are made anew on it), else the
    // display's result code, with its text in error().
    int start(platform::NativeWindow* window, bool windowed);
    const std::string& error() const { return error_; }
    bool started() const;
    // The display ran the 3D test and it found no reason to refuse.
    bool is_3d_supported() const;
    // Switches the display's 3D; false when it was so already. A switch
    // counts for the questions at exit (changed_3d).
    bool set_3d(bool on);
    bool changed_3d() const { return changed_3d_; }
    // Lets go of the window's surfaces and presenter.
    void release();
    // The frame output, the images' display and the display go.
    void destroy();

    // The last presentation failed.
    bool presentation_failed() const { return presentation_failed_; }
    // A presentation failed at `now`: true when the display may be brought
    // back now (the attempt is noted): the window is active, or it is
    // windowed and the last attempt is more than a second ago; never while
    // minimised.
    bool presentation_lost(std::uint32_t now, bool active, bool windowed, bool minimised);
    // A presentation worked: a failure before it is over.
    void presentation_back();

private:
    ImageServices& images_;
    std::unique_ptr<DDInterface> display_;
    std::unique_ptr<DisplayFrameOutput> output_;
    std::string error_;
    bool changed_3d_ = false;
    bool presentation_failed_ = false;
    std::uint32_t last_recovery_time_ = 0;
};

}  // namespace Lark
