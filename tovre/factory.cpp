// The process-wide factory table and the factory failure.
#include "tovre/factory.h"

#include <cstdio>
#include <typeindex>
#include <unordered_map>

namespace tovre {
namespace {

// Hash of a type name: h = h * 5 + byte over its bytes.
struct NameHash {
    std::size_t operator()(const std::string& s) const noexcept {
        std::size_t h = 0;
        // Example: "ab" gives h = 97, then 97 * 5 + 98 = 583; the size_t arithmetic wraps on
        // overflow.
        for (unsigned char c : s) h = h * 5 + c;
        return h;
    }
};

using FactoryTable = std::unordered_map<std::string, AbstractFactory*, NameHash>;
using TypeNameTable = std::unordered_map<std::type_index, const std::string*>;

FactoryTable& factory_table() {
    // A function-local static is created on first use, so factories registered during static
    // initialisation in any file find the table ready; 100 is the initial bucket count.
    static FactoryTable table(100);
    return table;
}

TypeNameTable& type_name_table() {
    static TypeNameTable table(100);
    return table;
}

// Replaces every `from` by `to`; true when anything was replaced.
bool replace_all(std::string& s, std::string_view from, std::string_view to) {
    bool replaced = false;
    std::size_t at = 0;
    while ((at = s.find(from, at)) != std::string::npos) {
        s.replace(at, from.size(), to);
        // Searching resumes after the inserted text, so that text is never matched again.
        at += to.size();
        replaced = true;
    }
    return replaced;
}

}  // namespace

AbstractFactory::AbstractFactory(std::string name) : name_(std::move(name)) { register_(); }

AbstractFactory::AbstractFactory(std::string name, const std::type_info& type)
    : name_(std::move(name)), type_(&type) {
    register_();
    // The table stores a pointer to name_, which stays valid only while this factory lives;
    // unregister_ removes or replaces it.
    if (!name_.empty()) type_name_table()[std::type_index(type)] = &name_;
}

void AbstractFactory::register_() {
    if (name_.empty()) return;
    FactoryTable& table = factory_table();
    // For a name already taken, this factory takes the slot and keeps the displaced one in
    // previous_, forming a newest-first chain.
    auto [it, inserted] = table.try_emplace(name_, this);
    if (!inserted) {
        previous_ = it->second;
        it->second = this;
    }
}

void AbstractFactory::unregister_() noexcept {
    FactoryTable& table = factory_table();
    auto it = table.find(name_);
    // Only the current holder hands the slot back to previous_, or erases it when there is none.
    if (it != table.end() && it->second == this) {
        if (previous_) it->second = previous_;
        else table.erase(it);
    } else {
        // Destroyed out of order: unlink from the chain of registrations.
        for (auto& entry : table)
            for (AbstractFactory* f = entry.second; f; f = f->previous_)
                if (f->previous_ == this) f->previous_ = previous_;
    }
    if (type_) {
        TypeNameTable& names = type_name_table();
        auto t = names.find(std::type_index(*type_));
        // The type's entry changes only when it still points at this factory's name.
        if (t != names.end() && t->second == &name_) {
            // Fall back to an earlier registration of the same type, if any.
            names.erase(t);
            // The previous_ chain is searched for a factory of the same type to restore as the
            // type's name.
            for (AbstractFactory* f = previous_; f; f = f->previous_)
                if (f->type_ == type_) {
                    names[std::type_index(*type_)] = &f->name_;
                    break;
                }
        }
    }
}

AbstractFactory* find_factory(std::string_view name) {
    FactoryTable& table = factory_table();
    std::string key(name);
    auto it = table.find(key);
    if (it != table.end()) return it->second;
    bool replaced = false;
    replaced |= replace_all(key, "windows::", "win::");
    replaced |= replace_all(key, "graphics::", "g::");
    replaced |= replace_all(key, "mathematics::", "math::");
    replaced |= replace_all(key, "scene_graph::", "sg::");
    replaced |= replace_all(key, "direct3d::", "d3d::");
    // A second lookup happens only if some prefix changed; e.g. "class graphics::Mesh" is retried
    // as "class g::Mesh".
    if (!replaced) return nullptr;
    it = table.find(key);
    return it != table.end() ? it->second : nullptr;
}

const std::string* registered_type_name(const std::type_info& type) {
    TypeNameTable& names = type_name_table();
    auto it = names.find(std::type_index(type));
    return it != names.end() ? it->second : nullptr;
}

FactoryExc::FactoryExc(std::string text, std::int32_t code) : Exception(), text_(std::move(text)), code_(code) {}

void FactoryExc::format_message(char* buffer, std::size_t size) const noexcept {
    if (!buffer || size == 0) return;
    // snprintf cuts the text to fit and always terminates the buffer.
    std::snprintf(buffer, size, "Factory<%s> not found", text_.c_str());
}

void throw_factory_exception(const char* text) {
    // The location is fixed here rather than taken from the caller; a null text becomes "".
    report_and_throw(SourceLocation{"AbstractFactory", 291, "tovre::throw_factory_exception"},
                     FactoryExc(text ? text : ""));
}

}  // namespace tovre
