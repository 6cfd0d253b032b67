// Decoders of the music formats beside Ogg Vorbis and WAV: MPEG audio
// (MP3, through libmpg123) and tracker modules (MOD, XM, S3M, IT and the
// other formats libxmp knows, through libxmp). Both work on a file's bytes
// held in memory and hand out interleaved 16-bit frames piece by piece, for
// the music back end's streams. Damaged or foreign bytes make open() answer
// false (and read() -1 when the damage lies further in); they never crash.
// One decoder is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Lark {

class Mp3Decoder {
public:
    Mp3Decoder();
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    // Takes the file's bytes; false when no MPEG audio frame of one or two
    // channels is found at their start.
    bool open(std::vector<std::uint8_t> bytes);
    int channels() const { return channels_; }
    int rate() const { return rate_; }
    // Up to `max_frames` frames of interleaved 16-bit samples into `out`:
    // the frames decoded, 0 at the end, -1 on an error (a change of format
    // in the middle of the stream counts as one).
    long read(std::int16_t* out, std::size_t max_frames);
    // To a frame counted from the start (false when that fails).
    bool seek(std::int64_t frame);

private:
    struct State;
    std::unique_ptr<State> state_;
    int channels_ = 0;
    int rate_ = 0;
};

// A tracker module played at 44100 Hz in stereo. A module repeats itself
// (it jumps back, or ends and starts over); read() stops at the end of each
// pass through it, and next_pass() lets it go on into the next.
class ModuleDecoder {
public:
    static constexpr int output_rate = 44100;

    ModuleDecoder();
    ~ModuleDecoder();
    ModuleDecoder(const ModuleDecoder&) = delete;
    ModuleDecoder& operator=(const ModuleDecoder&) = delete;

    // False when the bytes are not a module libxmp can play.
    bool open(const std::uint8_t* bytes, std::size_t size);
    int channels() const { return 2; }
    int rate() const { return output_rate; }
    // As Mp3Decoder::read; 0 at the end of a pass.
    long read(std::int16_t* out, std::size_t max_frames);
    // Plays on from the start of the entry `order` of the module's order
    // list (0: from the very start); false when there is no such entry.
    bool seek_order(int order);
    // After read() answered 0: the next pass.
    void next_pass();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace Lark
