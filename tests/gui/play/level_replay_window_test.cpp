// A recorded play replays to the same pictures: a new user's way from the
// first start into demo_by_title and through it to the level-complete
// dialog is played in a real window on a virtual X display with "-record"
// (the X side is tests/gui/campaign/campaign_under_xvfb.sh), then the demo
// is played headless with "-play" from an empty user folder. The program's
// log holds each frame's hash with its update count: both runs drew the
// same updates, each the same picture (the recording with the screen's
// memory of its last frame, the replay without), to the recording's end, and the
// replayed run saved the player with the won level's time as recorded. The
// name is copied with Ctrl+C and pasted with Ctrl+V in the recorded run: a
// paste while a demo records is the empty paste its replay makes, whatever
// the clipboard holds, so both runs name the same player. Run by the
// CTest entry level_replay_under_xvfb; skipped in the ordinary run of the
// test program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "Core/campaign_player.h"
#include "Core/profiles.h"
#include "tests/common/temp_dir.h"
#include "tests/gui/window_test_support.h"

namespace {

// The frames a run's log lists: update count -> the hash of the first frame
// presented at that count (a window's repaint presents it again).
std::map<int, std::string> frame_hashes(const std::string& log) {
    std::map<int, std::string> frames;
    std::istringstream lines(log);
    std::string line;
    const std::string mark = "frame ";
    while (std::getline(lines, line)) {
        const std::size_t at = line.find(mark);
        if (at == std::string::npos) continue;
        std::istringstream fields(line.substr(at + mark.size()));
        int count = 0;
        std::string hash;
        if (fields >> count >> hash) frames.emplace(count, hash);
    }
    return frames;
}

TEST(LevelReplayWindowUnderXvfb, APlayRecordedInAWindowReplaysHeadlessToTheSameFrames) {
    if (!std::getenv("VARNOK_WINDOW_TESTS")) GTEST_SKIP() << "run by the CTest entry level_replay_under_xvfb";
    varnok_test::TempDir dir;
    ASSERT_TRUE(window_test::prepare_program_folder(
        dir, {{"debug/@debug_keys", true}, {"debug/@skip_logo", true}, {"loading_screen/@close_auto", true}}));
    ASSERT_TRUE(window_test::fix_level_view(dir));
    {
        // Both runs draw in software (a first start would turn 3D on where
        // the machine passes the 3D test, which the window may and the
        // headless run may not).
        std::string user = dir.read("prog/config/config_user.cfg.xml");
        const std::string on = "acceleration_3d=\"true\"";
        const std::size_t at = user.find(on);
        ASSERT_NE(at, std::string::npos);
        user.replace(at, on.size(), "acceleration_3d=\"false\"");
        dir.write("prog/config/config_user.cfg.xml", user);
    }
    dir.write("prog/varnok.log.ini", "[!]\n=*\n[LarkUi.Screens]\ni=*\n[Varnok.MainMenu]\ni=*\n[Varnok.Comics]\ni=*\n[Varnok.Campaign]\ni=*\n"
                                     "[Varnok.GameScreen]\ni=*\nerrors=*\n[Varnok.Tutor]\ni=*\n[Varnok.TasksList]\ni=*\n"
                                     "[Varnok.Frames]\ni=*\n");
    const std::string demo = dir.path("play.dmo");

    // The play of the campaign's window test, recorded; the program is ended
    // by a termination signal once the level-complete dialog shows. With
    // seed 5 the objects stand where the campaign's window test finds them;
    // each is clicked once the task list shows it, then the opened door
    // ends the level.
    setenv("PROGRAM_ARGS", ("-record -demofile=" + demo).c_str(), 1);
    setenv("END_AT_COMPLETE", "1", 1);
    // The name selected and copied, then pasted at its end.
    setenv("NAME_KEYS", "shift+Home ctrl+c End ctrl+v", 1);
    const int code = window_test::run_script(
        dir, "campaign/campaign_under_xvfb.sh",
        "Ann 400 396 400 225 695 569 168 298 400 396 " + window_test::demo_by_title_objects + " " + window_test::demo_by_title_door);
    unsetenv("PROGRAM_ARGS");
    unsetenv("END_AT_COMPLETE");
    unsetenv("NAME_KEYS");
    if (code == 77) GTEST_SKIP() << dir.read("script.txt");
    ASSERT_EQ(code, 0) << dir.read("script.txt");
    const auto recorded_player = window_test::expect_one_saved_player(dir.path("work/data"));
    ASSERT_TRUE(recorded_player);
    // The win saved the level's time.
    ASSERT_GT(recorded_player->level_time({0, 0, 0}), 0.0f);
    ASSERT_TRUE(dir.exists("play.dmo"));
    const std::map<int, std::string> recorded = frame_hashes(dir.read("work/data/varnok/varnok.log"));
    ASSERT_GT(recorded.size(), 100u);

    // The replay: headless, a user folder of its own, empty as the
    // recording's was. It ends where the recording did (the recorded
    // signal's close). It draws every frame in full (no memory of the last
    // frame), so the recorded frames, drawn with it, are checked against
    // frames drawn without it.
    const std::string replay = dir.path("replay");
    const std::string command = "mkdir -p '" + replay + "/data' '" + replay + "/run' '" + replay +
                                "/home' && cd '" + dir.path("prog") + "' && env SDL_VIDEODRIVER=dummy VARNOK_FRAME_MEMO=off " +
                                "SDL_AUDIODRIVER=dummy XDG_DATA_HOME='" + replay + "/data' XDG_RUNTIME_DIR='" +
                                replay + "/run' HOME='" + replay + "/home' timeout 900 ./varnok -play '-demofile=" +
                                demo + "' >'" + replay + "/out.txt' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << dir.read("replay/out.txt");
    const std::map<int, std::string> replayed = frame_hashes(dir.read("replay/data/varnok/varnok.log"));
    ASSERT_FALSE(replayed.empty()) << dir.read("replay/out.txt");

    // Both runs draw at the same update counts (every tenth update while a
    // demo records or plays), and each such frame is the same picture; the
    // replay drew all of the recording's frames (but the one the recorded
    // close may have cut short) and went on to its last.
    std::size_t common = 0;
    int last_common = 0;
    for (const auto& [count, hash] : replayed) {
        const auto found = recorded.find(count);
        if (found == recorded.end()) continue;
        ++common;
        last_common = count;
        ASSERT_EQ(hash, found->second) << "the frame of update " << count << " (" << common
                                       << " frames alike before it)";
    }
    EXPECT_GE(common + 1, recorded.size()) << common << " of " << recorded.size() << " recorded frames replayed";
    EXPECT_GE(last_common + 10, recorded.rbegin()->first);
    EXPECT_GE(replayed.rbegin()->first, recorded.rbegin()->first);

    // The replayed run won the level too: its own saved player has the
    // level's time, as the recorded run saved it.
    const std::string replay_log = dir.read("replay/data/varnok/varnok.log");
    EXPECT_NE(replay_log.find("game screen for level \"data/logic/levels/demo_by_title\""), std::string::npos);
    const auto replayed_player = window_test::expect_one_saved_player(dir.path("replay/data"));
    ASSERT_TRUE(replayed_player);
    EXPECT_EQ(replayed_player->level_time({0, 0, 0}), recorded_player->level_time({0, 0, 0}));
    EXPECT_EQ(replayed_player->is_level_completed({0, 0, 0}), recorded_player->is_level_completed({0, 0, 0}));
    // Both named the player alike (the recorded paste was the empty one).
    tovre::varnok::core::Profiles recorded_profiles, replayed_profiles;
    recorded_profiles.open(dir.path("work/data/Tovrenna54/Varnok/saves/profiles.dat"));
    replayed_profiles.open(dir.path("replay/data/Tovrenna54/Varnok/saves/profiles.dat"));
    ASSERT_EQ(recorded_profiles.count(), 1u);
    ASSERT_EQ(replayed_profiles.count(), 1u);
    EXPECT_EQ(replayed_profiles.at(0)->name(), recorded_profiles.at(0)->name());
}

}  // namespace
