/*
 * Tests small framework helpers against tables of inputs. DirectX result codes become names or a
 * hex fallback, paths get a trailing separator, wide decimal text is parsed, and the data folder
 * setting is read back through get_data_folder.
 */
#include "framework/util/dx_error.h"
#include "framework/util/framework_util.h"
#include "tovre/paths.h"

#include <gtest/gtest.h>

namespace {

TEST(DirectxErrorText, NamesAndFallback)
{
    // Known codes give their names; other codes fall back to lowercase hex with no prefix or
    // leading zeros, so zero gives "0". Generic codes resolve to one name, as 0x80004005 gives
    // DSERR_GENERIC.
    struct { uint32_t code; const char* text; } cases[] = {
        {0x887601C2u, "DDERR_SURFACELOST"},
        {0x88760005u, "DDERR_ALREADYINITIALIZED"},
        {0x887602BBu, "DDERR_DEVICEDOESNTOWNSURFACE"},
        {0x887602BCu, "D3DERR_BADMAJORVERSION"},
        {0x88760836u, "D3DERR_NOTINBEGINSTATEBLOCK"},
        {0x8878000Au, "DSERR_ALLOCATED"},
        {0x887800AAu, "DSERR_UNINITIALIZED"},
        {0x80004001u, "DDERR_UNSUPPORTED"},
        {0x80004005u, "DSERR_GENERIC"},
        {0x8007000Eu, "E_OUTOFMEMORY"},
        {0x80070057u, "DDERR_INVALIDPARAMS"},
        {0x12345u, "12345"},
        {0x887601C3u, "887601c3"},
        {0u, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Lark::directx_error_text(c.code), c.text) << std::hex << c.code;
    // The count fixes the table's size, so adding or removing a name must change this number.
    EXPECT_EQ(Lark::directx_error_name_count(), 193);
}

TEST(AddTrailingSeparator, Table)
{
    // An empty path stays empty, and a path already ending in a slash or backslash is kept
    // whatever the flag says. Otherwise the flag picks a backslash (true) or a slash.
    struct { const char* in; bool backslash; const char* out; } cases[] = {
        {"", true, ""}, {"", false, ""}, {"a/", true, "a/"}, {"a\\", false, "a\\"},
        {"dir", true, "dir\\"}, {"dir", false, "dir/"},
    };
    for (const auto& c : cases) EXPECT_EQ(Lark::add_trailing_separator(c.in, c.backslash), c.out) << c.in;
}

TEST(ParseWideDecimal, Table)
{
    // Accepted: an optional leading minus, digits and at most one point; a lone minus gives 0.
    // Rejected: exponents, a plus sign, spaces, empty text and a second point.
    struct { const char16_t* text; bool ok; double value; } cases[] = {
        {u"2.50", true, 2.5}, {u".5", true, 0.5}, {u"-", true, 0.0}, {u"1e3", false, 0.0},
        {u"", false, 0.0}, {u"-12.25", true, -12.25}, {u"+1", false, 0.0}, {u" 1", false, 0.0},
        {u"1.2.3", false, 0.0}, {u"7", true, 7.0},
    };
    for (const auto& c : cases) {
        // Starting at 99 shows that a failed parse still writes 0 to the output.
        double v = 99;
        EXPECT_EQ(Lark::parse_wide_decimal(c.text, v), c.ok);
        EXPECT_DOUBLE_EQ(v, c.value);
    }
}

}  // namespace

namespace {

TEST(GetDataFolder, IsTheSetFolderEndingInASeparator)
{
    // The global setting is saved here and restored at the end, so later tests see it unchanged.
    const std::string saved = Lark::data_folder_setting();
    struct { const char* set; const char* expected; } cases[] = {
        {"", ""},  // the current folder
        {"somewhere", "somewhere\\"},
        {"somewhere/", "somewhere/"},
        {"c:\\games\\varnok\\", "c:\\games\\varnok\\"},
    };
    for (const auto& c : cases) {
        Lark::set_data_folder(c.set);
        EXPECT_EQ(Lark::get_data_folder(), c.expected) << c.set;
    }
    Lark::set_data_folder(saved);
}

}  // namespace
