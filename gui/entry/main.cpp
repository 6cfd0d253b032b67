// Program entry of the game: guards the process against crashes and
// termination signals, then runs the game application (gui/app/game_app.h)
// with the game's screens (gui/session/game_screen_factory.h).
#include "framework/crash/crash_report.h"
#include "gui/app/game_app.h"
#include "gui/session/game_screen_factory.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
    // A fault from here on writes a crash report (to the user's folder once
    // the application knows it).
    Lark::InstallCrashFilter();
    // A termination signal from here on ends the run in order.
    platform::install_signal_handlers();
    return tovre::varnok::run_application(argc, argv, tovre::varnok::gui::game_screen_factory());
}
