// Best-results tables: ranking, trimming and ties, the results file's
// bytes, damaged files, and saves that never destroy the previous file.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <filesystem>
#include <fstream>

#include "Core/results.h"
#include "core_test_support.h"
#include "tests/common/temp_dir.h"

namespace {

using namespace tovre::varnok::core;
using namespace core_test;

// Class names spelt out before the first object of each class in the file.
const std::string kPlay = "class tovre::varnok::core::PlayResult";
const std::string kScore = "class tovre::varnok::core::ScoreLevelResult";
// The same header as the profile file: the 17-character stream name and le32(2).
const std::string kHeader = std::string("tovre::io::Stream", 17) + le32(2);

// Makes a line whose result is a PlayResult with the given value.
ResultEntry line(const std::string& name, int value) {
    return ResultEntry(name, boost::make_shared<PlayResult>(value));
}

// Reads up to 100 lines of a table in rank order. The dynamic_cast to a reference throws
// std::bad_cast if a line holds another result type.
std::vector<int> values(const ResultsManager& m, const std::string& key) {
    std::vector<int> out;
    for (const auto& e : m.entries(key, 100)) out.push_back(dynamic_cast<const PlayResult&>(*e.result).value());
    return out;
}

// The stored lines of PlayResult values, written in one stream: objects get
// identities 2, 4, 6, ... and their count blocks 3, 5, 7, ...
struct LineBytes {
    // The bytes so far. raw() and add() both append, so table keys and counts can be placed
    // between lines.
    std::string s;
    int identity = 2;
    // After the first add, the class names are written as le32(1) for kPlay and le32(2) for
    // "long".
    bool named = false;
    LineBytes& raw(const std::string& bytes) {
        s += bytes;
        return *this;
    }
    LineBytes& add(const std::string& name, int value, int version = 0) {
        // Each line is le32(0), its name and the identity of its result.
        s += le32(0) + str(name) + le32(identity++);
        s += named ? le32(1) : le32(0) + str(kPlay);
        // The result body is 8 bytes: the version and then the value.
        s += le32(8) + le32(version) + le32(value);
        s += le32(identity++);
        s += named ? le32(2) : le32(0) + str("long");
        // Each result is followed by a "long" of size 4 holding 0.
        s += le32(4) + le32(0);
        named = true;
        return *this;
    }
};

TEST(Results, RankingTrimmingAndTies) {
    varnok_test::TempDir dir;
    // 10 is the most lines a table keeps, as the full-table cases below show.
    ResultsManager m(dir.path("saves/results.bin"), 10);
    // add returns the new line's 1-based place. Smaller values rank first, so 20 takes place 1
    // ahead of 30.
    EXPECT_EQ(m.add("k", line("a", 30)), 1);
    EXPECT_EQ(m.add("k", line("b", 20)), 1);
    // 25 falls between 20 and 30, so it takes place 2.
    EXPECT_EQ(m.add("k", line("c", 25)), 2);
    EXPECT_EQ(values(m, "k"), (std::vector<int>{20, 25, 30}));
    EXPECT_EQ(m.entries("k", 10).size(), 3u);
    // Asking for 0 lines gives none.
    EXPECT_TRUE(m.entries("k", 0).empty());
    EXPECT_TRUE(m.entries("other", 10).empty());
    // position() in a table that does not exist answers 0.
    EXPECT_EQ(m.position("other", line("x", 1)), 0);

    // The full table holds 10 to 100, and a place is 1 plus the number of strictly better lines.
    // 55 is 6th and pushes 100 out. 100 ties the last line and answers 10. 101 answers 0 and
    // leaves the table unchanged. 10 answers 1, and 100 is dropped.
    const struct {
        int added;
        int place;
        std::vector<int> after;
    } cases[] = {
        {55, 6, {10, 20, 30, 40, 50, 55, 60, 70, 80, 90}},
        {100, 10, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {101, 0, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {10, 1, {10, 10, 20, 30, 40, 50, 60, 70, 80, 90}},
    };
    for (const auto& c : cases) {
        varnok_test::TempDir d;
        ResultsManager full(d.path("r.bin"), 10);
        // Each fill goes through add(), so the table is full before the case's line arrives.
        for (int v = 10; v <= 100; v += 10) full.add("t", line("p" + std::to_string(v), v));
        EXPECT_EQ(full.add("t", line("new", c.added)), c.place) << c.added;
        EXPECT_EQ(values(full, "t"), c.after) << c.added;
    }
}

// Among equal values the line added earlier comes first, for times (smaller
// is better) and scores (higher is better) alike, wherever the tie stands.
TEST(Results, TiesKeepTheOrderTheyWereAddedIn) {
    using Make = LevelResultPtr (*)(int);
    // Values are added in order with letters a, b, c, and so on. For times, {7, 3, 7, 1, 3}
    // becomes 7a, 3b, 7c, 1d, 3e and ranks 1d, 3b, 3e, 7a, 7c. For scores, {7, 3, 7, 9, 3} ranks
    // 9d, 7a, 7c, 3b, 3e.
    const struct {
        const char* kind;
        Make make;
        std::vector<int> added;
        std::vector<std::string> ranked;  // names are "<value><letter>", letters in order of adding
    } cases[] = {
        {"time", [](int v) -> LevelResultPtr { return boost::make_shared<PlayResult>(v); }, {5, 5, 5},
         {"5a", "5b", "5c"}},
        {"time", [](int v) -> LevelResultPtr { return boost::make_shared<PlayResult>(v); }, {7, 3, 7, 1, 3},
         {"1d", "3b", "3e", "7a", "7c"}},
        {"score", [](int v) -> LevelResultPtr { return boost::make_shared<ScoreLevelResult>(v, std::array<std::uint8_t, 12>{}); },
         {5, 5, 5}, {"5a", "5b", "5c"}},
        {"score", [](int v) -> LevelResultPtr { return boost::make_shared<ScoreLevelResult>(v, std::array<std::uint8_t, 12>{}); },
         {7, 3, 7, 9, 3}, {"9d", "7a", "7c", "3b", "3e"}},
    };
    for (const auto& c : cases) {
        varnok_test::TempDir dir;
        ResultsManager m(dir.path("ties.bin"), 10);
        char letter = 'a';
        // letter++ gives each line the next letter. The case lambdas capture nothing, so they
        // convert to the Make function pointer.
        for (int v : c.added) m.add("t", ResultEntry(std::to_string(v) + letter++, c.make(v)));
        std::vector<std::string> names;
        for (const auto& e : m.entries("t", 10)) names.push_back(e.name);
        EXPECT_EQ(names, c.ranked) << c.kind;
    }
}

TEST(Results, FileBytesAndReload) {
    varnok_test::TempDir dir;
    const std::string path = dir.path("saves/results.bin");
    {
        ResultsManager m(path, 10);
        // add saves the file at once: right after the first add, the file holds one table.
        EXPECT_EQ(m.add("best", line("Ann", 95)), 1);
        // The layout is the header, le32(0), the table count, and then each table as its key, its
        // line count and its lines.
        EXPECT_EQ(hex(read_file(path)), hex(kHeader + le32(0) + le32(1) + str("best") + le32(1) +
                                            LineBytes().add("Ann", 95).s));
        m.add("best", line("Bob", 80));
        m.add("a", line("Cy", 7));
        // Tables in key order, lines in ranking order.
        LineBytes b;
        // One LineBytes carries the identities across tables: Cy gets 2 and 3, Bob 4 and 5, Ann 6
        // and 7. Only Cy's line spells the class names.
        b.raw(kHeader + le32(0) + le32(2) + str("a") + le32(1)).add("Cy", 7);
        b.raw(str("best") + le32(2)).add("Bob", 80).add("Ann", 95);
        EXPECT_EQ(hex(read_file(path)), hex(b.s));
    }
    // Reloading restores both the ranking and the names.
    ResultsManager again(path, 10);
    EXPECT_EQ(values(again, "best"), (std::vector<int>{80, 95}));
    EXPECT_EQ(again.entries("best", 10)[1].name, "Ann");
    EXPECT_EQ(values(again, "a"), (std::vector<int>{7}));
    // No temporary file is left beside the target, none in the current folder.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path("saves"))) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
    // A temporary file of this name must not remain in the current folder after the saves.
    EXPECT_FALSE(std::filesystem::exists("temp_results.dat"));
}

TEST(Results, ScoreTableRanksHigherFirstAndKeepsBlocks) {
    varnok_test::TempDir dir;
    const std::string path = dir.path("scores.bin");
    // Builds one stored score: its identity, the class name or le32(1), a 20-byte body of version
    // 0, the value and the 12-byte block, and then the trailing "long".
    auto score = [](int identity, bool first, int value, const std::string& block) {
        std::string s = le32(identity);
        s += first ? le32(0) + str(kScore) : le32(1);
        s += le32(20) + le32(0) + le32(value) + block;
        s += le32(identity + 1);
        s += first ? le32(0) + str("long") : le32(2);
        return s + le32(4) + le32(0);
    };
    // Two different blocks show which block stays with which line after the reorder.
    const std::string block_a = "ABCDEFGHIJKL", block_b = "mnopqrstuvwx";
    // Stored low score first: the reader ranks them.
    write_file(path, kHeader + le32(0) + le32(1) + str("s") + le32(2) + le32(0) + str("low") +
                         score(2, true, 10, block_a) + le32(0) + str("high") + score(4, false, 50, block_b));
    ResultsManager m(path, 10);
    auto lines = m.entries("s", 10);
    ASSERT_EQ(lines.size(), 2u);
    // On reading, 50 ranks above 10 because higher scores rank first.
    EXPECT_EQ(lines[0].name, "high");
    EXPECT_EQ(lines[1].name, "low");
    // Saving rewrites the lines in rank order. "high" now takes identity 2 and the spelt class
    // name, and each block stays with its own value.
    ASSERT_TRUE(m.save());
    EXPECT_EQ(hex(read_file(path)), hex(kHeader + le32(0) + le32(1) + str("s") + le32(2) + le32(0) + str("high") +
                                        score(2, true, 50, block_b) + le32(0) + str("low") +
                                        score(4, false, 10, block_a)));
}

TEST(Results, DamagedFilesKeepWhatWasReadAndAreKeptAside) {
    // Table "a" is whole with one line. Table "b" claims two lines, and each case adds what
    // follows.
    const std::string two_tables = kHeader + le32(0) + le32(2) + str("a") + le32(1) +
                                   LineBytes().add("x", 1).s + str("b") + le32(2);
    const struct {
        const char* what;
        std::string bytes;
        std::vector<int> a, b;
    } cases[] = {
        {"cut in the second table", two_tables + le32(0) + str("y"), {1}, {}},
        {"second line of version 1", [] {
             LineBytes l;
             l.add("p", 3).add("q", 4, 1);
             return kHeader + le32(0) + le32(1) + str("a") + le32(2) + l.s;
         }(),
         {3}, {}},
        {"negative table count", kHeader + le32(0) + le32(-1), {}, {}},
        {"huge line count", kHeader + le32(0) + le32(1) + str("a") + le32(0x10000000), {}, {}},
    };
    // Loading keeps the whole tables and lines read before the damage. Table "b", cut after its
    // first line's name, gives no "b" at all. A line of version 1 is refused and only the line
    // before it is kept. A negative table count or a line count of 0x10000000 loads nothing.
    for (const auto& c : cases) {
        varnok_test::TempDir dir;
        const std::string path = dir.path("results.bin");
        write_file(path, c.bytes);
        ResultsManager m(path, 10);
        EXPECT_EQ(values(m, "a"), c.a) << c.what;
        EXPECT_EQ(values(m, "b"), c.b) << c.what;
        // A second load() on the same path answers false.
        EXPECT_FALSE(m.load()) << c.what;
        // The damaged file was moved aside and is never overwritten.
        EXPECT_EQ(read_file(path + ".bad"), c.bytes) << c.what;
        // This add saves a new file at path and leaves the .bad copy alone.
        m.add("a", line("z", 9));
        EXPECT_EQ(read_file(path + ".bad"), c.bytes) << c.what;
        ResultsManager reread(path, 10);
        // 9 is the largest value, so the reread table ends with it.
        EXPECT_EQ(values(reread, "a").back(), 9) << c.what;
    }
    varnok_test::TempDir dir;
    // A missing file is not damage: nothing is loaded and no .bad copy is made.
    ResultsManager missing(dir.path("none/results.bin"), 10);
    EXPECT_TRUE(missing.tables().empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path("none/results.bin.bad")));
    // The path's folder exists after construction, though no file was written.
    EXPECT_TRUE(std::filesystem::is_directory(dir.path("none")));
}

// A result of a class the streams do not know cannot be written.
class Unstorable : public PlayResult {
public:
    // -1 ranks ahead of 1 in a time table, so the add below answers place 1.
    Unstorable() : PlayResult(-1) {}
};

TEST(Results, FailedSaveLeavesThePreviousFile) {
    varnok_test::TempDir dir;
    const std::string path = dir.path("saves/results.bin");
    ResultsManager m(path, 10);
    // The first add saves a file that holds "a" alone.
    m.add("k", line("a", 1));
    const std::string before = read_file(path);
    EXPECT_EQ(m.add("k", ResultEntry("b", boost::make_shared<Unstorable>())), 1);  // the table is ahead of the file
    // The explicit save fails in the same way as the add's own save.
    EXPECT_FALSE(m.save());
    EXPECT_EQ(read_file(path), before);
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path("saves"))) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);  // no temporary file left behind
    // A reload sees only the line saved before.
    ResultsManager again(path, 10);
    EXPECT_EQ(values(again, "k"), (std::vector<int>{1}));
}

}  // namespace
