// The screen shown over the game screen while a level's pictures are
// prepared: a worker thread builds the image caches of the level's object
// renderers one after another (gui/play/level_loading_worker.h) while this screen
// draws a progress bar growing with the renderers done. Once all are done
// the worker is joined and the bar is full, and at the next step, as the top of the stack, the screen
// queues its own pop and calls its completion callback (the level starts).
//
// Pushed through SessionControllerBase::push_modal_screen, so the controller
// holds it; a close confirmation or the end of the game screen stops its
// worker with terminate_loading_thread (terminate_level_loading does that
// for every such screen of the held list). Skin node
// "menu/LevelLoadingScreen", its bar at "menu/LevelLoadingScreen/progress".
//
// Main thread only (apart from the worker, which touches only the renderers).
#pragma once

#include <functional>
#include <memory>

#include "gui/app/basic_screen.h"
#include "gui/play/level_loading_worker.h"
#include "gui/play/basic_renderer.h"

namespace tovre::larkui {
class StaticImage;
}

namespace tovre::varnok::gui {

class SessionControllerBase;

class LevelLoadingScreen : public BasicScreen {
public:
    // Starts the worker at once on `renderers`, which must outlive this
    // screen and stay unchanged until the completion callback has run.
    LevelLoadingScreen(ScreenSystem& system, const RendererList& renderers);
    // Stops and joins the worker first.
    ~LevelLoadingScreen() override;

    // Called once, right after the screen queued its own pop.
    void set_complete_callback(std::function<void()> callback);
    // Stops the worker after the renderer in hand and waits for it; safe to
    // call more than once and after the worker ended by itself.
    void terminate_loading_thread();

    void on_activated() override;
    void on_deactivated() override;
    void on_calculate() override;
    // Stops the worker.
    void on_quit_confirmed() override { terminate_loading_thread(); }

    larkui::StaticImage& progress_bar() { return *progress_bar_; }
    bool finished() const { return progress_.finished(); }
    const LevelLoadingWorker& worker() const { return *worker_; }

private:
    std::unique_ptr<larkui::StaticImage> progress_bar_;
    LevelLoadingProgress progress_;
    std::unique_ptr<LevelLoadingWorker> worker_;
};

// Stops the workers of every level-loading screen the controller holds.
void terminate_level_loading(SessionControllerBase& controller);

}  // namespace tovre::varnok::gui
