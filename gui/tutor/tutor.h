// The tutorial: lessons that pause the game and explain a situation the
// first time it arises (bad clicks, the ghosts, the tip, the fairy, the
// search modes, objects to open or light, the clock, the mini-games).
//
// A level's tutor belongs to the game desktop, which calls update once per
// step while the mission runs; a mini-game's tutor belongs to the mini-game
// screen and holds the four mini-game lessons. Each step the lessons are
// asked in their order of creation (the order of priority); the first one
// with something to say is taught: its tooltips go onto a new overlay
// screen (gui::EmptyScreen) pushed as a modal screen, the game is paused
// and the "lesson" sound plays. When the player has closed every tooltip
// the overlay pops itself and the lesson ends (end_lesson). A lesson taught
// is marked in the player's campaign progress and so taught once per
// player, across levels and program runs.
//
//   Tutor tutor(controller, &desktop, nullptr);   // lessons created and attached
//   tutor.update();                               // once per step
//
// Main thread only.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/weak_ptr.hpp>

#include "Core/game_action_listeners.h"
#include "gui/app/screen_tutor.h"
#include "tovre/math/point2.h"

namespace tovre::larkui {
class Control;
class MiniGameBase;
}  // namespace tovre::larkui

namespace tovre::varnok::core {
class CampaignPlayer;
class SingleSession;
}  // namespace tovre::varnok::core

namespace tovre::varnok::logic {
class DynamicObj;
class Game;
class GameAction;
class MaterialObj;
}  // namespace tovre::varnok::logic

namespace tovre::varnok {

namespace gui {
class EmptyScreen;
class FairyRenderer;
class GameDesktop;
class MiniGameScreen;
class SessionControllerBase;
class TutorTooltip;
}  // namespace gui

class Tutor;

using TutorTooltipPtr = std::shared_ptr<gui::TutorTooltip>;
using TutorTooltipList = std::list<TutorTooltipPtr>;

// One situation worth explaining. Lessons follow the game through the
// session's game-action listeners, registered in on_attached and removed
// when the lesson is destroyed.
class TutorLesson {
public:
    explicit TutorLesson(int id);
    virtual ~TutorLesson();
    TutorLesson(const TutorLesson&) = delete;
    TutorLesson& operator=(const TutorLesson&) = delete;

    // Not teaching, at least "tutor/@teach_time_interval_min" since the last
    // lesson ended and, on a level, no big ghost alive and no object open in
    // the separate window.
    virtual bool is_ready();
    virtual void on_attached() {}
    // The tooltips to show now; empty when the lesson is not due.
    virtual TutorTooltipList due_tooltips() = 0;

    // Learns the tutor, reads whether the id is done, then on_attached.
    void attach(Tutor& tutor);
    // The due tooltips while the id is not done (remembered as shown); else
    // none.
    TutorTooltipList take_tooltips();
    // A tooltip this lesson gave out is still visible.
    bool has_shown_tooltip() const;
    // Closes every tooltip given out and forgets them.
    void close_tooltips();
    // Sets the id's bit in the player's campaign progress.
    void mark_done();

    int id() const { return id_; }
    bool not_done() const { return not_done_; }
    Tutor* tutor() const { return tutor_; }
    const TutorTooltipList& shown() const { return shown_; }

protected:
    // Registers a handler for the action code (removed with the lesson).
    void listen(int code, boost::function<void(const logic::GameAction&)> handler);
    // The tutor's clock now.
    float now() const;

private:
    Tutor* tutor_ = nullptr;
    int id_;
    bool not_done_ = true;
    TutorTooltipList shown_;
    std::vector<core::GameActionListeners::Handle> handles_;
};

using TutorLessonPtr = std::shared_ptr<TutorLesson>;

class Tutor : public gui::ScreenTutor {
public:
    // desktop for a level's tutor, mini_game_screen for a mini-game's (the
    // other null). Creates and attaches the lessons.
    Tutor(gui::SessionControllerBase& controller, gui::GameDesktop* desktop, gui::MiniGameScreen* mini_game_screen);
    ~Tutor() override;
    Tutor(const Tutor&) = delete;
    Tutor& operator=(const Tutor&) = delete;

    Tutor& tutor() override { return *this; }
    // One tutorial step: teaches the first lesson that yields tooltips.
    void update() override;
    bool may_count_bad_click() override;
    bool can_teach() const;
    void pause_game();
    void resume_game();
    // The overlay's last tooltip was closed.
    void end_lesson();

    // The game's elapsed time on a level, the mini-game's play time else.
    float clock() const;
    bool teaching() const { return teaching_; }
    // The id of the lesson taught last (-1 before the first).
    int last_taught() const { return last_taught_; }
    float last_lesson_end() const { return last_lesson_end_; }

    // The desktop, else the mini-game screen's root control.
    larkui::Control& parent_control() const;
    gui::GameDesktop* desktop() const { return desktop_; }
    gui::MiniGameScreen* mini_game_screen() const { return mini_game_screen_; }
    logic::Game* game() const;
    larkui::MiniGameBase* mini_game() const;
    std::string mini_game_type() const;
    gui::SessionControllerBase& controller() const { return controller_; }
    core::SingleSession& session() const;
    // The current profile's campaign progress; null without a profile.
    core::CampaignPlayer* campaign_player() const;
    const std::list<TutorLessonPtr>& lessons() const { return lessons_; }
    // The overlay now up, or null.
    gui::EmptyScreen* overlay() const { return overlay_.lock().get(); }

private:
    gui::SessionControllerBase& controller_;
    gui::GameDesktop* desktop_;
    gui::MiniGameScreen* mini_game_screen_;
    std::list<TutorLessonPtr> lessons_;
    bool teaching_ = false;
    float last_lesson_end_;
    std::weak_ptr<gui::EmptyScreen> overlay_;
    int last_taught_ = -1;
};

// ---- the lessons ----

// Id 0. Due when a bad click would have led to a foul.
class TutorLesson_BadClicks : public TutorLesson {
public:
    TutorLesson_BadClicks();
    bool is_ready() override { return true; }
    TutorTooltipList due_tooltips() override;
    virtual TutorTooltipList make_tooltips();
    // Asked on every bad click before the game adds its error: the click
    // counts when the lesson is done or when it leaves the error below a foul.
    bool may_count_bad_click();
};

// Ids 1-5: the task list of play mode id - 1.
class TutorLesson_TasksList : public TutorLesson {
public:
    explicit TutorLesson_TasksList(int id);
    void on_attached() override;
    TutorTooltipList due_tooltips() override;
    virtual std::string text();
    virtual std::shared_ptr<math::Point2<int>> target();
    virtual TutorTooltipList make_tooltips();
    int mode() const { return id() - 1; }
    float next() const { return next_; }

private:
    float next_ = 0.0f;
};

// Id 10. Due after a ghost came (action 11).
class TutorLesson_Ghost : public TutorLesson {
public:
    TutorLesson_Ghost();
    bool is_ready() override { return true; }
    void on_attached() override;
    TutorTooltipList due_tooltips() override;
    virtual TutorTooltipList make_tooltips();

private:
    bool ghost_came_ = false;
};

// Id 19. The fouls box, after "tutor_lesson_ghosts/@time_to_teach".
class TutorLesson_Ghosts : public TutorLesson {
public:
    TutorLesson_Ghosts();
    TutorTooltipList due_tooltips() override;
    virtual std::string text();
    virtual std::shared_ptr<math::Point2<int>> target();
    virtual TutorTooltipList make_tooltips();
};

// Id 11. The tip button; never done.
class TutorLesson_Tip : public TutorLesson {
public:
    TutorLesson_Tip();
    void on_attached() override;
    TutorTooltipList due_tooltips() override;
    virtual std::string text();
    virtual std::shared_ptr<math::Point2<int>> target();
    virtual TutorTooltipList make_tooltips();
    float next() const { return next_; }

private:
    float next_ = 0.0f;
};

// Id 12. The dynamic object the player should open next.
class TutorLesson_DynObj : public TutorLesson {
public:
    TutorLesson_DynObj();
    void on_attached() override;
    TutorTooltipList due_tooltips() override;
    virtual TutorTooltipList make_tooltips();
    float next() const { return next_; }

private:
    boost::weak_ptr<logic::DynamicObj> object_;
    float next_ = 0.0f;
    math::Point2<int> target_{0, 0};
};

// Id 13. Only listens: never due.
class TutorLesson_CompoundObj : public TutorLesson {
public:
    TutorLesson_CompoundObj();
    void on_attached() override;
    TutorTooltipList due_tooltips() override { return {}; }
    // Raises "NOT IMPLEMENTED".
    virtual TutorTooltipList make_tooltips();

private:
    boost::weak_ptr<logic::MaterialObj> compound_;
    std::vector<boost::weak_ptr<logic::MaterialObj>> parts_;
};

// Ids 14 (candlestick), 15 (candle), 16 (match): light-source pieces.
class TutorLesson_Obj : public TutorLesson {
public:
    explicit TutorLesson_Obj(int id);
    void on_attached() override;
    TutorTooltipList due_tooltips() override;
    virtual TutorTooltipList make_tooltips();
    const std::string& object_name() const { return name_; }

private:
    void on_object_done(const std::string& name);

    std::string name_;
    std::string text_;
    boost::weak_ptr<logic::MaterialObj> object_;
    float next_ = 0.0f;
    math::Point2<int> target_{0, 0};
    bool closing_for_compound_ = false;
};

// Id 17. Only listens: never due.
class TutorLesson_LightingObj : public TutorLesson {
public:
    TutorLesson_LightingObj();
    void on_attached() override;
    TutorTooltipList due_tooltips() override { return {}; }
    // Raises "NOT IMPLEMENTED".
    virtual TutorTooltipList make_tooltips();

private:
    boost::weak_ptr<logic::MaterialObj> object_;
};

// Id 18. The clock, after "tutor_lesson_time/@time_to_teach".
class TutorLesson_Time : public TutorLesson {
public:
    TutorLesson_Time();
    TutorTooltipList due_tooltips() override;
    virtual std::string text();
    virtual std::shared_ptr<math::Point2<int>> target();
    virtual TutorTooltipList make_tooltips();
};

// Id 20. The fairy, once she is wholly on screen.
class TutorLesson_Fairy : public TutorLesson {
public:
    TutorLesson_Fairy();
    bool is_ready() override { return true; }
    void on_attached() override;
    TutorTooltipList due_tooltips() override;
    virtual TutorTooltipList make_tooltips();

private:
    std::weak_ptr<gui::FairyRenderer> fairy_;
};

// Ids 6 "gears", 7 "glide", 8 "puzzle", 9 "pipe": the lessons of the table of
// mini-games (gui/minigames/minigame_kinds.h).
class TutorLesson_MiniGame : public TutorLesson {
public:
    explicit TutorLesson_MiniGame(int id);
    void on_attached() override;
    TutorTooltipList due_tooltips() override;
    virtual TutorTooltipList make_tooltips();
    const std::string& name() const { return name_; }
    float next() const { return next_; }

private:
    std::string name_;
    float next_ = 0.0f;
};

}  // namespace tovre::varnok
