// The gears game's sounds, played by file path.
#pragma once

namespace tovre::gears::sounds {

// Loops from the moment the board is built until the game is destroyed.
inline constexpr const char* rotation = "data//sound//game//gears//gears_rotation";
// A press on a gear on a point (the start and finish gear too).
inline constexpr const char* catch_attached = "data//sound//game//gears//element_catch_attached";
// A press on a loose gear.
inline constexpr const char* catch_free = "data//sound//game//gears//element_catch_free";
// A release that starts the slide onto a point.
inline constexpr const char* release_attaching = "data//sound//game//gears//element_release_attaching";
// Any other release of a held gear.
inline constexpr const char* release_free = "data//sound//game//gears//element_release_free";
// A turning gear's teeth catch another gear.
inline constexpr const char* connected = "data//sound//game//gears//gears_connected";

}  // namespace tovre::gears::sounds
