// Holds its log in memory, as the game's start does until it knows it is
// the only copy running, writes an entry into it and ends without
// releasing it: by returning from main ("return") or by calling exit
// ("exit"). Every path of the game releases its log itself; this one leaves
// it to the end of the process, which must write it all the same
// ("log_probe/log_probe.log" in the user's data folder).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tovre/log.h"

int main(int argc, char** argv) {
    if (argc < 2 || (std::strcmp(argv[1], "return") != 0 && std::strcmp(argv[1], "exit") != 0)) {
        std::fprintf(stderr, "usage: log_probe return|exit\n");
        return 2;
    }
    tovre::global_log_settings().raise(tovre::log_all_categories, tovre::log_level_max);
    tovre::default_log_settings().raise(tovre::log_all_categories, tovre::log_level_max);
    tovre::hold_process_log();
    tovre::root_info_log().entry() << "held to the end: " << argv[1] << std::endl;
    if (std::strcmp(argv[1], "exit") == 0) std::exit(3);
    return 0;
}
