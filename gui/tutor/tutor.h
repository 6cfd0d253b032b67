// The tutorial of a running level: lessons that pause the game and explain
// a situation the first time it arises. The desktop owns one, updates it
// every step while the mission runs and asks its bad-click lessons whether
// a bad click counts.
//
// This tutor is the plain one: it has no lessons, so every bad click counts
// and nothing is taught.
//
// Main thread only.
#pragma once

#include <memory>
#include <vector>

namespace tovre::larkui {
class Control;
}

namespace tovre::varnok {

namespace gui {
class SessionControllerBase;
}

class TutorLesson {
public:
    virtual ~TutorLesson() = default;
    virtual bool is_done() const = 0;
    // For the bad-clicks lesson: whether the bad click now reported counts
    // toward a foul; every other lesson has no say.
    virtual bool answers_bad_click() const { return false; }
    virtual bool may_count_bad_click() { return true; }
};

class Tutor {
public:
    Tutor(gui::SessionControllerBase& controller, larkui::Control& control, larkui::Control* screen)
        : controller_(controller), control_(control), screen_(screen) {}
    virtual ~Tutor() = default;
    Tutor(const Tutor&) = delete;
    Tutor& operator=(const Tutor&) = delete;

    void update() {}
    const std::vector<std::shared_ptr<TutorLesson>>& lessons() const { return lessons_; }

private:
    [[maybe_unused]] gui::SessionControllerBase& controller_;
    [[maybe_unused]] larkui::Control& control_;
    [[maybe_unused]] larkui::Control* screen_;
    std::vector<std::shared_ptr<TutorLesson>> lessons_;
};

}  // namespace tovre::varnok
