// Music back ends: the silent one and the streaming one on the mixer.
#include "framework/sound/music.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "framework/sound/sound_files.h"
#include "framework/util/read_source.h"
#include "platform/audio.h"
#include "tovre/log.h"

namespace Lark {

namespace {

const tovre::LogChannel& music_log() {
    static const tovre::LogChannel* channel = new tovre::LogChannel("Lark.Music", tovre::log_warning);
    return *channel;
}

constexpr std::size_t max_music_file_bytes = 256u << 20;
constexpr std::size_t feed_chunk_frames = 4096;

// A song's decoded frames, piece by piece.
class SongSource {
public:
    virtual ~SongSource() = default;
    virtual int channels() const = 0;
    virtual int rate() const = 0;
    // Up to max_frames frames of interleaved int16: the count, 0 at the end, -1 on an error.
    virtual long read(std::int16_t* out, std::size_t max_frames) = 0;
    virtual bool seek(std::int64_t frame) = 0;
};

class OggSongSource : public SongSource {
public:
    bool open(std::vector<std::uint8_t> bytes) { return decoder_.open(std::move(bytes)); }
    int channels() const override { return decoder_.channels(); }
    int rate() const override { return decoder_.rate(); }
    long read(std::int16_t* out, std::size_t max_frames) override { return decoder_.read(out, max_frames); }
    bool seek(std::int64_t frame) override { return decoder_.seek(frame); }

private:
    OggDecoder decoder_;
};

class WavSongSource : public SongSource {
public:
    explicit WavSongSource(SoundDataPtr data) : data_(std::move(data)) {}
    int channels() const override { return data_->format.channels; }
    int rate() const override { return data_->format.rate; }
    long read(std::int16_t* out, std::size_t max_frames) override {
        const std::size_t n = std::min(max_frames, data_->frames() - frame_);
        const std::size_t values = n * static_cast<std::size_t>(channels());
        const std::size_t first = frame_ * static_cast<std::size_t>(channels());
        const std::uint8_t* b = data_->bytes.data();
        for (std::size_t i = 0; i < values; ++i) {
            const std::size_t k = first + i;
            out[i] = data_->format.bits == 8
                         ? static_cast<std::int16_t>((b[k] - 128) * 256)
                         : static_cast<std::int16_t>(static_cast<std::uint16_t>(b[k * 2] | (b[k * 2 + 1] << 8)));
        }
        frame_ += n;
        return static_cast<long>(n);
    }
    bool seek(std::int64_t frame) override {
        if (frame < 0 || static_cast<std::uint64_t>(frame) > data_->frames()) return false;
        frame_ = static_cast<std::size_t>(frame);
        return true;
    }

private:
    SoundDataPtr data_;
    std::size_t frame_ = 0;
};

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

struct MixerMusicInterface::Song {
    std::unique_ptr<SongSource> source;
    int voice = -1;
    double volume = 0.0;
    double speed = 0.0;
    double maximum = 1.0;
    bool stop_when_faded = false;
    bool looping = false;
    int state = state_stopped;
    std::int64_t decoded = 0;  // frames handed to the stream so far (from the start)
    bool at_end = false;        // the source is exhausted (non-looping)
};

MixerMusicInterface::MixerMusicInterface(platform::audio::Mixer& mixer) : mixer_(mixer) {}

MixerMusicInterface::~MixerMusicInterface() { unload_all_music(); }

MixerMusicInterface::Song* MixerMusicInterface::find(int id) {
    auto it = songs_.find(id);
    return it == songs_.end() ? nullptr : it->second.get();
}

const MixerMusicInterface::Song* MixerMusicInterface::find(int id) const {
    auto it = songs_.find(id);
    return it == songs_.end() ? nullptr : it->second.get();
}

bool MixerMusicInterface::load_music(int id, const std::string& path) {
    const std::string extension = lower_extension(path);
    if (extension != "ogg" && extension != "wav") {
        music_log().entry() << "music \"" << path << "\" refused: only Ogg Vorbis and WAV songs are played"
                            << std::endl;
        return false;
    }
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<ReadStream> stream = file_source().open(path);
    if (!stream || !read_all(*stream, bytes, max_music_file_bytes)) {
        music_log().entry() << "music \"" << path << "\" cannot be read" << std::endl;
        return false;
    }
    std::unique_ptr<SongSource> source;
    if (extension == "ogg") {
        auto ogg = std::make_unique<OggSongSource>();
        if (ogg->open(std::move(bytes))) source = std::move(ogg);
    } else if (SoundDataPtr data = decode_wav(bytes.data(), bytes.size())) {
        source = std::make_unique<WavSongSource>(std::move(data));
    }
    if (!source) {
        music_log().entry() << "music \"" << path << "\" is damaged or of an unsupported kind" << std::endl;
        return false;
    }
    if (songs_.count(id)) return true;  // an id already present keeps its song
    auto song = std::make_unique<Song>();
    song->voice = mixer_.create_stream(source->channels(), source->rate(), static_cast<std::size_t>(source->rate()));
    if (song->voice < 0) {
        music_log().entry() << "no mixer voice for music \"" << path << "\"" << std::endl;
        return false;
    }
    song->source = std::move(source);
    apply(*song);
    songs_[id] = std::move(song);
    return true;
}

void MixerMusicInterface::apply(Song& song) {
    mixer_.set_linear_gain(song.voice, static_cast<float>(channel_gain(song.volume) * global_volume_));
}

// Stops the channel, keeping its place: the stream's unplayed frames are
// dropped and the source goes back to the first of them.
void MixerMusicInterface::halt(Song& song) {
    mixer_.pause(song.voice);
    const auto queued = static_cast<std::int64_t>(mixer_.stream_queued(song.voice));
    mixer_.clear_stream(song.voice);
    if (queued > 0 && song.source->seek(std::max<std::int64_t>(song.decoded - queued, 0))) {
        song.decoded = std::max<std::int64_t>(song.decoded - queued, 0);
        song.at_end = false;
    }
    song.state = state_stopped;
}

void MixerMusicInterface::start(Song& song, int offset, bool looping) {
    song.looping = looping;
    if (offset != -1 || song.at_end) {
        // From the start, or from a byte offset into the decoded song.
        const std::int64_t frame = offset > 0 ? offset / (song.source->channels() * 2) : 0;
        mixer_.clear_stream(song.voice);
        if (song.source->seek(frame)) song.decoded = frame;
        song.at_end = false;
    }
    song.state = state_playing;
    feed();
    mixer_.play(song.voice, false);
}

void MixerMusicInterface::play_music(int id, int offset, bool no_loop) {
    Song* song = find(id);
    if (!song) return;
    song->volume = song->maximum;
    song->speed = 0.0;
    song->stop_when_faded = no_loop;
    apply(*song);
    halt(*song);
    start(*song, offset, !no_loop);
}

void MixerMusicInterface::stop_music(int id) {
    Song* song = find(id);
    if (!song) return;
    song->volume = 0.0;
    halt(*song);
}

void MixerMusicInterface::pause_music(int id) {
    Song* song = find(id);
    if (!song || channel_state(id) != state_playing) return;
    mixer_.pause(song->voice);
    song->state = state_paused;
}

void MixerMusicInterface::resume_music(int id) {
    if (Song* song = find(id)) start(*song, -1, song->looping);
}

void MixerMusicInterface::stop_all_music() {
    for (auto& [id, song] : songs_) stop_music(id);
}

void MixerMusicInterface::unload_music(int id) {
    Song* song = find(id);
    if (!song) return;
    stop_music(id);
    mixer_.destroy_voice(song->voice);
    songs_.erase(id);
}

void MixerMusicInterface::unload_all_music() {
    stop_all_music();
    for (auto& [id, song] : songs_) mixer_.destroy_voice(song->voice);
    songs_.clear();
}

void MixerMusicInterface::pause_all_music() {
    for (auto& [id, song] : songs_)
        if (channel_state(id) == state_playing) pause_music(id);
}

void MixerMusicInterface::resume_all_music() {
    for (auto& [id, song] : songs_)
        if (channel_state(id) == state_paused) resume_music(id);
}

void MixerMusicInterface::fade_in(int id, int offset, double speed, bool no_loop) {
    Song* song = find(id);
    if (!song) return;
    song->speed = speed;
    song->stop_when_faded = no_loop;
    halt(*song);
    apply(*song);
    start(*song, offset, !no_loop);
}

void MixerMusicInterface::fade_out(int id, bool stop_when_faded, double speed) {
    Song* song = find(id);
    if (!song) return;
    if (song->volume != 0.0) song->speed = -speed;
    song->stop_when_faded = stop_when_faded;
}

void MixerMusicInterface::fade_out_all(bool stop_when_faded, double speed) {
    for (auto& [id, song] : songs_) {
        song->speed = -speed;
        song->stop_when_faded = stop_when_faded;
    }
}

void MixerMusicInterface::set_song_volume(int id, double volume) {
    Song* song = find(id);
    if (!song) return;
    song->volume = volume;
    apply(*song);
}

void MixerMusicInterface::set_song_max_volume(int id, double volume) {
    Song* song = find(id);
    if (!song) return;
    song->maximum = volume;
    song->volume = std::min(song->volume, volume);
    apply(*song);
}

bool MixerMusicInterface::is_playing(int id) { return channel_state(id) == state_playing; }

void MixerMusicInterface::set_volume(double volume) {
    global_volume_ = channel_gain(volume);
    for (auto& [id, song] : songs_) apply(*song);
}

// Amplification applies to tracker modules only, which are not played here.
void MixerMusicInterface::set_song_amplify(int, double) {}

void MixerMusicInterface::update() {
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
    feed();
}

void MixerMusicInterface::feed() {
    std::vector<std::int16_t> chunk;
    for (auto& [id, song] : songs_) {
        if (song->state != state_playing || song->at_end) continue;
        if (chunk.empty()) chunk.resize(feed_chunk_frames * 2);
        bool rewound = false;
        for (std::size_t space = mixer_.stream_space(song->voice); space > 0;) {
            const long n = song->source->read(chunk.data(), std::min(space, feed_chunk_frames));
            if (n > 0) {
                mixer_.write_stream(song->voice, chunk.data(), static_cast<std::size_t>(n));
                song->decoded += n;
                space -= static_cast<std::size_t>(n);
                rewound = false;
                continue;
            }
            if (n < 0) music_log().entry() << "music stream damaged; it ends here" << std::endl;
            // The end: a looping song starts over (once per empty read, so an
            // empty song cannot spin), any other song lets its stream run out.
            if (n == 0 && song->looping && !rewound && song->source->seek(0)) {
                song->decoded = 0;
                rewound = true;
                continue;
            }
            song->at_end = true;
            mixer_.end_stream(song->voice);
            break;
        }
    }
}

double MixerMusicInterface::song_volume(int id) const {
    const Song* song = find(id);
    return song ? song->volume : 0.0;
}

double MixerMusicInterface::song_speed(int id) const {
    const Song* song = find(id);
    return song ? song->speed : 0.0;
}

int MixerMusicInterface::channel_state(int id) const {
    const Song* song = find(id);
    if (!song) return state_stopped;
    // A song whose stream ran out after its last frame has stopped by itself.
    if (song->state == state_playing && !mixer_.is_playing(song->voice)) return state_stopped;
    return song->state;
}

int MixerMusicInterface::voice(int id) const {
    const Song* song = find(id);
    return song ? song->voice : -1;
}

std::unique_ptr<MusicInterface> create_music_interface(platform::audio::Mixer* mixer, bool use_fmod) {
    if (!mixer) return std::make_unique<MusicInterface>();
    if (use_fmod)
        music_log().entry() << "the FMOD sound library is not available: music plays through the default back end"
                            << std::endl;
    return std::make_unique<MixerMusicInterface>(*mixer);
}

}  // namespace Lark
