// Sound files: the WAV reader (plain files and the sound cache's own
// variant), the AU reader (8-bit mu-law and 8-bit linear), the Ogg Vorbis
// reader (Tremor), the cache writer and the cache path of a sound name.
//
// Readers open files through the framework's file source (the pack-file
// layer unless a test installed another), read the whole file (bounded) and
// decode it from memory, so every size and count taken from a file is
// checked against the bytes that are really there before anything is
// allocated. Each answers null on a missing file, a wrong signature, an
// unsupported format, a stale cache dependency or a short read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace Lark {

using SoundData = platform::audio::SampleData;
using SoundDataPtr = std::shared_ptr<platform::audio::SampleData>;

// The byte every cache file's PCM is XORed with (the reader takes the key
// from the file, so any value reads back).
constexpr std::uint8_t sound_cache_key = 0x5A;

// Largest file a sound reader takes, and the largest decoded PCM it makes.
constexpr std::size_t max_sound_file_bytes = 64u << 20;
constexpr std::size_t max_sound_pcm_bytes = 64u << 20;

// Readers of a named file (through the file source).
SoundDataPtr read_wav_file(const std::string& path);
SoundDataPtr read_au_file(const std::string& path);
SoundDataPtr read_ogg_file(const std::string& path);

// The same on bytes in memory (the fuzz harnesses use these). The WAV
// reader checks a cache file's dependency against the disk.
SoundDataPtr decode_wav(const std::uint8_t* bytes, std::size_t size);
SoundDataPtr decode_au(const std::uint8_t* bytes, std::size_t size);
SoundDataPtr decode_ogg(const std::uint8_t* bytes, std::size_t size);

// One 8-bit mu-law byte as a 16-bit sample (the table of the AU reader).
std::int16_t mulaw_to_linear(std::uint8_t byte);

// Last-write time of a file on disk as a Windows FILETIME (100 ns steps
// since 1601); false and 0 when the file cannot be found on disk (a file
// that lives only in the pack file, for one).
bool get_file_time(const std::string& path, std::uint64_t& out);

// A sound name that may become part of a path: not empty, no NUL, no ".."
// folder step (absolute names are allowed here: they are read, never cached).
bool is_valid_sound_name(const std::string& name);

// The cache file of a sound name: the writable data folder (else the
// per-user folder) + "cached\" + name + ".wav"; empty for an absolute name
// (a leading '\' or '/', or a drive letter), a name of two characters or
// less, an invalid name, or when neither folder is set.
std::string sound_cache_path(const std::string& name);

// The bytes of a cache file for `data` decoded from `source_path`
// (dependency time from get_file_time, PCM XORed with `key`).
std::vector<std::uint8_t> make_sound_cache_file(const SoundData& data, const std::string& source_path,
                                                std::uint8_t key = sound_cache_key);
// Writes it to `cache_path` (through a temporary file); false when it cannot
// be written. An empty cache path writes nothing.
bool write_sound_cache(const std::string& cache_path, const std::string& source_path, const SoundData& data);

// The bytes an OggDecoder reads, as the decoding library's file calls see
// them: a read stops at the end of the bytes; a seek to before the start or
// past the end is refused and leaves the position as it was.
struct OggMemoryFile {
    std::vector<std::uint8_t> bytes;
    std::size_t pos = 0;

    // Copies up to `count` items of `size` bytes to `out`; whole items only.
    std::size_t read(void* out, std::size_t size, std::size_t count);
    // whence: SEEK_SET, SEEK_CUR or SEEK_END; false when refused.
    bool seek(std::int64_t offset, int whence);
    long tell() const { return static_cast<long>(pos); }
};

// Decodes an Ogg Vorbis stream held in memory into 16-bit PCM, piece by
// piece (the music back end streams with it).
class OggDecoder {
public:
    OggDecoder();
    ~OggDecoder();
    OggDecoder(const OggDecoder&) = delete;
    OggDecoder& operator=(const OggDecoder&) = delete;

    // Takes the file's bytes; false when they are not a Vorbis stream of one
    // or two channels at one rate.
    bool open(std::vector<std::uint8_t> bytes);
    int channels() const { return channels_; }
    int rate() const { return rate_; }
    // Total frames as the stream declares them (-1 when unknown).
    std::int64_t total_frames() const { return total_; }
    // Decodes up to `max_frames` frames of interleaved 16-bit samples into
    // `out`; the frames decoded, 0 at the end, -1 on an error.
    long read(std::int16_t* out, std::size_t max_frames);
    // Back to the first frame (false when that fails).
    bool seek(std::int64_t frame);

private:
    struct State;
    std::unique_ptr<State> state_;
    int channels_ = 0;
    int rate_ = 0;
    std::int64_t total_ = -1;
};

}  // namespace Lark
