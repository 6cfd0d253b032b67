// The setting of the benchmarks that run the game itself (bench_startup,
// bench_menu): a program folder of its own (this benchmark program, linked
// or copied, the demo data and the shipped configuration with the given
// changes) and a user folder of its own (XDG_DATA_HOME and friends) that
// holds one player, made by a first run of the program in its "setup" child
// mode. The children are this program started again from that folder.
#pragma once

#include <boost/make_shared.hpp>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Core/profiles.h"
#include "gui/app/game_app.h"
#include "gui/session/game_screen_factory.h"
#include "tovre/atomic_save.h"
#include "tovre/config/config_document.h"
#include "platform/child_process.h"
#include "platform/system.h"

namespace bench_game {

namespace fs = std::filesystem;

struct Folder {
    fs::path root;
    fs::path program;  // this program in the program folder
    std::vector<std::pair<std::string, std::string>> env;
    std::string error;
};

// A setting of the configuration: the file ("app" or "user") and key, and
// its value: a bool, or a number when `is_number` is set.
struct ConfigChange {
    bool user = false;
    std::string key;
    bool value = false;
    bool is_number = false;
    float number = 0.0f;

    static ConfigChange with_number(bool user, std::string key, float number) {
        ConfigChange c;
        c.user = user;
        c.key = std::move(key);
        c.is_number = true;
        c.number = number;
        return c;
    }
};

// Makes the folders and the player. False (with `error` set) on failure.
inline bool prepare(Folder& f, const std::vector<ConfigChange>& changes) {
    std::random_device rd;
    f.root = fs::temp_directory_path() / ("varnok_bench_" + std::to_string(rd()));
    const fs::path prog = f.root / "prog";
    const fs::path work = f.root / "work";
    std::error_code ec;
    fs::create_directories(prog, ec);
    fs::create_directories(work / "config", ec);
    fs::create_directories(work / "state", ec);
    // The build folder holds links to the repository's data and config.
    const fs::path build = fs::path(platform::executable_folder()).parent_path().parent_path();
    f.program = prog / fs::path(platform::executable_path()).filename();
    fs::create_hard_link(platform::executable_path(), f.program, ec);
    if (ec) {
        ec.clear();
        fs::copy_file(platform::executable_path(), f.program, ec);
        if (ec) {
            f.error = "the program could not be copied: " + ec.message();
            return false;
        }
    }
    fs::create_directory_symlink(fs::canonical(build / "data", ec), prog / "data", ec);
    if (ec) {
        f.error = "no data folder beside the build: " + ec.message();
        return false;
    }
    fs::copy(fs::canonical(build / "config"), prog / "config", fs::copy_options::recursive, ec);
    for (const char* file : {"config.cfg.xml", "config_user.cfg.xml"}) {
        tovre::larkui::ConfigDocument doc;
        const std::string path = (prog / "config" / file).string();
        if (ec || !doc.load(path)) {
            f.error = "no shipped configuration";
            return false;
        }
        const bool user = std::string(file) == "config_user.cfg.xml";
        for (const ConfigChange& c : changes) {
            if (c.user != user) continue;
            if (c.is_number)
                doc.set_float(c.key, c.number);
            else
                doc.set_bool(c.key, c.value);
        }
        if (!tovre::save_file_atomically(path, doc.to_text())) {
            f.error = "the configuration could not be written";
            return false;
        }
    }
    f.env = {{"XDG_DATA_HOME", work.string()},
             {"XDG_CONFIG_HOME", (work / "config").string()},
             {"XDG_STATE_HOME", (work / "state").string()}};
    const char* audio = std::getenv("SDL_AUDIODRIVER");
    f.env.emplace_back("SDL_AUDIODRIVER", audio && *audio ? audio : "dummy");
    platform::ChildProcess setup;
    if (!setup.start(f.program.string(), {f.program.string(), "--child=setup"}, f.env) || setup.wait_exit() != 0) {
        f.error = "the player could not be made";
        return false;
    }
    return true;
}

// VARNOK_BENCH_KEEP set keeps the folders (for a look at them).
inline void remove(const Folder& f) {
    if (f.root.empty())
        return;
    if (std::getenv("VARNOK_BENCH_KEEP")) {
        std::cerr << "kept " << f.root.string() << std::endl;
        return;
    }
    std::error_code ec;
    fs::remove_all(f.root, ec);
}

// The "setup" child: makes the one player, as a player would have before
// (the profile and the user setting that names the last one). Runs in the
// program folder.
inline int run_setup_child() {
    std::error_code ec;
    fs::current_path(platform::executable_folder(), ec);
    try {
        auto app = std::make_unique<tovre::varnok::GameApp>(tovre::varnok::gui::game_screen_factory());
        char name[] = "varnok";
        char* argv[] = {name, nullptr};
        app->set_command_line(1, argv);
        app->init();
        app->profiles().add(boost::make_shared<tovre::varnok::core::Profile>("Bench"));
        app->profiles().save();
        tovre::larkui::user_config().set_string("profiles/@last_logged", "Bench");
        app.reset();
    } catch (const std::exception& e) {
        std::cerr << "the player could not be made: " << e.what() << std::endl;
        return 2;
    }
    return 0;
}

}  // namespace bench_game
