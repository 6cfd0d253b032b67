#include "platform/system_cursor.h"

#include <SDL.h>

namespace platform {

void show_system_cursor(bool shown) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

}  // namespace platform
