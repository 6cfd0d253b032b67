// Music back ends. `MusicInterface` itself plays nothing (sound switched
// off); `MixerMusicInterface` plays songs through the platform's mixer:
// Ogg Vorbis (Tremor), MP3 (libmpg123) and WAV are streamed, and any other
// file is taken as a tracker module (libxmp: MOD, XM, S3M, IT, ...). Songs
// are kept by integer id; each has a volume that update() fades toward 0 or
// toward its maximum by its speed. Volumes are factors 0..1 (a channel
// volume of trunc(v x 100) percent).
//
// The application owns one back end for its lifetime (create_music_interface)
// and calls update() once per update step: that runs the fades. Songs are
// read whole into memory when loaded (through the file source) and decoded
// as they play, so nothing touches files while music plays. Decoding keeps
// about a second ahead of the audio device on a thread of the back end's
// own, so that the music goes on while the main loop stands still (a
// message box, a long load); update() and play() top the streams up too.
// Every operation is made on the main thread; the decoding thread shares
// the songs with it under one lock and never calls SDL.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::audio {
class Mixer;
}

namespace Lark {

class MusicInterface {
public:
    virtual ~MusicInterface() = default;
    virtual bool load_music(int id, const std::string& path) { return (void)id, (void)path, false; }
    // offset: -1 keeps the position, otherwise a byte offset into the decoded
    // 16-bit song (0: the start); for a module, the entry of its order list
    // in the low 16 bits.
    virtual void play_music(int id, int offset, bool no_loop) { (void)id, (void)offset, (void)no_loop; }
    virtual void stop_music(int id) { (void)id; }
    virtual void pause_music(int id) { (void)id; }
    virtual void resume_music(int id) { (void)id; }
    virtual void stop_all_music() {}
    virtual void unload_music(int id) { (void)id; }
    virtual void unload_all_music() {}
    virtual void pause_all_music() {}
    virtual void resume_all_music() {}
    virtual void fade_in(int id, int offset, double speed, bool no_loop) {
        (void)id, (void)offset, (void)speed, (void)no_loop;
    }
    virtual void fade_out(int id, bool stop_when_faded, double speed) {
        (void)id, (void)stop_when_faded, (void)speed;
    }
    virtual void fade_out_all(bool stop_when_faded, double speed) { (void)stop_when_faded, (void)speed; }
    virtual void set_song_volume(int id, double volume) { (void)id, (void)volume; }
    virtual void set_song_max_volume(int id, double volume) { (void)id, (void)volume; }
    virtual bool is_playing(int id) { return (void)id, false; }
    // The global music volume (the user's music setting).
    virtual void set_volume(double volume) { (void)volume; }
    // A module's amplification: 0..1, 0.5 as loaded (the module's own
    // level); 1 doubles it. Nothing for other songs.
    virtual void set_song_amplify(int id, double amplify) { (void)id, (void)amplify; }
    virtual void update() {}
};

class MixerMusicInterface : public MusicInterface {
public:
    // Channel states as the back end reports them.
    static constexpr int state_stopped = 0;
    static constexpr int state_playing = 1;
    static constexpr int state_paused = 3;

    explicit MixerMusicInterface(platform::audio::Mixer& mixer);
    ~MixerMusicInterface() override;

    // "ogg", "mp3" and "wav" (any letter case) are streamed; anything else
    // is loaded as a tracker module. A file that cannot be read or decoded
    // is refused and logged.
    bool load_music(int id, const std::string& path) override;
    void play_music(int id, int offset, bool no_loop) override;
    void stop_music(int id) override;
    void pause_music(int id) override;
    void resume_music(int id) override;
    void stop_all_music() override;
    void unload_music(int id) override;
    void unload_all_music() override;
    void pause_all_music() override;
    void resume_all_music() override;
    void fade_in(int id, int offset, double speed, bool no_loop) override;
    void fade_out(int id, bool stop_when_faded, double speed) override;
    void fade_out_all(bool stop_when_faded, double speed) override;
    void set_song_volume(int id, double volume) override;
    void set_song_max_volume(int id, double volume) override;
    bool is_playing(int id) override;
    void set_volume(double volume) override;
    void set_song_amplify(int id, double amplify) override;
    void update() override;

    // What tests and the developer overlays look at.
    double song_volume(int id) const;
    double song_speed(int id) const;
    int channel_state(int id) const;
    int voice(int id) const;
    double global_volume() const;
    // Tops up every playing song's stream (update() and the decoding thread
    // do it too).
    void feed();

private:
    struct Song;
    Song* find(int id);
    const Song* find(int id) const;
    // The operations behind the public ones, with the lock held.
    void apply(Song& song);
    void start(Song& song, int offset, bool looping);
    void halt(Song& song);
    void stop_song(Song& song);
    int state_of(const Song& song) const;
    void feed_locked();
    void decode_ahead();

    platform::audio::Mixer& mixer_;
    mutable std::mutex mutex_;
    std::map<int, std::unique_ptr<Song>> songs_;
    double global_volume_ = 1.0;
    std::vector<std::int16_t> chunk_;
    bool stopping_ = false;
    std::condition_variable wake_;
    std::thread decoder_;
};

// The application's choice at start-up: no sound gives the silent back end;
// otherwise the mixer back end. FMOD is not in this build: asking for it is
// logged and the mixer back end is used.
std::unique_ptr<MusicInterface> create_music_interface(platform::audio::Mixer* mixer, bool use_fmod);

}  // namespace Lark
