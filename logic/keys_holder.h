// The set of key names carried by presentations, places, task groups and
// key tasks.
#pragma once

#include <set>
#include <string>

namespace tovre::io {
class IStream;
class OStream;
}  // namespace tovre::io

namespace tovre::varnok::logic {

class KeysHolder {
public:
    using Set = std::set<std::string>;

    KeysHolder() = default;

    void add(const std::string& name) { keys_.insert(name); }
    void remove(const std::string& name) { keys_.erase(name); }
    bool contains(const std::string& name) const { return keys_.count(name) != 0; }
    // True when every key of `other` is here (true for an empty `other`).
    bool contains_all(const KeysHolder& other) const;
    void clear() { keys_.clear(); }
    bool empty() const { return keys_.empty(); }
    std::size_t size() const { return keys_.size(); }
    const Set& keys() const { return keys_; }

    // "Dumping keys..." and one entry per key on the "Logic.KeysHolder" channel.
    void dump() const;

    void write(io::OStream& s) const;
    // Replaces the content.
    void read(io::IStream& s);

    bool operator==(const KeysHolder&) const = default;

private:
    Set keys_;
};

}  // namespace tovre::varnok::logic
