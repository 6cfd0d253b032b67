/*
 * Keeps named settings in memory, keyed by the name folded to lower case but remembering the name
 * as written. It saves them as a text file: a header line, then one line per value with its type,
 * the escaped name and the data (decimal for dword, hex bytes otherwise). open loads and checks
 * the whole file; a damaged one is moved aside and the defaults are used. Each write or remove
 * saves the whole file at once, unless a batch is open; then one save follows when the outermost
 * batch ends. A text whose save already failed is not tried again.
 */
#include "framework/app/settings_store.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "tovre/file.h"
#include "tovre/kept_files.h"
#include "tovre/log.h"
#include "tovre/player_notices.h"

namespace Lark {

namespace {

const tovre::LogChannel settings_log("Lark.Settings", tovre::log_warning);

const char* const header = "varnok-settings 1";

// Control characters, space, non-ASCII bytes and '%' become %XX, so a name is one field without
// whitespace: "Sound Volume" becomes "Sound%20Volume".
std::string escape_name(const std::string& name) {
    std::string out;
    static const char digits[] = "0123456789ABCDEF";
    for (unsigned char c : name) {
        if (c <= ' ' || c > '~' || c == '%') {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A '%' needs two hex digits after it: "%4" or "%G1" fails. An empty result also fails, so no
// value can have an empty name.
bool unescape_name(const std::string& text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return false;
        int high = hex_digit(text[i + 1]), low = hex_digit(text[i + 2]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return !out.empty();
}

std::string to_hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Odd length or a non-hex digit fails. Empty text gives empty data, as for a line whose data field
// is missing.
bool from_hex(const std::string& text, std::string& out) {
    if (text.size() % 2) return false;
    out.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int high = hex_digit(text[i]), low = hex_digit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
    }
    return true;
}

// Four bytes, least significant first: 0x01020304 becomes 04 03 02 01.
std::string dword_bytes(std::uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// Reads at most four bytes; missing bytes count as zero, so shorter data gives a smaller value.
std::uint32_t dword_value(const std::string& bytes) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return v;
}

}  // namespace

// Only ASCII A to Z are folded; other bytes are compared as they are.
std::string SettingsStore::fold(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Any bad line rejects the whole file and blank lines are skipped. The data field is optional, but
// a fourth field is an error. A dword needs only digits, at most 10 of them, and no more than
// 4294967295. A later line with the same exact name replaces an earlier one.
bool SettingsStore::parse(const std::string& text, std::map<std::string, SettingsValue>& out) {
    out.clear();
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != header) return false;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::istringstream fields(line);
        std::string type, name_text, data_text, extra;
        if (!(fields >> type >> name_text)) return false;
        fields >> data_text;
        if (fields >> extra) return false;
        std::string name;
        if (!unescape_name(name_text, name)) return false;
        SettingsValue value;
        if (type == "dword") {
            if (data_text.empty() || data_text.size() > 10) return false;
            std::uint64_t number = 0;
            for (char c : data_text) {
                if (c < '0' || c > '9') return false;
                number = number * 10 + static_cast<std::uint64_t>(c - '0');
            }
            if (number > 0xFFFFFFFFull) return false;
            value.type = reg_dword;
            value.data = dword_bytes(static_cast<std::uint32_t>(number));
        } else if (type == "sz" || type == "binary") {
            value.type = type == "sz" ? reg_sz : reg_binary;
            if (!from_hex(data_text, value.data)) return false;
        } else {
            return false;
        }
        out[name] = value;
    }
    return true;
}

bool SettingsStore::open(const std::string& path) {
    path_ = path;
    values_.clear();
    held_ = false;
    tried_text_.clear();
    tried_failed_ = false;
    std::error_code error;
    // No file is not an error: the store starts empty and open returns true. A failed existence
    // check counts as no file.
    if (!std::filesystem::exists(path, error)) return true;
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    if (file) text << file.rdbuf();
    std::map<std::string, SettingsValue> parsed;
    // A read failure and a parse failure both count as damage. values_ was cleared above, so the
    // store stays empty.
    if (!file || !parse(text.str(), parsed)) {
        file.close();
        // Kept aside under a name no earlier copy has; the player is told.
        // One that cannot be moved is never saved over.
        const std::string bad = kept_file().set_aside_damaged();
        settings_log.entry() << "Settings file \"" << tovre::shown_path(path) << "\" is damaged; "
                             << (bad.empty() ? "it could not be moved aside" : "moved aside as \"" + tovre::shown_path(bad) + "\"")
                             << "; the defaults are used" << std::endl;
        return false;
    }
    // Names that differ only in case fold to one key, and the last in the map's order wins: "abc"
    // sorts after "ABC", so its value is kept.
    for (auto& [name, value] : parsed) values_[fold(name)] = {name, value};
    return true;
}

bool SettingsStore::read(const std::string& name, SettingsValue& out) const {
    auto it = values_.find(fold(name));
    if (it == values_.end()) return false;
    out = it->second.second;
    return true;
}

// Empty names are refused. The result is the save's, or true while a batch holds the save back.
bool SettingsStore::write(const std::string& name, const SettingsValue& value) {
    if (name.empty()) return false;
    values_[fold(name)] = {name, value};
    return changed();
}

// False only when no value of that name existed; the save's outcome is not returned.
bool SettingsStore::remove(const std::string& name) {
    if (values_.erase(fold(name)) == 0) return false;
    changed();
    return true;
}

void SettingsStore::begin_batch() { ++batch_depth_; }

// An end without a begin is ignored, and inner ends only count down. The outermost end saves only
// if a change was held back meanwhile.
bool SettingsStore::end_batch() {
    if (batch_depth_ == 0 || --batch_depth_ > 0 || !held_) return true;
    held_ = false;
    return save();
}

bool SettingsStore::changed() {
    if (batch_depth_ > 0) {
        held_ = true;
        return true;
    }
    return save();
}

std::string SettingsStore::format(const std::map<std::string, SettingsValue>& values) {
    std::string text = std::string(header) + "\n";
    for (const auto& [name, value] : values) {
        if (value.type == reg_dword) {
            text += "dword " + escape_name(name) + " " + std::to_string(dword_value(value.data)) + "\n";
        } else {
            text += std::string(value.type == reg_sz ? "sz " : "binary ") + escape_name(name) + " " +
                    to_hex(value.data) + "\n";
        }
    }
    return text;
}

// The map is rebuilt under the names as written, so the file is ordered by those names, not by
// folded keys.
std::string SettingsStore::to_text() const {
    std::map<std::string, SettingsValue> values;
    for (const auto& [key, entry] : values_) values[entry.first] = entry.second;
    return format(values);
}

tovre::KeptFile SettingsStore::kept_file() const { return tovre::KeptFile(settings_file_kind, path_); }

// Without a path, as before open, nothing is written and false is returned.
bool SettingsStore::save() {
    if (path_.empty()) return false;
    std::string text = to_text();
    // The same text failed already: trying it again would only fail (and
    // log) again. A change of a value tries anew.
    if (tried_failed_ && text == tried_text_) return false;
    // Written when it changed; a failure is told to the player once.
    tried_failed_ = !kept_file().save(text).ok();
    tried_text_ = std::move(text);
    return !tried_failed_;
}

// If the name check passes, data folder "/data/" and key "Software\\Game" give
// "/data/Software/Game/settings.reg". Empty steps from leading or doubled separators are skipped.
// A key with no steps gives an empty path, and so does an empty data folder.
std::string settings_file_path(const std::string& data_folder, const std::string& registry_key) {
    if (data_folder.empty()) return {};
    // The key's steps become folders below the data folder: no ".." or NUL
    // (a leading separator is only the key's root), and no "." step either.
    if (!tovre::is_safe_path_name(registry_key, {.allow_empty = false, .allow_rooted = true})) return {};
    std::string relative;
    std::string part;
    auto flush = [&]() -> bool {
        if (part.empty()) return true;
        if (part == ".") return false;
        relative += "/" + part;
        part.clear();
        return true;
    };
    for (char c : registry_key) {
        if (c == '\\' || c == '/') {
            if (!flush()) return {};
        } else {
            part += c;
        }
    }
    if (!flush() || relative.empty()) return {};
    std::string base = data_folder;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + relative + "/settings.reg";
}

}  // namespace Lark
