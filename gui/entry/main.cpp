// Program entry of the game.
#include <cstdlib>
#include <exception>
#include <ostream>

#include "tovre/exception.h"
#include "tovre/log.h"
#include "tovre/profiler.h"

namespace {

// Built before the entry switches logging off, like every channel of the
// program: a settings file that only opens the global switch lets it write.
const tovre::LogChannel start_log("Varnok.Main", tovre::log_information);

}  // namespace

int main(int, char**) {
    // Nothing is written to the log until its settings file raises levels.
    tovre::set_log_levels(tovre::log_all_categories, -2147483647);
    try {
        tovre::ProfileScope main_scope("Main");
        start_log.entry() << "varnok started" << std::endl;
        return EXIT_SUCCESS;
    } catch (const std::exception& failure) {
        tovre::report_exception(failure, tovre::report_mode_ok, nullptr, nullptr);
        return EXIT_FAILURE;
    }
}
