/*
 * Implements the two result kinds, the ranking of table lines built on them, and the manager that
 * keeps ranked tables in memory and in the results file. Ranking rests on is_beaten_by alone:
 * ranks_before asks the second line's result whether the first beats it, and insert_ranked and
 * position both go through it. add goes through insert, which ranks and trims, and then through
 * save, which builds the whole file in memory before handing it to KeptFile. load rebuilds each
 * table by re-ranking every line it reads.
 */
#include "Core/results.h"

#include <algorithm>

#include "tovre/exception.h"
#include "tovre/factory.h"
#include "tovre/file.h"
#include "tovre/io/stream.h"
#include "tovre/io/stream_bytes.h"
#include "tovre/io/stream_file.h"
#include "tovre/kept_files.h"
#include "tovre/log.h"
#include "tovre/player_notices.h"
#include "tovre/shared_ref.h"
#include "Core/progress.h"

TOVRE_REGISTER_FACTORY(tovre::varnok::core::PlayResult, "class tovre::varnok::core::PlayResult");
TOVRE_REGISTER_FACTORY(tovre::varnok::core::ScoreLevelResult, "class tovre::varnok::core::ScoreLevelResult");

namespace tovre::varnok::core {

namespace {

const LogChannel& results_log() {
    static LogChannel channel("Core.ResultsManager", log_error);
    return channel;
}

}  // namespace

// ---------------------------------------------------------------- results

void PlayResult::write(io::OStream& out) const {
    io::write(out, std::int32_t{0});
    io::write(out, value_);
}

void PlayResult::read(io::IStream& in) {
    std::int32_t version = -1;
    // Any version other than 0, or a failed read, leaves value_ unchanged.
    if (!io::read(in, version) || version != 0) return;
    io::read(in, value_);
}

bool PlayResult::equal(const LevelResultI& other) const {
    const auto* o = dynamic_cast<const PlayResult*>(&other);
    return o && o->value_ == value_;
}

bool PlayResult::is_beaten_by(const LevelResultI& other) const {
    const auto* o = dynamic_cast<const PlayResult*>(&other);
    // The smaller time wins: this 95 and other 80 give true. A result of another kind gives false.
    return o && o->value_ < value_;
}

void ScoreLevelResult::write(io::OStream& out) const {
    io::write(out, std::int32_t{0});
    io::write(out, value_);
    out.write_bytes(block_.data(), block_.size());
}

void ScoreLevelResult::read(io::IStream& in) {
    std::int32_t version = -1;
    if (!io::read(in, version) || version != 0) return;
    io::read(in, value_);
    in.read_bytes(block_.data(), block_.size());
}

bool ScoreLevelResult::equal(const LevelResultI& other) const {
    const auto* o = dynamic_cast<const ScoreLevelResult*>(&other);
    return o && o->value_ == value_;
}

bool ScoreLevelResult::is_beaten_by(const LevelResultI& other) const {
    const auto* o = dynamic_cast<const ScoreLevelResult*>(&other);
    // The larger score wins: this 100 and other 120 give true.
    return o && o->value_ > value_;
}

// The empty body is enough: calling it ties this file, and with it the two registrations at its
// top, into the program.
void link_result_factories() {}

// ---------------------------------------------------------------- lines

bool ranks_before(const ResultEntry& a, const ResultEntry& b) {
    // True when a's result beats b's. A line with no result ranks neither way, so ranks_equal
    // holds for it against any line.
    return a.result && b.result && b.result->is_beaten_by(*a.result);
}

bool ranks_equal(const ResultEntry& a, const ResultEntry& b) {
    // Equal ranking is the absence of order both ways, not equal(), so results of different kinds
    // rank equal.
    return !ranks_before(a, b) && !ranks_before(b, a);
}

void write_result_entry(io::OStream& out, const ResultEntry& entry) {
    io::write(out, std::int32_t{0});
    io::write(out, entry.name);
    io::write_shared_ptr(out, entry.result);
}

void read_result_entry(io::IStream& in, ResultEntry& entry) {
    std::int32_t version = 0;
    io::read(in, version);
    io::read(in, entry.name);
    io::read_shared_ptr(in, entry.result);
}

// ---------------------------------------------------------------- manager

ResultsManager::ResultsManager(std::string path, std::int32_t limit) : file_path_(std::move(path)), limit_(limit) {
    create_file_folders(file_path_);
    load();
}

ResultsManager::~ResultsManager() = default;

void ResultsManager::insert_ranked(Table& table, const ResultEntry& entry) {
    // After every line of equal ranking: before the first line that ranks
    // after the entry.
    auto at = std::find_if(table.begin(), table.end(), [&](const ResultEntry& line) { return ranks_before(entry, line); });
    // Example with times [80, 95, 95, 110] and a new 95: the first line it ranks before is 110, so
    // it goes in at index 3, after both 95s.
    table.insert(at, entry);
}

std::int32_t ResultsManager::insert(const std::string& key, const ResultEntry& entry) {
    if (!entry.result) return 0;  // a line without a result cannot be ranked
    auto found = tables_.find(key);
    if (found == tables_.end()) {
        // A first line starts its table; trimming runs only when the table already existed.
        tables_[key] = Table{entry};
    } else {
        insert_ranked(found->second, entry);
        trim(key);
    }
    // The place reported is the first line of equal ranking, not where the line went in, so the 95
    // above reports 2. If trimming dropped the line and no equal line is left, the result is 0.
    return position(key, entry);
}

std::int32_t ResultsManager::add(const std::string& key, const ResultEntry& entry) {
    if (!entry.result) return 0;
    const std::int32_t at = insert(key, entry);
    save();
    return at;
}

std::vector<ResultEntry> ResultsManager::entries(const std::string& key, std::uint32_t count) const {
    auto found = tables_.find(key);
    if (found == tables_.end()) return {};
    const Table& table = found->second;
    const std::size_t n = std::min<std::size_t>(count, table.size());
    // A count of 0 gives an empty list. The lines are copies, but their results are shared
    // pointers to the same objects the table holds.
    return std::vector<ResultEntry>(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(n));
}

std::int32_t ResultsManager::position(const std::string& key, const ResultEntry& entry) const {
    auto found = tables_.find(key);
    if (found == tables_.end() || !entry.result) return 0;
    const Table& table = found->second;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (ranks_equal(table[i], entry)) return static_cast<std::int32_t>(i + 1);
    return 0;
}

void ResultsManager::trim(const std::string& key) {
    auto found = tables_.find(key);
    if (found == tables_.end() || limit_ < 0) return;
    Table& table = found->second;
    if (table.size() > static_cast<std::size_t>(limit_)) table.resize(static_cast<std::size_t>(limit_));
}

SaveResult ResultsManager::clear() {
    tables_.clear();
    return save();
}

SaveResult ResultsManager::save() {
    std::string bytes;
    try {
        // The whole file is built in memory first, so an exception while writing it leaves the
        // file untouched. Tables go out in the map's key order.
        bytes = io::stream_bytes([this](io::OStream& out) {
            io::write(out, std::int32_t{0});
            io::write_count(out, tables_.size());
            for (const auto& [key, table] : tables_) {
                io::write(out, key);
                io::write_count(out, table.size());
                for (const ResultEntry& line : table) write_result_entry(out, line);
            }
        });
    } catch (const std::exception& e) {
        // Told and logged as any failed save; the previous file is kept.
        return KeptFile(best_results_file_kind, file_path_).bytes_not_made(e.what());
    }
    // The previous file is kept on a failure; the player is told (once).
    return KeptFile(best_results_file_kind, file_path_).save(bytes);
}

bool ResultsManager::load() {
    // No path or no file is not damage: false returns without setting anything aside, and the
    // tables keep what they held.
    if (file_path_.empty() || !file_exists(file_path_)) return false;
    bool ok = false;
    try {
        io::IFStream in;
        in.open(file_path_, io::Stream::mode_in, 0);
        if (!in.is_open()) return false;
        in.set_mask(io::Stream::badbit | io::Stream::failbit);
        std::int32_t version = 0;
        io::read(in, version);
        // Cleared only after the file opened, so a file that cannot be opened leaves the tables as
        // they were; the version value itself is not checked.
        tables_.clear();
        std::int32_t tables = 0;
        read_plain_count(in, tables, 4);
        for (std::int32_t t = 0; t < tables && in.good(); ++t) {
            std::string key;
            io::read(in, key);
            std::int32_t lines = 0;
            read_plain_count(in, lines, 4);
            // A key met twice in the file keeps only its last table, since the table is cleared
            // here.
            Table& table = tables_[key];
            table.clear();
            for (std::int32_t l = 0; l < lines && in.good(); ++l) {
                ResultEntry entry;
                read_result_entry(in, entry);
                // Lines are re-ranked as they are inserted rather than kept in file order. Lines
                // without a result are dropped, and no trim is applied on load.
                if (in.good() && entry.result) insert_ranked(table, entry);
            }
        }
        ok = in.good();
    } catch (const std::exception& e) {
        results_log().entry() << "Damaged results file " << shown_path(file_path_) << ": " << e.what() << std::endl;
        ok = false;
    }
    // A damaged file is kept aside under a name no earlier copy has (the next
    // save must not replace the only copy) and the player is told; one that
    // cannot be moved is never saved over.
    if (!ok) KeptFile(best_results_file_kind, file_path_).set_aside_damaged();
    return ok;
}

}  // namespace tovre::varnok::core
