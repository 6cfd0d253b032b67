// The address of a campaign level: chapter, group inside the chapter and
// level inside the group, each counted from 0 in campaign order. Stored
// everywhere as 12 raw bytes (three little-endian int32, no version).
#pragma once

#include <cstdint>
#include <string>

namespace tovre::io {
class IStream;
class OStream;
}  // namespace tovre::io

namespace tovre::varnok::core {

class LevelID {
public:
    constexpr LevelID() = default;
    constexpr LevelID(std::int32_t chapter, std::int32_t group, std::int32_t level)
        : chapter_(chapter), group_(group), level_(level) {}

    // (-1, -1, -1): no level set yet.
    static constexpr LevelID none() { return LevelID(-1, -1, -1); }

    std::int32_t chapter() const { return chapter_; }
    std::int32_t group() const { return group_; }
    std::int32_t level() const { return level_; }
    void set_chapter(std::int32_t v) { chapter_ = v; }
    void set_group(std::int32_t v) { group_ = v; }
    void set_level(std::int32_t v) { level_ = v; }
    void set(std::int32_t chapter, std::int32_t group, std::int32_t level) {
        chapter_ = chapter;
        group_ = group;
        level_ = level;
    }

    // "chapter-group-level" in signed decimal: (0, 1, -1) gives "0-1--1".
    std::string to_string() const;

    bool operator==(const LevelID&) const = default;

private:
    std::int32_t chapter_ = 0;
    std::int32_t group_ = 0;
    std::int32_t level_ = 0;
};

// The 12-byte stored form.
bool write_level_id(io::OStream& out, const LevelID& id);
bool read_level_id(io::IStream& in, LevelID& id);

}  // namespace tovre::varnok::core
