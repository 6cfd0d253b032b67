// The readers' default file source is the pack-file layer: files inside a
// mounted pack are found before the disk.
#include "framework/imagefile/image_files.h"
#include "tovre/pak/pak_interface.h"
#include "tovre/pak/pak_writer.h"
#include "framework/script/desc_parser.h"
#include "framework/util/read_source.h"
#include "tests/framework/imagefile_fixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace imagefile_fixtures;

// Counts and accepts every command the parser hands over, so the test can check that both script
// lines were read.
class CountingParser : public Lark::DescParserW {
public:
    bool handle_command(Lark::ListDataElement&) override
    {
        ++commands;
        return true;
    }
    int commands = 0;
};

TEST(ReadersThroughPack, ImagesAndScriptsComeFromTheMountedPack)
{
    std::vector<Lark::PakWriterEntry> entries(2);
    // The stored names use backslashes and lower case, while the lookups below use slashes, mixed
    // case and, for the image, no extension.
    entries[0].name = "data\\img\\ball.tga";
    entries[0].data = make_tga(2, 1, {0x11223344u, 0x55667788u});
    entries[1].name = "data\\fonts\\f.txt";
    const std::string script = "A 1;\nB (2 3);\n";
    entries[1].data.assign(script.begin(), script.end());
    std::vector<uint8_t> pack;
    std::string error;
    ASSERT_TRUE(Lark::build_pack(entries, pack, &error)) << error;

    Lark::PakInterface pak;
    ASSERT_TRUE(pak.add_pack_memory("test.pak", pack.data(), pack.size()));
    Lark::PakInterfaceBase* previous = Lark::set_pak_interface(&pak);
    // Null selects the default source, which consults the pack layer before the disk.
    Lark::FileSource* previous_source = Lark::set_file_source(nullptr);  // the default source

    ImageLib::ImagePtr image = ImageLib::ImageByName("Data/Img/Ball", false);
    CountingParser parser;
    const bool loaded = parser.load_descriptor("data/fonts/F.TXT");
    ImageLib::ImagePtr missing = ImageLib::ImageByName("data/img/none", false);

    // Globals are restored before any assertion, so a failing ASSERT cannot leave this pack
    // installed for later tests.
    Lark::set_file_source(previous_source);
    Lark::set_pak_interface(previous);

    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixel_copy(), (std::vector<uint32_t>{0x11223344u, 0x55667788u}));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(parser.commands, 2);
    // A name in neither the pack nor on disk gives null.
    EXPECT_EQ(missing, nullptr);
}

}  // namespace
