// Sound effects: up to 256 loaded sounds (decoded once into memory) played
// as up to 32 independent instances, each with its own volume, pan, pitch
// and play state.
//
// `SoundManager` and `SoundInstance` are the interfaces the application and
// the game use; `DSoundManager` and `DSoundInstance` implement them on the
// platform's in-process mixer (one mixer voice per playing copy, sharing the
// sound's decoded PCM). The application owns one manager for its lifetime:
// it makes the audio output (audio_output.h), creates the manager on its
// mixer, passes the user's effect volume to set_volume() and the system
// mixer volume to set_mixer_volume(). Sounds are loaded by name (no
// extension): the sound cache in the writable data folder first, then
// name + ".wav", ".ogg", ".au" (sound_files.h). Everything runs on the main
// thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/sound/sound_files.h"

namespace platform::audio {
class Mixer;
}

namespace Lark {

// The volume of an instance in hundredths of a decibel for the product p of
// the master, instance and base volumes: trunc((log10(9 p + 1) - 1) x 2333),
// and -10000 (silence) below -2000. 1 gives 0, 0.5 gives -605, 0.1 gives
// -1682, 0.04 and below are silent; above 1 stays at 0.
std::int32_t sound_volume_hundredths(double p);

class SoundInstance {
public:
    virtual ~SoundInstance() = default;
    // Stops; the instance is then finished for good.
    virtual void release() = 0;
    virtual void set_base_volume(double volume) = 0;
    virtual void set_base_pan(int pan) = 0;
    // Plays at the start frequency x 2^(semitones/12), clamped to 100..100000 Hz.
    virtual void adjust_pitch(double semitones) = 0;
    virtual void set_volume(double volume) = 0;
    // -10000 (left) .. 10000 (right), added to the base pan.
    virtual void set_pan(int pan) = 0;
    // Plays from the start; false for a silent instance.
    virtual bool play(bool looping, bool auto_release) = 0;
    // Stops, rewinds and clears auto release.
    virtual void stop() = 0;
    virtual bool is_playing() = 0;
    // A finished auto-release instance releases itself here.
    virtual bool is_released() = 0;
    virtual double get_volume() = 0;
};

class SoundManager {
public:
    virtual ~SoundManager() = default;
    virtual bool is_initialized() = 0;
    // The id of a loaded (or once asked-for) name; otherwise loads it into
    // the highest free id. -1 on failure or when all ids are in use.
    virtual int find_sound_id(const std::string& name) = 0;
    virtual bool load_sound(int id, const std::string& name) = 0;
    virtual void release_sound(int id) = 0;
    // The master volume, a factor on every instance.
    virtual void set_volume(double volume) = 0;
    virtual bool set_base_volume(int id, double volume) = 0;
    virtual bool set_base_pan(int id, int pan) = 0;
    // A new instance of a loaded sound (owned by the manager); null when the
    // id has no sound or all 32 instances are in use.
    virtual SoundInstance* get_sound_instance(int id) = 0;
    virtual void release_sounds() = 0;
    virtual void release_instances() = 0;
    // The system mixer's wave-out volume, 0..1.
    virtual double get_mixer_volume() = 0;
    virtual void set_mixer_volume(double volume) = 0;
    // Nothing to do here (kept for the interface's users).
    virtual void update() = 0;
    // A window to play for; without meaning here.
    virtual void set_cooperative_window(void* window, bool windowed) = 0;
    virtual void stop_all_instances() = 0;
    virtual int get_free_sound_id() = 0;
    virtual int get_loaded_sound_count() = 0;
};

class DSoundManager;

class DSoundInstance : public SoundInstance {
public:
    // A silent instance when `data` is null (or no voice could be had).
    DSoundInstance(DSoundManager* manager, SoundDataPtr data);
    ~DSoundInstance() override;

    void release() override;
    void set_base_volume(double volume) override;
    void set_base_pan(int pan) override;
    void adjust_pitch(double semitones) override;
    void set_volume(double volume) override;
    void set_pan(int pan) override;
    bool play(bool looping, bool auto_release) override;
    void stop() override;
    bool is_playing() override;
    bool is_released() override;
    double get_volume() override { return volume_; }

    // The volume formula again (the master volume changed).
    void apply_volume();
    // The id of the manager's sound it plays (-1: none known).
    void set_sound_id(int id) { sound_id_ = id; }
    // The mixer voice (-1 for a silent instance) and its start frequency.
    int voice() const { return voice_; }
    std::uint32_t start_frequency() const { return start_frequency_; }
    bool auto_release() const { return auto_release_; }
    void set_auto_release(bool value) { auto_release_ = value; }

private:
    DSoundManager* manager_;
    platform::audio::Mixer* mixer_ = nullptr;
    int voice_ = -1;
    int sound_id_ = -1;
    bool auto_release_ = false;
    bool has_played_ = false;
    bool released_ = false;
    int base_pan_ = 0;
    double base_volume_ = 1.0;
    int pan_ = 0;
    double volume_ = 1.0;
    std::uint32_t start_frequency_ = 44100;
};

class DSoundManager : public SoundManager {
public:
    static constexpr int max_sounds = 256;
    static constexpr int max_instances = 32;

    // `mixer` null: no sound device; every sound loads as nothing and every
    // instance is silent. `decode_through_fmod` asks for MP3 decoding, which
    // this build does not have: it is logged once and ignored.
    DSoundManager(platform::audio::Mixer* mixer, bool decode_through_fmod);
    ~DSoundManager() override;

    bool is_initialized() override { return mixer_ != nullptr; }
    int find_sound_id(const std::string& name) override;
    bool load_sound(int id, const std::string& name) override;
    void release_sound(int id) override;
    void set_volume(double volume) override;
    bool set_base_volume(int id, double volume) override;
    bool set_base_pan(int id, int pan) override;
    SoundInstance* get_sound_instance(int id) override;
    void release_sounds() override;
    void release_instances() override;
    double get_mixer_volume() override;
    void set_mixer_volume(double volume) override;
    void update() override {}
    void set_cooperative_window(void*, bool) override {}
    void stop_all_instances() override;
    int get_free_sound_id() override;
    int get_loaded_sound_count() override;

    double master_volume() const { return master_volume_; }
    platform::audio::Mixer* mixer() const { return mixer_; }
    // What an id holds (tests and the developer overlays look).
    const std::string& sound_name(int id) const;
    SoundDataPtr sound_data(int id) const;
    // How many times an instance of the id's sound began to play since the
    // sound was loaded: the record of what played.
    std::uint32_t play_count(int id) const;

private:
    friend class DSoundInstance;
    bool valid_id(int id) const { return id >= 0 && id < max_sounds; }
    // An instance of the id's sound began to play.
    void count_play(int id);

    platform::audio::Mixer* mixer_;
    std::array<SoundDataPtr, max_sounds> buffers_{};
    std::array<std::string, max_sounds> names_{};
    std::array<double, max_sounds> base_volumes_{};
    std::array<int, max_sounds> base_pans_{};
    std::array<std::uint32_t, max_sounds> play_counts_{};
    std::array<std::unique_ptr<DSoundInstance>, max_instances> instances_{};
    double master_volume_ = 1.0;
    std::uint32_t last_sweep_ = 0;
    double mixer_volume_ = 1.0;  // without a mixer
};

}  // namespace Lark
