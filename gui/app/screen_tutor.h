// A screen's tutor as the screen sees it. The play view and the mini-game
// screen each own one and step it; the tutorial (gui/tutor/) implements it
// and the session controller makes it, so that neither screen includes the
// tutorial. The tutorial talks back to its screen through the screen's own
// interface.
//
// Main thread only.
#pragma once

namespace tovre::varnok {
class Tutor;
}

namespace tovre::varnok::gui {

class ScreenTutor {
public:
    virtual ~ScreenTutor() = default;

    // The tutorial behind this view of it (tests and tools look at it).
    virtual Tutor& tutor() = 0;
    // One tutorial step.
    virtual void update() = 0;
    // Asked on every bad click before the game adds its error: whether the
    // click counts (the last bad-clicks lesson not yet done decides; with
    // none it counts).
    virtual bool may_count_bad_click() = 0;
};

}  // namespace tovre::varnok::gui
