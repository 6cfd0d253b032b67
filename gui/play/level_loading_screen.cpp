/*
 * Runs the level-loading screen on top of a LevelLoadingWorker and a LevelLoadingProgress. Each
 * on_calculate feeds the worker's done and total counts to the progress and resizes the bar when
 * told. On the step where every renderer is done, it joins the worker and logs any build failure.
 * The pop and the completion callback fire from inside LevelLoadingProgress::step one step later,
 * as top of the stack, through the lambda set in the constructor.
 */
#include "gui/play/level_loading_screen.h"

#include "gui/app/screen_system.h"
#include "gui/app/session_controller.h"
#include "framework/app/lark_app.h"
#include "platform/clock.h"
#include "larkui/statics.h"
#include "tovre/log.h"
#include "tovre/profiler.h"

namespace tovre::varnok::gui {

namespace {

const char* const level_loading_node = "menu/LevelLoadingScreen";

const LogChannel& level_loading_error_log() {
    static const LogChannel channel("LevelLoading", 1);
    return channel;
}

}  // namespace

// The bar picture's size fixes the full bar. Members are built in declaration order, so the bar
// exists before progress_ reads its size, and the worker starts last.
LevelLoadingScreen::LevelLoadingScreen(ScreenSystem& system, const RendererList& renderers)
    : BasicScreen(system, level_loading_node),
      progress_bar_(std::make_unique<larkui::StaticImage>(&control(), std::string(level_loading_node) + "/progress")),
      progress_(static_cast<std::uint32_t>(progress_bar_->image_size().width),
                static_cast<std::uint32_t>(progress_bar_->image_size().height)) {
    progress_.set_pop([this] { this->system().queue_pop_screen(); });
    // While a demo records or plays, the pictures are built here: the
    // screens then step alike in the recorded and the replayed run.
    const Lark::LarkAppBase* app = Lark::the_app();
    // With on_caller true, the worker has built every cache before this returns, so the first step
    // already sees done equal to total.
    worker_ = std::make_unique<LevelLoadingWorker>(&renderers, app && app->demo_active());
}

LevelLoadingScreen::~LevelLoadingScreen() {
    // The worker is joined first, so it is no longer reading the renderer list while the screen's
    // members are released.
    terminate_loading_thread();
    worker_.reset();
    progress_bar_.reset();
}

void LevelLoadingScreen::set_complete_callback(std::function<void()> callback) {
    progress_.set_complete_callback(std::move(callback));
}

void LevelLoadingScreen::terminate_loading_thread() {
    if (worker_) worker_->terminate();
}

void LevelLoadingScreen::on_activated() {
    BasicScreen::on_activated();
    screen_system().set_wait_cursor(false);
}

void LevelLoadingScreen::on_deactivated() { screen_system().set_wait_cursor(true); }

void LevelLoadingScreen::on_calculate() {
    {
        ProfileScope scope("LevelLoadingScreen::on_calculate()");
        BasicScreen::on_calculate();
        const LevelLoadingProgress::Step step = progress_.step(is_top(), worker_->done(), worker_->total());
        if (step.bar_changed)
            progress_bar_->set_dimensions({static_cast<int>(step.bar_width), static_cast<int>(step.bar_height)});
        if (step.just_finished) {
            // Every renderer is done: the worker is joined now, before the
            // level (or anyone) changes the list it walked.
            worker_->terminate();
            screen_system().set_wait_cursor(true);
            const std::string failure = worker_->failure();
            if (!failure.empty())
                level_loading_error_log().entry()
                    << "some pictures of the level could not be prepared: " << failure << std::endl;
        }
    }
    // The 30 ms pause per step lies outside the profiled scope, so the profile shows only the
    // step's own work.
    platform::sleep_ms(30);
}

void terminate_level_loading(SessionControllerBase& controller) {
    for (const std::shared_ptr<BasicScreen>& screen : controller.held_screens())
        if (auto* loading = dynamic_cast<LevelLoadingScreen*>(screen.get())) loading->terminate_loading_thread();
}

}  // namespace tovre::varnok::gui
