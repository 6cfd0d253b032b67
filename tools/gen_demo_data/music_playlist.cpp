// The demo music playlists: one track path per line, the last one without a
// line feed, read by the music playlist of the user interface.
#include "tools/gen_demo_data/demo_data.h"

namespace demo {

void write_music_playlist(Output& out) {
    // The one music track twice, so that an ordered playlist moves on.
    out.text("music/playlist.txt", "data/music/theme.ogg\ndata/music/theme.ogg");
    // The main menu's: the MP3 and the tracker module.
    out.text("music/menu.txt", "data/music/night_walk.mp3\ndata/music/lanterns.mod");
}

}  // namespace demo
