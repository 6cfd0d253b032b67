// The demo music playlist: one track path per line, the last one without a
// line feed, read by the music playlist of the user interface.
#include "tools/gen_demo_data/demo_data.h"

namespace demo {

void write_music_playlist(Output& out) {
    // The one music track twice, so that an ordered playlist moves on.
    out.text("music/playlist.txt", "data/music/theme.ogg\ndata/music/theme.ogg");
}

}  // namespace demo
