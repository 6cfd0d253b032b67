// Music back ends: the silent one and the streaming one on the mixer.
#include "framework/sound/music.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <vector>

#include "framework/sound/music_decoders.h"
#include "framework/sound/sound_files.h"
#include "framework/util/read_source.h"
#include "platform/audio.h"
#include "platform/fs.h"
#include "tovre/log.h"

namespace Lark {

namespace {

// Created on first use and never freed, so the reference it returns stays valid for the rest of
// the program, including during static destruction.
const tovre::LogChannel& music_log() {
    static const tovre::LogChannel* channel = new tovre::LogChannel("Lark.Music", tovre::log_warning);
    return *channel;
}

// The most bytes load_music reads from one file (256 << 20, which is 256 MiB), given to read_all
// as its limit.
constexpr std::size_t max_music_file_bytes = 256u << 20;
// The most frames asked of a source per read. chunk_ holds twice this many int16 values, which is
// one chunk of stereo: 4096 frames × 2 channels = 8192 values.
constexpr std::size_t feed_chunk_frames = 4096;
// How often the decoding thread tops the streams up (each holds a second).
constexpr auto decode_period = std::chrono::milliseconds(40);

// A song's decoded frames, piece by piece.
class SongSource {
public:
    // The looping and offset rules live in SongSource; each subclass supplies the decoding.
    virtual ~SongSource() = default;
    virtual int channels() const = 0;
    virtual int rate() const = 0;
    // Up to max_frames frames of interleaved int16: the count, 0 at the end, -1 on an error.
    virtual long read(std::int16_t* out, std::size_t max_frames) = 0;
    // Where play starts, from an offset as play_music takes it: a byte
    // offset into the decoded 16-bit song (0 and below: the start).
    virtual bool start_at(int offset) {
        // Converts a byte offset into a frame index. Each frame is channels × 2 bytes, so a stereo
        // offset of 44100 gives frame 11025, and any offset of 0 or less gives frame 0.
        const std::int64_t frame = offset > 0 ? offset / (channels() * 2) : 0;
        return seek(frame);
    }
    // After read() answered 0 for a looping song: the next time through.
    virtual bool next_pass() { return seek(0); }
    // Only ModuleSongSource answers true. set_song_amplify ignores every other song.
    virtual bool is_module() const { return false; }

protected:
    // Moves the read position to a frame index. The default start_at and next_pass are built on
    // it; false means the position was refused.
    virtual bool seek(std::int64_t frame) = 0;
};

// A stream decoder over a file's bytes (OggDecoder, Mp3Decoder) as a song.
template <class Decoder>
class StreamSongSource : public SongSource {
public:
    // The bytes are moved into the decoder, because the decoder reads from them while the song
    // plays.
    bool open(std::vector<std::uint8_t> bytes) { return decoder_.open(std::move(bytes)); }
    int channels() const override { return decoder_.channels(); }
    int rate() const override { return decoder_.rate(); }
    long read(std::int16_t* out, std::size_t max_frames) override { return decoder_.read(out, max_frames); }

private:
    // Forwards the frame index unchanged to the decoder.
    bool seek(std::int64_t frame) override { return decoder_.seek(frame); }
    Decoder decoder_;
};

// A tracker module: an offset names an entry of its order list, and a
// looping module goes on as the module itself continues.
class ModuleSongSource : public SongSource {
public:
    // Hands libxmp a pointer and size over the caller's vector.
    bool open(const std::vector<std::uint8_t>& bytes) { return decoder_.open(bytes.data(), bytes.size()); }
    int channels() const override { return decoder_.channels(); }
    int rate() const override { return decoder_.rate(); }
    long read(std::int16_t* out, std::size_t max_frames) override { return decoder_.read(out, max_frames); }
    // A negative offset starts at order entry 0. Otherwise only the low 16 bits are used, so an
    // offset of 0x10003 selects order entry 3.
    bool start_at(int offset) override { return decoder_.seek_order(offset < 0 ? 0 : offset & 0xFFFF); }
    // Always answers true, so feed_locked keeps reading. The decoder either lets the paused pass
    // go on or, if the module stopped by itself, restarts it from order 0.
    bool next_pass() override {
        decoder_.next_pass();
        return true;
    }
    bool is_module() const override { return true; }

private:
    // Never reached through start_at or next_pass, because this class overrides both.
    bool seek(std::int64_t) override { return false; }
    ModuleDecoder decoder_;
};

// Plays a WAV decoded whole into memory; frame_ is the read position in frames.
class WavSongSource : public SongSource {
public:
    explicit WavSongSource(SoundDataPtr data) : data_(std::move(data)) {}
    int channels() const override { return data_->format.channels; }
    int rate() const override { return data_->format.rate; }
    long read(std::int16_t* out, std::size_t max_frames) override {
        // Does not underflow: seek keeps frame_ ≤ frames(), and each read advances it by at most
        // the frames that remain. At the end n is 0, which signals the end of the song.
        const std::size_t n = std::min(max_frames, data_->frames() - frame_);
        const std::size_t values = n * static_cast<std::size_t>(channels());
        const std::size_t first = frame_ * static_cast<std::size_t>(channels());
        const std::uint8_t* b = data_->bytes.data();
        for (std::size_t i = 0; i < values; ++i) {
            const std::size_t k = first + i;
            // 8-bit samples are unsigned, so they are centred and scaled: 255 → 127 × 256 = 32512,
            // and 0 → -32768. 16-bit samples are little-endian: the bytes 0x34, 0x12 give 0x1234,
            // and 0xFFFF becomes -1 through the int16 cast.
            out[i] = data_->format.bits == 8
                         ? static_cast<std::int16_t>((b[k] - 128) * 256)
                         : static_cast<std::int16_t>(static_cast<std::uint16_t>(b[k * 2] | (b[k * 2 + 1] << 8)));
        }
        frame_ += n;
        return static_cast<long>(n);
    }

private:
    bool seek(std::int64_t frame) override {
        // frame == frames() is accepted. It places the position at the end, and the next read
        // returns 0.
        if (frame < 0 || static_cast<std::uint64_t>(frame) > data_->frames()) return false;
        frame_ = static_cast<std::size_t>(frame);
        return true;
    }
    SoundDataPtr data_;
    std::size_t frame_ = 0;
};

// Returns the lowercased text after the last dot of the file name. A dot inside a directory name
// does not count, so "music/Theme.OGG" gives "ogg" and "dir.v2/theme" gives "".
std::string lower_extension(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t sep = path.find_last_of("/\\");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
    std::string e = path.substr(dot + 1);
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

// A channel volume: trunc(v x 100) percent, 0..100.
double channel_gain(double v) { return std::clamp(std::trunc(v * 100.0), 0.0, 100.0) / 100.0; }

}  // namespace

// One loaded song. Each is owned by songs_ and only touched with mutex_ held.
struct MixerMusicInterface::Song {
    std::unique_ptr<SongSource> source;
    // The mixer stream voice, set by load_music. It stays -1 only on the failure path.
    int voice = -1;
    // The fade level. update() moves it by speed and keeps it within 0..maximum. Until play_music
    // or a fade raises it, a new song is silent.
    double volume = 0.0;
    // Added to volume on each update(): positive fades in, negative fades out, and 0 means no
    // fade.
    double speed = 0.0;
    // The ceiling that fades and play_music bring the volume up to.
    double maximum = 1.0;
    double amplify = 1.0;  // a module's level factor (0.5 as set: 1)
    // When true, a fade-out that reaches 0 halts the song.
    bool stop_when_faded = false;
    bool looping = false;
    // The state this class last set. state_of reports stopped instead when the mixer voice has run
    // dry.
    int state = state_stopped;
    bool at_end = false;  // the source is exhausted (non-looping)
};

// decoder_ is declared last, so the thread starts only after mutex_, songs_, chunk_ and wake_
// exist. If the members were reordered, the thread could run against members that are not yet
// constructed.
MixerMusicInterface::MixerMusicInterface(platform::audio::Mixer& mixer)
    : mixer_(mixer), chunk_(feed_chunk_frames * 2), decoder_(&MixerMusicInterface::decode_ahead, this) {}

// The thread must be joined before unload_all_music. Otherwise it could feed songs while they are
// being destroyed. stopping_ is set under the lock so that the wait predicate cannot miss it.
MixerMusicInterface::~MixerMusicInterface() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    decoder_.join();
    unload_all_music();
}

// Holds mutex_ except while waiting. It tops the streams up every decode_period and leaves at once
// when stopping_ is set.
void MixerMusicInterface::decode_ahead() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        feed_locked();
        wake_.wait_for(lock, decode_period, [this] { return stopping_; });
    }
}

// Answers nullptr for an unknown id. Callers hold mutex_.
MixerMusicInterface::Song* MixerMusicInterface::find(int id) {
    auto it = songs_.find(id);
    return it == songs_.end() ? nullptr : it->second.get();
}

const MixerMusicInterface::Song* MixerMusicInterface::find(int id) const {
    auto it = songs_.find(id);
    return it == songs_.end() ? nullptr : it->second.get();
}

// Reading and decoding happen before the lock is taken; only the map and the mixer are touched
// under it.
bool MixerMusicInterface::load_music(int id, const std::string& path) {
    const std::string extension = lower_extension(path);
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<ReadStream> stream = file_source().open(path);
    if (!stream || !read_all(*stream, bytes, max_music_file_bytes)) {
        music_log().entry() << "music \"" << platform::fs::normalize_separators(path) << "\" cannot be read" << std::endl;
        return false;
    }
    // Decoders are made outside the lock: the songs play on meanwhile.
    std::unique_ptr<SongSource> source;
    if (extension == "ogg") {
        auto ogg = std::make_unique<StreamSongSource<OggDecoder>>();
        if (ogg->open(std::move(bytes))) source = std::move(ogg);
    } else if (extension == "mp3") {
        auto mp3 = std::make_unique<StreamSongSource<Mp3Decoder>>();
        if (mp3->open(std::move(bytes))) source = std::move(mp3);
    } else if (extension == "wav") {
        if (SoundDataPtr data = decode_wav(bytes.data(), bytes.size()))
            source = std::make_unique<WavSongSource>(std::move(data));
    } else {
        auto module = std::make_unique<ModuleSongSource>();
        if (module->open(bytes)) source = std::move(module);
    }
    if (!source) {
        music_log().entry() << "music \"" << platform::fs::normalize_separators(path)
                            << "\" is damaged or of an unsupported kind" << std::endl;
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Answers true without replacing the song. The source just built is freed.
    if (songs_.count(id)) return true;  // an id already present keeps its song
    auto song = std::make_unique<Song>();
    // The stream holds rate frames, which is one second of audio: 44100 frames for a 44100 Hz
    // song.
    song->voice = mixer_.create_stream(source->channels(), source->rate(), static_cast<std::size_t>(source->rate()));
    // The decoded source is dropped and the id stays unknown.
    if (song->voice < 0) {
        music_log().entry() << "no mixer voice for music \"" << platform::fs::normalize_separators(path) << "\""
                            << std::endl;
        return false;
    }
    song->source = std::move(source);
    // volume is still 0 here, so the new voice's gain starts at 0.
    apply(*song);
    songs_[id] = std::move(song);
    return true;
}

// Computes the gain as channel_gain(volume) × global volume × amplify. A volume of 0.756 becomes
// 0.75; with a global volume of 0.5 and amplify of 1, the gain is 0.375.
void MixerMusicInterface::apply(Song& song) {
    mixer_.set_linear_gain(song.voice, static_cast<float>(channel_gain(song.volume) * global_volume_ * song.amplify));
}

// Stops the channel where it is: what the stream holds stays for a later
// play from the same place.
void MixerMusicInterface::halt(Song& song) {
    // Pausing rather than clearing keeps the queued frames, so a later start with offset -1
    // resumes seamlessly.
    mixer_.pause(song.voice);
    song.state = state_stopped;
}

// Handles three cases. An explicit offset, or a source whose last frames have all been played,
// rewinds. A looping song whose tail is still queued continues with its next pass. Otherwise the
// song resumes where it stands.
void MixerMusicInterface::start(Song& song, int offset, bool looping) {
    song.looping = looping;
    const bool drained = song.at_end && mixer_.stream_queued(song.voice) == 0;
    if (offset != -1 || drained) {
        // From the start, or from the place the offset names.
        mixer_.clear_stream(song.voice);
        song.source->start_at(offset == -1 ? 0 : offset);
        song.at_end = false;
    } else if (song.at_end && looping && song.source->next_pass()) {
        // The last frames wait in the stream; now looping, the song goes on
        // after them.
        song.at_end = false;
    }
    // The song is marked playing and fed before play(), so the voice starts with audio already
    // queued.
    song.state = state_playing;
    feed_locked();
    mixer_.play(song.voice, false);
}

// Jumps straight to the maximum volume and cancels any fade. A song played with no_loop set halts
// when a later fade-out reaches 0.
void MixerMusicInterface::play_music(int id, int offset, bool no_loop) {
    std::lock_guard<std::mutex> lock(mutex_);
    Song* song = find(id);
    if (!song) return;
    song->volume = song->maximum;
    song->speed = 0.0;
    song->stop_when_faded = no_loop;
    apply(*song);
    halt(*song);
    start(*song, offset, !no_loop);
}

// Only records volume 0; the gain is not reapplied here. The stream contents are kept.
void MixerMusicInterface::stop_song(Song& song) {
    song.volume = 0.0;
    halt(song);
}

void MixerMusicInterface::stop_music(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Song* song = find(id)) stop_song(*song);
}

// Uses state_of, so a song whose stream ran dry is not marked paused.
void MixerMusicInterface::pause_music(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    Song* song = find(id);
    if (!song || state_of(*song) != state_playing) return;
    mixer_.pause(song->voice);
    song->state = state_paused;
}

// Restarts a stopped song as well as a paused one, keeping its position and loop setting. A
// drained song starts over from the beginning.
void MixerMusicInterface::resume_music(int id) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (Song* song = find(id)) start(*song, -1, song->looping);
}

void MixerMusicInterface::stop_all_music() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [id, song] : songs_) stop_song(*song);
}

// The Song is moved into gone and destroyed when the function returns, after the lock is released.
void MixerMusicInterface::unload_music(int id) {
    std::unique_ptr<Song> gone;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = songs_.find(id);
        if (it == songs_.end()) return;
        stop_song(*it->second);
        // The voice is destroyed while its source still exists, so the mixer never holds a stream
        // whose song is gone.
        mixer_.destroy_voice(it->second->voice);
        gone = std::move(it->second);
        songs_.erase(it);
    }
    // The decoder is freed outside the lock.
}

// The swap leaves songs_ empty under the lock; the songs themselves are destroyed after it is
// released.
void MixerMusicInterface::unload_all_music() {
    std::map<int, std::unique_ptr<Song>> gone;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [id, song] : songs_) {
            stop_song(*song);
            mixer_.destroy_voice(song->voice);
        }
        gone.swap(songs_);
    }
}

void MixerMusicInterface::pause_all_music() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [id, song] : songs_) {
        if (state_of(*song) != state_playing) continue;
        mixer_.pause(song->voice);
        song->state = state_paused;
    }
}

// Unlike resume_music, this only restarts songs that were paused.
void MixerMusicInterface::resume_all_music() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [id, song] : songs_)
        if (state_of(*song) == state_paused) start(*song, -1, song->looping);
}

// Keeps the current volume, which is 0 after a stop, and update() raises it by speed toward the
// maximum. An offset of -1 resumes from the song's current position.
void MixerMusicInterface::fade_in(int id, int offset, double speed, bool no_loop) {
    std::lock_guard<std::mutex> lock(mutex_);
    Song* song = find(id);
    if (!song) return;
    song->speed = speed;
    song->stop_when_faded = no_loop;
    halt(*song);
    apply(*song);
    start(*song, offset, !no_loop);
}

// Only a song with non-zero volume gets the negative speed; stop_when_faded is recorded either
// way.
void MixerMusicInterface::fade_out(int id, bool stop_when_faded, double speed) {
    std::lock_guard<std::mutex> lock(mutex_);
    Song* song = find(id);
    if (!song) return;
    if (song->volume != 0.0) song->speed = -speed;
    song->stop_when_faded = stop_when_faded;
}

// Sets the speed even for songs already at volume 0. Their next update() drops below 0, clamps to
// 0, and halts them if asked.
void MixerMusicInterface::fade_out_all(bool stop_when_faded, double speed) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [id, song] : songs_) {
        song->speed = -speed;
        song->stop_when_faded = stop_when_faded;
    }
}

// The volume is stored unclamped. apply clamps the gain to 0..1 through channel_gain.
void MixerMusicInterface::set_song_volume(int id, double volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    Song* song = find(id);
    if (!song) return;
    song->volume = volume;
    apply(*song);
}

void MixerMusicInterface::set_song_max_volume(int id, double volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    Song* song = find(id);
    if (!song) return;
    song->maximum = volume;
    song->volume = std::min(song->volume, volume);
    apply(*song);
}

bool MixerMusicInterface::is_playing(int id) { return channel_state(id) == state_playing; }

// Stores the volume truncated to whole percent and within 0..1, then reapplies every song's gain.
void MixerMusicInterface::set_volume(double volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    global_volume_ = channel_gain(volume);
    for (auto& [id, song] : songs_) apply(*song);
}

double MixerMusicInterface::global_volume() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return global_volume_;
}

// A module's amplification in whole percent, 50 being its own level.
void MixerMusicInterface::set_song_amplify(int id, double amplify) {
    std::lock_guard<std::mutex> lock(mutex_);
    Song* song = find(id);
    if (!song || !song->source->is_module()) return;
    song->amplify = channel_gain(amplify) * 2.0;
    apply(*song);
}

// One fade step per call. At volume 0.95 with speed 0.1 and maximum 1, the volume becomes 1.0 and
// the fade ends. A fade-out that goes below 0 clamps to 0, ends, and halts the song if
// stop_when_faded is set.
void MixerMusicInterface::update() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [id, song] : songs_) {
        if (song->speed == 0.0) continue;
        song->volume += song->speed;
        if (song->volume > song->maximum) {
            song->volume = song->maximum;
            song->speed = 0.0;
        } else if (song->volume < 0.0) {
            song->volume = 0.0;
            song->speed = 0.0;
            if (song->stop_when_faded) halt(*song);
        }
        apply(*song);
    }
    // update() also tops up the streams.
    feed_locked();
}

void MixerMusicInterface::feed() {
    std::lock_guard<std::mutex> lock(mutex_);
    feed_locked();
}

// Fills each playing, unfinished song's free stream space in chunks. A damaged read (negative) and
// a non-looping end both mark the song at_end and close its stream.
void MixerMusicInterface::feed_locked() {
    for (auto& [id, song] : songs_) {
        if (song->state != state_playing || song->at_end) continue;
        // Set after a rewind. If the next read is also empty, the song ends instead of looping
        // forever.
        bool rewound = false;
        for (std::size_t space = mixer_.stream_space(song->voice); space > 0;) {
            const long n = song->source->read(chunk_.data(), std::min(space, feed_chunk_frames));
            if (n > 0) {
                mixer_.write_stream(song->voice, chunk_.data(), static_cast<std::size_t>(n));
                // space counts down the frames the stream can still take.
                space -= static_cast<std::size_t>(n);
                rewound = false;
                continue;
            }
            if (n < 0) music_log().entry() << "music stream damaged; it ends here" << std::endl;
            // The end: a looping song starts over (once per empty read, so an
            // empty song cannot spin), any other song lets its stream run out.
            if (n == 0 && song->looping && !rewound && song->source->next_pass()) {
                rewound = true;
                continue;
            }
            song->at_end = true;
            // Tells the mixer that no more frames will come for this voice.
            mixer_.end_stream(song->voice);
            break;
        }
    }
}

// Answers 0 for an unknown id.
double MixerMusicInterface::song_volume(int id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Song* song = find(id);
    return song ? song->volume : 0.0;
}

double MixerMusicInterface::song_speed(int id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Song* song = find(id);
    return song ? song->speed : 0.0;
}

int MixerMusicInterface::state_of(const Song& song) const {
    // A song whose stream ran out after its last frame has stopped by itself.
    if (song.state == state_playing && !mixer_.is_playing(song.voice)) return state_stopped;
    return song.state;
}

// Unknown ids report state_stopped.
int MixerMusicInterface::channel_state(int id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Song* song = find(id);
    return song ? state_of(*song) : state_stopped;
}

// Answers -1 for an unknown id.
int MixerMusicInterface::voice(int id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Song* song = find(id);
    return song ? song->voice : -1;
}

std::unique_ptr<MusicInterface> create_music_interface(platform::audio::Mixer* mixer, bool use_fmod) {
    // With no mixer, the base MusicInterface is returned, and all its operations do nothing.
    if (!mixer) return std::make_unique<MusicInterface>();
    if (use_fmod)
        music_log().entry() << "the FMOD sound library is not available: music plays through the default back end"
                            << std::endl;
    return std::make_unique<MixerMusicInterface>(*mixer);
}

}  // namespace Lark
