// Sounds by path and the music ids of the UI layer, over the application's
// sound manager and music interface.
//
//     int h = tovre::larkui::play_sound("sounds/click.ogg", false);  // 0: nothing plays
//     tovre::larkui::stop_sound(h);
//
// Handles count from 1 and are never reused (0 is never handed out). A sound
// that cannot be loaded plays nothing; a silent 50-byte WAVE file is written
// once for it into the user's sound cache (never into the data tree), so that
// a later call plays the silent placeholder. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovre::larkui {

// The application's effect and music volumes from a percentage.
void set_sfx_volume(int percent);
void set_music_volume(int percent);

int play_sound(const std::string& path, bool looping);
void stop_sound(int handle);
// Stops and forgets every playing sound (the table lives for the process;
// the application clears it before its sound manager goes).
void stop_all_sounds();
// How many sounds the table holds (tests look).
std::size_t playing_sound_count();

// The placeholder written for a sound that cannot be loaded.
std::vector<std::uint8_t> placeholder_sound_file();

// Loads a music file under a new id from a process-wide counter that only
// grows; -1 (counter unchanged) without an application or music interface.
int load_music_file(const std::string& path);
void unload_music(int id);
bool is_music_playing(int id);
void fade_in_music(int id, int offset, double speed, bool play_once);
void fade_out_music(int id, bool stop_at_silence, double speed);

}  // namespace tovre::larkui
