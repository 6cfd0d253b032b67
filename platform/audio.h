// Audio output service: an in-process mixer of PCM voices and the SDL audio
// device it plays through (44100 Hz, signed 16-bit, stereo).
//
// The mixer stands in for a sound card's hardware buffers: a voice plays a
// block of PCM (8-bit unsigned or 16-bit signed, mono or stereo, any rate
// 100..100000 Hz) with a volume in hundredths of a decibel (-10000 silent),
// a pan in the same units (-10000 left only .. 10000 right only), a
// frequency, looping and a play position; a stream voice plays frames that
// the main thread keeps writing into its ring. The system mixer's wave-out
// volume (0..65535) is kept here in-process and scales the whole output.
//
// Threads: the main thread changes voices; SDL's audio thread calls mix().
// Both take one mutex, which the main thread holds only for a few field
// writes (or one bounded copy into a stream's ring), so the audio callback
// never waits long. Nothing in mix() allocates, frees or touches files:
// sample data is shared with the caller, who keeps it alive while a voice
// refers to it (the mixer holds its own reference and drops it on the main
// thread when the voice is destroyed).
//
// What it lacks compared with a sound card: no hardware voices, no 3D
// positioning, no effects; resampling is linear; the wave-out volume is not
// the desktop's volume. Without an audio device the mixer still runs (tests
// call mix() directly) and nothing is heard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::audio {

constexpr int output_rate = 44100;
constexpr int output_channels = 2;

constexpr std::int32_t volume_silent = -10000;  // hundredths of a decibel
constexpr std::int32_t pan_left = -10000;
constexpr std::int32_t pan_right = 10000;
constexpr std::uint32_t min_frequency = 100;
constexpr std::uint32_t max_frequency = 100000;

struct PcmFormat {
    int channels = 1;   // 1 or 2
    int rate = 22050;   // frames per second
    int bits = 16;      // 8 (unsigned) or 16 (signed, little-endian)
    int block_align() const { return channels * bits / 8; }
    bool valid() const;
};

// Decoded PCM: the format and its bytes (whole frames).
struct SampleData {
    PcmFormat format;
    std::vector<std::uint8_t> bytes;
    std::size_t frames() const;
};
using SampleRef = std::shared_ptr<const SampleData>;

// Linear gain of a volume in hundredths of a decibel (0 for -10000 and below).
float gain_of_volume(std::int32_t hundredths);

class Mixer {
public:
    explicit Mixer(int voice_count = 64);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // ---- voices (main thread). A voice id is valid until destroyed; every
    // call with an invalid id does nothing (or answers false / 0).

    // A stopped voice over `data` at its own rate, volume 0, pan 0, at
    // position 0; -1 when data is null or invalid, or every slot is in use.
    int create_voice(SampleRef data);
    // A stopped stream voice: frames of `channels` 16-bit values at `rate`,
    // written by write_stream into a ring of `capacity_frames` frames.
    int create_stream(int channels, int rate, std::size_t capacity_frames);
    void destroy_voice(int voice);

    void set_volume(int voice, std::int32_t hundredths);
    void set_pan(int voice, std::int32_t pan);
    // A further linear factor (music volumes); 1 by default.
    void set_linear_gain(int voice, float gain);
    void set_frequency(int voice, std::uint32_t hz);  // clamped to 100..100000
    std::uint32_t frequency(int voice) const;
    // Starts (or resumes) from the current position.
    bool play(int voice, bool looping);
    // Stops and keeps the position.
    void pause(int voice);
    // Play position in frames (sample voices).
    void set_position(int voice, std::size_t frame);
    std::size_t position(int voice) const;
    bool is_playing(int voice) const;

    // ---- streams (main thread)

    // Frames that fit into the ring now.
    std::size_t stream_space(int voice) const;
    // Frames waiting in the ring.
    std::size_t stream_queued(int voice) const;
    // Appends up to `frames` frames (interleaved int16); the number taken.
    std::size_t write_stream(int voice, const std::int16_t* samples, std::size_t frames);
    // Empties the ring.
    void clear_stream(int voice);
    // After the last frame has been written: the voice stops once the ring
    // runs dry (instead of waiting for more). Writing clears the mark.
    void end_stream(int voice);

    // ---- the system mixer's wave-out volume, 0..65535 (65535 at start)
    void set_output_volume(std::uint32_t value);
    std::uint32_t output_volume() const;

    // ---- audio thread: writes `frames` stereo frames of the mix to `out`.
    void mix(std::int16_t* out, std::size_t frames);

private:
    struct Voice;
    void update_gains(Voice& v);
    int install(Voice& fresh);
    Voice* find(int voice);
    const Voice* find(int voice) const;

    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    std::vector<float> scratch_;  // allocated once; used only by mix()
    std::uint32_t output_volume_ = 65535;
};

// The SDL audio device playing one mixer. SDL's audio driver is chosen by
// SDL_AUDIODRIVER as usual ("dummy" plays into nothing; "disk" writes the
// raw output to the file named by SDL_DISKAUDIOFILE).
class AudioDevice {
public:
    AudioDevice() = default;
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Opens the default output and starts calling mixer.mix(). `driver`
    // (optional) asks for one SDL audio driver by name; `disk_file` names the
    // output file of the "disk" driver. False (with error()) when there is
    // no audio device; the mixer then simply goes unheard.
    bool open(Mixer& mixer, const std::string& driver = "", const std::string& disk_file = "");
    void close();
    bool is_open() const { return device_ != 0; }
    // The SDL audio driver in use ("" when closed).
    std::string driver() const;
    const std::string& error() const { return error_; }

private:
    std::uint32_t device_ = 0;
    Mixer* mixer_ = nullptr;
    std::string error_;
};

}  // namespace platform::audio
