// The loading screen: while it is on top the resource group "Common" is
// loaded a few resources per step (about "loading_screen/@loading_tick"
// milliseconds of loading, and the few milliseconds each step rests while
// resources remain; then the step goes on to draw) and the progress
// bar (<node>/progress) grows with the loaded share. When the group is
// complete the screen closes at its next step, or, with
// "loading_screen/@close_auto" false, waits for its continue button
// (<node>/continue). Closing shows the operating system's pointer again,
// queues the screen's pop and calls the completion callback.
//
// A resource that fails to load raises a runtime error with the resource
// manager's error text. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "gui/app/basic_screen.h"

namespace tovre::larkui {
class ImagePushButton;
class StaticImage;
}  // namespace tovre::larkui

namespace tovre::varnok::gui {

class LoadingScreen : public BasicScreen {
public:
    // `flag` is not used.
    LoadingScreen(ScreenSystem& system, const std::string& node, int flag);
    ~LoadingScreen() override;

    // Asks for the pictures of the screen at `node` (background and bar)
    // to be decoded ahead.
    static void decode_pictures_ahead(const std::string& node);

    void set_complete_callback(std::function<void()> callback);

    void on_activated() override;
    void on_deactivated() override;
    void on_calculate() override;
    // The program closes at once while it loads.
    CloseRequest close_request() const override { return CloseRequest::close_at_once; }

    larkui::StaticImage& progress_bar();
    larkui::ImagePushButton& continue_button();
    // The group is loaded and the bar full.
    bool finished() const;

private:
    struct Impl_;
    std::unique_ptr<Impl_> impl_;
};

}  // namespace tovre::varnok::gui
