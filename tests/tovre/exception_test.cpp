/*
 * Checks the engine's exception types and its reporting paths: how tovre::Exception and
 * io::Failure build and cap their message text, how error-info objects render into a caller's
 * buffer, and how source locations are printed. It also covers how the throw helpers,
 * report_error, report_exception and the assertion dialog write to the "exception" log channel and
 * to the message box. Log output is captured per test through LogCapture. Message boxes go to a
 * handler that each test installs and then puts back, and the same holds for the allocator, so
 * later tests depend on that restoring.
 */
#include "tovre/exception.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "platform/system.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_dir.h"
#include "tovre/allocator.h"
#include "tovre/log.h"
#include "tovre/report.h"

namespace {

using varnok_test::LogCapture;

// The prefix of the "exception" channel's entries and its width in blanks.
const std::string exception_prefix = "[exception] error: ";
// Continuation lines of an exception entry start under the text after the prefix, so the expected
// texts below pad with this many blanks and then four more.
const std::string indent(exception_prefix.size(), ' ');

// An absent, null or empty message each give the class name as the what() text, so these three
// constructions never yield an empty string.
TEST(Exception, EmptyMessageNamesTheType) {
    EXPECT_STREQ(tovre::Exception().what(), "tovre::Exception");
    EXPECT_STREQ(tovre::Exception(static_cast<const char*>(nullptr)).what(), "tovre::Exception");
    EXPECT_STREQ(tovre::Exception("").what(), "tovre::Exception");
}

// A 3000-character message keeps indices 0 to 2046, which makes 2047 characters. The 'L' at index
// 2046 is therefore the last one kept, and the 'C' at index 2047 is dropped.
TEST(Exception, KeepsAtMost2047Characters) {
    std::string long_text(3000, 'x');
    long_text[2046] = 'L';
    long_text[2047] = 'C';
    tovre::Exception e(long_text.c_str());
    std::string what = e.what();
    ASSERT_EQ(what.size(), 2047u);
    EXPECT_EQ(what.back(), 'L');
    // A copy carries the already cut text, not a longer one.
    tovre::Exception copy(e);
    EXPECT_EQ(std::string(copy.what()), what);
    // A std::string of exactly 2047 characters fits whole, so the limit is inclusive.
    tovre::Exception exact(std::string(2047, 'y'));
    EXPECT_EQ(std::strlen(exact.what()), 2047u);
}

// io::Failure falls back to "i/o error" for an empty or null message, where tovre::Exception falls
// back to its type name.
TEST(Exception, IoFailureDefaultsToIoError) {
    EXPECT_STREQ(tovre::io::Failure("").what(), "i/o error");
    EXPECT_STREQ(tovre::io::Failure(static_cast<const char*>(nullptr)).what(), "i/o error");
    EXPECT_STREQ(tovre::io::Failure("bad stream").what(), "bad stream");
    // A Failure is a tovre::Exception.
    try {
        throw tovre::io::Failure("x");
    } catch (const tovre::Exception& e) {
        EXPECT_STREQ(e.what(), "x");
    }
}

// Text built from an ErrorInfo chain starts at the innermost entry and appends each outer detail
// in parentheses and quotes. Here "inner" with "d1" gives "inner ('d1')", and the outer entry adds
// " ('d2')".
TEST(Exception, BuiltFromADetailChain) {
    tovre::TextualErrorInfo inner("inner", "d1");
    tovre::ErrorInfo outer("d2", &inner);
    EXPECT_STREQ(tovre::Exception(outer).what(), "inner ('d1') ('d2')");
    EXPECT_STREQ(tovre::io::Failure(outer).what(), "inner ('d1') ('d2')");
}

// size is the buffer size passed to text(), and expected is the string that must end up in the
// buffer.
struct InfoCase {
    const char* text;
    const char* detail;
    std::size_t size;
    const char* expected;
};

TEST(ErrorInfo, TextualTextIsCutToTheBuffer) {
    // text() writes at most size - 1 characters plus a terminator and returns the count written.
    // With size 4, "hello" becomes "hel". With size 6 there is room only for "hello", so the
    // detail vanishes. With size 10 the detail is cut mid-way to "hello ('w". A null text still
    // gets the detail with its leading blank.
    const std::vector<InfoCase> cases = {
        {"hello", nullptr, 64, "hello"},
        {"hello", "", 64, "hello"},
        {"hello", "why", 64, "hello ('why')"},
        {"hello", nullptr, 4, "hel"},
        {"hello", "why", 6, "hello"},
        {"hello", "why", 10, "hello ('w"},
        {"hello", nullptr, 1, ""},
        {nullptr, "why", 64, " ('why')"},
    };
    for (const auto& c : cases) {
        tovre::TextualErrorInfo info(c.text, c.detail);
        // Eight guard bytes filled with '#' past the given size reveal any write beyond the
        // buffer.
        std::vector<char> buffer(c.size + 8, '#');
        std::int32_t n = info.text(buffer.data(), c.size);
        EXPECT_STREQ(buffer.data(), c.expected) << c.size;
        EXPECT_EQ(n, static_cast<std::int32_t>(std::strlen(c.expected)));
        EXPECT_EQ(buffer[c.size], '#') << "wrote past the buffer";
    }
}

// A null buffer or a zero size returns 0 and writes nothing, not even a terminator.
TEST(ErrorInfo, NullBufferOrZeroSizeWritesNothing) {
    tovre::TextualErrorInfo info("text");
    char buffer[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(info.text(nullptr, 10), 0);
    EXPECT_EQ(info.text(buffer, 0), 0);
    EXPECT_EQ(buffer[0], '#');
}

TEST(ErrorInfo, SystemTextForACode) {
    // The text is the platform's message for the code followed by the detail in parentheses and
    // quotes.
    tovre::SystemErrorInfo info(ENOENT, "open");
    EXPECT_EQ(info.to_string(), platform::system_error_text(ENOENT) + " ('open')");
    EXPECT_EQ(info.code(), static_cast<std::uint32_t>(ENOENT));
    // Code 0 takes the thread's last system error.
    platform::set_last_error(EACCES);
    tovre::SystemErrorInfo last;
    EXPECT_EQ(last.code(), static_cast<std::uint32_t>(EACCES));
    platform::set_last_error(ENOSPC);
    last.set_code(0);
    EXPECT_EQ(last.code(), static_cast<std::uint32_t>(ENOSPC));
    std::string text = last.to_string();
    ASSERT_FALSE(text.empty());
    // The platform text is expected without a trailing line break, so text can follow it on the
    // same line.
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.back(), '\r');
}

TEST(SourceLocation, LocationText) {
    struct Case {
        tovre::SourceLocation location;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {{"Allocator", 25, "tovre::Allocator::allocate"}, "Allocator(25) : tovre::Allocator::allocate : "},
        {{"a.cpp", 0, nullptr}, "a.cpp(0) : "},
        // Either separator, in the log always "/".
        {{"larkui\\ResourceManager", 45, nullptr}, "larkui/ResourceManager(45) : "},
        {{".\\Core\\ObjsDataReader", 9, nullptr}, "Core/ObjsDataReader(9) : "},
        {{"/src//larkui/skin.cpp", 243, nullptr}, "/src/larkui/skin.cpp(243) : "},
        // A file of this source tree as the compiler named it, from the
        // tree's root whatever the folder it was built in.
        {{__FILE__, 5, nullptr}, "tests/tovre/exception_test.cpp(5) : "},
        {{"", 7, "f"}, "f : "},
        {{nullptr, 7, ""}, ""},
        {{"", 0, nullptr}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(tovre::location_text(c.location), c.expected);
}

// ---------------------------------------------------------------- report hook

template <class E>
void expect_thrown_and_reported(void (*thrower)(const tovre::SourceLocation&, const char*),
                                const char* type) {
    // Each throw helper logs an error entry naming the exception type, then the location and the
    // message on lines of their own, indented under the prefix plus four blanks. It then throws
    // with the message as what().
    LogCapture log;
    tovre::SourceLocation where{"game.cpp", 42, "Game::update"};
    try {
        thrower(where, "it broke");
        FAIL() << "nothing thrown";
    } catch (const E& e) {
        EXPECT_STREQ(e.what(), "it broke");
    }
    EXPECT_EQ(log.text(), exception_prefix + type + "\n" + indent + "    game.cpp(42) : Game::update : \n" +
                              indent + "    it broke\n");
}

TEST(ReportHook, ThrowHelpersLogOnExceptionThenThrow) {
    expect_thrown_and_reported<std::runtime_error>(&tovre::throw_runtime_error_at, "std::runtime_error");
    expect_thrown_and_reported<std::logic_error>(&tovre::throw_logic_error_at, "std::logic_error");
    expect_thrown_and_reported<std::domain_error>(&tovre::throw_domain_error_at, "std::domain_error");
}

// An empty location still produces its line in the entry, made only of the padding.
TEST(ReportHook, UnknownLocationLeavesIndentedEmptyLine) {
    LogCapture log;
    EXPECT_THROW(tovre::throw_runtime_error_at(tovre::SourceLocation{"", 0, nullptr}, "m"), std::runtime_error);
    EXPECT_EQ(log.text(), exception_prefix + "std::runtime_error\n" + indent + "    \n" + indent + "    m\n");
}

// record refers to the channel's live settings. Lowering all categories to 0 silences the entry
// but not the throw. The settings are copied first and put back before the check, so later tests
// see the channel as before.
TEST(ReportHook, DisabledChannelStillThrows) {
    LogCapture log;
    tovre::LogSettings& record = tovre::log_settings_for("exception");
    tovre::LogSettings saved = record;
    record.lower(tovre::log_all_categories, 0);
    EXPECT_THROW(TOVRE_THROW_LOGIC_ERROR("quiet"), std::logic_error);
    record = saved;
    EXPECT_EQ(log.text(), "");
}

// throw_exception throws tovre::Exception without writing any log entry, unlike the *_at helpers.
TEST(ReportHook, ThrowExceptionDoesNotReport) {
    LogCapture log;
    EXPECT_THROW(tovre::throw_exception("NOT IMPLEMENTED"), tovre::Exception);
    EXPECT_EQ(log.text(), "");
}

// The Failing allocator returns null from do_allocate. Allocator::allocate turns that into a
// reported tovre::Exception, with the location and message shown in the expected log.
TEST(ReportHook, AllocatorFailureIsReportedAndThrown) {
    struct Failing : tovre::Allocator {
        void* do_allocate(std::size_t) override { return nullptr; }
    };
    LogCapture log;
    Failing failing;
    tovre::Allocator::set_current(&failing);
    try {
        tovre::Allocator::allocate(16);
        ADD_FAILURE() << "nothing thrown";
    } catch (const tovre::Exception& e) {
        EXPECT_STREQ(e.what(), "Allocator: Memory allocation failed.");
    }
    // This runs after the try on both paths. The local Failing object would otherwise stay
    // installed past its own lifetime.
    tovre::Allocator::set_current(nullptr);
    EXPECT_EQ(log.text(), exception_prefix + "tovre::Exception\n" + indent +
                              "    Allocator(25) : tovre::Allocator::allocate : \n" + indent +
                              "    Allocator: Memory allocation failed.\n");
}

// ---------------------------------------------------------------- message boxes

// Records the boxes shown and answers with a fixed button.
class FakeBox {
public:
    // Installs a handler that records each request and returns the fixed answer, keeping the
    // handler it replaced.
    explicit FakeBox(platform::MessageBoxAnswer answer) : answer_(answer) {
        // The lambda captures this, so the FakeBox must outlive every report call made while it is
        // installed. Nested FakeBox scopes put handlers back in reverse order.
        previous_ = platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
            shown.push_back(r);
            return answer_;
        });
    }
    ~FakeBox() { platform::set_message_box_handler(previous_); }
    // Every request passed to the handler, in the order the boxes were asked for.
    std::vector<platform::MessageBoxRequest> shown;

private:
    platform::MessageBoxAnswer answer_;
    platform::MessageBoxHandler previous_;
};

TEST(ReportError, ButtonsAndAnswers) {
    using A = platform::MessageBoxAnswer;
    using B = platform::MessageBoxButtons;
    struct Case {
        std::int32_t mode;
        A pressed;
        B buttons;
        std::int32_t answer;
    };
    // As the table shows, mode 0 and 1 give an OK button, 3 gives retry/cancel and 7 gives
    // abort/retry/ignore. Cancel and abort answer 1, retry answers 2, ignore answers 4, and OK or
    // no button at all answers 0.
    const std::vector<Case> cases = {
        {0, A::ok, B::ok, 0},         {1, A::ok, B::ok, 0},
        {3, A::retry, B::retry_cancel, 2}, {3, A::cancel, B::retry_cancel, 1},
        {7, A::abort, B::abort_retry_ignore, 1}, {7, A::retry, B::abort_retry_ignore, 2},
        {7, A::ignore, B::abort_retry_ignore, 4}, {0, A::none, B::ok, 0},
    };
    for (const auto& c : cases) {
        FakeBox box(c.pressed);
        EXPECT_EQ(tovre::report_error("text", "caption", c.mode), c.answer) << c.mode;
        ASSERT_EQ(box.shown.size(), 1u);
        EXPECT_EQ(box.shown[0].buttons, c.buttons);
        EXPECT_EQ(box.shown[0].caption, "caption");
    }
}

TEST(ReportError, ShowsTheTailOfTheLogActuallyOpened) {
    LogCapture log;
    tovre::LogChannel channel("test.tail", tovre::log_information);
    for (int i = 1; i <= 12; ++i) channel.entry() << "line " << i << std::endl;
    // A line far longer than a slot is cut, and reading goes on after it.
    channel.entry() << std::string(400, 'z') << std::endl;
    channel.entry() << "after the long line" << std::endl;
    // The expected text below still includes this entry.
    channel.entry() << "still pending";  // not yet written out

    FakeBox box(platform::MessageBoxAnswer::ok);
    EXPECT_EQ(tovre::report_error("Failure text", "Caption", 0, nullptr, "extra\n"), 0);
    ASSERT_EQ(box.shown.size(), 1u);
    std::string expected = "Failure text\n\nRecent log entries (\"" + log.path() + "\"):\n";
    for (int i = 7; i <= 12; ++i) expected += "[test.tail] line " + std::to_string(i) + "\n";
    // The long entry keeps its first 258 characters, prefix included: 12 characters of
    // "[test.tail] " and 246 z's.
    expected += ("[test.tail] " + std::string(400, 'z')).substr(0, 258) + "\n";
    expected += "[test.tail] after the long line\n";
    expected += "[test.tail] still pending\n";
    expected += "\nextra\n";
    EXPECT_EQ(box.shown[0].text, expected);
}

// With the process log's file name set empty, no log section is added. Text and extra are then
// joined by a single blank line.
TEST(ReportError, WithoutLogFileOnlyTextAndExtra) {
    LogCapture log;
    tovre::process_log_stream()->buffer()->set_file("", 0);
    FakeBox box(platform::MessageBoxAnswer::ok);
    tovre::report_error("Text", "C", 0, nullptr, "Extra");
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "Text\n\nExtra");
    // Null text and null extra give an empty message, and this second box is recorded at index 1.
    tovre::report_error(nullptr, "C", 0, nullptr, nullptr);
    EXPECT_EQ(box.shown[1].text, "");
}

// If the message box handler throws, report_error logs the failure and answers 1. A std::exception
// adds its what() text to the entry, while any other thrown value logs the short form.
TEST(ReportError, FailureInsideIsLoggedAndAnswersCancel) {
    LogCapture log;
    auto previous = platform::set_message_box_handler(
        [](const platform::MessageBoxRequest&) -> platform::MessageBoxAnswer {
            throw std::runtime_error("no display");
        });
    EXPECT_EQ(tovre::report_error("t", "c", 0), 1);
    platform::set_message_box_handler(
        [](const platform::MessageBoxRequest&) -> platform::MessageBoxAnswer { throw 5; });
    EXPECT_EQ(tovre::report_error("t", "c", 0), 1);
    platform::set_message_box_handler(previous);
    EXPECT_EQ(log.text(),
              "[exception] error: tvx::report_error() failed with std::exception: no display\n"
              "[exception] error: tvx::report_error() failed\n");
}

// The caption is the exception's type name, and the text is its what() followed by a blank line,
// with no log section since the file name is empty.
TEST(ReportException, CaptionIsTheTypeName) {
    LogCapture log;
    tovre::process_log_stream()->buffer()->set_file("", 0);
    FakeBox box(platform::MessageBoxAnswer::ok);
    EXPECT_EQ(tovre::report_exception(std::domain_error("out of range")), 0);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].caption, "std::domain_error");
    EXPECT_EQ(box.shown[0].text, "out of range\n\n");
}

// ---------------------------------------------------------------- assertion dialog

class AssertionDialog : public ::testing::Test {
protected:
    // Each test starts with the dialog on, and TearDown turns it off again, which is the state the
    // other tests expect.
    void SetUp() override { tovre::set_assertion_dialog_enabled(true); }
    void TearDown() override { tovre::set_assertion_dialog_enabled(false); }
};

TEST_F(AssertionDialog, OffByDefaultInTheProgram) {
    tovre::set_assertion_dialog_enabled(false);
    FakeBox box(platform::MessageBoxAnswer::retry);
    // With the dialog off, report_failure shows no box and returns false, even though the handler
    // would answer retry.
    EXPECT_FALSE(tovre::report_failure({"f", 1, "g"}, std::runtime_error("x")));
    EXPECT_TRUE(box.shown.empty());
}

// From report_failure, ignore gives false and retry gives true. The box text lists the message,
// file, line and function, followed by the three button hints.
TEST_F(AssertionDialog, AnswersMapToDebugAndContinue) {
    LogCapture log;
    tovre::process_log_stream()->buffer()->set_file("", 0);
    {
        FakeBox box(platform::MessageBoxAnswer::ignore);
        EXPECT_FALSE(tovre::report_failure({"f.cpp", 3, "fn"}, std::runtime_error("bad")));
        ASSERT_EQ(box.shown.size(), 1u);
        EXPECT_EQ(box.shown[0].caption, "Assertion failed!");
        EXPECT_EQ(box.shown[0].buttons, platform::MessageBoxButtons::abort_retry_ignore);
        EXPECT_EQ(box.shown[0].text,
                  "bad\n\nFile:     f.cpp\nLine:     3\nFunction: fn\n"
                  "\nPress 'Abort'  to stop program execution\nPress 'Retry'  to debug program\n"
                  "Press 'Ignore' to continue program execution\n");
    }
    {
        FakeBox box(platform::MessageBoxAnswer::retry);
        EXPECT_TRUE(tovre::report_failure({"f.cpp", 3, "fn"}, std::runtime_error("bad")));
    }
    {
        FakeBox box(platform::MessageBoxAnswer::none);
        // When no button is reported, show_assertion_message returns 2, the same as abort.
        EXPECT_EQ(tovre::show_assertion_message({"", 0, nullptr}, "x"), 2) << "no answer counts as abort";
    }
}

// A failure raised while an assertion box is already showing opens no second box. It is logged
// under the "assertion" channel and answers 1 at once, as ignore does.
TEST_F(AssertionDialog, NestedFailureIsOnlyLogged) {
    LogCapture log;
    std::int32_t nested_answer = -1;
    auto previous = platform::set_message_box_handler([&](const platform::MessageBoxRequest&) {
        nested_answer = tovre::show_assertion_message({"inner.cpp", 9, nullptr}, "again");
        return platform::MessageBoxAnswer::ignore;
    });
    EXPECT_EQ(tovre::show_assertion_message({"outer.cpp", 1, nullptr}, "first"), 1);
    platform::set_message_box_handler(previous);
    EXPECT_EQ(nested_answer, 1);
    std::string text = log.text();
    // The blanks are 19 for the width of "[assertion] error: " plus the usual 4.
    EXPECT_NE(text.find("[assertion] error: Nested failed assertion: \n" + std::string(19 + 4, ' ') +
                        "inner.cpp(9) : again\n"),
              std::string::npos)
        << text;
}

}  // namespace
