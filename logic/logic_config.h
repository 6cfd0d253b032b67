// The configuration values the game logic reads (application configuration).
#pragma once

#include <cstdint>
#include <string>

namespace tovre::varnok::logic::config {

int32_t num_lifes();                  // "game/@num_lifes", 3
float objs_box_search_size();         // "game/@objs_box_search_size", 5.0
int32_t screen_lx();                  // "screen/@lx", 800
int32_t screen_ly();                  // "screen/@ly", 600
bool auto_mission_complete();         // "game/@auto_mission_complete", true
std::string objects_folder();         // "data/@objects_folder", "data\Logic\Objects"
std::string objects_images_folder();  // "data/@objects_images_folder", "data\Gui\Objects"
uint32_t contour_width();             // "game/@contour_width", 4
std::string contour_color();          // "game/@contour_color", "0; 0; 0"
bool cheating();                      // "debug/@cheating", false

}  // namespace tovre::varnok::logic::config
