// The best campaign times: up to ten rows of a player name and a time. The
// rows are rebuilt each time the screen becomes the top, from the session's
// best-times table (its default lines from the skin when it is empty).
// "clear" asks for a confirmation and then empties the results; "cancel"
// and Escape close the screen.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/app/basic_screen.h"

namespace tovre::larkui {
class ImageTextPushButton;
}

namespace tovre::varnok::gui {

// "hh:mm:ss" of a time in whole seconds; each of the three numbers has at
// least two digits (100 hours give "100:00:00").
std::string format_play_time(std::uint32_t seconds);

class BestResultsScreen : public BasicScreen {
public:
    explicit BestResultsScreen(ScreenSystem& system);
    ~BestResultsScreen() override;

    // A new text spot appended to the rows.
    std::shared_ptr<larkui::StringSpot> add_spot();
    // Name, time, name, time, ... of the rows shown.
    const std::vector<std::shared_ptr<larkui::StringSpot>>& spots() const;
    larkui::ImageTextPushButton& cancel_button() const;
    larkui::ImageTextPushButton& clear_button() const;

    void on_activated() override;
    // Queues a pop of the top screen.
    void on_cancel_key() override;
    void on_screen_control_draw(Lark::Graphics& g) override;

private:
    struct Impl_;
    std::unique_ptr<Impl_> impl_;
};

}  // namespace tovre::varnok::gui
