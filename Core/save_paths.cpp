/*
 * Builds the paths of the player's files under a user folder and removes one player's autosave
 * folder. The user folder is the application data folder unless set_user_folder installed another.
 * Removal goes ahead only for a well-formed key whose resolved folder sits directly under the
 * resolved autosave root, with no symbolic link on the folder, the root or the root's parent.
 */
#include "Core/save_paths.h"

#include <stdexcept>

#include "Core/save_key.h"
#include "tovre/paths.h"
#include "platform/fs.h"
#include "tovre/file.h"
#include "tovre/log.h"

namespace tovre::varnok::core {

namespace {

std::string& folder_override() {
    static std::string folder;
    return folder;
}

const LogChannel& paths_log() {
    static LogChannel channel("Core.SavePaths", log_error);
    return channel;
}

bool is_autosave_key(const std::string& key) {
    if (is_valid_save_key(key)) return true;
    // Accepts a bare key, or a key followed by one 'S' for 33 characters in all.
    return key.size() == 33 && key.back() == 'S' && is_valid_save_key(std::string_view(key).substr(0, 32));
}

}  // namespace

std::string user_folder() {
    if (!folder_override().empty()) return folder_override();
    return Lark::get_app_data_folder();
}

void set_user_folder(const std::string& folder) {
    std::string f = folder;
    // An empty folder clears the override; any other folder gets a trailing separator so the names
    // below can be appended.
    if (!f.empty() && f.back() != '/' && f.back() != '\\') f.push_back('/');
    folder_override() = f;
}

std::string profiles_file_path() { return user_folder() + "saves\\profiles.dat"; }
std::string results_file_path() { return user_folder() + "saves\\results.bin"; }
std::string autosave_folder_path() { return user_folder() + "saves\\autosave"; }

std::string profile_autosave_folder_for(const std::string& key) {
    // Throws std::invalid_argument for anything else, so a key with separators or dots never
    // reaches a path.
    if (!is_autosave_key(key)) throw std::invalid_argument("not a save key: " + key);
    return autosave_folder_path() + "/" + key;
}

bool remove_profile_autosave_folder(const std::string& key) {
    if (!is_autosave_key(key)) {
        paths_log().entry() << "Refused to remove the autosaves of a bad key: " << key << std::endl;
        return false;
    }
    const std::string root = platform::fs::resolve_path(autosave_folder_path());
    const std::string folder = platform::fs::resolve_path(profile_autosave_folder_for(key));
    // The key has no separator, so the folder is a direct child of the root.
    if (folder.size() <= root.size() + 1 || folder.compare(0, root.size(), root) != 0 || folder[root.size()] != '/')
        return false;
    const platform::fs::FileInfo target = platform::fs::file_info(folder, false);
    if (!target.exists) return false;
    // No link on the way from the user folder to the player's folder.
    for (std::string path = folder;;) {
        if (platform::fs::file_info(path, false).is_symlink) {
            paths_log().entry() << "Refused to remove " << folder << ": " << path << " is a symbolic link" << std::endl;
            return false;
        }
        if (path.size() <= root.size()) break;
        // Walks up from the player's folder one level at a time: the check runs on the folder and
        // then on the root, where the loop stops.
        path = path.substr(0, path.find_last_of('/'));
    }
    const std::string saves = root.substr(0, root.find_last_of('/'));
    if (!saves.empty() && platform::fs::file_info(saves, false).is_symlink) {
        paths_log().entry() << "Refused to remove " << folder << ": " << saves << " is a symbolic link" << std::endl;
        return false;
    }
    return remove_folder(folder);
}

}  // namespace tovre::varnok::core
