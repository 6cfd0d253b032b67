// The small files and process-wide helpers of the game: the publisher
// folder ("Data/publisher.xml", "path/@folder"), the language id
// ("Data/language_id.xml", "language/@lang"), the resource root (the
// normalised "data/@path") and paths under it, the statistics file's path,
// and the random sound-variant player.
#pragma once

#include <string>

namespace tovre::varnok {

// Re-read while empty; only letters, digits, '_' and '-' are accepted
// (anything else gives empty, logged).
std::string publisher_folder();
std::string language_id();

void set_resource_root(const std::string& path);
const std::string& resource_root();
// resource root + relative (plain concatenation).
std::string data_path(const std::string& relative);
// In place: current folder before a leading '.', '\' to '/', a final '/',
// ".." steps folded; empty stays empty, nothing left gives ".".
void normalise_folder_path(std::string& path);

// The user's "saves/stats.dat".
std::string stats_file_path();

// Plays name_<k> for a random k among the variants name_0, name_1, ...
// that exist, else the name itself when it exists, else nothing.
void play_random_sound_variant(const std::string& name);
// True when some file matches the name (".*" added when it has no extension).
bool file_pattern_exists(const std::string& name);

}  // namespace tovre::varnok
