// Best-results tables: named tables of ranked lines (a player name and a
// level result), at most `limit` lines each, written to the results file
// after every change.
//
//     ResultsManager results(results_file_path(), 10);   // reads the file
//     int place = results.add(key, ResultEntry("Ann", boost::make_shared<PlayResult>(95)));
//     for (const ResultEntry& line : results.entries(key, 10)) ...
//
// The file goes the way of every kept file (tovre/kept_files.h): written
// only when it changed, through a temporary file beside it renamed into
// place, so a failed save leaves the previous file. A file that fails to
// load is moved aside as "<name>.bad" ("<name>.bad-2" and on when earlier
// copies lie there; the lines read before the damage stay in memory), so the
// next save never overwrites the only copy; one that cannot be moved aside
// is never saved over. A failed save and a damaged file are told to the
// player.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "tovre/atomic_save.h"
#include "tovre/io/object.h"

namespace tovre::varnok::core {

// What the best results' file is among the kept files.
inline constexpr const char* best_results_file_kind = "best-results";

// A level result that can be stored and ranked against a result of the
// same kind.
class LevelResultI : public io::Object {
public:
    // Both values are equal.
    virtual bool equal(const LevelResultI& other) const = 0;
    // `other` ranks before this result. Results of another kind never do.
    virtual bool is_beaten_by(const LevelResultI& other) const = 0;
};

// A time: smaller is better.
class PlayResult : public LevelResultI {
public:
    explicit PlayResult(std::int32_t value = 0) : value_(value) {}
    std::int32_t value() const { return value_; }

    // int32 version 0, int32 value; another version reads nothing more.
    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;
    bool equal(const LevelResultI& other) const override;
    bool is_beaten_by(const LevelResultI& other) const override;

private:
    std::int32_t value_;
};

// A score: larger is better. Its 12-byte block is only carried along.
class ScoreLevelResult : public LevelResultI {
public:
    ScoreLevelResult() = default;
    ScoreLevelResult(std::int32_t value, const std::array<std::uint8_t, 12>& block) : value_(value), block_(block) {}
    std::int32_t value() const { return value_; }
    const std::array<std::uint8_t, 12>& block() const { return block_; }

    // int32 version 0, int32 value, the 12 bytes; another version reads
    // nothing more.
    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;
    bool equal(const LevelResultI& other) const override;
    bool is_beaten_by(const LevelResultI& other) const override;

private:
    std::int32_t value_ = 0;
    std::array<std::uint8_t, 12> block_{};
};

using LevelResultPtr = boost::shared_ptr<LevelResultI>;

// One line of a table.
class ResultEntry {
public:
    ResultEntry() = default;
    ResultEntry(std::string name_, LevelResultPtr result_) : name(std::move(name_)), result(std::move(result_)) {}
    ResultEntry(const ResultEntry&) = default;
    ResultEntry& operator=(const ResultEntry&) = default;
    virtual ~ResultEntry() = default;

    std::string name;
    LevelResultPtr result;  // never empty in a table
};

// Keeps the result classes' stream factories in every program that reads
// players (their bodies hold results); called by the profile list.
void link_result_factories();

// Line a ranks before line b.
bool ranks_before(const ResultEntry& a, const ResultEntry& b);
// Neither line ranks before the other.
bool ranks_equal(const ResultEntry& a, const ResultEntry& b);

// One line in the file: int32 version 0, name, shared reference to the result.
void write_result_entry(io::OStream& out, const ResultEntry& entry);
void read_result_entry(io::IStream& in, ResultEntry& entry);

class ResultsManager {
public:
    using Table = std::vector<ResultEntry>;  // in ranking order

    // Keeps both, creates the missing folders of the path, then loads.
    ResultsManager(std::string path, std::int32_t limit);
    virtual ~ResultsManager();
    ResultsManager(const ResultsManager&) = delete;
    ResultsManager& operator=(const ResultsManager&) = delete;

    // Inserts the line after every line of equal ranking, trims, saves;
    // returns position(key, entry).
    std::int32_t add(const std::string& key, const ResultEntry& entry);
    // The same without the save (lines that are not the player's, such as
    // a table's defaults, which the file need not keep).
    std::int32_t insert(const std::string& key, const ResultEntry& entry);
    // Copies of the first min(count, size) lines; empty without a table.
    std::vector<ResultEntry> entries(const std::string& key, std::uint32_t count) const;
    // 1 + index of the first line ranking equal to entry; 0 when none.
    std::int32_t position(const std::string& key, const ResultEntry& entry) const;
    // Drops the lines after the first `limit`.
    void trim(const std::string& key);
    // Empties every table and saves; the result is save()'s.
    SaveResult clear();

    // Writes the file when it differs; a failure (the old file then stays,
    // or a damaged file that could not be kept aside stays untouched) is
    // told to the player once and returned.
    SaveResult save();
    // Reads the file; false when there is none or reading failed.
    bool load();

    const std::string& file_path() const { return file_path_; }
    std::int32_t limit() const { return limit_; }
    const std::map<std::string, Table>& tables() const { return tables_; }

private:
    void insert_ranked(Table& table, const ResultEntry& entry);

    std::string file_path_;
    std::int32_t limit_;
    std::map<std::string, Table> tables_;
};

}  // namespace tovre::varnok::core
