// Handle of the desktop window the platform layer opened. Only code inside
// platform/ looks behind it (it is an SDL_Window there).
#pragma once

namespace platform {
struct NativeWindow;
}  // namespace platform
