// The demo file's header, markers and stream, and the reader's refusals.
#include <gtest/gtest.h>

#include <string>

#include "framework/demo/demo_file.h"

namespace {

using Lark::DemoFileContents;
using Lark::format_demo_file;
using Lark::parse_demo_file;

// Writes v as four bytes with the lowest byte first, the order the file layout uses; 70000 =
// 0x11170 gives 0x70, 0x11, 0x01, 0x00.
std::string u32(std::uint32_t v) {
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

// Only bits 0 to 15 survive, because the second char cast drops everything above bit 15; 500 gives
// 0xF4 then 0x01, so a length of 65536 or more would wrap.
std::string u16(std::uint32_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// A file by hand: header, version text, marker block, final count, stream.
std::string hand_made(std::uint32_t version, const std::string& text, const std::string& block,
                      std::uint32_t final_count, const std::string& stream) {
    // The fields go in file order: magic, format version, a fixed seed of 1234, then the version
    // text behind its 16-bit byte count.
    std::string out = u32(0x42BEEF78) + u32(version) + u32(1234) + u16(static_cast<std::uint32_t>(text.size())) + text;
    // Only versions above 1 carry a marker block, behind a 32-bit byte count. Version 1 gets the
    // older layout that the last test reads.
    if (version > 1) out += u32(static_cast<std::uint32_t>(block.size())) + block;
    // The stream has no length field and runs to the end of the file, so the final count must come
    // just before it.
    return out + u32(final_count) + stream;
}

// The expected bytes spell out each field in turn, so a change of order or width in
// format_demo_file fails here before the read-back checks run.
TEST(DemoFile, WrittenBytesAreTheDocumentedLayoutAndReadBack) {
    DemoFileContents contents;
    contents.seed = 0xA1B2C3D4;
    contents.product_version = "1.006";
    contents.markers = {{"start", 10}, {"boss", 70000}};
    contents.final_update_count = 90000;
    contents.stream = std::string("\x05\xF0\x00\x7F", 4);
    std::string bytes = format_demo_file(contents);

    // Marker block: count 2, "start" (length 5), 10, "boss" (length 4), 70000.
    std::string block = u32(2) + u16(5) + "start" + u32(10) + u16(4) + "boss" + u32(70000);
    // The writer puts version 2 although contents sets none. The block's length counts its bytes
    // (here 33), not its two markers.
    EXPECT_EQ(bytes, u32(0x42BEEF78) + u32(2) + u32(0xA1B2C3D4) + u16(5) + "1.006" + u32(static_cast<std::uint32_t>(block.size())) +
                         block + u32(90000) + contents.stream);

    DemoFileContents read;
    std::string error;
    // The expected product version must match the text in the file. The damaged-files test shows
    // that "0.9" against "1.0" is refused.
    ASSERT_TRUE(parse_demo_file(bytes, "1.006", read, error)) << error;
    EXPECT_EQ(read.version, 2);
    EXPECT_EQ(read.seed, 0xA1B2C3D4u);
    ASSERT_EQ(read.markers.size(), 2u);
    EXPECT_EQ(read.markers[1].name, "boss");
    EXPECT_EQ(read.markers[1].update_count, 70000);
    EXPECT_EQ(read.final_update_count, 90000);
    EXPECT_EQ(read.stream, contents.stream);
}

TEST(DemoFile, AVersionTextLongerThan255BytesIsReadWhole) {
    // Cut at 255 bytes, the rest of the text would be taken for the marker
    // block's length and the file misread.
    std::string text(300, 'v');
    // u32(0) is a four-byte marker block holding a marker count of zero.
    std::string bytes = hand_made(2, text, u32(0), 77, "\x01");
    DemoFileContents read;
    std::string error;
    ASSERT_TRUE(parse_demo_file(bytes, text, read, error)) << error;
    EXPECT_EQ(read.product_version, text);
    EXPECT_EQ(read.final_update_count, 77);
    EXPECT_EQ(read.stream, "\x01");
}

// Every case expects the general message except the version mismatch, whose message quotes the
// file's own version text.
TEST(DemoFile, TheReaderRefusesDamagedFilesWithItsMessages) {
    const std::string invalid = "Invalid demo file.";
    struct Case {
        const char* name;
        std::string bytes;
        std::string error;
    };
    const Case cases[] = {
        {"empty file", "", invalid},
        {"wrong magic", u32(0x42BEEF77) + u32(2) + u32(0) + u16(0) + u32(4) + u32(0) + u32(1) + "x", invalid},
        {"another product version", hand_made(2, "0.9", u32(0), 1, "x"), "This demo file appears to be for '0.9'"},
        {"an empty stream", hand_made(2, "1.0", u32(0), 1, ""), invalid},
        {"a version text past the end", u32(0x42BEEF78) + u32(2) + u32(0) + u16(500) + "1.0", invalid},
        {"a marker block as long as the rest", u32(0x42BEEF78) + u32(2) + u32(0) + u16(3) + "1.0" + u32(9) + "123456789",
         invalid},
        {"more markers counted than held", hand_made(2, "1.0", u32(2) + u16(1) + "a" + u32(5), 1, "x"), invalid},
        {"a marker cut short", hand_made(2, "1.0", u32(1) + u16(30) + "abc", 1, "x"), invalid},
        {"a negative marker count", hand_made(2, "1.0", u32(0xFFFFFFFF), 1, "x"), invalid},
        {"no final count", u32(0x42BEEF78) + u32(2) + u32(0) + u16(3) + "1.0" + u32(4) + u32(0), invalid},
    };
    // Each case starts from a fresh read and error, so no message carries over from an earlier
    // case.
    for (const Case& c : cases) {
        DemoFileContents read;
        std::string error;
        // Every case is checked against "1.0", so only the "0.9" file fails on its version; the
        // others fail on their structure.
        EXPECT_FALSE(parse_demo_file(c.bytes, "1.0", read, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

// The reader must go straight from the version text to the final count here. Looking for a block
// would take the 500 as a block length.
TEST(DemoFile, AVersionOneFileHasNoMarkerBlock) {
    std::string bytes = hand_made(1, "1.0", "", 500, "\x11\x22");
    DemoFileContents read;
    std::string error;
    ASSERT_TRUE(parse_demo_file(bytes, "1.0", read, error)) << error;
    EXPECT_TRUE(read.markers.empty());
    EXPECT_EQ(read.final_update_count, 500);
    EXPECT_EQ(read.stream, "\x11\x22");
}

}  // namespace
