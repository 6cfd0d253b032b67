/*
 * Runs the tutorial for one level or one mini-game. The constructor builds the lessons in priority
 * order and attaches each one, which reads its done flag from the player's campaign progress and
 * lets it register game-action handlers through listen. Each update asks the ready lessons in
 * order. The first to yield tooltips gets them placed on a new modal EmptyScreen, the game is
 * paused and a sound plays. end_lesson resumes play and stamps the end time, which can_teach
 * compares with "tutor/@teach_time_interval_min" on the tutor's clock.
 */
#include "gui/tutor/tutor.h"

#include <limits>

#include "Core/campaign_player.h"
#include "Core/profiles.h"
#include "Core/session.h"
#include "gui/app/screen_system.h"
#include "gui/app/session_controller.h"
#include "gui/minigames/minigame_kinds.h"
#include "gui/minigames/minigame_screen.h"
#include "gui/play/game_desktop.h"
#include "gui/tutor/tutor_tooltip.h"
#include "larkui/buttons.h"
#include "tovre/config/config_value.h"
#include "larkui/minigame.h"
#include "larkui/sound_helpers.h"
#include "logic/game.h"
#include "tovre/log.h"
#include "tovre/profiler.h"

namespace tovre::varnok {

namespace {

// Default 10, in the units of Tutor::clock.
larkui::ConfigValueReadOnly<float>& teach_time_interval_min() {
    static larkui::ConfigValueReadOnly<float> v("tutor/@teach_time_interval_min", 10.0f);
    return v;
}

// Runs the getter during static initialisation so the static config value is built then rather
// than on the first can_teach.
const bool registered = [] {
    teach_time_interval_min();
    return true;
}();

// Each lesson taught, with the middle of each OK button on the screen.
const LogChannel& tutor_log() {
    static const LogChannel channel("Varnok.Tutor", log_information);
    return channel;
}

}  // namespace

// ------------------------------------------------------------ the lesson base

TutorLesson::TutorLesson(int id) : id_(id) {}

// A lesson never attached has no tutor and no handles; otherwise each handle is removed so no
// handler capturing this lesson outlives it.
TutorLesson::~TutorLesson() {
    if (!tutor_) return;
    core::GameActionListeners& listeners = tutor_->session().game_action_listeners();
    for (const auto& handle : handles_) listeners.remove(handle);
}

bool TutorLesson::is_ready() {
    // On a mini-game there is no desktop, so only can_teach decides.
    if (!tutor_->can_teach()) return false;
    if (gui::GameDesktop* desktop = tutor_->desktop())
        if (desktop->is_ghost_alive() || desktop->has_separate_window_object()) return false;
    return true;
}

void TutorLesson::attach(Tutor& tutor) {
    tutor_ = &tutor;
    // Without a player there is nobody to teach and nowhere to remember a
    // lesson: every lesson counts as done.
    const core::CampaignPlayer* player = tutor.campaign_player();
    // Read once here; afterwards not_done_ only changes through mark_done, which clears it.
    not_done_ = player && !player->is_lesson_done(std::uint32_t(id_));
    on_attached();
}

TutorTooltipList TutorLesson::take_tooltips() {
    // shown_ is only emptied by close_tooltips, so every tooltip given out stays remembered until
    // then.
    if (!not_done_) return {};
    TutorTooltipList due = due_tooltips();
    shown_.insert(shown_.end(), due.begin(), due.end());
    return due;
}

bool TutorLesson::has_shown_tooltip() const {
    // Lessons use this to avoid giving a second tooltip while one of theirs is still visible.
    for (const TutorTooltipPtr& tooltip : shown_)
        if (tooltip->is_shown()) return true;
    return false;
}

void TutorLesson::close_tooltips() {
    // Taken first: a close callback may give out new tooltips.
    TutorTooltipList closing;
    closing.swap(shown_);
    for (const TutorTooltipPtr& tooltip : closing) tooltip->close();
}

void TutorLesson::mark_done() {
    // Without a player nothing is stored, so the lesson is only skipped for the rest of this
    // tutor's life.
    if (core::CampaignPlayer* player = tutor_->campaign_player()) player->set_lesson_done(std::uint32_t(id_));
    not_done_ = false;
}

void TutorLesson::listen(int code, boost::function<void(const logic::GameAction&)> handler) {
    // Needs tutor_, so it is only callable once attach has run; on_attached is the place for it.
    handles_.push_back(tutor_->session().game_action_listeners().add(code, std::move(handler)));
}

float TutorLesson::now() const { return tutor_->clock(); }

// ------------------------------------------------------------ the tutor

Tutor::Tutor(gui::SessionControllerBase& controller, gui::GameDesktop* desktop, gui::MiniGameScreen* mini_game_screen)
    : controller_(controller),
      desktop_(desktop),
      mini_game_screen_(mini_game_screen),
      last_lesson_end_(-std::numeric_limits<float>::infinity()) {
    // A mini-game tutor gets one lesson per entry of the mini-game table; a level tutor gets the
    // level lessons. The list order is the priority order in update.
    if (mini_game_screen_) {
        for (const gui::MiniGameKind& kind : gui::mini_game_kinds())
            lessons_.push_back(std::make_shared<TutorLesson_MiniGame>(kind.lesson_id));
    } else {
        lessons_.push_back(std::make_shared<TutorLesson_BadClicks>());
        for (int id : {1, 2, 3, 4}) lessons_.push_back(std::make_shared<TutorLesson_TasksList>(id));
        lessons_.push_back(std::make_shared<TutorLesson_Ghost>());
        lessons_.push_back(std::make_shared<TutorLesson_Ghosts>());
        lessons_.push_back(std::make_shared<TutorLesson_Tip>());
        lessons_.push_back(std::make_shared<TutorLesson_DynObj>());
        lessons_.push_back(std::make_shared<TutorLesson_CompoundObj>());
        for (int id : {14, 15, 16}) lessons_.push_back(std::make_shared<TutorLesson_Obj>(id));
        lessons_.push_back(std::make_shared<TutorLesson_LightingObj>());
        lessons_.push_back(std::make_shared<TutorLesson_Time>());
        lessons_.push_back(std::make_shared<TutorLesson_Fairy>());
    }
    // Attaching sets each lesson's tutor, reads its done flag and lets it register its handlers.
    for (const TutorLessonPtr& lesson : lessons_) lesson->attach(*this);
}

Tutor::~Tutor() {
    // An overlay still up no longer reports to this tutor, and its tooltips
    // no longer call back into the lessons.
    if (auto overlay = overlay_.lock()) overlay->forget_tutor();
    // Every tooltip still remembered drops its owner pointer, since the lessons go with this
    // tutor.
    for (const TutorLessonPtr& lesson : lessons_)
        for (const TutorTooltipPtr& tooltip : lesson->shown()) tooltip->forget_owner();
}

void Tutor::update() {
    ProfileScope scope("Tutor::update()");
    // A press that began before the lesson ends where it began: the overlay
    // would take its release (a button's click, a mini-game's drag).
    if (controller_.screen_system().input().any_button()) return;
    TutorTooltipList tooltips;
    // taught is set only together with a non-empty list, so last_taught_ never receives -1 from
    // here.
    int taught = -1;
    // Lessons after the first one that yields tooltips are not asked this step; a lesson that is
    // not ready is skipped without taking its tooltips.
    for (const TutorLessonPtr& lesson : lessons_) {
        if (!lesson->is_ready()) continue;
        tooltips = lesson->take_tooltips();
        if (!tooltips.empty()) {
            taught = lesson->id();
            break;
        }
    }
    if (tooltips.empty()) return;
    last_taught_ = taught;
    // The overlay is given this tutor so it can report back through end_lesson when its tooltips
    // are closed.
    auto overlay = std::make_shared<gui::EmptyScreen>(controller_.screen_system(), *this);
    for (const TutorTooltipPtr& tooltip : tooltips) {
        overlay->add_tooltip(tooltip);
        const larkui::IntPoint at = tooltip->position();
        const larkui::Control& ok = tooltip->ok_button();
        // Logs the centre of the OK button in screen terms: tooltip position plus button position
        // plus half the button's size. For example, a tooltip at (100,50) with a button at (20,80)
        // sized 60x30 gives 150,145.
        tutor_log().entry() << "lesson " << taught << " taught: ok at " << at.x + ok.position().x + ok.dimensions().width / 2
                            << "," << at.y + ok.position().y + ok.dimensions().height / 2 << std::endl;
    }
    controller_.push_modal_screen(overlay);
    // Only a weak reference is kept, so the tutor does not keep the overlay alive; overlay()
    // returns null once it is gone.
    overlay_ = overlay;
    teaching_ = true;
    pause_game();
    larkui::play_sound("data//sound//game//lesson", false);
}

bool Tutor::may_count_bad_click() {
    // With no pending bad-clicks lesson, every bad click counts.
    bool count = true;
    // The last bad-clicks lesson not yet done decides.
    for (const auto& lesson : lessons_)
        if (auto* bad_clicks = dynamic_cast<TutorLesson_BadClicks*>(lesson.get()); bad_clicks && bad_clicks->not_done())
            count = bad_clicks->may_count_bad_click();
    return count;
}

bool Tutor::can_teach() const {
    // For example, with interval 10 and the last lesson ended at 25, clock 33 gives 8 and no
    // lesson, while clock 35 allows one. The initial minus infinity makes the difference infinite,
    // so the first lesson may come at clock 0.
    return !teaching_ && clock() - last_lesson_end_ >= teach_time_interval_min().value();
}

void Tutor::pause_game() {
    // A level's game takes precedence over a mini-game; with neither, nothing is paused.
    if (desktop_)
        desktop_->game().pause();
    else if (larkui::MiniGameBase* game = mini_game())
        game->pause();
}

void Tutor::resume_game() {
    // Mirrors pause_game: the level's game first, else the mini-game, else nothing.
    if (desktop_)
        desktop_->game().resume();
    else if (larkui::MiniGameBase* game = mini_game())
        game->resume();
}

void Tutor::end_lesson() {
    // The end time is stamped before resuming, so the interval counts from the close of the
    // overlay.
    teaching_ = false;
    last_lesson_end_ = clock();
    resume_game();
    tutor_log().entry() << "lesson over" << std::endl;
}

float Tutor::clock() const {
    if (desktop_) return desktop_->game().elapsed_time();
    if (larkui::MiniGameBase* game = mini_game()) return game->play_time();
    // With neither a desktop nor a mini-game, the clock stays at 0.
    return 0.0f;
}

larkui::Control& Tutor::parent_control() const {
    if (desktop_) return *desktop_;
    // Expects a mini-game screen whenever there is no desktop.
    return mini_game_screen_->control();
}

logic::Game* Tutor::game() const { return desktop_ ? &desktop_->game() : nullptr; }
larkui::MiniGameBase* Tutor::mini_game() const { return mini_game_screen_ ? mini_game_screen_->game() : nullptr; }
// Empty without a mini-game screen; mini-game lessons compare their names with this.
std::string Tutor::mini_game_type() const { return mini_game_screen_ ? mini_game_screen_->type() : std::string(); }
core::SingleSession& Tutor::session() const { return controller_.session(); }

core::CampaignPlayer* Tutor::campaign_player() const {
    // Null without a profile; lessons then count as done and store nothing.
    const auto profile = session().profile();
    return profile ? profile->campaign_player().get() : nullptr;
}

}  // namespace tovre::varnok
