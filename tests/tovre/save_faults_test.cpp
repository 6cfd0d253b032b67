// Saves under failures injected through the platform layer: the atomic
// save helper at each step (write, flush, close, rename), each reported with
// its step and the system's error.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "tests/common/temp_dir.h"
#include "tovre/atomic_save.h"
#include "tovre/file.h"
#include "tovre/io/filebuf.h"
#include "tovre/io/stream.h"
#include "tovre/io/stream_file.h"

namespace {

namespace fs = platform::fs;
using varnok_test::TempDir;

struct FaultsCleared {
    ~FaultsCleared() { fs::clear_faults(); }
};

// Names in a folder, hidden ones (the temporary files) included.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<fs::DirEntry> entries;
    std::vector<std::string> out;
    if (!fs::list_folder(folder, "*", entries)) return out;
    for (const auto& e : entries) out.push_back(e.name);
    return out;
}

struct StepCase {
    const char* name;
    fs::FaultOp op;
    int error;
    int skip;  // successful calls of the operation before the failing one
    const char* step;
};

class AtomicSaveFaults : public ::testing::TestWithParam<StepCase> {};

TEST_P(AtomicSaveFaults, AFailingStepKeepsThePreviousFileAndLeavesNothing) {
    const StepCase& c = GetParam();
    TempDir dir;
    FaultsCleared cleared;
    dir.write("saves/profiles.dat", "previous");
    const std::string data(70000, 'n');
    fs::inject_fault(c.op, c.error, 1, c.skip);
    const tovre::SaveResult saved = tovre::write_file_atomically(dir.path("saves/profiles.dat"), data);
    EXPECT_FALSE(saved);
    EXPECT_STREQ(saved.step_name(), c.step);
    EXPECT_EQ(saved.error, c.error);
    EXPECT_EQ(dir.read("saves/profiles.dat"), "previous");
    EXPECT_EQ(names_in(dir.path("saves")), std::vector<std::string>{"profiles.dat"});
    // The fault is used up: the next save goes through.
    EXPECT_TRUE(tovre::save_file_atomically(dir.path("saves/profiles.dat"), data));
    EXPECT_TRUE(dir.read("saves/profiles.dat") == data);  // (no dump of the bytes on failure)
    EXPECT_EQ(names_in(dir.path("saves")), std::vector<std::string>{"profiles.dat"});
}

INSTANTIATE_TEST_SUITE_P(
    Steps, AtomicSaveFaults,
    ::testing::Values(StepCase{"Create", fs::FaultOp::create, EROFS, 0, "create"},
                      StepCase{"FirstWrite", fs::FaultOp::write, ENOSPC, 0, "write"},
                      StepCase{"Flush", fs::FaultOp::sync, EIO, 0, "flush"},
                      StepCase{"Close", fs::FaultOp::close, EIO, 0, "close"},
                      StepCase{"Rename", fs::FaultOp::rename, EACCES, 0, "rename"},
                      StepCase{"RenameAcrossFileSystems", fs::FaultOp::rename, EXDEV, 0, "rename"}),
    [](const auto& info) { return std::string(info.param.name); });

// save_file_if_changed writes only when the target's bytes differ: with
// every rename failing, an equal target still reports success (nothing was
// written), and any difference (size, a byte, a missing file) goes through
// the atomic save, which the fault then stops.
struct IfChangedCase {
    const char* name;
    const char* on_disk;  // nullptr: no file
    const char* data;
    bool written;
};

class SaveIfChanged : public ::testing::TestWithParam<IfChangedCase> {};

TEST_P(SaveIfChanged, WritesOnlyWhenTheTargetDiffers) {
    const IfChangedCase& c = GetParam();
    TempDir dir;
    FaultsCleared cleared;
    if (c.on_disk) dir.write("config/settings.reg", c.on_disk);
    fs::inject_fault(fs::FaultOp::rename, EACCES, 1);
    EXPECT_EQ(tovre::save_file_if_changed(dir.path("config/settings.reg"), c.data), !c.written);
    if (c.on_disk) EXPECT_EQ(dir.read("config/settings.reg"), c.on_disk);
    else EXPECT_FALSE(fs::exists(dir.path("config/settings.reg")));
    // Without the fault the target ends up holding the data either way.
    fs::clear_faults();
    EXPECT_TRUE(tovre::save_file_if_changed(dir.path("config/settings.reg"), c.data));
    EXPECT_EQ(dir.read("config/settings.reg"), c.data);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveIfChanged,
    ::testing::Values(IfChangedCase{"Equal", "dword a 1\n", "dword a 1\n", false},
                      IfChangedCase{"EqualEmpty", "", "", false},
                      IfChangedCase{"OneByteDiffers", "dword a 1\n", "dword a 2\n", true},
                      IfChangedCase{"TargetLonger", "dword a 1\nextra", "dword a 1\n", true},
                      IfChangedCase{"TargetShorter", "dword a", "dword a 1\n", true},
                      IfChangedCase{"NoTarget", nullptr, "dword a 1\n", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AtomicSaveFaultsStreaming, AWriteThatFailedInTheBufferIsNeverCommitted) {
    TempDir dir;
    FaultsCleared cleared;
    dir.write("stats.dat", "previous");
    tovre::AtomicSaveFile file;
    ASSERT_TRUE(file.open(dir.path("stats.dat").c_str(), tovre::open_mode::output | tovre::open_mode::binary));
    tovre::io::BasicFileBuf buf(&file, "stats.dat");
    const std::string data(100000, 's');
    fs::inject_fault(fs::FaultOp::write, ENOSPC, 1, 2);  // the third block
    EXPECT_LT(buf.sputn(data.data(), static_cast<std::streamsize>(data.size())),
              static_cast<std::streamsize>(data.size()));
    // The buffer, asked later to write out or to close, must not call the
    // output written.
    EXPECT_EQ(buf.pubsync(), -1);
    EXPECT_EQ(buf.close(), nullptr);
    file.discard();
    EXPECT_EQ(dir.read("stats.dat"), "previous");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"stats.dat"});
}

TEST(AtomicSaveFaultsStreaming, TheSaveStreamRefusesToCommitAfterAFailure) {
    struct Case {
        const char* name;
        fs::FaultOp op;
        int error;
        int skip;
    };
    const Case cases[] = {{"write", fs::FaultOp::write, ENOSPC, 1},
                          {"flush", fs::FaultOp::sync, EIO, 0},
                          {"close", fs::FaultOp::close, EIO, 0},
                          {"rename", fs::FaultOp::rename, EIO, 0}};
    for (const Case& c : cases) {
        TempDir dir;
        FaultsCleared cleared;
        dir.write("saves/results.bin", "previous");
        tovre::io::SaveStream out;
        ASSERT_TRUE(out.open(dir.path("saves/results.bin"), 0)) << c.name;
        fs::inject_fault(c.op, c.error, 1, c.skip);
        const std::string data(50000, 'r');
        tovre::io::write(out, data);
        EXPECT_FALSE(out.commit()) << c.name;
        EXPECT_EQ(dir.read("saves/results.bin"), "previous") << c.name;
        EXPECT_EQ(names_in(dir.path("saves")), std::vector<std::string>{"results.bin"}) << c.name;
    }
}

}  // namespace
