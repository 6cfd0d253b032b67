/*
 * Holds one installed services pointer; installing swaps it and returns the previous one so it can
 * be restored.
 */
#include "gui/app/game_services.h"

namespace tovre::varnok::gui {

namespace {
GameServices* installed = nullptr;
}

GameServices* game_services() { return installed; }

GameServices* install_game_services(GameServices* services) {
    GameServices* previous = installed;
    installed = services;
    return previous;
}

}  // namespace tovre::varnok::gui
