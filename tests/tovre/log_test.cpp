/*
 * Tests the logging layer from settings to file. It covers LogSettings records and their raise and
 * lower rules, and how a LogChannel decides, from the global record, its own record and the
 * suppress flags, whether an entry is enabled. It also covers how entries are formatted (bracketed
 * name, category word, continuation indent, pending text, UTF-8 conversion), what a switched-off
 * log does, and how a LogStream opens, backs up, holds and releases its file. Most tests install a
 * LogCapture and compare its text() with the exact bytes expected. Settings records live for the
 * process, so several tests use fresh names or put back what they change.
 */
#include "tovre/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/common/fresh_process.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_dir.h"
#include "tovre/file.h"
#include "tovre/log_settings.h"

namespace {

using varnok_test::LogCapture;
using varnok_test::TempDir;

// One above the int32 minimum: lower(7, lowest) leaves every level at the minimum itself, as the
// "lower all to lowest" case expects.
constexpr std::int32_t lowest = -2147483647;

// Settings records live for the process: a name of its own for every use
// keeps repeated runs of a test apart.
std::string fresh_name(const char* base) {
    // One counter serves every base, so each call gets a number that no earlier call in the
    // process got.
    static int counter = 0;
    return std::string(base) + "." + std::to_string(++counter);
}

TEST(LogSettings, RaiseAndLower) {
    struct Case {
        const char* what;
        // The captureless lambdas in the table convert to this function pointer.
        void (*change)(tovre::LogSettings&);
        std::int32_t error, warning, information;
        bool inherited;
    };
    // Masks pick categories: 1 is error, 2 warning, 4 information. lower(m, n) sets a masked level
    // to n - 1 only when that is lower, and clears inherited. raise(m, n) sets it to n only when
    // that is higher, and leaves inherited set when nothing changed. For example, lower(6, 0) puts
    // warning and information at -1, then raise(4, 3) lifts information to 3.
    const std::vector<Case> cases = {
        {"untouched", [](tovre::LogSettings&) {}, 2147483647, 2147483647, 2147483647, true},
        {"lower errors to 5", [](tovre::LogSettings& s) { s.lower(1, 5); }, 4, 2147483647, 2147483647, false},
        {"lower all to lowest", [](tovre::LogSettings& s) { s.lower(7, lowest); }, -2147483647 - 1,
         -2147483647 - 1, -2147483647 - 1, false},
        {"raise keeps a higher level", [](tovre::LogSettings& s) { s.raise(2, 5); }, 2147483647, 2147483647,
         2147483647, true},
        {"lower then raise", [](tovre::LogSettings& s) { s.lower(6, 0), s.raise(4, 3); }, 2147483647, -1, 3,
         false},
        {"lower is only downward", [](tovre::LogSettings& s) { s.lower(1, 2), s.lower(1, 9); }, 1,
         2147483647, 2147483647, false},
    };
    for (const auto& c : cases) {
        tovre::LogSettings s;
        // Set here so that each case shows whether its change cleared the flag.
        s.inherited = true;
        c.change(s);
        EXPECT_EQ(s.level(0), c.error) << c.what;
        EXPECT_EQ(s.level(1), c.warning) << c.what;
        EXPECT_EQ(s.level(2), c.information) << c.what;
        EXPECT_EQ(s.inherited.load(), c.inherited) << c.what;
    }
}

// An entry must pass both the global record and the channel's own record for its category, and
// neither may be suppressed.
TEST(LogSettings, EnabledNeedsGlobalAndOwnRecord) {
    LogCapture log;
    std::string name = fresh_name("test.levels");
    tovre::LogChannel channel(name.c_str(), tovre::log_warning);
    tovre::global_log_settings().lower(7, 6);  // global level 5
    // With the global level at 5, level 6 fails. After the channel's own warning level drops to 2,
    // level 3 fails even though the global record allows it.
    for (int level = 0; level <= 5; ++level) EXPECT_TRUE(channel.enabled(1, level)) << level;
    EXPECT_FALSE(channel.enabled(1, 6));
    channel.settings()->lower(2, 3);  // own warning level 2
    EXPECT_TRUE(channel.enabled(1, 2));
    EXPECT_FALSE(channel.enabled(1, 3));
    // A nonzero suppress on either the channel's record or the global record refuses even level 0.
    channel.settings()->suppress = 1;
    EXPECT_FALSE(channel.enabled(1, 0));
    channel.settings()->suppress = 0;
    tovre::global_log_settings().suppress = 1;
    EXPECT_FALSE(channel.enabled(1, 0));
    tovre::global_log_settings().suppress = 0;
}

TEST(LogSettings, UnnamedChannelsFollowTheDefaultRecord) {
    LogCapture log;
    std::string name = fresh_name("test.unnamed.peer");
    tovre::LogChannel named(name.c_str(), tovre::log_information);
    // A channel built on a stream rather than a name reads the default record, not the record of
    // the empty name.
    tovre::LogChannel unnamed(&tovre::process_log_stream, tovre::log_information);
    tovre::LogSettings& empty_name = tovre::log_settings_for("");
    // Copied so the empty name's record can be put back at the end, since records are never
    // removed.
    const tovre::LogSettings saved = empty_name;
    empty_name.lower(7, 0);  // the empty name's record is not the defaults
    EXPECT_TRUE(unnamed.enabled(2, 0));
    // Mask 4 is information: lowering to 0 puts the default information level at -1, below the
    // entry's level 0.
    tovre::default_log_settings().lower(4, 0);
    EXPECT_FALSE(unnamed.enabled(2, 0));
    EXPECT_TRUE(named.enabled(2, 0)) << "a named record keeps its own levels";
    empty_name = saved;  // records live for the process
}

TEST(LogSettings, NewRecordsCopyTheDefaults) {
    LogCapture log;
    // Lowered before the channel exists, so the channel's new record copies error level 2 and is
    // marked inherited.
    tovre::default_log_settings().lower(1, 3);
    std::string name = fresh_name("test.copy.defaults");
    tovre::LogChannel channel(name.c_str(), tovre::log_error);
    EXPECT_EQ(channel.settings()->level(0), 2);
    EXPECT_TRUE(channel.settings()->inherited.load());
    EXPECT_EQ(&tovre::log_settings_for(name), channel.settings());
    // "!" and "*" are lookup names for the global and default records. A name never used finds
    // nothing, and find_log_settings does not create a record for it.
    EXPECT_EQ(tovre::find_log_settings("!"), &tovre::global_log_settings());
    EXPECT_EQ(tovre::find_log_settings("*"), &tovre::default_log_settings());
    EXPECT_EQ(tovre::find_log_settings("test.never.made"), nullptr);
}

// ---------------------------------------------------------------- entry format

TEST(LogEntryFormat, ContinuationLinesAreIndentedToThePrefix) {
    struct Case {
        const char* name;
        std::int32_t kind;
        const char* text;
        const char* expected;
    };
    // The continuation indent equals the prefix width: "[x] " is 4 characters, "[x] warning: " 13
    // and "[ch] error: " 12. An empty line still gets the indent, and text with no final newline
    // gets nothing added.
    const std::vector<Case> cases = {
        {"x", tovre::log_information, "a\nb\n", "[x] a\n    b\n"},
        {"x", tovre::log_warning, "a\nb\n", "[x] warning: a\n             b\n"},
        {"ch", tovre::log_error, "one\n\nthree\n", "[ch] error: one\n            \n            three\n"},
        {"x", tovre::log_information, "no end", "[x] no end"},
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps each case's text apart.
        LogCapture log;
        tovre::LogChannel channel(c.name, c.kind);
        channel.entry() << c.text << std::flush;
        EXPECT_EQ(log.text(), c.expected) << c.text;
    }
}

TEST(LogEntryFormat, InsertsAnythingStreamable) {
    LogCapture log;
    tovre::LogChannel channel("fmt", tovre::log_information);
    channel.entry() << 42 << ' ' << 2.5 << ' ' << std::string("s") << ' ' << std::hex << 255 << std::endl;
    channel.entry() << 255 << std::endl;  // every entry starts with the default format
    EXPECT_EQ(log.text(), "[fmt] 42 2.5 s ff\n[fmt] 255\n");
}

TEST(LogEntryFormat, SameCategoryEntriesShareOnePrefix) {
    LogCapture log;
    tovre::LogChannel channel("x", tovre::log_information);
    // Without std::endl the entry stays pending, and the next entry of the same channel continues
    // that line with no new prefix. After "a\n", the following "b" is a continuation line and
    // takes the indent.
    channel.entry() << "first";
    channel.entry() << " second" << std::endl;
    channel.entry() << "a\n";
    channel.entry() << "b" << std::endl;
    EXPECT_EQ(log.text(), "[x] first second\n[x] a\n    b\n");
}

TEST(LogEntryFormat, OtherCategoryOrNameWritesPendingTextFirst) {
    LogCapture log;
    tovre::LogChannel info("x", tovre::log_information);
    tovre::LogChannel error("x", tovre::log_error);
    tovre::LogChannel other("y", tovre::log_information);
    // The pending "[x] pending" is written as it is, with no newline added, before the error
    // entry's own prefix. The same happens when a channel with another name writes.
    info.entry() << "pending";
    error.entry() << "failed" << std::endl;
    info.entry() << "p2";
    other.entry() << "q" << std::endl;
    EXPECT_EQ(log.text(), "[x] pending[x] error: failed\n[x] p2[y] q\n");
}

TEST(LogEntryFormat, UnnamedChannelsHaveEmptyBrackets) {
    LogCapture log;
    // The root channels have an empty name, so their prefix is "[]" followed by the category word.
    tovre::root_error_log().entry() << "e" << std::endl;
    tovre::root_warning_log().entry() << "w" << std::endl;
    tovre::root_info_log().entry() << "i" << std::endl;
    EXPECT_EQ(log.text(), "[] error: e\n[] warning: w\n[] i\n");
}

TEST(LogEntryFormat, NamedEntryUsesThatNamesSettings) {
    LogCapture log;
    tovre::log_settings_for("test.loading").lower(4, 3);  // information up to level 2
    // named_entry prints the given name in brackets in place of the root's empty one, and checks
    // that name's record. Information level 2 lets level 2 through and drops level 3. The unknown
    // name's entry at level 9 is still written.
    tovre::root_info_log().named_entry("test.loading", 2) << "shown" << std::endl;
    tovre::root_info_log().named_entry("test.loading", 3) << "hidden" << std::endl;
    tovre::root_info_log().named_entry("test.unknown.name", 9) << "defaults" << std::endl;
    EXPECT_EQ(tovre::find_log_settings("test.unknown.name"), nullptr) << "no record is created";
    EXPECT_EQ(log.text(), "[test.loading] shown\n[test.unknown.name] defaults\n");
}

TEST(LogEntryFormat, LongEntriesCrossThePageBoundary) {
    LogCapture log;
    tovre::LogChannel channel("long", tovre::log_information);
    std::string text;
    // Every seventh character (i % 7 == 6) is a newline, 428 in all, so the expected text adds the
    // 7-character indent of "[long] " after each one.
    for (int i = 0; i < 3000; ++i) text += (i % 7 == 6) ? '\n' : static_cast<char>('a' + i % 26);
    channel.entry() << text << std::endl;
    std::string expected = "[long] ";
    for (char c : text) {
        expected += c;
        if (c == '\n') expected += "       ";
    }
    expected += "\n";
    EXPECT_EQ(log.text(), expected);
}

TEST(LogEntryFormat, Windows1251TextIsWrittenAsUtf8) {
    LogCapture log;
    tovre::LogChannel channel("text", tovre::log_information);
    // The six windows-1251 input bytes come out as twelve UTF-8 bytes, two per character. The
    // second line is UTF-8 already and passes through unchanged.
    channel.entry() << "\xcf\xf0\xe8\xe2\xe5\xf2" << std::endl;   // windows-1251
    channel.entry() << "\xd0\x9f\xd1\x80\xd0\xb8" << std::endl;   // UTF-8 already
    EXPECT_EQ(log.text(), "[text] \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\n"
                          "[text] \xd0\x9f\xd1\x80\xd0\xb8\n");
}

TEST(LogEntryFormat, LongUtf8EntryIsNotConvertedAgain) {
    LogCapture log;
    tovre::LogChannel channel("utf", tovre::log_information);
    // A page's put area holds an odd number of bytes (a page less two, plus
    // the overflowing one): two-byte characters straddle its end.
    std::string text;
    // 5000 two-byte characters make 10000 bytes, and the output must match them byte for byte,
    // with no character converted a second time where a page ends.
    for (int i = 0; i < 5000; ++i) text += "\xd0\x96";
    channel.entry() << text << std::endl;
    EXPECT_EQ(log.text(), "[utf] " + text + "\n");
}

TEST(LogEntryFormat, LogMessageVariantsLeaveTheEntryOpen) {
    LogCapture log;
    tovre::LogChannel channel("msg", tovre::log_information);
    // Each helper returns the still-open entry, so the "!" lands on the same line as "c-text".
    tovre::log_message(channel, "c-text") << "!" << std::endl;
    tovre::log_message_string(channel, std::string("string")) << std::endl;
    tovre::log_message_char(channel, 'z') << std::endl;
    tovre::log_message_text(channel, std::string_view("view")) << std::endl;
    EXPECT_EQ(log.text(), "[msg] c-text!\n[msg] string\n[msg] z\n[msg] view\n");
}

TEST(LogEntryFormat, EntriesOfThreadsNeverInterleave) {
    LogCapture log;
    tovre::LogChannel channel("mt", tovre::log_information);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Four threads write 200 entries each through one channel. Each entry is built from
        // several insertions, so any interleaving would break a line.
        threads.emplace_back([&channel, t] {
            for (int i = 0; i < 200; ++i) channel.entry() << "t" << t << " begin " << i << " end" << std::endl;
        });
    }
    for (auto& thread : threads) thread.join();
    std::string text = log.text();
    std::size_t lines = 0, start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // Every entry ends with std::endl, so text after the last newline would mean a partial
        // entry.
        ASSERT_NE(end, std::string::npos);
        std::string line = text.substr(start, end - start);
        // Every line must start with the prefix and end with " end". Exactly 4 × 200 = 800 such
        // lines shows that no entry was split or merged.
        EXPECT_EQ(line.rfind("[mt] t", 0), 0u) << line;
        EXPECT_EQ(line.substr(line.size() - 4), " end") << line;
        ++lines;
        start = end + 1;
    }
    EXPECT_EQ(lines, 800u) << text.substr(0, 300);
}

// ---------------------------------------------------------------- switched off

TEST(LogSwitchedOff, NothingIsWrittenAndNoFileCreated) {
    LogCapture log;
    std::string named_name = fresh_name("test.off.named");
    std::string later_name = fresh_name("test.off.later");
    tovre::LogChannel named(named_name.c_str(), tovre::log_error);
    // The named channel's record keeps the top level, so its refusal at levels 0, 1 and 100 below
    // comes from the lowered global record.
    tovre::set_log_levels(7, lowest);
    tovre::LogChannel later(later_name.c_str(), tovre::log_error);
    EXPECT_EQ(named.settings()->level(0), 2147483647) << "a record made before keeps its levels";
    for (int level : {0, 1, 100}) {
        EXPECT_TRUE(named.entry_at(level).empty());
        EXPECT_TRUE(later.entry_at(level).empty());
        EXPECT_TRUE(tovre::root_error_log().entry_at(level).empty());
        EXPECT_TRUE(tovre::root_info_log().named_entry("x", level).empty());
    }
    later.entry() << "nothing" << std::endl;
    tovre::root_error_log().entry() << "nothing" << std::endl;
    // With every entry refused, the process log never opens its file, because a stream opens its
    // file only on the first write.
    EXPECT_TRUE(tovre::process_log_stream()->buffer()->opened_path().empty());
    EXPECT_EQ(log.text(), "");
}

// The program switches logging off first thing, while most of its channels
// are made later, on their first use: a settings file that raises only the
// global switch opens every named channel all the same, made before or
// after, while the unnamed root channels follow the lowered defaults. Once
// the file changed the defaults, a channel made afterwards takes them.
TEST(LogSwitchedOff, TheGlobalSwitchAloneOpensChannelsMadeBeforeAndAfterTheSwitchOff) {
    LogCapture log;
    const std::string before_name = fresh_name("test.off.before");
    const std::string after_name = fresh_name("test.off.after");
    tovre::LogChannel before(before_name.c_str(), tovre::log_information);
    tovre::set_log_levels(7, lowest);
    tovre::LogChannel after(after_name.c_str(), tovre::log_information);
    // Only the global record is raised, to the top. Levels 0, 5 and 1000 are checked so that both
    // low and very high levels must pass.
    std::istringstream global_only("[!]\n=*\n");
    tovre::load_log_ini(global_only);
    for (int level : {0, 5, 1000}) {
        EXPECT_FALSE(before.entry_at(level).empty()) << level;
        EXPECT_FALSE(after.entry_at(level).empty()) << level;
        EXPECT_TRUE(tovre::root_info_log().entry_at(level).empty()) << level;
    }
    after.entry() << "made after" << std::endl;
    EXPECT_NE(log.text().find("[" + after_name + "] made after\n"), std::string::npos) << log.text();

    tovre::default_log_settings().raise(4, 3);  // as the file's "[*]" and "i=3" would
    const std::string later_name = fresh_name("test.off.later");
    tovre::LogChannel later(later_name.c_str(), tovre::log_information);
    // The later record copies information level 3 from the raised defaults, so level 3 passes and
    // level 4 does not.
    EXPECT_FALSE(later.entry_at(3).empty());
    EXPECT_TRUE(later.entry_at(4).empty());
}

// "[*]" and "-*" leave the switched-off defaults as they are, yet give them
// to every channel: one made afterwards is off too.
TEST(LogSwitchedOff, TheDefaultsGivenToEveryChannelReachTheOnesMadeLater) {
    varnok_test::expect_passes_in_fresh_process([] {
        LogCapture log;
        tovre::set_log_levels(7, lowest);
        std::istringstream settings("[!]\n=*\n[*]\n-*\n");
        tovre::load_log_ini(settings);
        tovre::LogChannel later("test.off.given", tovre::log_information);
        EXPECT_TRUE(later.entry_at(0).empty());
    });
}

TEST(LogSwitchedOff, SwitchingOffInATestLeavesLaterFileLayerEntriesOn) {
    // In a fresh process the switched-off test is the first to ask for an
    // entry: the settings read and the file layer's records it makes must not
    // copy the lowered defaults, or every later "tovre.io" entry is lost.
    varnok_test::expect_passes_in_fresh_process([] {
        {
            LogCapture log;
            tovre::set_log_levels(7, lowest);
            // Level 0 is refused here, which shows the log is switched off before the file layer
            // first logs anything.
            EXPECT_TRUE(tovre::root_error_log().entry().empty());
        }
        varnok_test::TempDir dir;
        LogCapture log;
        tovre::File f;
        // Opening a missing file for input fails, and the file layer reports the failure as a
        // warning under the name "tovre.io".
        EXPECT_FALSE(f.open_and_keep_mode(dir.path("missing.txt").c_str(), tovre::open_mode::input));
        EXPECT_NE(log.text().find("[tovre.io] warning: '" + dir.path("missing.txt") + "' open failed"),
                  std::string::npos)
            << log.text();
    });
}

TEST(LogSwitchedOff, EmptyEntryIgnoresEverything) {
    // A default-built entry has no stream, and every insertion into it, std::endl included, is
    // dropped.
    tovre::LogEntry entry;
    EXPECT_TRUE(entry.empty());
    EXPECT_EQ(entry.stream(), nullptr);
    entry << "x" << 5 << std::endl;  // no effect, no crash
}

// ---------------------------------------------------------------- log file

TEST(LogFile, UnwritableFolderNeverStopsTheProgram) {
    TempDir dir;
    tovre::SearchFolders folders;  // no program, user or temporary folder
    folders.use_current_folder = false;
    // Installed for the whole test and reset at the end, after the block below has destroyed the
    // stream.
    tovre::set_search_folders(&folders);
    {
        // A path under /proc cannot be created, so the open attempted on the first write fails.
        tovre::LogStream stream("/proc/no-such-folder/x.log", tovre::open_mode::truncate);
        tovre::LogChannel channel(&stream, tovre::log_error);
        LogCapture on;  // levels on
        channel.entry() << "first" << std::endl;
        EXPECT_EQ(stream.buffer()->file_name(), "") << "a failed open is not retried";
        EXPECT_TRUE(stream.buffer()->opened_path().empty());
        channel.entry() << "second" << std::endl;
        // After the failed open, writing turns the stream bad instead of throwing or stopping the
        // program.
        EXPECT_TRUE(stream.bad());
    }
    tovre::set_search_folders(nullptr);
}

TEST(LogFile, BufferWithoutNameRefusesWrites) {
    LogCapture on;
    // A buffer built with no file name has nothing to open, so the write sets the stream bad.
    tovre::LogFileBuf buffer;
    tovre::LogStream stream(&buffer);
    tovre::LogChannel channel(&stream, tovre::log_information);
    channel.entry() << "vanishes" << std::endl;
    EXPECT_TRUE(stream.bad());
}

// The truncating open on the first write moves the earlier "run.log" aside to "run.prev.log",
// putting ".prev" before the extension.
TEST(LogFile, OpenedThroughTheFolderSearchWithBackup) {
    TempDir dir;
    dir.write("run.log", "old run\n");
    LogCapture on;
    {
        tovre::LogStream stream(dir.path("run.log"), tovre::open_mode::truncate);
        tovre::LogChannel channel(&stream, tovre::log_information);
        EXPECT_TRUE(stream.buffer()->opened_path().empty()) << "opened on the first write only";
        channel.entry() << "new run" << std::endl;
        EXPECT_EQ(stream.buffer()->opened_path(), dir.path("run.log"));
    }
    // The stream has no channel name, so its entries begin with "[] ".
    EXPECT_EQ(dir.read("run.log"), "[] new run\n");
    EXPECT_EQ(dir.read("run.prev.log"), "old run\n");
}

TEST(LogFile, UnitBufferingSurvivesEntries) {
    TempDir dir;
    LogCapture on;
    tovre::LogStream stream(dir.path("unit.log"), tovre::open_mode::truncate);
    // With unitbuf each insertion is written out at once. So the second entry opens a new "[]
    // warning: " prefix rather than continuing the first, as it would in
    // SameCategoryEntriesShareOnePrefix, and std::hex still ends with its entry.
    stream << std::unitbuf;
    tovre::LogChannel channel(&stream, tovre::log_warning);
    channel.entry() << std::hex << 255;
    channel.entry() << 255;
    EXPECT_EQ(dir.read("unit.log"), "[] warning: ff[] warning: 255") << "written without a flush";
    // Entries must not clear the flag the caller set on the stream.
    EXPECT_TRUE(stream.flags() & std::ios_base::unitbuf);
}

// A held log leaves the file alone (another copy of the program writes
// it); released with keep, what was held and what follows is written as
// ever, the earlier file kept aside; released without, nothing of this
// log ever reaches the file.
TEST(LogFile, AHeldLogTouchesNoFileUntilReleased) {
    // Both forms of release run, each against a fresh folder holding another copy's log.
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        TempDir dir;
        dir.write("run.log", "the running copy's entries\n");
        LogCapture on;
        {
            tovre::LogStream stream(dir.path("run.log"), tovre::open_mode::truncate);
            tovre::LogChannel channel(&stream, tovre::log_information);
            // While the log is held, entries are kept back, and the file is neither opened nor
            // moved aside.
            stream.buffer()->hold();
            channel.entry() << "held" << std::endl;
            channel.entry() << "held too" << std::endl;
            EXPECT_TRUE(stream.buffer()->opened_path().empty());
            EXPECT_EQ(dir.read("run.log"), "the running copy's entries\n");
            // With keep, the held entries are written, the earlier file is kept aside and the log
            // goes on as usual. Without it, they and every later entry are dropped.
            stream.buffer()->release(keep);
            channel.entry() << "after" << std::endl;
        }
        if (keep) {
            EXPECT_EQ(dir.read("run.log"), "[] held\n[] held too\n[] after\n");
            EXPECT_EQ(dir.read("run.prev.log"), "the running copy's entries\n");
        } else {
            EXPECT_EQ(dir.read("run.log"), "the running copy's entries\n");
            EXPECT_FALSE(dir.exists("run.prev.log"));
        }
    }
}

#ifdef VARNOK_LOG_PROBE
// A process that holds its log and ends without releasing it (the probe,
// tests/log_probe) still gets its log written: by returning from main, or
// by exit.
TEST(LogFile, ALogStillHeldWhenTheProcessEndsIsWritten) {
    // Each way the probe can end, paired with the exit status it must report.
    const std::pair<const char*, int> ends[] = {{"return", 0}, {"exit", 3}};
    for (const auto& [end, status] : ends) {
        SCOPED_TRACE(end);
        TempDir dir;
        // XDG_DATA_HOME points into the temporary folder, where the probe's log is expected at
        // "log_probe/log_probe.log". Stderr and the exit status go to files, and the trailing echo
        // makes std::system itself return 0.
        const std::string command = std::string("env XDG_DATA_HOME='") + dir.path() + "' '" VARNOK_LOG_PROBE "' " + end +
                                    " 2>'" + dir.path("stderr.txt") + "'; echo $? >'" + dir.path("status.txt") + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_EQ(dir.read("status.txt"), std::to_string(status) + "\n") << dir.read("stderr.txt");
        EXPECT_EQ(dir.read("log_probe/log_probe.log"), std::string("[] held to the end: ") + end + "\n");
    }
}
#endif

TEST(LogFile, Names) {
    // The expected names of this test program's log file and its settings file.
    EXPECT_EQ(tovre::log_file_name(), "test_tovre.log");
    EXPECT_EQ(tovre::log_ini_file_name(), "test_tovre.log.ini");
}

}  // namespace
