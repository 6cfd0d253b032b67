// A mapping is opened through the path resolver like every other file.
#include "platform/fs.h"
#include "platform/mapped_file.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// MappedFile::open goes through the resolver, so backslashes, doubled separators and any case
// reach "Main.PAK"; 10 is the length of "pack bytes".
TEST(MappedFileResolve, MixedCaseBackslashNameMapsTheRealFile)
{
    varnok_test::TempDir dir;
    dir.write("Data/Packs/Main.PAK", "pack bytes");
    // The cache is cleared after the write, so the first open lists the new folders.
    platform::fs::clear_resolver_cache();
    struct Case {
        std::string name;
        bool opens;
    };
    const Case cases[] = {
        {dir.path() + "\\data\\packs\\main.pak", true},
        {dir.path() + "//DATA///Packs/MAIN.pak", true},
        {dir.path() + "/Data/Packs/Main.PAK", true},
        {dir.path() + "/data/packs/other.pak", false},
        {dir.path() + "\\data\\packs", false},  // a folder is refused
    };
    for (const Case& c : cases) {
        platform::MappedFile file;
        EXPECT_EQ(file.open(c.name), c.opens) << c.name;
        if (c.opens) {
            ASSERT_EQ(file.size(), 10u) << c.name;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), file.size()), "pack bytes");
        } else {
            // A refused open, whether the name is missing or is a folder, leaves a non-empty error
            // message.
            EXPECT_FALSE(file.error().empty()) << c.name;
        }
    }
}

}  // namespace
