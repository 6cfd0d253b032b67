// Files the framework writes and reads by name go through the one path
// resolver: "\" separators, repeated separators and names in another case
// reach the real file instead of creating a stray one.
#include "framework/imagefile/image_files.h"
#include "tovre/pak/pak_writer.h"
#include "framework/util/alloc_tracker.h"
#include "framework/util/read_source.h"
#include "platform/fs.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

namespace {

ImageLib::Image small_image()
{
    ImageLib::Image image(3, 2);
    // Alpha is forced to 0xFF and each pixel gets a distinct colour, e.g. i = 2 gives 0xFF406080,
    // so a decoded image that read back wrong would not pass as blank.
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x203040u);
    return image;
}

// Every entry of `folder` (names only, one level).
std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before being compared with
    // the expected vectors.
    std::sort(names.begin(), names.end());
    return names;
}

// name labels the instantiated test, write and read are one format's file functions, and file is
// the real-case name created before the write.
struct WriterCase {
    const char* name;
    bool (*write)(const std::string&, const ImageLib::Image&);
    ImageLib::ImagePtr (*read)(const std::string&);
    const char* file;
};

class ImageWriterResolve : public ::testing::TestWithParam<WriterCase> {};

TEST_P(ImageWriterResolve, MixedCaseBackslashPathReachesTheRealFolderAndFile)
{
    const WriterCase& c = GetParam();
    varnok_test::TempDir dir;
    dir.write(std::string("Sub/") + c.file, "old");
    // The tree was just written, so resolution starts over from it rather than from anything
    // remembered by an earlier test.
    platform::fs::clear_resolver_cache();

    // Upper-case folder name, backslash and doubled separators: the existing
    // "Sub/<file>" is replaced, no new file or folder appears.
    std::string upper = c.file;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The C++ literal yields the path text \\SUB\IMG.PNG for "Img.png": a doubled backslash, an
    // upper-case folder and an upper-case file name.
    const std::string written = dir.path() + "\\\\SUB\\" + upper;
    ASSERT_TRUE(c.write(written, small_image()));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"Sub"});
    EXPECT_EQ(names_in(dir.path("Sub")), std::vector<std::string>{c.file});
    // The content no longer being "old" shows that the real file was overwritten, and the listings
    // above show that no second file was created.
    EXPECT_NE(dir.read(std::string("Sub/") + c.file), "old");

    // Read back by a lower-case, forward-slash name.
    std::string lower = c.file;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // For "Img.png" this reads ".../sub//img.png", which differs from the stored name in case and
    // has a doubled forward slash.
    ImageLib::ImagePtr back = c.read(dir.path() + "/sub//" + lower);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->height, 2);
}

TEST_P(ImageWriterResolve, NewFileKeepsTheMissingTailAsWritten)
{
    const WriterCase& c = GetParam();
    varnok_test::TempDir dir;
    dir.write("Shots/keep.txt", "x");
    platform::fs::clear_resolver_cache();
    // "\shots\" matches the existing "Shots" folder, but the image file does not exist yet, so it
    // is created under the name exactly as passed.
    ASSERT_TRUE(c.write(dir.path() + "\\shots\\" + c.file, small_image()));
    EXPECT_TRUE(dir.exists(std::string("Shots/") + c.file));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"Shots"});
}

INSTANTIATE_TEST_SUITE_P(Writers, ImageWriterResolve,
                         ::testing::Values(WriterCase{"png", ImageLib::WritePngFile, ImageLib::ReadPngFile, "Img.png"},
                                           WriterCase{"jpeg", ImageLib::WriteJpegFile, ImageLib::ReadJpegFile, "Img.jpg"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DiskFileSourceResolve, OpensMixedCaseBackslashName)
{
    varnok_test::TempDir dir;
    dir.write("Data/Text/Intro.TXT", "hello");
    platform::fs::clear_resolver_cache();
    // "\data\\TEXT/intro.txt" mixes both separators and every case against the stored
    // "Data/Text/Intro.TXT".
    std::unique_ptr<Lark::ReadStream> stream = Lark::disk_file_source().open(dir.path() + "\\data\\\\TEXT/intro.txt");
    ASSERT_NE(stream, nullptr);
    char buffer[16] = {};
    // The 16-byte buffer is larger than the 5-byte file, so the returned count is the file's
    // length.
    EXPECT_EQ(stream->read(buffer, sizeof buffer), 5u);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    // A name that resolves to no file gives a null stream.
    EXPECT_EQ(Lark::disk_file_source().open(dir.path() + "/data/text/missing.txt"), nullptr);
}

TEST(AllocationTrackerResolve, ReportGoesToTheRealFolder)
{
    varnok_test::TempDir dir;
    dir.write("User/keep.txt", "x");
    platform::fs::clear_resolver_cache();
    Lark::AllocationTracker tracker;
    tracker.create();
    // The upper-case "USER" and the doubled backslash must resolve to the existing "User" folder.
    tracker.set_report_path(dir.path() + "\\USER\\\\mem_leaks.txt");
    EXPECT_FALSE(tracker.write_leak_report().empty());
    EXPECT_TRUE(dir.exists("User/mem_leaks.txt"));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"User"});
    tracker.destroy();
}

TEST(PackWriterResolve, FolderAndPackNamesAreResolved)
{
    varnok_test::TempDir dir;
    dir.write("Src/A.txt", "a");
    dir.write("Out/keep.txt", "x");
    platform::fs::clear_resolver_cache();
    std::string error;
    size_t count = 0;
    // The source folder and the pack's folder are each given in a different case with mixed
    // separators, and the error text is printed if the call fails.
    ASSERT_TRUE(Lark::write_pack_from_folder(dir.path() + "\\SRC", dir.path() + "//out\\data.pak", &error, &count))
        << error;
    // Only "A.txt" is in "Src", so exactly one entry is counted.
    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(dir.exists("Out/data.pak"));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"Out", "Src"}));
}

}  // namespace
