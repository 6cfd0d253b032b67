// Live-tunable constants, a developer aid: a number or string in the source
// written as M(value) is a tunable site. Each site registers itself (source
// file, site id, line, and its value record) the first time it runs; Alt+R
// of the developer keys re-reads the source files of the registered sites
// and stores the values found there, which the sites use from then on. No
// memory is scanned or patched: registration is explicit.
//
// Sites live in files that include tunable_site.h (which defines M); this
// header holds the registry and the source parser.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

#include "tovre/math/float_to_int.h"

namespace Lark {

// The value a reload parsed for one site.
struct TunableValue {
    enum class Kind { none, integer, real, text };
    bool overridden = false;
    Kind kind = Kind::none;
    std::int32_t integer_value = 0;
    double real_value = 0.0;
    std::string text_value;

    // The compiled value until a reload overrides it.
    template <class T>
    T read(T compiled) const {
        if (!overridden) return compiled;
        if constexpr (std::is_same_v<T, bool>) {
            return kind == Kind::real ? tovre::math::saturating_int<std::int64_t>(real_value) != 0 : integer_value != 0;
        } else if constexpr (std::is_floating_point_v<T>) {
            return static_cast<T>(kind == Kind::integer ? integer_value : real_value);
        } else if constexpr (std::is_integral_v<T>) {
            // A real number from the source (any size) stops at T's limits.
            return kind == Kind::real ? tovre::math::saturating_int<T>(real_value) : static_cast<T>(integer_value);
        } else {
            return compiled;
        }
    }
    const char* read(const char* compiled) const { return overridden ? text_value.c_str() : compiled; }
};

// One registered site of a source file.
struct TunableSite {
    int line = 0;
    // Owned by the registry; sites keep a reference to it.
    std::unique_ptr<TunableValue> value;
};

// The registered source files by path: whether a site of the file is in use,
// and its sites by id.
struct tunable_files_table_entry {
    bool used = false;
    std::map<int, TunableSite> sites;
};
using tunable_files_table = std::map<std::string, tunable_files_table_entry>;

// Shows a reload's error or warning: the text and the window title.
using TunableMessage = std::function<void(const std::string& text, const std::string& title)>;

class TunableRegistry {
public:
    // The site's value record (made on first registration, the same one
    // afterwards); the site's file becomes one that reloads parse.
    TunableValue& register_tunable_site(const std::string& path, int id, int line);

    // Re-reads every used file: true when a file changed since the newest
    // file time seen (the program file's time at the first reload). Errors
    // show one message and give false; without changes a warning lists the
    // files parsed and the result is false. Parsed values are stored in
    // either case.
    bool reload_tunable_constants(const TunableMessage& show);

    const tunable_files_table& files() const { return files_; }
    // Names an integer argument may use (none by default).
    std::map<std::string, std::int32_t>& names() { return names_; }

private:
    bool parse_file(const std::string& path, tunable_files_table_entry& entry, const TunableMessage& show);

    tunable_files_table files_;
    std::map<std::string, std::int32_t> names_;
    std::int32_t newest_time_ = 0;
    bool first_reload_done_ = false;
};

// The process-wide registry the M sites register with.
TunableRegistry& tunable_registry();

// The pieces of the parser, also used on their own.
// "path<id>,<line>": splits off the two trailing decimal numbers; false when
// the text does not end in them after a non-empty path.
bool split_trailing_pair(const std::string& text, std::string& path, int& first, int& second);
// A double-quoted literal at text[pos] with the escapes \" \\ \n \t; `pos`
// moves past it.
bool scan_quoted_string(const std::string& text, std::size_t& pos, std::string& out);
// A name of the table, or an optional '-' and decimal digits or 0x and hex
// digits, followed by ')'.
bool scan_int_argument(const std::string& text, std::size_t pos, const std::map<std::string, std::int32_t>& names,
                       std::int32_t& out);
// An optional '-', digits, optionally '.' and digits, then ")" or "f)"; out
// is 0 on failure.
bool parse_tunable_real(const std::string& text, std::size_t pos, double& out);

}  // namespace Lark
