// The level autosave over the demo levels: the file's bytes, when it is not
// written, leaving a running level and coming back to it, and the files it
// refuses (damaged: kept aside; another level's: left alone).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "Core/session.h"
#include "gui/play/level_autosave.h"
#include "logic/mission.h"
#include "platform/fs.h"
#include "tovre/player_notices.h"
#include "tests/gui/play/game_screen_fixture.h"
#include "tovre/file.h"
#include "tovre/io/stream.h"

namespace {

using namespace tovre::varnok;
using namespace tovre::varnok::gui;
namespace io = tovre::io;

// Fixture over the game screen fixture; every helper addresses the autosave of level number 0, the
// number all fixture tests here use.
class LevelAutosaveTest : public gui_test::GameScreenFixture {
protected:
    core::SingleSession& session() { return controller().session(); }
    // The autosave's path as the file system names it.
    std::string path() {
        std::string p = session().level_autosave_path(0);
        // Each backslash becomes a forward slash, the form the std::filesystem calls and fstreams
        // in these tests are given.
        std::replace(p.begin(), p.end(), '\\', '/');
        return p;
    }
    static std::string read_all(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        // A file that cannot be opened reads as an empty string, so a missing autosave compares
        // equal to "", which the never-saved case below relies on.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void write_all(const std::string& p, const std::string& bytes) {
        // The folders are created first because std::ofstream does not create missing directories.
        tovre::create_file_folders(p);
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // The level left by the break dialog's "exit": saved, reset, closed.
    void leave_level() {
        // The save is taken first, while the level still runs; the pop below is only queued, so
        // the steps let the screen stack act on it.
        desktop().autosave_if_running();
        desktop().restart();
        screens().queue_pop_screen();
        step(3);
    }
    static std::string le32(int32_t v) {
        std::string s(4, '\0');
        // Byte i holds bits 8i to 8i + 7, lowest first: le32(258) gives the bytes 02 01 00 00.
        for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
        return s;
    }
};

TEST_F(LevelAutosaveTest, TheFileIsTheHeaderTheLevelRecordAndTheGamesOwnState) {
    open_level("demo_by_title", true);
    step(5);
    // Writes the autosave at once, without leaving the level.
    impl().save_game_to_autosave();
    const std::string bytes = read_all(path());
    const std::string name = level_path("demo_by_title");
    // The expected head: the stream tag and le32(2), then a leading zero byte, the record's
    // version byte 0 and flag 1 (a level id follows), the id 0,0,0 as three 32-bit words, and the
    // level's path with its 32-bit length, the record layout level_info_test checks.
    const std::string head = std::string("tovre::io::Stream") + le32(2) + std::string("\0\0\1", 3) + le32(0) +
                             le32(0) + le32(0) + le32(static_cast<int32_t>(name.size())) + name;
    // Strictly greater: game data must follow the head.
    ASSERT_GT(bytes.size(), head.size());
    EXPECT_EQ(bytes.substr(0, head.size()), head);
    // The rest is exactly what the game writes of itself.
    std::stringbuf buf;
    // The game saved into a separate buffer must equal the file's remainder byte for byte, so
    // nothing lies between record and game data and nothing trails it.
    io::OStream out(&buf);
    game().save(out);
    EXPECT_EQ(bytes.substr(head.size()), buf.str());
    // No stray temporary file beside it.
    int files = 0;
    // Counts every entry of the autosave's folder; anything left over from writing would make the
    // count exceed 1.
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(path()).parent_path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(LevelAutosaveTest, NoIdOrAWonLevelWritesNoAutosave) {
    // Opened with false as the second argument: autosave_if_running then leaves no file.
    open_level("demo_by_title", false);
    desktop().autosave_if_running();
    EXPECT_FALSE(session().has_level_autosave(0));
    // The level is closed before it is opened again with true.
    screens().queue_pop_screen();
    step(3);

    open_level("demo_by_title", true);
    // The mission is won, and even a level opened with true then writes nothing.
    game().mission()->complete();
    desktop().autosave_if_running();
    EXPECT_FALSE(session().has_level_autosave(0));
}

TEST_F(LevelAutosaveTest, ALevelLeftRunningGoesOnUnderThePauseDialogAndItsFileStaysUntilTheLevelEnds) {
    open_level("demo_by_title", true);
    // Twenty steps give elapsed time, objects and shown tasks values to compare after the resume.
    step(20);
    const float played = game().elapsed_time();
    const std::size_t objects = game().objects().size();
    const auto shown = game().tasks_list()->shown_tasks();
    ASSERT_GT(played, 0.0f);
    leave_level();
    ASSERT_TRUE(session().has_level_autosave(0));

    // A fresh game screen for level id 0,0,0 and the same path, matching the file's record, so the
    // autosave is read as this level's.
    screen = controller().create_game_screen(
        std::make_shared<LevelInfo>(core::LevelID(0, 0, 0), level_path("demo_by_title")));
    screens().queue_push_screen(screen.get());
    // Each wait is capped at 400 steps, so a screen that never starts or never pauses fails the
    // checks below instead of hanging.
    for (int i = 0; i < 400 && !screen->started(); ++i) step();
    for (int i = 0; i < 400 && game().pause_count() == 0; ++i) step();
    EXPECT_GE(game().pause_count(), 1) << "the pause dialog holds the resumed level";
    // The resumed game has the time, object count and shown tasks of leave_level's save, not a
    // fresh start.
    EXPECT_FLOAT_EQ(game().elapsed_time(), played);
    EXPECT_EQ(game().objects().size(), objects);
    EXPECT_EQ(game().tasks_list()->shown_tasks(), shown);
    // Kept while the resumed level runs (a program ended the wrong way
    // resumes it again); the level's end removes it.
    EXPECT_TRUE(session().has_level_autosave(0));
    ASSERT_TRUE(go_on_from_pause());
    game().mission()->fail();
    // Failing the mission ends the level; up to 50 steps are allowed for the file to go.
    for (int i = 0; i < 50 && session().has_level_autosave(0); ++i) step();
    EXPECT_FALSE(session().has_level_autosave(0));
}

// A level left while its save fails (a full disk): the player is
// told, the file saved before stays as it was, and the next time the level
// goes on from there; a level never saved starts from the beginning.
TEST_F(LevelAutosaveTest, AFailedSaveKeepsTheEarlierSaveToGoOnFromElseTheLevelStartsNew) {
    // Both cases share one fixture, so each pass first removes the previous pass's file and clears
    // its notices.
    for (const bool saved_before : {true, false}) {
        SCOPED_TRACE(saved_before ? "saved before" : "never saved");
        std::filesystem::remove(path());
        tovre::reset_player_notices();
        open_level("demo_by_title", true);
        step(20);
        float saved_at = 0.0f;
        std::string earlier;
        if (saved_before) {
            impl().save_game_to_autosave();
            saved_at = game().elapsed_time();
            earlier = read_all(path());
            ASSERT_FALSE(earlier.empty());
        }
        step(60);
        // The level must run at least 0.3 s past the save, so a resume at saved_at is told apart
        // from the time at leaving; never saved, saved_at is 0.
        ASSERT_GT(game().elapsed_time(), saved_at + 0.3f);
        {
            // Its destructor clears the injected faults when the block ends, so only leave_level
            // runs with failing writes.
            struct FaultsOff {
                ~FaultsOff() { platform::fs::clear_faults(); }
            } faults_off;
            // A full disk: nothing is written, while the earlier file
            // could still be removed.
            platform::fs::inject_fault(platform::fs::FaultOp::write, ENOSPC, 1 << 30);
            leave_level();
        }
        tovre::PlayerNotice told;
        // The failed save is reported to the player, named by the level's title.
        ASSERT_TRUE(tovre::take_player_notice(told));
        EXPECT_EQ(told.kind, tovre::PlayerNotice::Kind::save_failed);
        EXPECT_EQ(told.title, "The Sleeping Cottage");
        // With no earlier save both sides are empty, since the missing file reads as "".
        EXPECT_EQ(read_all(path()), earlier);
        // An earlier file still counts as this level's autosave; without one, none appears.
        EXPECT_EQ(session().has_level_autosave(0), saved_before);

        screen = controller().create_game_screen(
            std::make_shared<LevelInfo>(core::LevelID(0, 0, 0), level_path("demo_by_title")));
        screens().queue_push_screen(screen.get());
        for (int i = 0; i < 400 && !screen->started(); ++i) step();
        ASSERT_TRUE(screen->started());
        if (saved_before) {
            for (int i = 0; i < 400 && game().pause_count() == 0; ++i) step();
            EXPECT_GE(game().pause_count(), 1) << "the pause dialog holds the resumed level";
            // The resume starts at the earlier save's time, not at the later time the level was
            // left.
            EXPECT_FLOAT_EQ(game().elapsed_time(), saved_at);
            ASSERT_TRUE(go_on_from_pause());
        } else {
            // Waits until the desktop is enabled and the new screen is on top, the level having
            // started without a pause dialog.
            for (int i = 0; i < 400 && !(desktop().is_enabled() && top() == screen.get()); ++i) step();
            EXPECT_EQ(game().pause_count(), 0) << "a new level, no pause";
            EXPECT_LT(game().elapsed_time(), 1.0f);
        }
        // Closes the level so the next pass opens it anew.
        desktop().restart();
        screens().queue_pop_screen();
        step(3);
    }
}

TEST_F(LevelAutosaveTest, ADamagedFileIsKeptAsideAndTheLevelStartsNew) {
    open_level("demo_by_title", true);
    step(5);
    impl().save_game_to_autosave();
    // A real autosave, the source of the cut copies below.
    const std::string good = read_all(path());
    leave_level();
    tovre::reset_player_notices();
    // The head holds 36 bytes before the name length: 17 for the stream tag, 4 for le32(2), 3
    // single bytes and 12 for the id. A cut at 30 falls inside the id, and 36 bytes plus a length
    // of 1 << 30 with one name byte claim far more than the file holds.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {{"not a stream", "garbage"},
                 {"cut in the record", good.substr(0, 30)},
                 {"cut in the game", good.substr(0, good.size() / 2)},
                 {"a name longer than the file", good.substr(0, 36) + le32(1 << 30) + "x"}};
    for (const auto& c : cases) {
        write_all(path(), c.bytes);
        // Removes the .bad copy of the previous case so the check below reads this case's copy.
        std::filesystem::remove(path() + ".bad");
        // Opening the level meets the damaged file: it is moved to path + ".bad" and the level
        // starts new.
        open_level("demo_by_title", true);
        EXPECT_FALSE(session().has_level_autosave(0)) << c.what;
        // The kept copy holds the damaged bytes unchanged.
        EXPECT_EQ(read_all(path() + ".bad"), c.bytes) << c.what;
        // Told by the level's title, not by the file's key.
        tovre::PlayerNotice told;
        ASSERT_TRUE(tovre::take_player_notice(told)) << c.what;
        EXPECT_EQ(told.title, "The Sleeping Cottage") << c.what;
        // Exactly one notice per damaged file.
        EXPECT_FALSE(tovre::take_player_notice(told)) << c.what;
        EXPECT_EQ(game().pause_count(), 0) << c.what << ": a new level, no pause";
        EXPECT_LT(game().elapsed_time(), 1.0f) << c.what;
        desktop().restart();
        screens().queue_pop_screen();
        step(3);
    }
}

TEST_F(LevelAutosaveTest, AnotherLevelsFileWithTheSameNumberIsNeitherReadNorRemoved) {
    // demo_by_image_icon shares level number 0 with demo_by_title here.
    open_level("demo_by_image_icon", true);
    step(5);
    // Leaving writes that level's autosave at the path both levels share.
    leave_level();
    const std::string foreign = read_all(path());
    ASSERT_FALSE(foreign.empty());
    // The record names the other level, so this one starts new and the file's bytes stay as they
    // were.
    open_level("demo_by_title", true);
    EXPECT_EQ(game().pause_count(), 0) << "a new level";
    EXPECT_EQ(read_all(path()), foreign) << "left for its own level";
}

// Tells the stored record apart from the expected level: id and name must both match for ours; a
// different id, a different name or no id at all give foreign; no record after the leading byte
// gives damaged.
TEST(AutosaveHead, TellsOursForeignAndDamaged) {
    const LevelInfo ours(core::LevelID(1, 2, 3), "data/logic/levels/a");
    const struct {
        LevelInfo stored;
        bool write_record;
        AutosaveHead expected;
    } cases[] = {{ours, true, AutosaveHead::ours},
                 {LevelInfo(core::LevelID(1, 2, 4), "data/logic/levels/a"), true, AutosaveHead::foreign},
                 {LevelInfo(core::LevelID(1, 2, 3), "data/logic/levels/b"), true, AutosaveHead::foreign},
                 {LevelInfo("data/logic/levels/a"), true, AutosaveHead::foreign},
                 {ours, false, AutosaveHead::damaged}};
    for (const auto& c : cases) {
        std::stringbuf buf;
        {
            // The writer lives in its own block and is gone before the reader is made on the same
            // buffer.
            io::OStream out(&buf);
            // A leading zero byte as in a real autosave head, then the record when the case has
            // one.
            io::write(out, std::uint8_t{0});
            if (c.write_record) io::write_optional_record(out, c.stored);
        }
        io::IStream in(&buf);
        in.set_mask(0);
        LevelInfo stored;
        // stored receives what was read, and the case's name labels any failure.
        EXPECT_EQ(read_autosave_head(in, ours, stored), c.expected) << c.stored.name;
    }
}

}  // namespace
