/*
 * Checks how load_log_ini reads settings text into log settings records, and how load_log_settings
 * handles a settings file. The LogIni fixture saves the global and default records around each
 * test. run() resets every record a case names to level 7, parses the case's text, compares each
 * named record's three levels, and checks that the listed names still have no record. Cases that
 * must throw accept only a tovre::Exception saying "NOT IMPLEMENTED", and a random-input test
 * holds every other input to that same rule.
 */
#include "tovre/log_settings.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/log_capture.h"
#include "tests/common/temp_dir.h"
#include "tovre/exception.h"
#include "tovre/log.h"

namespace {

// The highest int32 value, which the cases expect for "*", "+*" and for numbers too large to fit.
constexpr std::int32_t max = 2147483647;

// Levels a record must hold after a case, in the order run() reads them: level(0) error, level(1)
// warning, level(2) information.
struct Levels {
    std::string name;
    std::int32_t error, warning, information;
};

// One settings text, the records it must leave behind, whether loading must throw, and the names
// that must still have no record.
struct IniCase {
    const char* ini;
    std::vector<Levels> expected;
    bool throws = false;
    std::vector<std::string> absent = {};
};

// Every record a case looks at starts at level 7 in every category.
tovre::LogSettings baseline() {
    tovre::LogSettings s;
    // Mask 7 covers all three categories. Lowering to 8 leaves 7, because lower sets the level one
    // below its argument: RaiseAndLower in log_test shows lower(1, 5) giving 4.
    s.lower(7, 8);
    return s;
}

class LogIni : public ::testing::Test {
protected:
    void SetUp() override {
        saved_global_ = tovre::global_log_settings();
        saved_default_ = tovre::default_log_settings();
    }
    void TearDown() override {
        // A "[*]" section copies the defaults over every record: put every
        // record back to "all on" as the tests start.
        tovre::default_log_settings() = tovre::LogSettings();
        tovre::copy_default_log_settings_to_all();
        // The saved records go back only after the copy, so the copy spreads the all-on defaults
        // rather than the saved ones.
        tovre::global_log_settings() = saved_global_;
        tovre::default_log_settings() = saved_default_;
    }

    void run(const IniCase& c) {
        tovre::global_log_settings() = baseline();
        tovre::default_log_settings() = baseline();
        // "!" and "*" are the global and default records, already reset above. Every other name
        // gets a record at level 7, so a level left by an earlier case never shows through.
        for (const auto& e : c.expected)
            if (e.name != "!" && e.name != "*") tovre::log_settings_for(e.name) = baseline();
        std::istringstream in(c.ini);
        // Only tovre::Exception is caught here, so an exception of any other type escapes run()
        // and fails the test.
        if (c.throws) {
            try {
                tovre::load_log_ini(in);
                ADD_FAILURE() << "no throw: " << c.ini;
            } catch (const tovre::Exception& e) {
                EXPECT_STREQ(e.what(), "NOT IMPLEMENTED");
            }
        } else {
            EXPECT_NO_THROW(tovre::load_log_ini(in)) << c.ini;
        }
        for (const auto& e : c.expected) {
            const tovre::LogSettings* s = tovre::find_log_settings(e.name);
            // ASSERT returns from run() only, so the Grammar loop goes on with the next case.
            ASSERT_NE(s, nullptr) << c.ini << " / " << e.name;
            EXPECT_EQ(s->level(0), e.error) << c.ini << " / " << e.name;
            EXPECT_EQ(s->level(1), e.warning) << c.ini << " / " << e.name;
            EXPECT_EQ(s->level(2), e.information) << c.ini << " / " << e.name;
        }
        for (const auto& name : c.absent) EXPECT_EQ(tovre::find_log_settings(name), nullptr) << name;
    }

private:
    tovre::LogSettings saved_global_;
    tovre::LogSettings saved_default_;
};

TEST_F(LogIni, Grammar) {
    // Worked examples from the table, each starting at level 7. "e-3" leaves error at 2 and "w-2"
    // leaves warning at 1, one below the number. "i+9" raises information to 9. A bare "e" line
    // picks the error category for a following "=-3". "i=x" reads as 0. A value line with no final
    // newline is not applied. The "+=" and "-=" forms must throw, and the lines before them still
    // take effect.
    const std::vector<IniCase> cases = {
        {"[!]\n=*\n", {{"!", max, max, max}, {"*", 7, 7, 7}}},
        {"[ini.e]\ne-3\n", {{"ini.e", 2, 7, 7}}},
        {"[ini.e5]\ne 5\n", {{"ini.e5", 7, 7, 7}}},
        {"[ ab ]\n=9\n", {{"ab ", 9, 9, 9}}},
        {"[\"ini.q]z\" =9\n", {{"ini.q", 9, 9, 9}}},
        {"['ini.apos' ] w=9\n", {{"ini.apos", 7, 9, 7}}},
        {"[ini.noeol]\ni=9", {{"ini.noeol", 7, 7, 7}}},
        {"[ini.eol]\ni=9\n", {{"ini.eol", 7, 7, 9}}},
        {"=-4\n[ini.after]\n", {{"", 3, 3, 3}, {"ini.after", 7, 7, 7}}},
        {"[a\\tb\\]c]\n=9\n", {{"a\tb]c", 9, 9, 9}}},
        {"; [ini.c1]\n// [ini.c2]\n[ini.cmt] # directive [ini.c3]\ni=9\n",
         {{"ini.cmt", 7, 7, 9}},
         false,
         {"ini.c1", "ini.c2", "ini.c3"}},
        {"[ini.w]\nw-*\n", {{"ini.w", 7, -1, 7}}},
        {"[ini.pm]\ni+9\nw-2\n", {{"ini.pm", 7, 1, 9}}},
        {"[ini.x]\ni=x\n", {{"ini.x", 7, 7, 0}}},
        {"[ini.zero]\n=0\n", {{"ini.zero", 0, 0, 0}}},
        {"[ini.cat]\ne\n; note\n=-3\n", {{"ini.cat", 2, 7, 7}}},
        {"[ini.lone]\n*\n", {{"ini.lone", max, max, max}}},
        {"[ini.words]\nerrors=-1\nwarnings=-2\ninformation=-3\n", {{"ini.words", 0, 1, 2}}},
        {"[ini.neg]\n=-*\n", {{"ini.neg", -1, -1, -1}}},
        {"[ini.plusstar]\n=+*\n", {{"ini.plusstar", max, max, max}}},
        {"[ini.big]\n=99999999999\n", {{"ini.big", max, max, max}}},
        {"[ini.bare]\n5 12\ni\n", {{"ini.bare", 7, 7, 7}}},
        {"[ini.star]\ni=9\n[*]\n=0\n", {{"ini.star", 0, 0, 0}, {"*", 0, 0, 0}}},
        {"[*]\ne=-2\n", {{"*", 1, 7, 7}, {"ini.other", 1, 7, 7}}},
        {"[ini.plus]\ni=9\n+=\n", {{"ini.plus", 7, 7, 9}}, true},
        {"[ini.minus]\ne=-2\n - = 4\n", {{"ini.minus", 1, 7, 7}}, true},
    };
    for (const auto& c : cases) run(c);
}

// A fixed seed makes the 3000 random texts, each 0 to 39 characters long, the same on every run.
// The alphabet mixes the grammar's characters with carriage return, tab and high bytes.
TEST_F(LogIni, DamagedInputNeverThrowsAnythingElse) {
    const std::string alphabet = "[]\"'\\=+-*/;#ewi x!0123456789\n\r\t\x1a\xff";
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        std::size_t length = random() % 40;
        for (std::size_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
        std::istringstream in(text);
        try {
            tovre::load_log_ini(in);
        } catch (const tovre::Exception& e) {
            EXPECT_STREQ(e.what(), "NOT IMPLEMENTED");
        } catch (...) {
            ADD_FAILURE() << "unexpected exception for: " << text;
        }
    }
}

// The file uses CRLF line ends. The "-= oops" line throws inside load_log_settings, which turns
// the throw into one warning entry instead of letting it escape. The lines before it stay applied,
// and logging is not suppressed.
TEST_F(LogIni, ReservedFormInAFileStaysInside) {
    varnok_test::LogCapture log;
    varnok_test::TempDir dir;
    dir.write("app.log.ini", "[ini.file]\r\ni=9\r\n-= oops\r\nw=9\r\n");
    tovre::log_settings_for("ini.file") = baseline();
    std::string path = dir.path("app.log.ini");
    EXPECT_NO_THROW(tovre::load_log_settings(path.c_str()));
    const tovre::LogSettings* s = tovre::find_log_settings("ini.file");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->level(2), 9) << "values before the fault stay";
    EXPECT_EQ(s->level(1), 7) << "values after the fault are not read";
    EXPECT_EQ(tovre::global_log_settings().suppress.load(), 0);
    EXPECT_EQ(log.text(), "[tovre.log] warning: log settings '" + path + "' not fully read: NOT IMPLEMENTED\n");
}

// A missing settings file is passed over quietly: no level changes, no entry is written, and the
// attempt creates no file.
TEST_F(LogIni, MissingFileChangesNothing) {
    varnok_test::LogCapture log;
    varnok_test::TempDir dir;
    tovre::LogSettings before = tovre::global_log_settings();
    std::string path = dir.path("none.log.ini");
    tovre::load_log_settings(path.c_str());
    EXPECT_EQ(tovre::global_log_settings().level(0), before.level(0));
    EXPECT_EQ(tovre::global_log_settings().suppress.load(), 0);
    EXPECT_EQ(log.text(), "") << "no entry about the missing file";
    EXPECT_FALSE(dir.exists("none.log.ini"));
}

}  // namespace
