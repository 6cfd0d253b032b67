// The operating system's pointer over the program's window (see
// system_cursor.h and window.h): shown or hidden, its shape of the
// framework's cursor kinds (SDL's system cursors, and the two hands drawn
// here), and the mouse captured while a button is held outside the window.
// Nothing happens without video. Lacks the desktop theme's hand cursors and
// animated cursors; a custom image cursor is the game's own, drawn in the
// frame, so the system's is hidden for it.
#include "platform/system_cursor.h"
#include "platform/window.h"

#include <cstddef>
#include <cstring>

#include <SDL.h>

namespace platform {

// Without SDL's video started there is no window or pointer to change, so the call does nothing.
void show_system_cursor(bool shown) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

namespace {

// 32 x 32 pictures of the two hand cursors: 'X' outline (black), '.' fill
// (white), anything else transparent.
const char* const pointing_hand[32] = {
    "          XX                    ", "         X..X                   ", "         X..X                   ",
    "         X..X                   ", "         X..X                   ", "         X..XXX                 ",
    "         X..X..XXX              ", "         X..X..X..XX            ", "      XX X..X..X..X.X           ",
    "     X..XX........X.X          ", "     X...X..........X           ", "      X.............X           ",
    "      X.............X           ", "       X............X           ", "       X...........X            ",
    "        X..........X            ", "        X.........X             ", "         X........X             ",
    "         X........X             ", "         XXXXXXXXXX             ", "                                ",
    "                                ", "                                ", "                                ",
    "                                ", "                                ", "                                ",
    "                                ", "                                ", "                                ",
    "                                ", "                                "};
const char* const open_hand[32] = {
    "                                ", "                                ", "                                ",
    "                                ", "                                ", "               XX               ",
    "           XX X..X XX           ", "          X..XX..XX..X          ", "          X..XX..XX..X X        ",
    "          X..XX..XX..XX.X       ", "        XXX..XX..XX..XX.X       ", "       X..X..XX..XX..X..X       ",
    "       X..X.....X...X...X       ", "        X.X.............X       ", "        X...............X       ",
    "         X..............X       ", "         X.............X        ", "          X............X        ",
    "          X...........X         ", "           X..........X         ", "           X..........X         ",
    "           XXXXXXXXXXXX         ", "                                ", "                                ",
    "                                ", "                                ", "                                ",
    "                                ", "                                ", "                                ",
    "                                ", "                                "};

// Builds a 32 x 32 colour cursor from one of the pictures above, with (hot_x, hot_y) as the pixel
// that does the pointing. Gives nullptr when either the surface or the cursor cannot be made; the
// surface is freed on both paths once the cursor call has returned.
SDL_Cursor* make_image_cursor(const char* const picture[32], int hot_x, int hot_y) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    for (int y = 0; y < 32; ++y) {
        // Rows are found through the surface's pitch, not 32 * 4 bytes, because a surface row may
        // be padded beyond its pixels.
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
        const std::size_t length = std::strlen(picture[y]);
        for (int x = 0; x < 32; ++x) {
            // A picture row shorter than 32 characters counts as transparent past its end, so
            // strlen keeps the loop from reading past the string.
            char c = static_cast<std::size_t>(x) < length ? picture[y][x] : ' ';
            // ARGB8888 values: 0xFF000000 is opaque black, 0xFFFFFFFF opaque white and 0 fully
            // transparent.
            row[x] = c == 'X' ? 0xFF000000u : c == '.' ? 0xFFFFFFFFu : 0x00000000u;
        }
    }
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hot_x, hot_y);
    SDL_FreeSurface(surface);
    return cursor;
}

}  // namespace

void set_system_cursor(int kind) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    // Cursors are cached by kind, made on the first request for that kind and kept for the rest of
    // the process; only entries 0 to 10 are ever filled.
    static SDL_Cursor* cursors[13] = {};
    // Kind 11 (none) and kind 12 (the game's own image, drawn in the frame) only hide the pointer.
    // The cursor last set stays in place for the next visible kind.
    if (kind == 11 || kind == 12) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    // Any kind outside 0 to 10 falls back to the arrow; for example kind 42 becomes 0.
    if (kind < 0 || kind > 10) kind = 0;
    // An entry whose creation failed stays null, so the next call for that kind tries to make it
    // again.
    if (!cursors[kind]) {
        switch (kind) {
            // The hot spot (11, 4) lies in the white fill of the fingertip.
            case 1: cursors[kind] = make_image_cursor(pointing_hand, 11, 4); break;
            // The hot spot (15, 10) lies in the fill between the fingers, near the middle of the
            // hand.
            case 2: cursors[kind] = make_image_cursor(open_hand, 15, 10); break;
            case 3: cursors[kind] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM); break;
            case 4: cursors[kind] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_NO); break;
            case 5: cursors[kind] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEALL); break;
            case 6: cursors[kind] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENESW); break;
            case 7: cursors[kind] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENS); break;
            case 8: cursors[kind] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENWSE); break;
            case 9: cursors[kind] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEWE); break;
            case 10: cursors[kind] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT); break;
            default: cursors[kind] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW); break;
        }
    }
    // When the cursor could not be made, the shape shown before stays, but the pointer is still
    // made visible.
    if (cursors[kind]) SDL_SetCursor(cursors[kind]);
    // Showing is needed on every call, because kinds 11 and 12 or show_system_cursor(false) may
    // have hidden the pointer.
    SDL_ShowCursor(SDL_ENABLE);
}

// SDL's answer on whether capture took effect is not looked at.
void capture_mouse(bool on) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}

}  // namespace platform
