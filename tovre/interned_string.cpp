#include "tovre/interned_string.h"

#include <mutex>
#include <unordered_set>

namespace tovre {

namespace {

struct Table {
    std::mutex lock;
    // Node-based: the stored texts never move.
    std::unordered_set<std::string> texts;
};

Table& table() {
    // Never destroyed: handles may be used during static destruction.
    static Table* t = new Table;
    return *t;
}

const std::string* intern(std::string_view text) {
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    return &*t.texts.emplace(text).first;
}

}  // namespace

InternedString::InternedString() : text_(intern({})) {}

InternedString::InternedString(std::string_view text) : text_(intern(text)) {}

std::size_t InternedString::table_size() {
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.texts.size();
}

}  // namespace tovre
