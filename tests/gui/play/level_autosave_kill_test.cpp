// A level autosave survives a kill -9 at any moment: a child process (this
// test program again, running only the writer below) writes autosaves of
// two states in turn through the autosave's own stream and kills itself
// with SIGKILL at a random moment - often in the middle of a write. After
// every kill the file reads as one whole state or the other, and the
// temporary files a killed write leaves beside it are never what is read.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "gui/play/level_autosave.h"
#include "tests/common/temp_dir.h"
#include "tovre/io/stream.h"
#include "tovre/io/stream_file.h"
#include "tovre/random.h"

namespace {

using namespace tovre::varnok;
using namespace tovre::varnok::gui;
namespace io = tovre::io;
namespace fs = std::filesystem;

const LevelInfo kLevel(core::LevelID(0, 0, 0), "data/logic/levels/demo_by_title");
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
        // The child runs its one test whichever GoogleTest shard this is.
        const std::string command = "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX VARNOK_AUTOSAVE_KILL='" + path +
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

}  // namespace
