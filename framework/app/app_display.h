// The display as the application's frame output: presents the screen image
// after each drawn frame, re-shows the last frame when only the cursor
// moved, passes mouse positions to the software cursor, and brings a failed
// display back by initialising it again on the application's window.
#pragma once

#include "framework/app/app_services.h"

namespace Lark {

class DDInterface;
class LarkAppBase;

class DisplayFrameOutput : public FrameOutput {
public:
    DisplayFrameOutput(LarkAppBase& app, DDInterface& display) : app_(app), display_(display) {}

    bool present() override;
    bool recover() override;
    int refresh_rate() const override;
    bool present_cursor_moved() override;
    void move_cursor(int x, int y) override;

private:
    LarkAppBase& app_;
    DDInterface& display_;
};

}  // namespace Lark
