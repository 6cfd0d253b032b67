// A fake sound manager and music interface inside a bare application, for
// the tests of sounds by path, the playlist and the buttons' state sounds.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/app/lark_app.h"
#include "framework/sound/music.h"
#include "framework/sound/sound_files.h"
#include "framework/sound/sound_manager.h"
#include "tovre/file.h"

namespace sound_test {

// A sound instance that only records its state: play stores the loop flag and returns true through
// the comma expression, stop and release clear `playing`, and every volume, pan and pitch call is
// ignored.
struct FakeInstance : Lark::SoundInstance {
    std::string name;
    bool playing = false;
    bool looping = false;
    bool released = false;
    void release() override { released = true, playing = false; }
    void set_base_volume(double) override {}
    void set_base_pan(int) override {}
    void adjust_pitch(double) override {}
    void set_volume(double) override {}
    void set_pan(int) override {}
    bool play(bool loop, bool) override { return looping = loop, playing = true; }
    void stop() override { playing = false; }
    bool is_playing() override { return playing; }
    bool is_released() override { return released; }
    double get_volume() override { return 1; }
};

// Loads a name when "<name>.wav" or its cache file exists on disk.
struct FakeSounds : Lark::SoundManager {
    // The index of a name in `ids` is the sound id handed out for it; entries are only appended,
    // so an id keeps meaning the same name for the object's life.
    std::vector<std::string> ids;
    // Owns every instance handed out; each lives in its own heap object, so the raw pointers
    // returned earlier stay valid as the vector grows.
    std::vector<std::unique_ptr<FakeInstance>> instances;
    bool is_initialized() override { return true; }
    // Every name passed to find_sound_id, in call order, including repeats and names that were not
    // found.
    std::vector<std::string> asked;
    // A known name returns its index without touching the disk; otherwise the name is kept only if
    // "<name>.wav" exists or a non-empty cache path exists, e.g. a first found "click" gets 0, a
    // later found "beep" gets 1, and "click" again gets 0.
    int find_sound_id(const std::string& name) override {
        asked.push_back(name);
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == name) return int(i);
        const std::string cache = Lark::sound_cache_path(name);
        // A miss returns -1 and records nothing in `ids`, so asking again for the same name checks
        // the disk again.
        if (!tovre::file_exists(name + ".wav") && (cache.empty() || !tovre::file_exists(cache))) return -1;
        ids.push_back(name);
        return int(ids.size()) - 1;
    }
    bool load_sound(int, const std::string&) override { return false; }
    void release_sound(int) override {}
    void set_volume(double) override {}
    bool set_base_volume(int, double) override { return false; }
    bool set_base_pan(int, int) override { return false; }
    // Each call makes a new instance, even for the same id; an id outside `ids`, such as the -1
    // from a failed lookup, gives nullptr.
    Lark::SoundInstance* get_sound_instance(int id) override {
        if (id < 0 || id >= int(ids.size())) return nullptr;
        instances.push_back(std::make_unique<FakeInstance>());
        instances.back()->name = ids[std::size_t(id)];
        return instances.back().get();
    }
    void release_sounds() override {}
    void release_instances() override {}
    double get_mixer_volume() override { return 1; }
    void set_mixer_volume(double) override {}
    void update() override {}
    void set_cooperative_window(void*, bool) override {}
    void stop_all_instances() override {}
    int get_free_sound_id() override { return 0; }
    // Counts the names found so far, not the instances made from them.
    int get_loaded_sound_count() override { return int(ids.size()); }
};

// Records every call; a track plays from its fade-in until `end` is called,
// unless its path is in `broken`.
struct FakeMusic : Lark::MusicInterface {
    // The call log compared by tests, one string per call: "load <id> <path>", "unload <id>", "in
    // ..." and "out ...".
    std::vector<std::string> calls;
    // The last path loaded under each id; loading the same id again overwrites it, and a fade on
    // an id never loaded inserts an empty path through operator[].
    std::map<int, std::string> loaded;
    std::set<int> playing;
    std::set<std::string> broken;
    // The call and the path are recorded even for a broken path; only the return value reports the
    // failure.
    bool load_music(int id, const std::string& path) override {
        calls.push_back("load " + std::to_string(id) + " " + path);
        loaded[id] = path;
        return !broken.count(path);
    }
    void unload_music(int id) override { calls.push_back("unload " + std::to_string(id)); }
    // The speed is cut to five characters, e.g. 0.5 becomes "0.500000" from std::to_string and
    // then "0.500".
    void fade_in(int id, int offset, double speed, bool once) override {
        calls.push_back("in " + loaded[id] + " " + std::to_string(offset) + " " + std::to_string(speed).substr(0, 5) +
                        (once ? " once" : " loop"));
        if (!broken.count(loaded[id])) playing.insert(id);
    }
    // Only logs: `playing` is left alone, so a faded-out track counts as playing until `end` is
    // called for its path.
    void fade_out(int id, bool stop, double speed) override {
        calls.push_back("out " + loaded[id] + (stop ? " stop " : " keep ") + std::to_string(speed).substr(0, 5));
    }
    bool is_playing(int id) override { return playing.count(id) > 0; }
    // Stops every id whose loaded path matches, which may be more than one id.
    void end(const std::string& path) {
        for (auto& [id, p] : loaded)
            if (p == path) playing.erase(id);
    }
};

// Makes the music interface a FakeMusic and keeps a raw pointer to it, while ownership passes to
// the caller through the returned unique_ptr; the pointer stays null until the interface is
// created.
class TestApp : public Lark::LarkAppBase {
public:
    FakeMusic* fake_music = nullptr;
    std::unique_ptr<Lark::MusicInterface> create_music_interface() override {
        auto m = std::make_unique<FakeMusic>();
        fake_music = m.get();
        return m;
    }
};

// A bare application with the fake sounds and music installed.
struct SoundApp {
    // The fake manager must be installed before init_sound runs; `music` is copied from the app
    // only after init_sound, and it stays null if no music interface was created by then.
    SoundApp() {
        app.no_sound = true;
        auto s = std::make_unique<FakeSounds>();
        // The raw pointer is taken before std::move hands ownership to the app.
        sounds = s.get();
        app.set_sound_manager(std::move(s));
        app.init_sound();
        music = app.fake_music;
    }
    TestApp app;
    FakeSounds* sounds = nullptr;
    FakeMusic* music = nullptr;
};

}  // namespace sound_test
