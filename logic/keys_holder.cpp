/*
 * Holds a sorted set of key names and stores it as a zero version byte, a count and one string per
 * key. Reading skips the version byte, and a failed count or string stops reading with the keys
 * read so far.
 */
#include "logic/keys_holder.h"

#include "logic/io_helpers.h"
#include "logic/logic_log.h"

namespace tovre::varnok::logic {

bool KeysHolder::contains_all(const KeysHolder& other) const {
    for (const auto& k : other.keys_)
        if (!contains(k)) return false;
    return true;
}

void KeysHolder::dump() const {
    log_info("Logic.KeysHolder", "Dumping keys...");
    for (const auto& k : keys_) log_info("Logic.KeysHolder", k + "\n");
}

void KeysHolder::write(io::OStream& s) const {
    io::write_byte(s, 0);
    io::write_count(s, keys_.size());
    for (const auto& k : keys_) io::write(s, k);
}

void KeysHolder::read(io::IStream& s) {
    keys_.clear();
    read_version(s);
    int32_t count = 0;
    if (!io::read_count(s, count, 4)) return;
    for (int32_t i = 0; i < count; ++i) {
        std::string k;
        if (!io::read(s, k)) return;
        keys_.insert(std::move(k));
    }
}

}  // namespace tovre::varnok::logic
