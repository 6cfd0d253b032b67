/*
 * Tests the system queries: the executable's path and name, the app data folder chosen from the
 * environment, page size, debugger detection, error texts, UTF-8 checks, windows-1251 conversion
 * and running work pinned to a processor. ScopedEnv changes the process environment for one case
 * and puts the old value back when it goes out of scope, so cases do not leak into each other.
 */
#include "platform/system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/thread.h"

namespace {

// Sets or clears an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    // The old value is copied into a std::string before setenv or unsetenv, since a pointer from
    // getenv may not stay valid once the environment changes.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        // A null value unsets the variable, which the cases use for a missing XDG_DATA_HOME or
        // HOME.
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* name_;
    bool had_;
    std::string old_;
};

TEST(System, ExecutableNames) {
    const std::string& path = platform::executable_path();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_EQ(platform::program_name(), "test_platform");
    // executable_folder must end with a slash, since appending the bare name has to give the full
    // path.
    EXPECT_EQ(platform::executable_folder() + "test_platform", path);
}

TEST(System, AppDataFolder) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // An absolute XDG_DATA_HOME wins with trailing slashes stripped; an empty or relative one
    // falls back to HOME plus /.local/share; a missing or relative HOME then gives an empty
    // result.
    const std::vector<Case> cases = {
        {"/data/xdg", "/home/u", "/data/xdg"},
        {"/data/xdg//", "/home/u", "/data/xdg"},
        {"relative/xdg", "/home/u", "/home/u/.local/share"},
        {"", "/home/u/", "/home/u/.local/share"},
        {nullptr, "/home/u", "/home/u/.local/share"},
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    for (const auto& c : cases) {
        // Both variables are set for each case, since the XDG path alone can hide a wrong HOME
        // rule.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(platform::app_data_folder(), c.expected) << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-");
    }
}

TEST(System, PageSizeAndDebugger) {
    std::size_t page = platform::page_size();
    EXPECT_GE(page, 4096u);
    // Only a power of two has no bits in common with itself minus one, for example 4096 & 4095 =
    // 0.
    EXPECT_EQ(page & (page - 1), 0u);
    EXPECT_FALSE(platform::debugger_attached()) << "tests run untraced";
    platform::debug_break();  // without a debugger: nothing happens
}

TEST(System, ErrorTexts) {
    EXPECT_EQ(platform::system_error_text(ENOENT), "No such file or directory");
    // An error code with no known message gives an empty text.
    EXPECT_EQ(platform::system_error_text(987654), "") << "no message: empty";
    platform::set_last_error(EACCES);
    EXPECT_EQ(platform::last_error(), EACCES);
}

TEST(System, Utf8Validation) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"plain ascii", true},
        {"\xd0\x9f\xd1\x80\xd0\xb8", true},        // Cyrillic in UTF-8
        {"\xe2\x82\xac", true},                    // euro sign
        {"\xf0\x9f\x98\x80", true},                // 4-byte form
        {"\xf4\x8f\xbf\xbf", true},                // U+10FFFF, the last code point
        {"\xf4\x90\x80\x80", false},               // U+110000, one past it
        {"\xef\xbf\xbf", true},                    // U+FFFF
        {"\xf0\x90\x80\x80", true},                // U+10000, the first 4-byte value
        {"\xf0\x8f\xbf\xbf", false},               // U+FFFF as an overlong 4-byte form
        {"\xed\x9f\xbf", true},                    // U+D7FF, just below the surrogates
        {"\xee\x80\x80", true},                    // U+E000, just above them
        {"\xed\xbf\xbf", false},                   // U+DFFF, the last surrogate
        {"\xcf\xf0\xe8\xe2\xe5\xf2", false},       // windows-1251
        {"\xc0\x80", false},                       // overlong
        {"\xed\xa0\x80", false},                   // surrogate
        {"\xd0", false},                           // cut short
        {"\x80", false},                           // stray continuation
        {"", true},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(platform::is_valid_utf8(text), valid) << text;
}

// Each input goes through both functions; to_display_utf8 converts text that is not valid UTF-8
// from windows-1251 and passes valid UTF-8 through unchanged.
TEST(System, Windows1251ToUtf8) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"abc", "abc"},
        {"\xcf\xf0\xe8\xe2\xe5\xf2", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"},  // "Privet"
        {"\xc0\xff", "\xd0\x90\xd1\x8f"},                                                   // A, ya
        {"\xa8\xb8", "\xd0\x81\xd1\x91"},                                                   // Yo, yo
        {"\x88\xb9", "\xe2\x82\xac\xe2\x84\x96"},                                           // euro, numero
        {"\x98", "\xef\xbf\xbd"},                                                           // undefined
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(platform::cp1251_to_utf8(in), out);
        EXPECT_EQ(platform::to_display_utf8(in), out);
    }
    EXPECT_EQ(platform::to_display_utf8("\xd0\x9f"), "\xd0\x9f") << "UTF-8 stays as it is";
}

TEST(Thread, RunOnTheFirstProcessor) {
    bool ran = false;
    // The callable has already run when the call returns, so ran can be checked straight after.
    EXPECT_TRUE(platform::run_on_processor(0, platform::ThreadPriority::highest, [&] { ran = true; }));
    EXPECT_TRUE(ran);
    // A processor index that cannot be pinned makes the call return false without running the
    // callable.
    EXPECT_FALSE(platform::run_on_processor(100000, platform::ThreadPriority::normal, [&] { ran = false; }));
    EXPECT_TRUE(ran) << "not run when the thread cannot be pinned";
    // An exception thrown by the callable reaches the caller.
    EXPECT_THROW(platform::run_on_processor(0, platform::ThreadPriority::normal, [] { throw 1; }), int);
    EXPECT_GE(platform::processor_count(), 1);
}

}  // namespace
