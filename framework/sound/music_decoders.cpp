// MP3 (libmpg123) and tracker-module (libxmp) decoders over bytes in memory.
#include "framework/sound/music_decoders.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <mpg123.h>
#include <xmp.h>

namespace Lark {

// ------------------------------------------------------------------ MP3

struct Mp3Decoder::State {
    // The whole file in memory. libmpg123 reads it only through read_cb and seek_cb.
    std::vector<std::uint8_t> bytes;
    // The callbacks' read position, kept within 0..bytes.size().
    std::size_t pos = 0;
    mpg123_handle* handle = nullptr;
    // Set by read() on damage; read() then answers -1 until a successful seek clears it.
    bool failed = false;

    // The reader libmpg123 calls instead of the system's: the bytes in
    // memory, with the usual answers (a count, 0 at the end, -1 on an error).
    static ssize_t read_cb(void* source, void* out, size_t count) {
        // Copies what remains, up to count. With 100 bytes, pos 90 and count 32, it copies 10; at
        // the end it returns 0.
        auto* s = static_cast<State*>(source);
        const std::size_t n = std::min(count, s->bytes.size() - s->pos);
        if (n) std::memcpy(out, s->bytes.data() + s->pos, n);
        s->pos += n;
        return static_cast<ssize_t>(n);
    }
    static off_t seek_cb(void* source, off_t offset, int whence) {
        auto* s = static_cast<State*>(source);
        const auto size = static_cast<off_t>(s->bytes.size());
        off_t base = 0;
        if (whence == SEEK_CUR) base = static_cast<off_t>(s->pos);
        else if (whence == SEEK_END) base = size;
        else if (whence != SEEK_SET) return -1;
        // Bounds the offset first, so that base + offset cannot overflow off_t.
        if (offset > size || offset < -size) return -1;
        // With SEEK_END and offset -10 on 100 bytes, the result is 90. Results outside 0..size are
        // refused with -1.
        const off_t at = base + offset;
        if (at < 0 || at > size) return -1;
        s->pos = static_cast<std::size_t>(at);
        return at;
    }

    ~State() {
        if (handle) mpg123_delete(handle);
    }
};

Mp3Decoder::Mp3Decoder() : state_(std::make_unique<State>()) {}

Mp3Decoder::~Mp3Decoder() = default;

bool Mp3Decoder::open(std::vector<std::uint8_t> bytes) {
    // Starts from a fresh State, so reopening drops the old handle and bytes. channels_ stays 0
    // until success, which makes read() answer -1 after a failed open.
    state_ = std::make_unique<State>();
    channels_ = 0;
    rate_ = 0;
    State& s = *state_;
    s.bytes = std::move(bytes);
    int error = MPG123_OK;
    s.handle = mpg123_new(nullptr, &error);
    if (!s.handle) return false;
    // Quiet (problems reach the caller, not stderr); 16-bit output at
    // whatever rate the stream has, mono or stereo as it is.
    mpg123_param(s.handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Clears every output format, then allows each rate libmpg123 supports, mono or stereo, in
    // signed 16-bit only.
    mpg123_format_none(s.handle);
    const long* rates = nullptr;
    size_t rate_count = 0;
    mpg123_rates(&rates, &rate_count);
    for (size_t i = 0; i < rate_count; ++i)
        mpg123_format(s.handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    // No cleanup callback is given, because State owns the bytes.
    if (mpg123_replace_reader_handle(s.handle, &State::read_cb, &State::seek_cb, nullptr) != MPG123_OK) return false;
    // &s is passed to libmpg123 as the callbacks' source. The State sits behind a unique_ptr, so
    // its address stays fixed.
    if (mpg123_open_handle(s.handle, &s) != MPG123_OK) return false;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(s.handle, &rate, &channels, &encoding) != MPG123_OK) return false;
    // Any other channel count or encoding is refused.
    if ((channels != 1 && channels != 2) || rate <= 0 || encoding != MPG123_ENC_SIGNED_16) return false;
    channels_ = channels;
    rate_ = static_cast<int>(rate);
    return true;
}

// Answers whole frames, 0 at the end, or -1 on error or after damage.
long Mp3Decoder::read(std::int16_t* out, std::size_t max_frames) {
    State& s = *state_;
    if (!s.handle || channels_ == 0 || s.failed) return -1;
    const std::size_t frame_bytes = static_cast<std::size_t>(channels_) * 2;
    // Caps a request at 2^18 frames. For stereo, 4096 frames means 16384 bytes.
    const std::size_t want = std::min<std::size_t>(max_frames, 1 << 18) * frame_bytes;
    auto* dst = reinterpret_cast<unsigned char*>(out);
    std::size_t got = 0;
    while (got < want) {
        size_t done = 0;
        const int result = mpg123_read(s.handle, dst + got, want - got, &done);
        got += done;
        if (result == MPG123_OK) continue;
        if (result == MPG123_DONE) break;
        // A format change to the same rate, channels and encoding is harmless; any other change
        // counts as damage.
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            if (mpg123_getformat(s.handle, &rate, &channels, &encoding) == MPG123_OK && rate == rate_ &&
                channels == channels_ && encoding == MPG123_ENC_SIGNED_16)
                continue;
        }
        // Damage: what came before it still plays, then the stream ends.
        s.failed = true;
        // If not even one whole frame came before the damage, the call answers -1. Otherwise the
        // frames so far are returned, and the next call answers -1.
        if (got < frame_bytes) return -1;
        break;
    }
    // Integer division drops a trailing partial frame.
    return static_cast<long>(got / frame_bytes);
}

bool Mp3Decoder::seek(std::int64_t frame) {
    State& s = *state_;
    if (!s.handle || frame < 0) return false;
    // The offset is given in PCM frames from the start of the stream.
    const off_t at = mpg123_seek(s.handle, static_cast<off_t>(frame), SEEK_SET);
    if (at < 0) return false;
    s.failed = false;
    return true;
}

// ------------------------------------------------------------------ modules

struct ModuleDecoder::State {
    // context, loaded and playing record how far open() got, so the destructor undoes only those
    // steps.
    xmp_context context = nullptr;
    bool loaded = false;
    bool playing = false;
    // The frame libxmp made last, handed out piece by piece.
    std::vector<std::int16_t> pending;
    std::size_t pending_at = 0;
    int loops = 0;            // passes completed, as libxmp counts them
    bool pass_ended = false;  // read() stops until next_pass()
    bool stopped = false;     // the module stopped by itself
    xmp_frame_info info{};

    // Undoes open()'s steps in reverse order.
    ~State() {
        if (!context) return;
        if (playing) xmp_end_player(context);
        if (loaded) xmp_release_module(context);
        xmp_free_context(context);
    }
};

ModuleDecoder::ModuleDecoder() : state_(std::make_unique<State>()) {}

ModuleDecoder::~ModuleDecoder() = default;

bool ModuleDecoder::open(const std::uint8_t* bytes, std::size_t size) {
    // Starts from a fresh State, so any earlier module is released first.
    state_ = std::make_unique<State>();
    State& s = *state_;
    // Empty input and sizes too large for the long passed to libxmp are refused.
    if (!bytes || size == 0 || size > 0x7FFFFFFF) return false;
    s.context = xmp_create_context();
    if (!s.context) return false;
    if (xmp_load_module_from_memory(s.context, bytes, static_cast<long>(size)) != 0) return false;
    s.loaded = true;
    // Starts the player at output_rate with flags 0. read() takes its output as interleaved stereo
    // int16.
    if (xmp_start_player(s.context, output_rate, 0) != 0) return false;
    s.playing = true;
    return true;
}

// Treats the output as stereo, so want counts int16 values: two per frame.
long ModuleDecoder::read(std::int16_t* out, std::size_t max_frames) {
    State& s = *state_;
    if (!s.playing) return -1;
    const std::size_t want = max_frames * 2;
    std::size_t got = 0;
    while (got < want && !s.pass_ended) {
        if (s.pending_at < s.pending.size()) {
            const std::size_t n = std::min(want - got, s.pending.size() - s.pending_at);
            std::memcpy(out + got, s.pending.data() + s.pending_at, n * sizeof(std::int16_t));
            got += n;
            s.pending_at += n;
            continue;
        }
        // A non-zero result means the module stopped by itself. next_pass() then restarts it from
        // order 0.
        if (xmp_play_frame(s.context) != 0) {
            s.stopped = true;
            s.pass_ended = true;
            break;
        }
        xmp_get_frame_info(s.context, &s.info);
        // Keeps only whole stereo frames. A buffer of 4410 bytes gives 4410 / 4 = 1102 frames,
        // which is 2204 values.
        const std::size_t values = s.info.buffer && s.info.buffer_size > 0
                                       ? static_cast<std::size_t>(s.info.buffer_size) / (2 * sizeof(std::int16_t)) * 2
                                       : 0;
        const auto* samples = static_cast<const std::int16_t*>(s.info.buffer);
        s.pending.assign(samples, samples + values);
        s.pending_at = 0;
        // The frame that starts a new pass waits for next_pass().
        if (s.info.loop_count > s.loops) s.pass_ended = true;
        s.loops = s.info.loop_count;
    }
    // Converts values to frames, two values per frame.
    return static_cast<long>(got / 2);
}

bool ModuleDecoder::seek_order(int order) {
    State& s = *state_;
    if (!s.playing || order < 0) return false;
    // Order 0 restarts the module; other entries go through xmp_set_position, which can refuse
    // them.
    if (order == 0) {
        xmp_restart_module(s.context);
    } else if (xmp_set_position(s.context, order) < 0) {
        return false;
    }
    // Drops the buffered frame and clears both end flags, so reading continues from the new
    // position.
    s.pending.clear();
    s.pending_at = 0;
    s.pass_ended = false;
    s.stopped = false;
    return true;
}

void ModuleDecoder::next_pass() {
    State& s = *state_;
    if (!s.playing) return;
    // A module that stopped by itself is restarted from order 0. Otherwise only the pass block is
    // lifted, and the pending frame plays next.
    if (s.stopped) {
        seek_order(0);
        return;
    }
    s.pass_ended = false;
}

}  // namespace Lark
