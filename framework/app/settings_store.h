// The framework's typed per-user settings file, standing in for the
// registry: values of type DWORD, string or binary under value names that
// may hold sub-key paths ("Test3D\RuntimeError"). Names compare without
// regard to letter case, as registry names do. One file per application key:
// <user data folder>/<registry key with '\' as '/'>/settings.reg.
//
// File format (text, one value a line):
//     varnok-settings 1
//     dword <name> <decimal 0..4294967295>
//     sz <name> <hex bytes>
//     binary <name> <hex bytes>
// Names are written with '%XX' escapes for '%', blanks and bytes outside
// printable ASCII. A file that does not follow the format is moved aside as
// "settings.reg.bad" ("settings.reg.bad-2" and on when earlier copies lie
// there), logged and told to the player, and the store starts empty; one
// that cannot be moved is never saved over. Every change is saved at once
// the way of every kept file (tovre/kept_files.h, kind "program-settings");
// a failed save is told to the player once and the values stay in memory.
// A group of changes made together (the values of the end) is saved once:
//
//     store.begin_batch();
//     store.write("MusicVolume", ...);
//     store.write("SfxVolume", ...);
//     store.end_batch();  // one save of the file, here
//
// (the application's LarkAppBase::SettingsBatch is the scope of that).
// A text whose save failed is not tried again until a value changes: the
// same values written once more at the end make no second failure (and no
// second line in the log).
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace tovre {
class KeptFile;
}

namespace Lark {

// What the settings file is among the kept files.
inline constexpr const char* settings_file_kind = "program-settings";

constexpr std::uint32_t reg_sz = 1;
constexpr std::uint32_t reg_binary = 3;
constexpr std::uint32_t reg_dword = 4;

struct SettingsValue {
    std::uint32_t type = reg_dword;
    std::string data;  // DWORD: 4 bytes little-endian
};

class SettingsStore {
public:
    // Reads `path`. A missing file gives an empty store; a damaged one is
    // moved aside (see above). False when the file was damaged or unreadable.
    bool open(const std::string& path);
    const std::string& path() const { return path_; }

    bool read(const std::string& name, SettingsValue& out) const;
    // Stores the value and saves the file; false when the save failed (the
    // value is kept in memory all the same).
    bool write(const std::string& name, const SettingsValue& value);
    // Removes the value and saves; false when it did not exist.
    bool remove(const std::string& name);

    // Holds the saves: the writes and removals until the matching
    // end_batch() are kept in memory (write() answers true), and the
    // outermost end_batch() saves the file once when one was made. Nests.
    void begin_batch();
    // False when the batch's save failed.
    bool end_batch();
    int batch_depth() const { return batch_depth_; }

    std::size_t size() const { return values_.size(); }

    // The file's text and its parser (tests, fuzzing).
    std::string to_text() const;
    static bool parse(const std::string& text, std::map<std::string, SettingsValue>& out);
    static std::string format(const std::map<std::string, SettingsValue>& values);

private:
    static std::string fold(const std::string& name);
    // Saves now, or at the batch's end while one runs.
    bool changed();
    bool save();
    tovre::KeptFile kept_file() const;

    std::string path_;
    // Keyed by the case-folded name; the value keeps the name as written.
    std::map<std::string, std::pair<std::string, SettingsValue>> values_;
    int batch_depth_ = 0;
    bool held_ = false;  // a change waits for the batch's end
    // The text of the last save that was tried, and whether it failed.
    std::string tried_text_;
    bool tried_failed_ = false;
};

// The settings file of an application registry key under a user data folder;
// empty when the key is empty or unsafe as a path ("..", ".", empty parts).
std::string settings_file_path(const std::string& data_folder, const std::string& registry_key);

}  // namespace Lark
