// A handle of a text kept in one process-wide table: equal texts give the
// same handle, so copying, comparing and ordering handles costs one
// pointer. Texts are never removed from the table.
//
//   tovre::InternedString a("apple"), b(std::string("app") + "le");
//   assert(a == b && a.str() == "apple");
//   std::map<tovre::InternedString, int> by_name;   // ordered by address, not by text
//
// Interning is safe from any thread (the table has its own lock); handles
// are plain values.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tovre {

class InternedString {
public:
    // The empty text.
    InternedString();
    explicit InternedString(std::string_view text);

    const std::string& str() const { return *text_; }
    const char* c_str() const { return text_->c_str(); }
    bool empty() const { return text_->empty(); }

    bool operator==(const InternedString& other) const { return text_ == other.text_; }
    bool operator!=(const InternedString& other) const { return text_ != other.text_; }
    // By the address of the stored text.
    bool operator<(const InternedString& other) const { return std::less<const std::string*>()(text_, other.text_); }

    // Number of texts in the table.
    static std::size_t table_size();

private:
    const std::string* text_;
};

}  // namespace tovre
