// Where the game keeps its players' files, below the user folder:
//   <user folder>saves\profiles.dat              the profiles
//   <user folder>saves\results.bin               the best results
//   <user folder>saves\autosave/<key>/level<n>   a level in progress
// The user folder ends with a separator; "\" and "/" both separate folders
// (every path goes through the path resolver).
#pragma once

#include <cstdint>
#include <string>

namespace tovre::varnok::core {

// The per-user folder with a final separator: the framework's application
// data folder unless a folder was set here (tests, tools).
std::string user_folder();
// Sets the folder (a separator is added when missing); empty restores the
// framework's folder.
void set_user_folder(const std::string& folder);

std::string profiles_file_path();   // user folder + "saves\profiles.dat"
std::string results_file_path();    // user folder + "saves\results.bin"
std::string autosave_folder_path(); // user folder + "saves\autosave"

// autosave folder + "/" + key; raises std::invalid_argument unless the key
// is a save key (32 hexadecimal digits, "S" appended for the single mode).
std::string profile_autosave_folder_for(const std::string& key);
// What a level's autosave is among the kept files (tovre/kept_files.h).
inline constexpr const char* level_autosave_file_kind = "level-autosave";

// Removes a player's autosave folder with everything in it, only when the
// folder lies directly under the autosave root and neither it nor a folder
// on the way to it from the root is a symbolic link (links inside are
// removed as links, never followed). False when nothing was removed.
bool remove_profile_autosave_folder(const std::string& key);

}  // namespace tovre::varnok::core
