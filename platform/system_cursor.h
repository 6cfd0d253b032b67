// Showing and hiding the operating system's pointer over the window (the
// game draws its own pointer instead). Nothing happens without video.
#pragma once

namespace platform {

void show_system_cursor(bool shown);

}  // namespace platform
