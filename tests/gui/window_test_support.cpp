/*
 * Builds and checks the setting for tests that run the game in a real window.
 * prepare_program_folder copies the built program, the source tree's data and config into dir/prog
 * and rewrites the copied application configuration. fix_level_view loads and rewrites that same
 * copy, so it fails unless prepare_program_folder ran first. run_script runs a bash script and
 * takes its exit code from a file. The expect_ helpers read the program's log and the saved
 * profiles after a run, and the pixel helpers compare screenshots by weighted luminance.
 */
#include "tests/gui/window_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "Core/campaign_player.h"
#include "Core/profiles.h"
#include "framework/imagefile/image_files.h"
#include "tests/common/temp_dir.h"
#include "tovre/atomic_save.h"
#include "tovre/config/config_document.h"

namespace window_test {

namespace fs = std::filesystem;

bool prepare_program_folder(const varnok_test::TempDir& dir,
                            const std::vector<std::pair<std::string, bool>>& app_settings) {
    const fs::path source = VARNOK_SOURCE_DIR;
    fs::create_directories(dir.path("prog"));
    fs::copy_file(fs::path(VARNOK_BINARY_DIR) / "varnok", dir.path("prog/varnok"));
    fs::copy(source / "data", dir.path("prog/data"), fs::copy_options::recursive);
    fs::copy(source / "config", dir.path("prog/config"), fs::copy_options::recursive);
    tovre::larkui::ConfigDocument app;
    if (!app.load(dir.path("prog/config/config.cfg.xml"))) {
        ADD_FAILURE() << "no shipped application configuration";
        return false;
    }
    // Each given key is written over the shipped value before the whole document is saved once.
    for (const auto& [key, value] : app_settings) app.set_bool(key, value);
    if (!tovre::save_file_atomically(dir.path("prog/config/config.cfg.xml"), app.to_text())) {
        ADD_FAILURE() << "the configuration could not be prepared";
        return false;
    }
    // The user's folder starts empty: the first run copies the shipped
    // user configuration (3D on where the machine passes the 3D test).
    fs::create_directories(dir.path("work"));
    return true;
}

bool fix_level_view(const varnok_test::TempDir& dir) {
    tovre::larkui::ConfigDocument app;
    if (!app.load(dir.path("prog/config/config.cfg.xml"))) return false;
    app.set_int("debug/@logic_seed", 5);
    app.set_uint("game/@scrolling_zone_width", 0);
    app.set_float("tutor/@teach_time_interval_min", 100000.0f);
    app.set_float("fairy/@appear_interval_min", 100000.0f);
    app.set_float("fairy/@appear_interval_max", 100000.0f);
    return tovre::save_file_atomically(dir.path("prog/config/config.cfg.xml"), app.to_text());
}

boost::shared_ptr<tovre::varnok::core::CampaignPlayer> expect_first_level_won(const varnok_test::TempDir& dir,
                                                                            const std::string& level_name) {
    const std::string log = dir.read("work/data/varnok/varnok.log");
    const std::size_t game_made = log.find("game screen for level \"data/logic/levels/" + level_name + "\"");
    EXPECT_NE(game_made, std::string::npos) << log;
    // Returning here keeps a missing game screen from also being reported as a missing completion
    // and a missing save.
    if (game_made == std::string::npos) return {};
    // The search starts at the game screen's line, so a completion logged before it does not
    // count.
    EXPECT_NE(log.find("Уровень 0-0-0 пройден за время: ", game_made), std::string::npos) << log;

    auto player = expect_saved_first_level_won(dir.path("work/data"));
    if (player) {
        EXPECT_EQ(player->progress[0].current_level, tovre::varnok::core::LevelID(0, 0, -1));
    }
    return player;
}

boost::shared_ptr<tovre::varnok::core::CampaignPlayer> expect_one_saved_player(const std::string& data_folder) {
    tovre::varnok::core::Profiles profiles;
    profiles.open(data_folder + "/Tovrenna54/Varnok/saves/profiles.dat");
    EXPECT_EQ(profiles.count(), 1u);
    // Returning early keeps at(0) from being called on an empty or crowded profile list.
    if (profiles.count() != 1) return {};
    auto player = profiles.at(0)->campaign_player();
    EXPECT_TRUE(player);
    return player;
}

boost::shared_ptr<tovre::varnok::core::CampaignPlayer> expect_saved_first_level_won(const std::string& data_folder) {
    auto player = expect_one_saved_player(data_folder);
    if (player) {
        EXPECT_TRUE(player->is_level_completed({0, 0, 0}));
    }
    return player;
}

int run_script(const varnok_test::TempDir& dir, const std::string& script, const std::string& arguments) {
    const std::string path = std::string(VARNOK_SOURCE_DIR) + "/tests/gui/" + script;
    // The arguments are not quoted, so "data/logic/levels/demo_by_title 5" reaches the script as
    // two words. The shell's own status comes from the trailing echo, so the script's exit code is
    // written to rc.txt: a script ending with 77 gives system 0 and rc.txt "77".
    const std::string command = "bash '" + path + "' '" + dir.path("prog") + "' '" + dir.path("work") + "' " +
                                arguments + " >'" + dir.path("script.txt") + "' 2>&1; echo $? >'" +
                                dir.path("rc.txt") + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return std::stoi(dir.read("rc.txt"));
}

double luminance(std::uint32_t argb) {
    // BT.601 weights of red (bits 16 to 23), green (8 to 15) and blue (0 to 7); alpha is ignored,
    // so 0xFFFFFFFF and 0x00FFFFFF both give 255.
    return 0.299 * double((argb >> 16) & 0xFF) + 0.587 * double((argb >> 8) & 0xFF) + 0.114 * double(argb & 0xFF);
}

double brightness(const ImageLib::Image& image, int x0, int y0, int w, int h) {
    double sum = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) sum += luminance(image.at(x, y));
    return sum / double(w * h);
}

double changed_share(const ImageLib::Image& a, const ImageLib::Image& b, int x0, int y0, int w, int h) {
    int changed = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) changed += std::abs(luminance(a.at(x, y)) - luminance(b.at(x, y))) > 24;
    return double(changed) / double(w * h);
}

}  // namespace window_test
