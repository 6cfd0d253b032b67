// Audio output service: the in-process mixer and the SDL audio device (see
// audio.h for what it provides and lacks).
#include "platform/audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <SDL.h>

namespace platform::audio {

// Accepts only the formats mix() can read: value_at handles 8- and 16-bit values, the mixer treats
// anything but stereo as mono, and a rate below 1 fails.
bool PcmFormat::valid() const {
    return (channels == 1 || channels == 2) && (bits == 8 || bits == 16) && rate >= 1;
}

std::size_t SampleData::frames() const {
    // block_align is channels × bits / 8, so 16-bit stereo has 4 bytes per frame: 10 bytes give 2
    // frames, and a trailing partial frame is dropped. An align of 0 yields 0 rather than a
    // division by zero.
    const int align = format.block_align();
    return align > 0 ? bytes.size() / static_cast<std::size_t>(align) : 0;
}

float gain_of_volume(std::int32_t hundredths) {
    if (hundredths <= volume_silent) return 0.0f;
    if (hundredths >= 0) return 1.0f;
    return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

namespace {
// mix() works in chunks of at most this many frames, so scratch_ (two floats per frame) is sized
// once and never grows on the audio thread.
constexpr std::size_t scratch_frames = 1024;
}

// A slot of the mixer. `used` marks it occupied, and `generation` counts its reuses so that ids
// handed out before a reuse stop matching in find().
struct Mixer::Voice {
    bool used = false;
    bool stream = false;
    bool playing = false;
    bool looping = false;
    std::uint32_t generation = 0;
    // Sample voices: the data (kept alive by `owner`, dropped on the main thread).
    SampleRef owner;
    const std::uint8_t* bytes = nullptr;
    std::size_t frames = 0;
    int channels = 1;
    int bits = 16;
    // Position in frames, 32.32 fixed point, and the step per output frame.
    std::uint64_t position = 0;
    std::uint64_t step = 0;
    std::uint32_t hz = 0;
    std::int32_t volume = 0;
    std::int32_t pan = 0;
    float linear = 1.0f;
    float gain_left = 1.0f;
    float gain_right = 1.0f;
    // Stream voices: a ring of frames; read and write counts grow forever.
    std::vector<std::int16_t> ring;
    std::size_t ring_frames = 0;
    std::uint64_t written = 0;
    std::uint64_t read = 0;
    bool ended = false;
};

// At least one slot is kept even for a zero or negative count; scratch_ holds one chunk of
// interleaved stereo floats.
Mixer::Mixer(int voice_count) : voices_(static_cast<std::size_t>(std::max(voice_count, 1))),
                                scratch_(scratch_frames * 2) {}

Mixer::~Mixer() = default;

// An id keeps the slot in its low 16 bits and the generation above them: id 0x30005 is slot 5,
// generation 3. Negative ids fail, and so does an id whose slot is free or has since been reused
// under a newer generation.
Mixer::Voice* Mixer::find(int voice) {
    const std::size_t slot = static_cast<std::size_t>(voice) & 0xFFFF;
    if (voice < 0 || slot >= voices_.size()) return nullptr;
    Voice& v = voices_[slot];
    if (!v.used || v.generation != (static_cast<std::uint32_t>(voice) >> 16)) return nullptr;
    return &v;
}

const Mixer::Voice* Mixer::find(int voice) const { return const_cast<Mixer*>(this)->find(voice); }

// Pan attenuates only the opposite side: pan 600 multiplies left by about 0.501 and leaves right
// at full, and pan 10000 silences left. mix() reads only these cached gains, so this must run
// after every change of volume, pan or linear gain.
void Mixer::update_gains(Voice& v) {
    const float g = gain_of_volume(v.volume) * v.linear;
    v.gain_left = g * (v.pan > 0 ? gain_of_volume(-v.pan) : 1.0f);
    v.gain_right = g * (v.pan < 0 ? gain_of_volume(v.pan) : 1.0f);
}

namespace {
// At 44100 Hz the step is exactly 1 << 32, one source frame per output frame; at 100000 Hz it is
// about 2.27 frames. Frequencies up to 100000 shifted by 32 still fit in 64 bits.
std::uint64_t step_of(std::uint32_t hz) {
    return (static_cast<std::uint64_t>(hz) << 32) / static_cast<std::uint64_t>(output_rate);
}
}  // namespace

// Puts a voice made outside the lock into a free slot (a move: nothing is
// allocated or freed under the lock); -1 when every slot is in use.
int Mixer::install(Voice& fresh) {
    // Step and gains are computed before locking, so the lock covers only the search and the move.
    fresh.used = true;
    fresh.step = step_of(fresh.hz);
    update_gains(fresh);
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < voices_.size(); ++i) {
        Voice& v = voices_[i];
        if (v.used) continue;
        // The generation is kept to 15 bits so that (generation << 16) | slot stays non-negative
        // and never collides with -1; it wraps after 32768 reuses of a slot.
        fresh.generation = (v.generation + 1) & 0x7FFF;
        v = std::move(fresh);
        return static_cast<int>((v.generation << 16) | i);
    }
    return -1;
}

// `bytes` points into the shared buffer, which `owner` keeps alive. The fields are read before
// `data` is moved into owner, after which `data` is empty. A 200000 Hz sample is clamped and plays
// at 100000.
int Mixer::create_voice(SampleRef data) {
    if (!data || !data->format.valid()) return -1;
    Voice v;
    v.bytes = data->bytes.data();
    v.frames = data->frames();
    v.channels = data->format.channels;
    v.bits = data->format.bits;
    v.hz = std::clamp<std::uint32_t>(static_cast<std::uint32_t>(data->format.rate), min_frequency, max_frequency);
    v.owner = std::move(data);
    return install(v);
}

int Mixer::create_stream(int channels, int rate, std::size_t capacity_frames) {
    if ((channels != 1 && channels != 2) || rate < 1 || capacity_frames == 0) return -1;
    Voice v;
    v.stream = true;
    // The ring starts zeroed with capacity × channels values; stream frames are always 16-bit.
    v.ring.assign(capacity_frames * static_cast<std::size_t>(channels), 0);
    v.ring_frames = capacity_frames;
    v.channels = channels;
    v.bits = 16;
    v.hz = std::clamp<std::uint32_t>(static_cast<std::uint32_t>(rate), min_frequency, max_frequency);
    return install(v);
}

// The sample reference and the ring are swapped into locals and the slot reset under the lock. The
// generation survives the reset, so the next install gives a higher one and the destroyed id stops
// matching.
void Mixer::destroy_voice(int voice) {
    SampleRef dropped;
    std::vector<std::int16_t> ring;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Voice* v = find(voice);
        if (!v) return;
        dropped.swap(v->owner);
        ring.swap(v->ring);
        const std::uint32_t generation = v->generation;
        *v = Voice{};
        v->generation = generation;
    }
    // The data and the ring are freed here, outside the lock.
}

void Mixer::set_volume(int voice, std::int32_t hundredths) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Voice* v = find(voice)) {
        // Clamped to -10000..0, so volume alone never raises the gain above 1.
        v->volume = std::clamp<std::int32_t>(hundredths, volume_silent, 0);
        update_gains(*v);
    }
}

void Mixer::set_pan(int voice, std::int32_t pan) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Voice* v = find(voice)) {
        v->pan = std::clamp<std::int32_t>(pan, pan_left, pan_right);
        update_gains(*v);
    }
}

void Mixer::set_linear_gain(int voice, float gain) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Voice* v = find(voice)) {
        // A negative gain becomes 0; there is no upper cap.
        v->linear = std::max(gain, 0.0f);
        update_gains(*v);
    }
}

void Mixer::set_frequency(int voice, std::uint32_t hz) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Voice* v = find(voice)) {
        v->hz = std::clamp(hz, min_frequency, max_frequency);
        // The position is kept, so a pitch change continues from the same point.
        v->step = step_of(v->hz);
    }
}

std::uint32_t Mixer::frequency(int voice) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Voice* v = find(voice);
    return v ? v->hz : 0;
}

// The position is not reset: a one-shot voice that reached its end was already rewound to 0 by
// mix().
bool Mixer::play(int voice, bool looping) {
    std::lock_guard<std::mutex> lock(mutex_);
    Voice* v = find(voice);
    if (!v) return false;
    v->playing = true;
    v->looping = looping;
    return true;
}

void Mixer::pause(int voice) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Voice* v = find(voice)) v->playing = false;
}

void Mixer::set_position(int voice, std::size_t frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    Voice* v = find(voice);
    if (!v || v->stream) return;
    // A frame beyond the end is clamped to `frames`, which mix() then treats as the end (stop or
    // wrap); any fraction is cleared. Stream voices are ignored.
    v->position = static_cast<std::uint64_t>(std::min(frame, v->frames)) << 32;
}

std::size_t Mixer::position(int voice) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Voice* v = find(voice);
    return v && !v->stream ? static_cast<std::size_t>(v->position >> 32) : 0;
}

bool Mixer::is_playing(int voice) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Voice* v = find(voice);
    return v && v->playing;
}

std::size_t Mixer::stream_space(int voice) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Voice* v = find(voice);
    if (!v || !v->stream) return 0;
    // written - read never exceeds ring_frames because write_stream takes at most this space.
    return v->ring_frames - static_cast<std::size_t>(v->written - v->read);
}

std::size_t Mixer::stream_queued(int voice) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Voice* v = find(voice);
    if (!v || !v->stream) return 0;
    return static_cast<std::size_t>(v->written - v->read);
}

// Copies in at most two runs, up to the ring's end and then from its start. Example: ring of 8,
// written 6, read 2, 5 frames offered: space is 4, so runs of 2 at index 6 and 2 at index 0 are
// copied. Frames beyond the space are not taken; the caller must offer them again.
std::size_t Mixer::write_stream(int voice, const std::int16_t* samples, std::size_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    Voice* v = find(voice);
    if (!v || !v->stream) return 0;
    const std::size_t space = v->ring_frames - static_cast<std::size_t>(v->written - v->read);
    const std::size_t n = std::min(frames, space);
    const std::size_t ch = static_cast<std::size_t>(v->channels);
    for (std::size_t done = 0; done < n;) {
        const std::size_t at = static_cast<std::size_t>((v->written + done) % v->ring_frames);
        const std::size_t run = std::min(n - done, v->ring_frames - at);
        std::memcpy(&v->ring[at * ch], samples + done * ch, run * ch * sizeof(std::int16_t));
        done += run;
    }
    v->written += n;
    if (n > 0) v->ended = false;
    return n;
}

void Mixer::clear_stream(int voice) {
    std::lock_guard<std::mutex> lock(mutex_);
    Voice* v = find(voice);
    if (!v || !v->stream) return;
    // Dropping queued frames by moving read up to written keeps both counts growing and the ring
    // untouched.
    v->read = v->written;
    v->position = 0;
    v->ended = false;
}

void Mixer::end_stream(int voice) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the stream branch of mix() reads `ended`.
    if (Voice* v = find(voice)) v->ended = true;
}

void Mixer::set_output_volume(std::uint32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Values above 65535 are capped.
    output_volume_ = std::min<std::uint32_t>(value, 65535);
}

std::uint32_t Mixer::output_volume() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_volume_;
}

namespace {

// One value of a sample voice as a float in -32768..32767.
inline float value_at(const std::uint8_t* bytes, int bits, std::size_t index) {
    // 8-bit values are unsigned around 128 and scaled by 256: 0 gives -32768 and 255 gives 32512.
    // 16-bit values are assembled little-endian byte by byte, independent of host order; `index`
    // counts values, not frames.
    if (bits == 8) return static_cast<float>((static_cast<int>(bytes[index]) - 128) * 256);
    const std::uint8_t* p = bytes + index * 2;
    return static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8))));
}

}  // namespace

// Holds the mutex for the whole call. Voices are summed in float, so their total may exceed the
// 16-bit range before the master volume and the final clamp.
void Mixer::mix(std::int16_t* out, std::size_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    const float master = static_cast<float>(output_volume_) / 65535.0f;
    while (frames > 0) {
        const std::size_t n = std::min(frames, scratch_frames);
        std::fill(scratch_.begin(), scratch_.begin() + static_cast<std::ptrdiff_t>(n * 2), 0.0f);
        for (Voice& v : voices_) {
            if (!v.used || !v.playing) continue;
            const float gl = v.gain_left, gr = v.gain_right;
            const std::size_t ch = static_cast<std::size_t>(v.channels);
            for (std::size_t i = 0; i < n && v.playing; ++i) {
                // The end is checked before reading, so the frame index is always below `frames`.
                // Looping wraps by modulo and keeps the overshoot: with 100 frames, position 101.5
                // becomes 1.5.
                if (!v.stream && (v.position >> 32) >= v.frames) {
                    if (!v.looping || v.frames == 0) {
                        // The end of a one-shot sound: stopped, back at the start.
                        v.playing = false;
                        v.position = 0;
                        break;
                    }
                    v.position %= static_cast<std::uint64_t>(v.frames) << 32;
                }
                const float frac = static_cast<float>(v.position & 0xFFFFFFFFu) / 4294967296.0f;
                float l0, r0, l1, r1;
                if (!v.stream) {
                    const std::size_t frame = static_cast<std::size_t>(v.position >> 32);
                    std::size_t next = frame + 1;
                    // The last frame interpolates towards frame 0 when looping, and otherwise
                    // towards itself.
                    const bool has_next = next < v.frames || v.looping;
                    if (next >= v.frames) next = 0;
                    l0 = value_at(v.bytes, v.bits, frame * ch);
                    r0 = ch == 2 ? value_at(v.bytes, v.bits, frame * ch + 1) : l0;
                    l1 = has_next ? value_at(v.bytes, v.bits, next * ch) : l0;
                    r1 = has_next ? (ch == 2 ? value_at(v.bytes, v.bits, next * ch + 1) : l1) : r0;
                    v.position += v.step;
                } else {
                    const std::uint64_t queued = v.written - v.read;
                    // Breaking leaves the rest of this chunk silent for the voice.
                    if (queued == 0) {
                        // Ran dry: a finished stream stops; otherwise it waits.
                        if (v.ended) v.playing = false;
                        break;
                    }
                    const std::size_t at = static_cast<std::size_t>(v.read % v.ring_frames);
                    const std::size_t next = static_cast<std::size_t>((v.read + 1) % v.ring_frames);
                    // With only one frame queued, that frame is held instead of reading an
                    // unwritten slot.
                    const bool has_next = queued > 1;
                    l0 = v.ring[at * ch];
                    r0 = ch == 2 ? v.ring[at * ch + 1] : l0;
                    l1 = has_next ? v.ring[next * ch] : l0;
                    r1 = has_next ? (ch == 2 ? v.ring[next * ch + 1] : l1) : r0;
                    // A stream's position is only the fraction within its
                    // current frame; whole frames leave the ring.
                    const std::uint64_t pos = (v.position & 0xFFFFFFFFu) + v.step;
                    // read advances by the whole frames crossed, capped so it never passes
                    // written. For example, a fraction of 0.75 plus a step of 1.5 gives 2.25: read
                    // moves on 2 and the fraction becomes 0.25.
                    v.read += std::min<std::uint64_t>(pos >> 32, queued);
                    v.position = pos & 0xFFFFFFFFu;
                }
                // Linear interpolation: l0 100, l1 200 and frac 0.25 give 125.
                scratch_[i * 2] += (l0 + (l1 - l0) * frac) * gl;
                scratch_[i * 2 + 1] += (r0 + (r1 - r0) * frac) * gr;
            }
        }
        for (std::size_t i = 0; i < n * 2; ++i) {
            const float s = scratch_[i] * master;
            // The rounded value is clipped to the int16 range.
            out[i] = static_cast<std::int16_t>(std::clamp(std::lround(s), -32768L, 32767L));
        }
        out += n * 2;
        frames -= n;
    }
}

// ---------------------------------------------------------------- device

namespace {

void audio_callback(void* user, Uint8* stream, int len) {
    auto* mixer = static_cast<Mixer*>(user);
    // SDL passes `len` in bytes, so dividing by 2 bytes × 2 channels gives stereo frames; `user`
    // is the mixer given to open().
    mixer->mix(reinterpret_cast<std::int16_t*>(stream),
               static_cast<std::size_t>(len) / (sizeof(std::int16_t) * output_channels));
}

}  // namespace

AudioDevice::~AudioDevice() { close(); }

// Closes any earlier device first, so each open device holds one audio subsystem init, released by
// close() or by the failure paths here. The mixer is used by pointer from the audio thread and
// must outlive the open device.
bool AudioDevice::open(Mixer& mixer, const std::string& driver, const std::string& disk_file) {
    close();
    error_.clear();
    // An explicit choice overrides the environment; otherwise the
    // environment (SDL_AUDIODRIVER, SDL_DISKAUDIOFILE) decides.
    if (!driver.empty()) SDL_SetHintWithPriority("SDL_AUDIODRIVER", driver.c_str(), SDL_HINT_OVERRIDE);
    else SDL_ResetHint("SDL_AUDIODRIVER");
    // The disk driver reads its file name from the environment.
    if (!disk_file.empty()) SDL_setenv("SDL_DISKAUDIOFILE", disk_file.c_str(), 1);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error_ = std::string("no audio driver: ") + SDL_GetError();
        return false;
    }
    const char* current = SDL_GetCurrentAudioDriver();
    // The driver name is compared case-insensitively; a different driver than the one asked for is
    // a failure.
    if (!driver.empty() && (!current || SDL_strcasecmp(current, driver.c_str()) != 0)) {
        error_ = "audio driver " + driver + " is not the one in use";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = output_rate;
    want.format = AUDIO_S16SYS;
    want.channels = output_channels;
    // 1024 frames per callback, one scratch chunk, although mix() accepts any size.
    want.samples = 1024;
    want.callback = audio_callback;
    want.userdata = &mixer;
    SDL_AudioSpec have;
    // No changes allowed: SDL converts to whatever the device really takes.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        error_ = std::string("no audio device: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    device_ = id;
    mixer_ = &mixer;
    // Unpausing starts the callbacks; from here mix() runs on SDL's audio thread.
    SDL_PauseAudioDevice(id, 0);
    return true;
}

void AudioDevice::close() {
    // Does nothing when not open. Closing the device stops the callbacks before the subsystem is
    // released.
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
    mixer_ = nullptr;
}

std::string AudioDevice::driver() const {
    if (device_ == 0) return {};
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "";
}

}  // namespace platform::audio
