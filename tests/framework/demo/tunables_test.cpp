// Live-tunable constants: the source parser's pieces, a reload over a source
// file with sites, literals and comments, and the reload's messages.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "framework/demo/tunable_site.h"
#include "framework/demo/tunables.h"
#include "tests/common/temp_dir.h"

namespace {

using Lark::TunableRegistry;
using Lark::TunableValue;

// Collects each message a reload shows. Texts and titles are appended in pairs, so index i of both
// vectors belongs to one message. The returned handler captures this, so the Shown must outlive
// every call made through it.
struct Shown {
    std::vector<std::string> texts;
    std::vector<std::string> titles;
    Lark::TunableMessage handler() {
        return [this](const std::string& text, const std::string& title) {
            texts.push_back(text);
            titles.push_back(title);
        };
    }
};

// Gives the file a time well after the program file's.
void touch_later(const std::string& path, int seconds) {
    // The time is set relative to the current clock of the file-time type. The tests below rely on
    // a reload treating a newer time as a change, so each later edit passes a larger offset than
    // the one before.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(seconds));
}

// Each integer text ends with the closing parenthesis the scanner needs, so "7" with no
// parenthesis fails, and so does ")" with nothing before it. Hex accepts either case in its prefix
// and digits, and names resolve through the map, so kWidth gives 640. An unknown name, a letter
// suffix and a real literal all fail.
TEST(TunableParser, IntegersRealsAndStrings) {
    std::map<std::string, std::int32_t> names = {{"kWidth", 640}};
    struct IntCase {
        const char* text;
        bool ok;
        std::int32_t value;
    };
    for (const IntCase& c : {IntCase{"0x10)", true, 16}, IntCase{"-42)", true, -42}, IntCase{"0XfF)", true, 255},
                             IntCase{"kWidth)", true, 640}, IntCase{"kHeight)", false, 0}, IntCase{"12a)", false, 0},
                             IntCase{"1.5f)", false, 0}, IntCase{"7", false, 0}, IntCase{")", false, 0}}) {
        std::int32_t value = 0;
        EXPECT_EQ(Lark::scan_int_argument(c.text, 0, names, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    struct RealCase {
        const char* text;
        bool ok;
        double value;
    };
    // A real accepts a lowercase f suffix, a bare integer (3 gives 3.0) and a leading point (.5
    // gives 0.5). It rejects an exponent and an uppercase F.
    for (const RealCase& c : {RealCase{"1.5f)", true, 1.5}, RealCase{"-2.25)", true, -2.25}, RealCase{"3)", true, 3.0},
                              RealCase{".5)", true, 0.5}, RealCase{"1.5", false, 0.0}, RealCase{"f)", false, 0.0},
                              RealCase{"1e3)", false, 0.0}, RealCase{"1.5F)", false, 0.0}}) {
        // Starting at -1.0 shows that a failed parse still writes 0.0, which every failing case
        // expects.
        double value = -1.0;
        EXPECT_EQ(Lark::parse_tunable_real(c.text, 0, value), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
    std::string text;
    std::size_t pos = 0;
    // The raw text is 17 characters long, both quotes included, so pos ends just past the closing
    // quote. The quote, backslash, n and t escapes are all decoded.
    EXPECT_TRUE(Lark::scan_quoted_string(R"("a \"b\" \\ \n\t")", pos, text));
    EXPECT_EQ(text, "a \"b\" \\ \n\t");
    EXPECT_EQ(pos, 17u);
    pos = 0;
    // An unknown escape and a string with no closing quote both fail.
    EXPECT_FALSE(Lark::scan_quoted_string(R"("bad \q")", pos, text));
    pos = 0;
    EXPECT_FALSE(Lark::scan_quoted_string(R"("open)", pos, text));

    std::string path;
    int id = 0, line = 0;
    // The trailing digits split into a number before the comma and one after it, and the text
    // before them is the path. The split fails when no path precedes the digits, or when no number
    // comes before the comma.
    EXPECT_TRUE(Lark::split_trailing_pair("src/game/x.cpp12,345", path, id, line));
    EXPECT_EQ(path, "src/game/x.cpp");
    EXPECT_EQ(id, 12);
    EXPECT_EQ(line, 345);
    EXPECT_FALSE(Lark::split_trailing_pair("12,345", path, id, line));
    EXPECT_FALSE(Lark::split_trailing_pair("x.cpp,345", path, id, line));
}

// Each test gets its own temporary directory and registry. write_source writes site.cpp there and
// dates it 10 seconds ahead, so the first reload finds it changed.
class Tunables : public ::testing::Test {
protected:
    std::string write_source(const std::string& text) {
        dir_.write("site.cpp", text);
        touch_later(dir_.path("site.cpp"), 10);
        return dir_.path("site.cpp");
    }
    varnok_test::TempDir dir_;
    TunableRegistry registry_;
    Shown shown_;
};

TEST_F(Tunables, AReloadTakesTheSitesValuesAndSkipsLiteralsAndComments) {
    const std::string path = write_source(
        "int a = M(7);\n"                                        // 1
        "float b = M(1.5f); int c = M2(0x10);\n"                 // 2: two sites on one line
        "/* int d = M(99);\n"                                    // 3
        "   M(98) */ int e = M(5);\n"                            // 4: after the comment's end
        "// int f = M(97);\n"                                    // 5: a commented-out site
        "const char* s = M(\"say \\\"hi\\\"\");\n"               // 6
        "const char* t = \"M(96)\"; int g = M(-3); // M(95)\n"   // 7
        "int h = SUM(4) + M(11);\n");                            // 8: SUM( is no site
    TunableValue& a = registry_.register_tunable_site(path, 1, 1);
    TunableValue& b = registry_.register_tunable_site(path, 2, 2);
    TunableValue& c = registry_.register_tunable_site(path, 3, 2);
    TunableValue& e = registry_.register_tunable_site(path, 4, 4);
    // f sits on a commented-out line, so no value reaches it. It stays not overridden, and read
    // hands back the compiled default it is given.
    TunableValue& f = registry_.register_tunable_site(path, 5, 5);
    TunableValue& s = registry_.register_tunable_site(path, 6, 6);
    TunableValue& g = registry_.register_tunable_site(path, 7, 7);
    TunableValue& h = registry_.register_tunable_site(path, 8, 8);

    // If a message was shown, the first one is streamed to explain why the reload failed.
    ASSERT_TRUE(registry_.reload_tunable_constants(shown_.handler())) << (shown_.texts.empty() ? "" : shown_.texts[0]);
    EXPECT_TRUE(shown_.texts.empty());
    // Once a reload has set a value, read returns it and ignores the default passed in. kind
    // records whether the literal was an integer or a real.
    EXPECT_EQ(a.read(0), 7);
    EXPECT_EQ(a.kind, TunableValue::Kind::integer);
    EXPECT_FLOAT_EQ(b.read(0.0f), 1.5f);
    EXPECT_EQ(b.kind, TunableValue::Kind::real);
    EXPECT_EQ(c.read(0), 16);
    EXPECT_EQ(e.read(0), 5);
    EXPECT_FALSE(f.overridden);
    EXPECT_EQ(f.read(97), 97);
    EXPECT_STREQ(s.read("compiled"), "say \"hi\"");
    EXPECT_EQ(g.read(0), -3);
    EXPECT_EQ(h.read(0), 11);
    // An integer read by a real site, and a real by an integer site.
    EXPECT_DOUBLE_EQ(c.read(0.0), 16.0);
    // c holds the integer 16, and b holds the real 1.5, which an integer read turns into 1.
    EXPECT_EQ(b.read(0), 1);

    // Nothing changed: a warning naming the file, and false.
    EXPECT_FALSE(registry_.reload_tunable_constants(shown_.handler()));
    ASSERT_EQ(shown_.texts.size(), 1u);
    // The path follows a carriage return and line feed and is indented by two spaces.
    EXPECT_EQ(shown_.texts[0], "WARNING: No file changes detected.  Files parsed: \r\n  " + path);
    EXPECT_EQ(shown_.titles[0], "MODVAL WARNING!");

    // An edited value reaches the site after the next reload.
    dir_.write("site.cpp", "int a = M(8);\n");
    touch_later(path, 20);
    EXPECT_TRUE(registry_.reload_tunable_constants(shown_.handler()));
    EXPECT_EQ(a.read(0), 8);
}

TEST_F(Tunables, NumbersBeyondTheIntegerRangeStopAtItsLimits) {
    // Too many digits for an integer: read as a real, then taken by integer
    // sites of several widths.
    const std::string path = write_source(
        "int a = M(52222222222222222222);\n"
        "int b = M(-52222222222222222222);\n"
        "int c = M(" + std::string(400, '9') + ");\n");
    TunableValue& a = registry_.register_tunable_site(path, 1, 1);
    TunableValue& b = registry_.register_tunable_site(path, 2, 2);
    TunableValue& c = registry_.register_tunable_site(path, 3, 3);
    ASSERT_TRUE(registry_.reload_tunable_constants(shown_.handler()));
    EXPECT_EQ(a.kind, TunableValue::Kind::real);
    // Each read clamps to its target type. The same positive value gives INT32_MAX, INT64_MAX, and
    // 255 for uint8_t. The negative value gives INT32_MIN, or 0 when read as unsigned.
    EXPECT_EQ(a.read(0), INT32_MAX);
    EXPECT_EQ(a.read(std::int64_t(0)), INT64_MAX);
    EXPECT_EQ(a.read(std::uint8_t(0)), 255);
    EXPECT_EQ(b.read(0), INT32_MIN);
    EXPECT_EQ(b.read(0u), 0u);
    // 400 nines go beyond a double's range, yet the int16 read still yields the int16 maximum.
    EXPECT_EQ(c.read(std::int16_t(0)), INT16_MAX) << "a number too large for a double";
}

TEST_F(Tunables, ReloadErrorsShowOneMessageAndStop) {
    struct Case {
        const char* source;
        std::string message;
    };
    const Case cases[] = {
        {"int a = M(7);\nconst char* s = \"open;\n", ": Error parsing quotes"},
        {"int a = M(7);\n/* never closed\n", ": Error parsing C comment"},
        {"int a = M(7);\n// goes on \\\n", ": Error parsing C++ comment"},
        {"int a = M(7);\nint b = M(abc);\n", ".  Parsing Error."},
    };
    for (const Case& c : cases) {
        // A fresh registry and Shown for each case keep earlier cases' recorded files and messages
        // out of this one. write_source overwrites the same site.cpp each time.
        TunableRegistry registry;
        Shown shown;
        const std::string path = write_source(c.source);
        TunableValue& a = registry.register_tunable_site(path, 1, 1);
        registry.register_tunable_site(path, 2, 2);
        EXPECT_FALSE(registry.reload_tunable_constants(shown.handler())) << c.source;
        ASSERT_EQ(shown.texts.size(), 1u) << c.source;
        EXPECT_EQ(shown.texts[0], "ERROR in " + path + " on line 2" + c.message) << c.source;
        // Parse errors use the title without the exclamation mark. The unopenable file below gets
        // the title with one.
        EXPECT_EQ(shown.titles[0], "MODVAL ERROR");
        // What was parsed before the error stays.
        EXPECT_EQ(a.read(0), 7) << c.source;
    }

    TunableRegistry registry;
    Shown shown;
    // missing.cpp is never written, so opening it fails before any parsing starts.
    registry.register_tunable_site(dir_.path("missing.cpp"), 1, 1);
    EXPECT_FALSE(registry.reload_tunable_constants(shown.handler()));
    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_EQ(shown.texts[0], "ERROR: Unable to open " + dir_.path("missing.cpp") + " for reparsing.");
    EXPECT_EQ(shown.titles[0], "MODVAL ERROR!");
}

// With nothing registered, the files list reads none and the reload still returns false.
TEST_F(Tunables, WithNoSitesTheReloadWarnsThatNoneWereParsed) {
    EXPECT_FALSE(registry_.reload_tunable_constants(shown_.handler()));
    ASSERT_EQ(shown_.texts.size(), 1u);
    EXPECT_EQ(shown_.texts[0], "WARNING: No file changes detected.  Files parsed: \r\n  none");
}

// The M uses in this file register with the global registry. The lambda's M(42) and M("text") make
// two sites, and calling the lambda a second time adds no further site.
TEST(TunableSite, ASiteReadsItsCompiledValueAndRegistersItsFile) {
    auto value = [] { return M(42); };
    EXPECT_EQ(value(), 42);
    EXPECT_EQ(value(), 42);
    EXPECT_STREQ(M("text"), "text");
    bool found = false;
    // The entry for this file must be marked used and must hold exactly the two sites above.
    for (const auto& [path, entry] : Lark::tunable_registry().files())
        if (path.find("tunables_test.cpp") != std::string::npos && entry.used && entry.sites.size() == 2) found = true;
    EXPECT_TRUE(found);
}

}  // namespace
