// The game's small files and process-wide path helpers.
#include "gui/app/game_files.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string_view>

#include "Core/stats_file.h"
#include "platform/fs.h"
#include "tovre/file.h"
#include "larkui/path_manager.h"
#include "larkui/sound_helpers.h"
#include "tovre/xml/xml_attribute_document.h"
#include "tovre/log.h"
#include "tovre/random.h"

namespace tovre::varnok {

namespace {

const LogChannel& files_log() {
    static const LogChannel channel("Varnok.GameFiles", log_error);
    return channel;
}

// Only letters, digits, '_' and '-': the value becomes a folder or file name.
bool is_plain_name(const std::string& text) {
    for (unsigned char c : text)
        if (!(std::isalnum(c) && c < 0x80) && c != '_' && c != '-') return false;
    return true;
}

// The checked value of one key of a small XML file; empty when the file or
// the key is missing, or the value is not a plain name (logged).
std::string read_plain_name(const char* file, const char* key) {
    larkui::XmlAttributeDocument document;
    if (!document.load(file)) return {};
    std::string value = document.get_string(key);
    if (!is_plain_name(value)) {
        files_log().entry() << "Ignored the value \"" << value << "\" of " << key << " in " << file
                            << ": only letters, digits, '_' and '-' are allowed" << std::endl;
        value.clear();
    }
    return value;
}

struct CachedName {
    std::mutex mutex;
    std::string value;

    // Read again while empty.
    std::string get(const char* file, const char* key) {
        std::lock_guard<std::mutex> lock(mutex);
        if (value.empty()) value = read_plain_name(file, key);
        return value;
    }
};

CachedName& publisher_cache() {
    static CachedName cache;
    return cache;
}

CachedName& language_cache() {
    static CachedName cache;
    return cache;
}

std::string& root_storage() {
    static std::string root;
    return root;
}

bool starts_with_drive(const std::string& path) {
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// Folds the "/.." steps from left to right (see normalise_folder_path).
void fold_parent_steps(std::string& path) {
    const std::size_t drive = starts_with_drive(path) ? 2 : 0;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = path.find("/..", from);
        if (at == std::string::npos) return;
        const std::size_t after = at + 3;
        if (after < path.size() && path[after] != '/') {
            from = after;  // "/..x" is a plain name
            continue;
        }
        // A step after "." or ".." stays: there is no folder to fold it into.
        const std::size_t slash_before = at == 0 ? std::string::npos : path.rfind('/', at - 1);
        const std::size_t folder_start = slash_before == std::string::npos ? 0 : slash_before + 1;
        const std::string_view before = std::string_view(path).substr(folder_start, at - folder_start);
        if (before == "." || before == "..") {
            from = after;
            continue;
        }
        if (at == 0 || at == drive) {
            // Above the top: the step goes, the separator after it stays.
            path.erase(at, 3);
            from = at;
            continue;
        }
        const std::size_t folder = std::max(folder_start, drive);
        const std::size_t end = after < path.size() ? after + 1 : after;
        path.erase(folder, end - folder);
        from = folder > 0 ? folder - 1 : 0;
    }
}

}  // namespace

std::string publisher_folder() { return publisher_cache().get("Data/publisher.xml", "path/@folder"); }

std::string language_id() { return language_cache().get("Data/language_id.xml", "language/@lang"); }

void normalise_folder_path(std::string& path) {
    if (path.empty()) return;
    if (path[0] == '.') path = platform::fs::current_folder() + "/" + path;
    to_lower(path);
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path.back() != '/') path.push_back('/');
    fold_parent_steps(path);
    if (path.empty()) path = ".";
}

void set_resource_root(const std::string& path) {
    std::string root = path;
    normalise_folder_path(root);
    root_storage() = root;
}

const std::string& resource_root() { return root_storage(); }

std::string data_path(const std::string& relative) { return resource_root() + relative; }

std::string stats_file_path() { return core::stats_file_path(); }

bool file_pattern_exists(const std::string& name) { return larkui::file_pattern_exists(name); }

void play_random_sound_variant(const std::string& name) {
    int variants = 0;
    while (file_pattern_exists(name + "_" + std::to_string(variants))) ++variants;
    if (variants > 0) {
        larkui::play_sound(name + "_" + std::to_string(tovre::rand() % variants), false);
    } else if (file_pattern_exists(name)) {
        larkui::play_sound(name, false);
    }
}

}  // namespace tovre::varnok
