// Sound files: WAV, AU and Ogg Vorbis readers and the sound cache.
#include "framework/sound/sound_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <tremor/ivorbisfile.h>

#include "tovre/paths.h"
#include "framework/util/framework_util.h"
#include "framework/util/read_source.h"
#include "platform/fs.h"
#include "tovre/atomic_save.h"
#include "tovre/file.h"
#include "tovre/log.h"

namespace Lark {

namespace {

// The channel is made on first use and never freed, so it can still be used by code that runs
// during static destruction.
const tovre::LogChannel& sound_log() {
    static const tovre::LogChannel* channel = new tovre::LogChannel("Lark.Sound", tovre::log_warning);
    return *channel;
}

// Reads the whole file through the file source; false when it cannot be
// opened or is larger than the readers take.
bool read_file_bytes(const std::string& path, std::vector<std::uint8_t>& out) {
    std::unique_ptr<ReadStream> stream = file_source().open(path);
    if (!stream) return false;
    // read_all takes at most max_sound_file_bytes, so no decoder below ever sees more bytes than
    // that; a larger or unreadable file is logged and refused.
    if (!read_all(*stream, out, max_sound_file_bytes)) {
        sound_log().entry() << "sound file too large or unreadable: " << platform::fs::normalize_separators(path)
                            << std::endl;
        return false;
    }
    return true;
}

// A cursor over bytes in memory: every read checks what is left.
class Bytes {
public:
    // The cursor keeps no copy, so the bytes must outlive it; pos_ always stays within 0..size_.
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t left() const { return size_ - pos_; }
    std::size_t pos() const { return pos_; }
    // Moving to exactly size_, the end, is allowed; anything past it is refused and pos_ keeps its
    // value.
    bool seek(std::size_t at) {
        if (at > size_) return false;
        pos_ = at;
        return true;
    }
    // On a short read nothing is copied and the position does not move, so a failed field leaves
    // the cursor where it was.
    bool take(void* out, std::size_t n) {
        if (n > left()) return false;
        if (n) std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    // Four bytes are consumed even when they do not match.
    bool tag(const char* expected) {
        char t[4];
        return take(t, 4) && std::memcmp(t, expected, 4) == 0;
    }
    bool u16(std::uint16_t& v) {
        std::uint8_t b[2];
        if (!take(b, 2)) return false;
        // Little-endian: the bytes 0x34 0x12 give 0x1234.
        v = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool u32(std::uint32_t& v) {
        std::uint8_t b[4];
        if (!take(b, 4)) return false;
        // Little-endian; the top byte is widened first so that shifting it by 24 cannot reach the
        // sign bit of an int.
        v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
        return true;
    }
    bool u32be(std::uint32_t& v) {
        std::uint8_t b[4];
        if (!take(b, 4)) return false;
        // Big-endian, as AU headers are; the first byte is widened for the same reason.
        v = (static_cast<std::uint32_t>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
        return true;
    }
    // Points at the unread bytes, of which left() remain.
    const std::uint8_t* here() const { return data_ + pos_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// A sound buffer needs a format a sound buffer can have, and at least one
// frame's worth of bytes (4 at least, like the smallest sound buffer).
bool acceptable(const platform::audio::PcmFormat& f, std::size_t bytes) {
    // The 4-byte floor and the max_sound_pcm_bytes cap apply to the PCM byte count, whatever the
    // channel count or bit depth.
    return f.valid() && f.rate >= static_cast<int>(platform::audio::min_frequency) &&
           f.rate <= static_cast<int>(platform::audio::max_frequency) && bytes >= 4 &&
           bytes <= max_sound_pcm_bytes;
}

// Little-endian writers matching Bytes::u16 and Bytes::u32, used to build the cache file.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void put_tag(std::vector<std::uint8_t>& out, const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(t[i]));
}

}  // namespace

// ---------------------------------------------------------------- names

bool is_valid_sound_name(const std::string& name) {
    return tovre::is_safe_path_name(name, {.allow_empty = false, .allow_rooted = true});
}

std::string sound_cache_path(const std::string& name) {
    // Absolute names are never cached: "/x", "\\x" and "c:\\x" all give an empty path, as does any
    // name of one or two characters.
    if (name.size() <= 2 || name[0] == '\\' || name[0] == '/' || name[1] == ':') return {};
    if (!is_valid_sound_name(name)) return {};
    // The cache belongs in the user's folder: without a writable data folder
    // the per-user folder serves, and without either nothing is cached (the
    // current folder may well be the game's data folder).
    std::string folder = get_data_folder();
    // Used only when no data folder is set.
    if (folder.empty()) folder = add_trailing_separator(get_app_data_folder(), true);
    if (folder.empty()) return {};
    // For example "sfx\\boom" becomes the folder followed by "cached\\sfx\\boom.wav"; separators
    // inside the name make subfolders under "cached".
    return folder + "cached\\" + name + ".wav";
}

bool get_file_time(const std::string& path, std::uint64_t& out) {
    // out is 0 whenever false is answered; decode_wav compares that 0 with a dependency's stored
    // time.
    out = 0;
    const platform::fs::FileInfo info = platform::fs::file_info(path);
    if (!info.exists || info.is_folder) return false;
    // FILETIME: 100 ns steps since 1601-01-01.
    out = static_cast<std::uint64_t>(info.modified_ns / 100 + 116444736000000000LL);
    return true;
}

// ---------------------------------------------------------------- WAV

SoundDataPtr decode_wav(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    std::uint32_t riff_size = 0;
    // riff_size is read but never checked; chunks are walked until "data" is found or the bytes
    // run out.
    if (!in.tag("RIFF") || !in.u32(riff_size) || !in.tag("WAVE")) return nullptr;
    platform::audio::PcmFormat format;  // 16 bits, 1 channel, 22050 Hz
    // 0 means no masking; an "xor " chunk before "data" sets the key.
    std::uint8_t key = 0;
    for (;;) {
        char id[4];
        std::uint32_t chunk = 0;
        if (!in.take(id, 4) || !in.u32(chunk)) return nullptr;  // the end without "data"
        // p is the start of the chunk body; every chunk other than "data" ends with a seek to p +
        // chunk, which skips any bytes its parser left (an extended fmt) and every unknown chunk.
        const std::size_t p = in.pos();
        if (std::memcmp(id, "fmt ", 4) == 0) {
            std::uint16_t tag = 0, channels = 0, align = 0, bits = 0;
            std::uint32_t rate = 0, per_second = 0;
            if (!in.u16(tag) || !in.u16(channels) || !in.u32(rate) || !in.u32(per_second) || !in.u16(align) ||
                !in.u16(bits))
                return nullptr;
            // Only tag 1, integer PCM, is taken; channels and bits are checked later, by
            // acceptable(), once "data" is reached.
            if (tag != 1) return nullptr;
            format.channels = channels;
            // The cap keeps a uint32 rate positive as an int; acceptable() then enforces the
            // frequency range.
            format.rate = static_cast<int>(std::min<std::uint32_t>(rate, 0x7FFFFFFF));
            format.bits = bits;
        } else if (std::memcmp(id, "dep ", 4) == 0) {
            std::uint16_t n = 0;
            if (!in.u16(n)) return nullptr;
            // At most 255 path bytes are read from the chunk.
            n = std::min<std::uint16_t>(n, 255);
            std::string path(n, '\0');
            std::uint32_t low = 0, high = 0;
            if (!in.take(path.data(), n) || !in.u32(low) || !in.u32(high)) return nullptr;
            std::uint64_t now = 0;
            // A file not on disk gives 0, so it matches only a dependency that was recorded as 0,
            // its source having been off disk when the cache was written too.
            get_file_time(path, now);
            if (static_cast<std::uint32_t>(now) != low || static_cast<std::uint32_t>(now >> 32) != high)
                return nullptr;  // the source changed: the cache is stale
        } else if (std::memcmp(id, "xor ", 4) == 0) {
            if (!in.take(&key, 1)) return nullptr;
        } else if (std::memcmp(id, "data", 4) == 0) {
            // The last fmt seen is used, or the default format when none came first; a data chunk
            // longer than the bytes left refuses the whole file.
            if (!acceptable(format, chunk) || chunk > in.left()) return nullptr;
            auto out = std::make_shared<SoundData>();
            out->format = format;
            out->bytes.assign(in.here(), in.here() + chunk);
            // XOR with the file's own key undoes the masking done by make_sound_cache_file.
            if (key != 0)
                for (std::uint8_t& b : out->bytes) b ^= key;
            return out;
        }
        // A chunk claiming more bytes than remain ends the walk with null.
        if (!in.seek(p + chunk)) return nullptr;
    }
}

SoundDataPtr read_wav_file(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!read_file_bytes(path, bytes)) return nullptr;
    return decode_wav(bytes.data(), bytes.size());
}

// ---------------------------------------------------------------- AU

std::int16_t mulaw_to_linear(std::uint8_t b) {
    // The top bit gives the sign and o sets it, so both halves share one segment table; e.g. 0xF0
    // has o 240 and t = (255 - 240) * 2 = 30, giving 120, while 0x70 gives -120.
    const int s = b >= 0x80 ? 1 : -1;
    const int o = b | 0x80;
    int t;
    if (o >= 240) t = (255 - o) * 2;
    else if (o >= 224) t = (247 - o) * 4;
    else if (o >= 208) t = (235 - o) * 8;
    else if (o >= 192) t = (221 - o) * 16;
    else if (o >= 176) t = (206 - o) * 32;
    else if (o >= 160) t = 12192 - o * 64;
    else if (o >= 144) t = 22368 - o * 128;
    else if (o >= 129) t = 40672 - o * 256;
    else t = 255;
    // The largest t, 7648 at o 129, times 4 is 30592, so the result always fits an int16.
    return static_cast<std::int16_t>(t * s * 4);
}

SoundDataPtr decode_au(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    std::uint32_t offset = 0, length = 0, encoding = 0, rate = 0, channels = 0;
    if (!in.tag(".snd") || !in.u32be(offset) || !in.u32be(length) || !in.u32be(encoding) || !in.u32be(rate) ||
        !in.u32be(channels))
        return nullptr;
    // Only encoding 1, read as 8-bit mu-law and decoded to 16 bits, and encoding 2, 8-bit linear,
    // are taken.
    if (encoding != 1 && encoding != 2) return nullptr;
    platform::audio::PcmFormat format;
    // At most 8 channels are passed on; acceptable() decides whether the format is usable.
    format.channels = static_cast<int>(std::min<std::uint32_t>(channels, 8));
    format.rate = static_cast<int>(std::min<std::uint32_t>(rate, 0x7FFFFFFF));
    format.bits = encoding == 1 ? 16 : 8;
    // pcm is the decoded size: length mu-law bytes become length * 2 bytes, while 8-bit linear
    // stays length; 64-bit arithmetic keeps the product from overflowing.
    const std::uint64_t pcm = static_cast<std::uint64_t>(length) * static_cast<std::uint64_t>(format.bits) / 8;
    // The samples start at the header's offset, counted from the file's start, and all length
    // bytes of them must be present after it.
    if (!in.seek(offset) || length > in.left() || !acceptable(format, static_cast<std::size_t>(std::min<std::uint64_t>(pcm, SIZE_MAX))))
        return nullptr;
    auto out = std::make_shared<SoundData>();
    out->format = format;
    const std::uint8_t* src = in.here();
    if (encoding == 2) {
        // AU's 8-bit linear samples are signed; a sound buffer's are unsigned.
        out->bytes.resize(length);
        for (std::uint32_t i = 0; i < length; ++i) out->bytes[i] = static_cast<std::uint8_t>(src[i] ^ 0x80);
    } else {
        // Each mu-law byte becomes one little-endian 16-bit sample.
        out->bytes.resize(static_cast<std::size_t>(length) * 2);
        for (std::uint32_t i = 0; i < length; ++i) {
            const auto v = static_cast<std::uint16_t>(mulaw_to_linear(src[i]));
            out->bytes[i * 2] = static_cast<std::uint8_t>(v);
            out->bytes[i * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
        }
    }
    return out;
}

SoundDataPtr read_au_file(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!read_file_bytes(path, bytes)) return nullptr;
    return decode_au(bytes.data(), bytes.size());
}

// ---------------------------------------------------------------- Ogg Vorbis

std::size_t OggMemoryFile::read(void* out, std::size_t size, std::size_t count) {
    // Items of size 0, or a position at or past the end, copy nothing.
    if (size == 0 || pos >= bytes.size()) return 0;
    // Whole items only: with size 4, count 5 and 10 bytes left, 2 items (8 bytes) are copied and
    // the last 2 bytes stay unread.
    const std::size_t items = std::min(count, (bytes.size() - pos) / size);
    if (items) std::memcpy(out, bytes.data() + pos, items * size);
    pos += items * size;
    return items;
}

bool OggMemoryFile::seek(std::int64_t offset, int whence) {
    const auto end = static_cast<std::int64_t>(bytes.size());
    std::int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<std::int64_t>(pos);
    else if (whence == SEEK_END) base = end;
    else if (whence != SEEK_SET) return false;
    // Both lie in 0..end, so the sum cannot overflow once offset is bounded.
    if (offset > end || offset < -end) return false;
    const std::int64_t at = base + offset;
    // A target outside 0..end is refused without moving pos.
    if (at < 0 || at > end) return false;
    pos = static_cast<std::size_t>(at);
    return true;
}

// The State itself is the data source handed to ov_open_callbacks, so each callback casts that
// pointer back to reach source.
struct OggDecoder::State {
    OggMemoryFile source;
    OggVorbis_File file;
    bool open = false;

    static size_t read_cb(void* ptr, size_t size, size_t nmemb, void* source) {
        return source ? static_cast<State*>(source)->source.read(ptr, size, nmemb) : 0;
    }
    static int seek_cb(void* source, ogg_int64_t offset, int whence) {
        return source && static_cast<State*>(source)->source.seek(offset, whence) ? 0 : -1;
    }
    // Nothing to close: the bytes belong to the State and live as long as the decoder.
    static int close_cb(void*) { return 0; }
    static long tell_cb(void* source) { return source ? static_cast<State*>(source)->source.tell() : -1; }
};

OggDecoder::OggDecoder() : state_(std::make_unique<State>()) {}

OggDecoder::~OggDecoder() {
    if (state_->open) ov_clear(&state_->file);
}

bool OggDecoder::open(std::vector<std::uint8_t> bytes) {
    // The previous stream is cleared before its bytes are replaced.
    if (state_->open) {
        ov_clear(&state_->file);
        state_->open = false;
    }
    state_->source.bytes = std::move(bytes);
    state_->source.pos = 0;
    ov_callbacks callbacks{&State::read_cb, &State::seek_cb, &State::close_cb, &State::tell_cb};
    if (ov_open_callbacks(state_.get(), &state_->file, nullptr, 0, callbacks) < 0) return false;
    // From here on the file counts as open and is cleared on reopen or destruction, even when the
    // checks below refuse its format.
    state_->open = true;
    const vorbis_info* info = ov_info(&state_->file, -1);
    // Only one or two channels are taken, at a rate that fits an int.
    if (!info || (info->channels != 1 && info->channels != 2) || info->rate <= 0 || info->rate > 0x7FFFFFFF) return false;
    // Every link of a chained stream must have the first one's format.
    const long links = ov_streams(&state_->file);
    for (long i = 0; i < links; ++i) {
        const vorbis_info* li = ov_info(&state_->file, static_cast<int>(i));
        if (!li || li->channels != info->channels || li->rate != info->rate) return false;
    }
    channels_ = info->channels;
    rate_ = static_cast<int>(info->rate);
    // A negative total, an error, is kept as -1.
    total_ = ov_pcm_total(&state_->file, -1);
    if (total_ < 0) total_ = -1;
    return true;
}

long OggDecoder::read(std::int16_t* out, std::size_t max_frames) {
    // A decoder whose open never got past the format checks keeps channels_ at 0 and answers -1.
    if (!state_->open || channels_ == 0) return -1;
    const std::size_t frame_bytes = static_cast<std::size_t>(channels_) * 2;
    // One call asks for at most 1 MiB: stereo frames are 4 bytes, so at most 262144 frames.
    const std::size_t want = std::min<std::size_t>(max_frames, (1u << 20) / frame_bytes) * frame_bytes;
    std::size_t got = 0;
    char* dst = reinterpret_cast<char*>(out);
    while (got < want) {
        int bitstream = 0;
        // ov_read may hand back less than asked, so the loop keeps filling until want bytes, the
        // end (0) or an error.
        const long n = ov_read(&state_->file, dst + got, static_cast<int>(want - got), &bitstream);
        // An error after some data still answers the frames already decoded; -1 comes only when
        // nothing was.
        if (n < 0) return got ? static_cast<long>(got / frame_bytes) : -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    // Only whole frames are counted.
    return static_cast<long>(got / frame_bytes);
}

bool OggDecoder::seek(std::int64_t frame) {
    return state_->open && ov_pcm_seek(&state_->file, frame) == 0;
}

SoundDataPtr decode_ogg(const std::uint8_t* data, std::size_t size) {
    OggDecoder decoder;
    // The bytes are copied into the decoder, which owns them from then on.
    if (!decoder.open(std::vector<std::uint8_t>(data, data + size))) return nullptr;
    platform::audio::PcmFormat format;
    format.channels = decoder.channels();
    format.rate = decoder.rate();
    format.bits = 16;
    const std::int64_t total = decoder.total_frames();
    const std::size_t align = static_cast<std::size_t>(format.block_align());
    // The cap is checked by division so that total * align cannot overflow; e.g. stereo 16-bit has
    // align 4, and 1000 frames need 4000 bytes.
    if (total <= 0 || static_cast<std::uint64_t>(total) > max_sound_pcm_bytes / align) return nullptr;
    const std::size_t pcm = static_cast<std::size_t>(total) * align;
    if (!acceptable(format, pcm)) return nullptr;
    auto out = std::make_shared<SoundData>();
    out->format = format;
    // Grown as frames arrive, so a stream that only claims to be long costs
    // no memory up front.
    out->bytes.reserve(std::min<std::size_t>(pcm, 1u << 20));
    // Room for 4096 frames of every channel.
    std::vector<std::int16_t> chunk(4096 * static_cast<std::size_t>(format.channels));
    while (out->bytes.size() < pcm) {
        const std::size_t left_frames = (pcm - out->bytes.size()) / align;
        // Never more than the frames still missing is asked for, so the buffer never grows past
        // pcm.
        const long n = decoder.read(chunk.data(), std::min<std::size_t>(4096, left_frames));
        if (n <= 0) break;
        const auto* b = reinterpret_cast<const std::uint8_t*>(chunk.data());
        out->bytes.insert(out->bytes.end(), b, b + static_cast<std::size_t>(n) * align);
    }
    if (out->bytes.size() != pcm) return nullptr;  // the stream ended early
    return out;
}

SoundDataPtr read_ogg_file(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!read_file_bytes(path, bytes)) return nullptr;
    return decode_ogg(bytes.data(), bytes.size());
}

// ---------------------------------------------------------------- cache

std::vector<std::uint8_t> make_sound_cache_file(const SoundData& data, const std::string& source_path,
                                                std::uint8_t key) {
    const auto& f = data.format;
    // The path is cut to 65535 bytes so its length fits the 16-bit field of the "dep " chunk.
    const std::string path = source_path.substr(0, 0xFFFF);
    const auto n = static_cast<std::uint32_t>(path.size());
    const auto size = static_cast<std::uint32_t>(data.bytes.size());
    const auto align = static_cast<std::uint32_t>(f.block_align());
    std::uint64_t time = 0;
    // A source that is not on disk records time 0.
    get_file_time(source_path, time);
    std::vector<std::uint8_t> out;
    // 71 fixed bytes: 12 of RIFF header, 24 of fmt, 18 of dep besides the path, 9 of xor and 8 of
    // data header.
    out.reserve(71 + n + size);
    put_tag(out, "RIFF");
    // This size leaves out the dep and xor chunks; decode_wav never checks it.
    put32(out, size + 36);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(f.channels));
    put32(out, static_cast<std::uint32_t>(f.rate));
    // Bytes per second, rate times block align: 22050 Hz mono 16-bit gives 44100.
    put32(out, static_cast<std::uint32_t>(f.rate) * align);
    put16(out, align);
    put16(out, static_cast<std::uint32_t>(f.bits));
    put_tag(out, "dep ");
    // The chunk holds the 2-byte length, the path and the two 32-bit halves of the time.
    put32(out, n + 10);
    put16(out, n);
    out.insert(out.end(), path.begin(), path.end());
    // Low half first, the order in which decode_wav compares them.
    put32(out, static_cast<std::uint32_t>(time));
    put32(out, static_cast<std::uint32_t>(time >> 32));
    put_tag(out, "xor ");
    put32(out, 1);
    out.push_back(key);
    put_tag(out, "data");
    put32(out, size);
    // A key of 0 leaves the PCM unchanged.
    for (std::uint8_t b : data.bytes) out.push_back(static_cast<std::uint8_t>(b ^ key));
    return out;
}

bool write_sound_cache(const std::string& cache_path, const std::string& source_path, const SoundData& data) {
    if (cache_path.empty()) return false;
    // Always masks with sound_cache_key; the reader takes the key from the file.
    const std::vector<std::uint8_t> bytes = make_sound_cache_file(data, source_path);
    return tovre::save_file_atomically(cache_path, bytes.data(), bytes.size());
}

}  // namespace Lark
