// A level autosave survives a kill -9 at any moment: a child process (this
// test program again, running only the writer below) writes autosaves of
// two states in turn through the autosave's own stream and kills itself
// with SIGKILL at a random moment - often in the middle of a write. After
// every kill the file reads as one whole state or the other, and the
// temporary files a killed write leaves beside it are never what is read.
// And a program killed right after a level's "exit" wrote its autosave: a
// new run resumes the level where it was, its found objects still found; a
// run killed while the resumed level plays leaves the file as it was, so
// the next one resumes it again; the level's end removes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <set>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "Core/campaign_player.h"
#include "Core/profiles.h"
#include "Core/save_paths.h"
#include "gui/dialogs/dialogs.h"
#include "gui/play/level_autosave.h"
#include "larkui/buttons.h"
#include "tests/common/temp_dir.h"
#include "tests/gui/play/game_screen_fixture.h"
#include "tovre/io/stream.h"
#include "tovre/io/stream_file.h"
#include "tovre/random.h"

namespace {

using namespace tovre::varnok;
using namespace tovre::varnok::gui;
namespace io = tovre::io;
namespace fs = std::filesystem;

const LevelInfo kLevel(core::LevelID(0, 0, 0), "data/logic/levels/demo_by_title");
// A child run of this program runs its one test whichever GoogleTest shard
// the parent is in (the shard settings would leave it nothing to run).
const std::string kChildEnv = "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX ";
constexpr std::size_t kBody = 1 << 18;

// The state body: kBody bytes of one letter.
std::string body_of(char state) { return std::string(kBody, state); }

// Writes the autosave of a state as the desktop does: through the save
// stream's temporary file, committed at the end.
bool write_state(const std::string& path, char state, std::uint32_t kill_at) {
    io::SaveStream out;
    if (!out.open(path)) return false;
    io::write(out, std::uint8_t{0});
    io::write_optional_record(out, kLevel);
    const std::string body = body_of(state);
    for (std::size_t at = 0; at < body.size(); at += 4096) {
        out.write_bytes(body.data() + at, 4096);
        // The kill can come in the middle of the body.
        if (kill_at-- == 0) std::raise(SIGKILL);
    }
    const bool ok = out.commit();
    if (kill_at-- == 0) std::raise(SIGKILL);
    return ok;
}

// Runs only in the child: VARNOK_AUTOSAVE_KILL="<file> <seed>".
TEST(AutosaveKillChild, WritesUntilKilled) {
    const char* spec = std::getenv("VARNOK_AUTOSAVE_KILL");
    if (!spec) GTEST_SKIP() << "the child of AutosaveKill only";
    std::string path;
    unsigned seed = 0;
    {
        std::istringstream in(spec);
        in >> path >> seed;
    }
    tovre::srand(seed);
    // Somewhere in the first four autosaves: each is 64 chances in its body
    // and one after its commit.
    constexpr std::uint32_t steps = kBody / 4096 + 1;
    std::uint32_t left = static_cast<std::uint32_t>(tovre::rand()) % (4 * steps);
    for (int round = 0;; ++round) {
        write_state(path, round % 2 ? 'B' : 'A', left);
        left = left >= steps ? left - steps : 0;
    }
}

TEST(AutosaveKill, AKilledWriterLeavesOneWholeStateAndNeverATemporaryFile) {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    varnok_test::TempDir dir;
    const std::string path = dir.path() + "/autosave/key/level0";
    ASSERT_TRUE(write_state(path, 'A', ~0u));
    for (unsigned seed = 1; seed <= 12; ++seed) {
        const std::string command = kChildEnv + "VARNOK_AUTOSAVE_KILL='" + path +
                                    " " + std::to_string(seed) + "' '" +
                                    self.string() +
                                    "' --gtest_filter=AutosaveKillChild.WritesUntilKilled > /dev/null 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_NE(status, 0) << "the child ends only by its kill";
        io::IFStream in(path, 0, 0);
        ASSERT_TRUE(in.good()) << "seed " << seed;
        LevelInfo stored;
        ASSERT_EQ(read_autosave_head(in, kLevel, stored), AutosaveHead::ours) << "seed " << seed;
        std::string rest(kBody + 1, '\0');
        const std::size_t got = in.read_some(rest.data(), rest.size());
        rest.resize(got);
        EXPECT_TRUE(rest == body_of('A') || rest == body_of('B')) << "seed " << seed << ": " << got << " bytes";
    }
    // Whatever temporary files the kills left, the level's file is one name.
    for (const auto& e : fs::directory_iterator(fs::path(path).parent_path())) {
        if (e.path().filename() != "level0") {
            EXPECT_NE(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
        }
    }
}

// ---- killed after the level's "exit"

// A level played a little, an object found, left by the break dialog's
// "exit" (which writes the autosave).
class LevelExitKill : public gui_test::GameScreenFixture {
protected:
    // Finds the first object the task list takes, as a click on it does;
    // its name, or empty.
    std::string find_an_object() {
        for (const logic::ObjPtr& obj : game().objects()) {
            auto* material = dynamic_cast<logic::MaterialObj*>(obj.get());
            if (!material || !game().can_click(material) || !game().tasks_list()->accepts(*material)) continue;
            const std::string name = material->name();
            game().tasks_list()->take_object(*material);
            game().take(material);
            return name;
        }
        return {};
    }
    bool has_object(const std::string& name) {
        for (const logic::ObjPtr& obj : game().objects())
            if (auto* material = dynamic_cast<logic::MaterialObj*>(obj.get()); material && material->name() == name)
                return true;
        return false;
    }
    std::string autosave_path() {
        std::string p = controller().session().level_autosave_path(0);
        std::replace(p.begin(), p.end(), '\\', '/');
        return p;
    }
};

// The state the killed run left, as it wrote it down for the next run.
struct LeftState {
    std::string autosave;  // the autosave file's path
    std::string found;     // the found object
    std::size_t objects = 0;
    float played = 0;
    std::set<int32_t> done;
};

// Runs only in the child: VARNOK_LEVEL_EXIT_KILL names the file it writes
// the left state to before it kills itself.
TEST_F(LevelExitKill, ChildPlaysLeavesByExitAndIsKilled) {
    const char* facts = std::getenv("VARNOK_LEVEL_EXIT_KILL");
    if (!facts) GTEST_SKIP() << "the child of LevelExitKill only";
    // The players kept in the user folder, as the game keeps them.
    profiles.open(core::profiles_file_path());
    open_level("demo_by_title", true);
    step(20);
    const std::string found = find_an_object();
    ASSERT_FALSE(found.empty());
    for (int i = 0; i < 400 && has_object(found); ++i) step();
    ASSERT_FALSE(has_object(found));
    ASSERT_EQ(game().tasks_list()->done().size(), 1u);
    GameScreen* level = screen.get();
    level->open_game_break_screen();
    step(30);
    auto* dialog = dynamic_cast<GameBreakScreen*>(top());
    ASSERT_NE(dialog, nullptr);
    {
        std::ofstream out(facts);
        out << autosave_path() << '\n' << found << '\n' << game().objects().size() << ' ' << game().elapsed_time();
        for (int32_t task : game().tasks_list()->done()) out << ' ' << task;
        out << '\n';
    }
    ASSERT_FALSE(std::filesystem::exists(autosave_path()));
    // "exit" (the dialog takes no click while it swims in: clicked until
    // the level has gone).
    for (int i = 0; i < 200 && !std::filesystem::exists(autosave_path()); ++i) {
        if (top() == dialog) click_at(centre_of(*dialog->button("exit")));
        step();
    }
    ASSERT_TRUE(std::filesystem::exists(autosave_path()));
    // The players' file on disk says a game was played, so that the next
    // start offers "Load game".
    {
        core::Profiles saved;
        saved.open(core::profiles_file_path());
        ASSERT_EQ(saved.count(), 1u);
        EXPECT_GT(saved.at(0)->campaign_player()->progress[0].play_time, 0.0f);
    }
    // Killed before anything else is written or shut down.
    std::raise(SIGKILL);
}

// Runs only in the child: VARNOK_LEVEL_RESUME_KILL="<autosave> <facts>"
// names the autosave a killed run left and the file this run writes its own
// autosave's path to; the child resumes the level from it ("Load game") and
// is killed while the level runs.
TEST_F(LevelExitKill, ChildResumesTheLevelAndIsKilled) {
    const char* spec = std::getenv("VARNOK_LEVEL_RESUME_KILL");
    if (!spec) GTEST_SKIP() << "the child of LevelExitKill only";
    std::string left, facts;
    {
        std::istringstream in(spec);
        in >> left >> facts;
    }
    fs::create_directories(fs::path(autosave_path()).parent_path());
    fs::copy_file(left, autosave_path());
    screen = controller().create_game_screen(
        std::make_shared<LevelInfo>(core::LevelID(0, 0, 0), level_path("demo_by_title")));
    screens().queue_push_screen(screen.get());
    for (int i = 0; i < 400 && game().pause_count() == 0; ++i) step();
    ASSERT_GE(game().pause_count(), 1);
    {
        std::ofstream out(facts);
        out << autosave_path() << '\n';
    }
    std::raise(SIGKILL);
}

std::string autosave_kill_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(LevelExitKill, AResumedLevelKilledResumesAgainUntilItEnds) {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    varnok_test::TempDir dir;
    const std::string facts = dir.path("left.txt");
    const std::string command = kChildEnv + "VARNOK_LEVEL_EXIT_KILL='" + facts + "' '" + self.string() +
                                "' --gtest_filter=LevelExitKill.ChildPlaysLeavesByExitAndIsKilled > '" +
                                dir.path("child.txt") + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_NE(status, 0) << "the child ends only by its kill:\n" << dir.read("child.txt");
    ASSERT_EQ(dir.read("child.txt").find("Failure"), std::string::npos) << dir.read("child.txt");
    LeftState left;
    {
        std::ifstream in(facts);
        std::getline(in, left.autosave);
        std::getline(in, left.found);
        in >> left.objects >> left.played;
        for (int32_t task; in >> task;) left.done.insert(task);
    }
    ASSERT_TRUE(fs::exists(left.autosave)) << dir.read("child.txt");
    ASSERT_FALSE(left.done.empty());
    const std::string saved = autosave_kill_bytes(left.autosave);

    // A second run loads the game and is killed while the resumed level
    // runs: its autosave is still there, as it was.
    const std::string resumed_facts = dir.path("resumed.txt");
    const std::string resume = kChildEnv + "VARNOK_LEVEL_RESUME_KILL='" + left.autosave + " " + resumed_facts +
                               "' '" + self.string() +
                               "' --gtest_filter=LevelExitKill.ChildResumesTheLevelAndIsKilled > '" +
                               dir.path("resumed_child.txt") + "' 2>&1";
    ASSERT_NE(std::system(resume.c_str()), 0) << "the child ends only by its kill:\n" << dir.read("resumed_child.txt");
    ASSERT_EQ(dir.read("resumed_child.txt").find("Failure"), std::string::npos) << dir.read("resumed_child.txt");
    std::string kept;
    {
        std::ifstream in(resumed_facts);
        std::getline(in, kept);
    }
    ASSERT_FALSE(kept.empty()) << dir.read("resumed_child.txt");
    EXPECT_EQ(autosave_kill_bytes(kept), saved) << "kept while the resumed level ran";

    // The next run resumes it once more, the found object still found.
    fs::create_directories(fs::path(autosave_path()).parent_path());
    fs::copy_file(kept, autosave_path());
    screen = controller().create_game_screen(
        std::make_shared<LevelInfo>(core::LevelID(0, 0, 0), level_path("demo_by_title")));
    screens().queue_push_screen(screen.get());
    for (int i = 0; i < 400 && !screen->started(); ++i) step();
    for (int i = 0; i < 400 && game().pause_count() == 0; ++i) step();
    EXPECT_GE(game().pause_count(), 1) << "the pause dialog holds the resumed level";
    EXPECT_FALSE(has_object(left.found)) << "the found object stays found";
    EXPECT_EQ(game().tasks_list()->done(), left.done);
    EXPECT_EQ(game().objects().size(), left.objects);
    EXPECT_FLOAT_EQ(game().elapsed_time(), left.played);
    EXPECT_EQ(autosave_kill_bytes(autosave_path()), saved) << "kept while the level runs";
    // The level's end removes it: the next time the level starts anew.
    ASSERT_TRUE(go_on_from_pause());
    game().mission()->complete();
    for (int i = 0; i < 400 && fs::exists(autosave_path()); ++i) step();
    EXPECT_FALSE(fs::exists(autosave_path()));
}

}  // namespace
