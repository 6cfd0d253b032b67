// Sounds by path and music ids over the application's sound services.
#include "larkui/sound_helpers.h"

#include <algorithm>
#include <map>

#include "framework/app/lark_app.h"
#include "tovre/paths.h"
#include "framework/sound/music.h"
#include "framework/sound/sound_files.h"
#include "framework/sound/sound_manager.h"
#include "tovre/atomic_save.h"
#include "tovre/file.h"
#include "tovre/log.h"

namespace tovre::larkui {

namespace {

// Live sounds keyed by the handle that play_sound returned; next_handle is the next key to hand
// out, starting at 1. An entry is released by whichever of play_sound's sweep, stop_sound or
// stop_all_sounds removes it.
struct PlayingSounds {
    std::map<int, Lark::SoundInstance*> table;
    int next_handle = 1;
};

// Built on the first call as a function-local static, and kept for the rest of the process.
PlayingSounds& playing() {
    static PlayingSounds sounds;
    return sounds;
}

// The next music id. Only load_music_file reads it, and it advances only once a music interface
// exists.
int music_counter = 0;

// Both lookups give null without an application, and every caller checks the result before use.
Lark::SoundManager* sound_manager() {
    Lark::LarkAppBase* app = Lark::the_app();
    return app ? app->get_sound_manager() : nullptr;
}

Lark::MusicInterface* music() {
    Lark::LarkAppBase* app = Lark::the_app();
    return app ? app->music() : nullptr;
}

// Little-endian, low byte first: 0x1234 becomes 0x34, 0x12. put32 does the same over four bytes.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

// Copies exactly four characters, so text must be at least four long; no terminator is written.
void put_text(std::vector<std::uint8_t>& out, const char* text) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(text[i]));
}

}  // namespace

// A percentage becomes a fraction (50 gives 0.5) with no clamping; nothing happens without an
// application.
void set_sfx_volume(int percent) {
    if (Lark::LarkAppBase* app = Lark::the_app()) app->set_sfx_volume(percent * 0.01);
}

void set_music_volume(int percent) {
    if (Lark::LarkAppBase* app = Lark::the_app()) app->set_music_volume(percent * 0.01);
}

// The fields add up to 50 bytes, which matches the reserve. The RIFF size 42 is the 50 bytes less
// the 8 of the RIFF tag and size field, the fmt size 18 covers the seven fields after it, and the
// data chunk holds 4 zero bytes.
std::vector<std::uint8_t> placeholder_sound_file() {
    std::vector<std::uint8_t> out;
    out.reserve(50);
    put_text(out, "RIFF");
    put32(out, 42);
    put_text(out, "WAVE");
    put_text(out, "fmt ");
    put32(out, 18);
    put16(out, 1);
    put16(out, 1);
    put32(out, 22050);
    put32(out, 44100);
    put16(out, 2);
    put16(out, 16);
    put16(out, 0);
    put_text(out, "data");
    put32(out, 4);
    put32(out, 0);
    return out;
}

int play_sound(const std::string& path, bool looping) {
    std::string name = path;
    // Forward slashes become backslashes before the name is split, so "sounds/click.ogg" becomes
    // "sounds\click.ogg".
    std::replace(name.begin(), name.end(), '/', '\\');

    // Finished instances are released and dropped on each call, before the manager check, so
    // playing_sound_count can include sounds that ended since the last play_sound.
    PlayingSounds& sounds = playing();
    for (auto it = sounds.table.begin(); it != sounds.table.end();) {
        if (!it->second->is_playing()) {
            it->second->release();
            it = sounds.table.erase(it);
        } else {
            ++it;
        }
    }

    Lark::SoundManager* manager = sound_manager();
    if (!manager) return 0;
    const std::string folder = Lark::get_directory(name, false);
    // The name is rebuilt as folder, backslash and file name; with no folder it is the file name
    // alone.
    name = (folder.empty() ? std::string() : folder + "\\") + Lark::get_file_name(name, true);

    // -1 means the manager has no sound under this name; the caller gets 0 and nothing plays on
    // this call.
    const int id = manager->find_sound_id(name);
    if (id == -1) {
        // The placeholder goes to the user's sound cache, which the sound
        // manager reads first; a name that could leave it writes nothing.
        const std::string cache = Lark::sound_cache_path(name);
        // An existing cache file is left alone, so the placeholder is written at most once per
        // name.
        if (!cache.empty() && !tovre::file_exists(cache)) {
            Lark::make_directories(Lark::get_directory(cache, false));
            const std::vector<std::uint8_t> bytes = placeholder_sound_file();
            tovre::save_file_atomically(cache, bytes.data(), bytes.size());
        }
        return 0;
    }
    Lark::SoundInstance* instance = manager->get_sound_instance(id);
    if (!instance) return 0;
    const int handle = sounds.next_handle;
    // After INT32_MAX the counter restarts at 1, so 0 is never returned as a handle.
    sounds.next_handle = sounds.next_handle == INT32_MAX ? 1 : sounds.next_handle + 1;
    instance->play(looping, false);
    sounds.table[handle] = instance;
    return handle;
}

// An unknown or already swept handle is ignored. Otherwise the instance is stopped, released and
// forgotten.
void stop_sound(int handle) {
    PlayingSounds& sounds = playing();
    auto it = sounds.table.find(handle);
    if (it == sounds.table.end()) return;
    it->second->stop();
    it->second->release();
    sounds.table.erase(it);
}

void stop_all_sounds() {
    PlayingSounds& sounds = playing();
    for (auto& [handle, instance] : sounds.table) {
        instance->stop();
        instance->release();
    }
    // The map is cleared after the loop rather than erased inside it, which would invalidate the
    // range-for iterator.
    sounds.table.clear();
}

std::size_t playing_sound_count() { return playing().table.size(); }

int load_music_file(const std::string& path) {
    Lark::MusicInterface* m = music();
    if (!m) return -1;
    // The id is taken before loading and returned whatever load_music does with the path.
    const int id = music_counter++;
    m->load_music(id, path);
    return id;
}

void unload_music(int id) {
    if (Lark::MusicInterface* m = music()) m->unload_music(id);
}

// False when there is no music interface.
bool is_music_playing(int id) {
    Lark::MusicInterface* m = music();
    return m && m->is_playing(id);
}

void fade_in_music(int id, int offset, double speed, bool play_once) {
    if (Lark::MusicInterface* m = music()) m->fade_in(id, offset, speed, play_once);
}

void fade_out_music(int id, bool stop_at_silence, double speed) {
    if (Lark::MusicInterface* m = music()) m->fade_out(id, stop_at_silence, speed);
}

}  // namespace tovre::larkui
