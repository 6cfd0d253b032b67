// The music playlist over a playlist file of arbitrary bytes: the tracks
// read are exactly the file's text lines (up to the first overlong one),
// and playing them through the real music back end, on a mixer mixed here,
// never crashes whatever the lines name. The folder holds the demo data's
// song, a short WAVE song and a damaged one for the lines to name.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/lark_app.h"
#include "framework/sound/music.h"
#include "larkui/playlist.h"
#include "platform/audio.h"
#include "tests/common/fuzz_workdir.h"
#include "tests/fuzz/system_ogg_leak.h"

// A whole application per input: the smoke run (without libFuzzer) takes
// fewer mutated inputs than the usual number.
extern "C" const int varnok_fuzz_smoke_mutations = 1000;

namespace {

using varnok_test::FuzzWorkDir;

void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_music_playlist: %s: %s\n", what, detail.c_str());
    std::abort();
}

// A bare application whose music plays on a mixer that nobody else mixes.
struct PlaylistApp : Lark::LarkAppBase {
    PlaylistApp() { no_sound = true; }
    std::unique_ptr<Lark::MusicInterface> create_music_interface() override {
        return std::make_unique<Lark::MixerMusicInterface>(mixer);
    }
    platform::audio::Mixer mixer;
};

// A WAVE file of `frames` frames of 16-bit mono at 8000 Hz.
std::string short_wave(std::uint32_t frames) {
    std::string w;
    auto put32 = [&w](std::uint32_t v) { for (int i = 0; i < 4; ++i) w += char(v >> (8 * i)); };
    auto put16 = [&w](std::uint32_t v) { w += char(v), w += char(v >> 8); };
    w += "RIFF";
    put32(36 + frames * 2);
    w += "WAVEfmt ";
    put32(16), put16(1), put16(1), put32(8000), put32(16000), put16(2), put16(16);
    w += "data";
    put32(frames * 2);
    for (std::uint32_t i = 0; i < frames; ++i) put16((i * 997) & 0x3FFF);
    return w;
}

// The lines the playlist holds, read as a text file is: a byte 26 ends the
// text, CR LF is LF, a line over 1023 characters ends the list.
std::vector<std::string> expected_tracks(std::string bytes) {
    const std::size_t eof = bytes.find('\x1a');
    if (eof != std::string::npos) bytes.resize(eof);
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        const bool last = end == std::string::npos;
        if (last) end = text.size();
        if (end - pos > 1023) break;
        lines.push_back(text.substr(pos, end - pos));
        if (last) break;
        pos = end + 1;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzWorkDir dir;
    static PlaylistApp* app = [] {
        std::filesystem::create_directories(dir.path("data/music"));
        std::filesystem::copy_file(std::string(VARNOK_SOURCE_DIR) + "/data/music/theme.ogg", dir.path("data/music/theme.ogg"),
                                   std::filesystem::copy_options::overwrite_existing);
        dir.put_input("data/music/short.wav", short_wave(300));
        dir.put_input("data/music/broken.ogg", std::string("OggS\0\0damaged", 13));
        std::filesystem::current_path(dir.path(""));
        auto* a = new PlaylistApp;
        a->init_sound();
        return a;
    }();
    if (size > (1u << 16)) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = dir.put_input("playlist.txt", bytes);

    tovre::larkui::MusicPlaylist list;
    if (!list.load(path)) fail("the playlist was not read", path);
    const std::vector<std::string> expected = expected_tracks(bytes);
    if (list.tracks() != expected) fail("other tracks", std::to_string(list.tracks().size()));

    list.set_random(size % 2);
    list.set_fade_in_speed(0.5);
    list.set_fade_out_speed(0.5);
    list.start();
    Lark::MusicInterface* music = app->music();
    std::vector<std::int16_t> mixed(2 * 2048);
    for (int pass = 0; pass < 40; ++pass) {
        app->mixer.mix(mixed.data(), 2048);
        music->update();
        list.update();
        if (list.current_index() < -1 || list.current_index() >= int(list.tracks().size()))
            fail("the current track is outside the list", std::to_string(list.current_index()));
    }
    list.stop();
    music->unload_all_music();
    return 0;
}
