// Sound file readers (WAV, AU, Ogg Vorbis), the mu-law table and the sound
// cache's file layout and path.
#include "framework/sound/sound_files.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tovre/paths.h"
#include "tests/framework/sound/sound_test_support.h"

using namespace sound_test;

namespace {

// Passes the string's bytes unchanged, with their count, so tests can build whole files as
// std::string, embedded NUL bytes included.
Lark::SoundDataPtr decode_wav(const std::string& s) {
    return Lark::decode_wav(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}
Lark::SoundDataPtr decode_au(const std::string& s) {
    return Lark::decode_au(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}
Lark::SoundDataPtr decode_ogg(const std::string& s) {
    return Lark::decode_ogg(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// Reads four little-endian bytes starting at `at`. The top byte is widened to uint32 before the
// shift by 24, so a byte of 0x80 or more cannot land in the sign bit of an int. `at + 3` must lie
// inside the vector.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
// Returns the four bytes at `at` as a string, for comparing RIFF chunk ids such as "RIFF" or "dep
// ".
std::string tag(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::string(reinterpret_cast<const char*>(&b[at]), 4);
}

}  // namespace

TEST(SoundWav, ReadsThePcmAndItsFormat) {
    // Each pcm16(4, v) call yields 8 bytes, as the 8-byte data chunk built in the next test shows.
    // Together they make 16 bytes, which at 2 channels of 16 bits (4 bytes a frame) is 4 frames.
    const std::string pcm = pcm16(4, 1234) + pcm16(4, -5);
    const auto d = decode_wav(wav(1, 2, 44100, 16, pcm));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->format.channels, 2);
    EXPECT_EQ(d->format.rate, 44100);
    EXPECT_EQ(d->format.bits, 16);
    EXPECT_EQ(std::string(d->bytes.begin(), d->bytes.end()), pcm);
    EXPECT_EQ(d->frames(), 4u);
}

// The header's RIFF size is 0 and a 3-byte "junk" chunk comes before "data". Decoding still
// succeeds, so neither that size field nor an unknown chunk stops the reader.
TEST(SoundWav, DefaultsApplyWithoutAFormatChunkAndOtherChunksAreSkipped) {
    std::string s = "RIFF";
    put32(s, 0);
    s += "WAVEjunk";
    put32(s, 3);
    s += "abc";
    s += "data";
    put32(s, 8);
    s += pcm16(4, 7);
    const auto d = decode_wav(s);
    ASSERT_TRUE(d);
    // With no "fmt " chunk the sound takes 22050 Hz, mono, 16 bits. The 8 data bytes are kept as
    // they are.
    EXPECT_EQ(d->format.rate, 22050);
    EXPECT_EQ(d->format.channels, 1);
    EXPECT_EQ(d->format.bits, 16);
    EXPECT_EQ(d->bytes.size(), 8u);
}

// Damaged or unsupported files are refused; a size taken from the file is
// checked against the bytes present before anything is allocated.
TEST(SoundWav, RefusesDamagedAndUnsupportedFiles) {
    // Eight samples of 16 bits, so 16 bytes of PCM shared by every case.
    const std::string pcm = pcm16(8, 100);
    const std::string good = wav(1, 1, 22050, 16, pcm);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not RIFF", "RIFX" + good.substr(4)},
        {"not WAVE", good.substr(0, 8) + "AVI " + good.substr(12)},
        {"float format tag", wav(3, 1, 22050, 32, pcm)},
        {"three channels", wav(1, 3, 22050, 16, pcm)},
        {"24 bits", wav(1, 1, 22050, 24, pcm)},
        {"rate 0", wav(1, 1, 0, 16, pcm)},
        {"rate above 100000 Hz", wav(1, 1, 192000, 16, pcm)},
        {"data larger than the file", wav(1, 1, 22050, 16, pcm, 0x7FFFFFF0)},
        {"data one byte short", wav(1, 1, 22050, 16, pcm, static_cast<std::int64_t>(pcm.size()) + 1)},
        {"no data chunk", good.substr(0, 36)},
        {"truncated format chunk", good.substr(0, 30)},
        {"empty data", wav(1, 1, 22050, 16, "")},
    };
    // Each case changes one thing in an otherwise good file. `what` names the case when it is
    // wrongly accepted.
    for (const Case& c : cases) EXPECT_FALSE(decode_wav(c.bytes)) << c.what;
    // The unaltered file must pass, so each refusal above comes from that case's single change.
    EXPECT_TRUE(decode_wav(good));
}

TEST(SoundAu, MuLawTable) {
    const struct {
        std::uint8_t byte;
        int value;
    } table[] = {{0xFF, 0},      {0x7F, 0},       {0xF0, 120},     {0xE0, 368},    {0xD0, 864},
                 {0xC0, 1856},   {0xB0, 3840},    {0xA0, 7808},    {0x90, 15744},  {0x81, 30592},
                 {0x01, -30592}, {0x80, 1020},    {0x00, -1020},   {0x20, -7808}};
    // Spot checks: 0xFF and 0x7F both give 0, and 0x81 gives the largest value, 30592.
    for (const auto& t : table) EXPECT_EQ(Lark::mulaw_to_linear(t.byte), t.value) << int(t.byte);
    // Over all 256 codes, no value's magnitude exceeds 30592, and flipping bit 7 negates the
    // value. For example 0x81 → 30592 and 0x01 → −30592.
    for (int b = 0; b < 256; ++b) {
        const int v = Lark::mulaw_to_linear(static_cast<std::uint8_t>(b));
        EXPECT_LE(std::abs(v), 30592);
        EXPECT_EQ(v, -Lark::mulaw_to_linear(static_cast<std::uint8_t>(b ^ 0x80)));
    }
}

TEST(SoundAu, MuLawBecomes16BitAndLinearStays8Bit) {
    const std::string data = "\xFF\x81\x01\xA0";
    // Encoding 1 is mu-law. Its 4 one-byte codes become 4 16-bit samples, so 8 bytes.
    auto d = decode_au(au(24, 4, 1, 8000, 1, data));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->format.bits, 16);
    EXPECT_EQ(d->format.rate, 8000);
    ASSERT_EQ(d->bytes.size(), 8u);
    const std::int16_t expected[] = {0, 30592, -30592, 7808};
    // Reads each output sample little-endian. Following the table above: 0xFF→0, 0x81→30592,
    // 0x01→−30592, 0xA0→7808.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<std::int16_t>(d->bytes[i * 2] | (d->bytes[i * 2 + 1] << 8)), expected[i]);

    // 8-bit linear AU samples are signed; the sound's 8-bit samples unsigned.
    d = decode_au(au(32, 4, 2, 11025, 2, std::string("\x00\x7F\x80\xFF", 4)));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->format.bits, 8);
    EXPECT_EQ(d->format.channels, 2);
    // Each byte has bit 7 flipped (signed plus 128). 0x00→0x80, 0x7F (127)→0xFF, 0x80 (−128)→0x00,
    // 0xFF (−1)→0x7F.
    EXPECT_EQ(d->bytes, (std::vector<std::uint8_t>{0x80, 0xFF, 0x00, 0x7F}));
}

TEST(SoundAu, RefusesOtherEncodingsAndSizesBeyondTheFile) {
    const std::string data(64, '\x10');
    // The same call with mu-law and a size of 64 is accepted. So each refusal below is caused by
    // its one changed argument.
    EXPECT_TRUE(decode_au(au(24, 64, 1, 8000, 1, data)));
    EXPECT_FALSE(decode_au(au(24, 64, 3, 8000, 1, data))) << "16-bit linear";
    EXPECT_FALSE(decode_au(au(24, 64, 27, 8000, 1, data))) << "a-law";
    EXPECT_FALSE(decode_au(au(24, 65, 1, 8000, 1, data))) << "one byte short";
    EXPECT_FALSE(decode_au(au(24, 0xFFFFFFFF, 1, 8000, 1, data))) << "size unknown";
    EXPECT_FALSE(decode_au(au(0x7FFFFFFF, 64, 1, 8000, 1, data))) << "offset beyond the file";
    EXPECT_FALSE(decode_au(au(24, 64, 1, 8000, 0, data))) << "no channels";
    // Built from a C string, this argument is only the four bytes before the first NUL, ".snd".
    EXPECT_FALSE(decode_au(".snd\0\0\0\x18")) << "truncated header";
    EXPECT_FALSE(decode_au("RIFF" + data));
}

// Uses the real demo file, so the Vorbis decoder's actual output is checked.
TEST(SoundOgg, DecodesTheDemoChime) {
    const std::string bytes = file_bytes(demo_data + "/sounds/chime.ogg");
    ASSERT_FALSE(bytes.empty());
    const auto d = decode_ogg(bytes);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->format.channels, 1);
    EXPECT_EQ(d->format.rate, 22050);
    EXPECT_EQ(d->format.bits, 16);
    // 0.35 × 22050 = 7717.5, which truncates to 7717 frames.
    EXPECT_EQ(d->frames(), static_cast<std::size_t>(0.35 * 22050));
    int peak = 0;
    // Scans the 16-bit little-endian samples. `i + 1 < size` keeps the last read inside the
    // buffer. A peak above 8000 shows audible content, not silence.
    for (std::size_t i = 0; i + 1 < d->bytes.size(); i += 2)
        peak = std::max(peak, std::abs(static_cast<std::int16_t>(d->bytes[i] | (d->bytes[i + 1] << 8))));
    EXPECT_GT(peak, 8000);
}

// Checks empty input, bytes with no Ogg pages, a stream cut in half, and the first 100 bytes only.
// None of these may produce a sound.
TEST(SoundOgg, RefusesDamagedStreams) {
    const std::string bytes = file_bytes(demo_data + "/sounds/chime.ogg");
    ASSERT_GT(bytes.size(), 200u);
    EXPECT_FALSE(decode_ogg(""));
    EXPECT_FALSE(decode_ogg(std::string(4000, 'x')));
    EXPECT_FALSE(decode_ogg(bytes.substr(0, bytes.size() / 2))) << "cut in half";
    EXPECT_FALSE(decode_ogg(bytes.substr(0, 100))) << "headers only";
}

// Offsets used below: a 12-byte RIFF/WAVE header, a 24-byte "fmt " chunk, a "dep " chunk of 8 + n
// + 10 bytes, a 9-byte "xor " chunk and an 8-byte data header. That adds up to 71 + n before the
// samples.
TEST(SoundCache, FileLayout) {
    Lark::SoundData d;
    d.format = platform::audio::PcmFormat{2, 11025, 16};
    d.bytes = {1, 2, 3, 4, 0xFF, 0x00, 0x5A, 0xA5};
    const std::string source = "no\\such\\file.ogg";
    const auto b = Lark::make_sound_cache_file(d, source, 0x5A);
    const std::size_t n = source.size();
    ASSERT_EQ(b.size(), 71 + n + d.bytes.size());
    EXPECT_EQ(tag(b, 0), "RIFF");
    EXPECT_EQ(le32(b, 4), 8u + 36u);
    EXPECT_EQ(tag(b, 8), "WAVE");
    EXPECT_EQ(tag(b, 12), "fmt ");
    EXPECT_EQ(le32(b, 16), 16u);
    EXPECT_EQ(le16(b, 20), 1);
    EXPECT_EQ(le16(b, 22), 2);
    EXPECT_EQ(le32(b, 24), 11025u);
    // The byte rate is the rate times the block align: 11025 × (2 channels × 2 bytes) = 44100.
    EXPECT_EQ(le32(b, 28), 11025u * 4);
    EXPECT_EQ(le16(b, 32), 4);
    EXPECT_EQ(le16(b, 34), 16);
    EXPECT_EQ(tag(b, 36), "dep ");
    // The "dep " payload holds a 2-byte name length, the n name bytes, and two 32-bit words of
    // source time: n + 10.
    EXPECT_EQ(le32(b, 40), n + 10);
    EXPECT_EQ(le16(b, 44), n);
    EXPECT_EQ(std::string(b.begin() + 46, b.begin() + 46 + static_cast<long>(n)), source);
    EXPECT_EQ(le32(b, 46 + n), 0u);  // no such file on disk: time 0
    EXPECT_EQ(le32(b, 50 + n), 0u);
    EXPECT_EQ(tag(b, 54 + n), "xor ");
    EXPECT_EQ(le32(b, 58 + n), 1u);
    // The "xor " chunk carries one byte, the key passed to make_sound_cache_file.
    EXPECT_EQ(b[62 + n], 0x5A);
    EXPECT_EQ(tag(b, 63 + n), "data");
    EXPECT_EQ(le32(b, 67 + n), 8u);
    // Samples are stored XORed with the key. For example 0xFF ^ 0x5A = 0xA5, and 0x5A ^ 0x5A = 0.
    for (std::size_t i = 0; i < d.bytes.size(); ++i) EXPECT_EQ(b[71 + n + i], d.bytes[i] ^ 0x5A);
}

TEST(SoundCache, ReadsBackTheSamePcmWhateverTheKey) {
    Lark::SoundData d;
    d.format = platform::audio::PcmFormat{1, 22050, 8};
    for (int i = 0; i < 256; ++i) d.bytes.push_back(static_cast<std::uint8_t>(i));
    // Keys 0x00, 0x5A and 0xFF over all 256 byte values. decode_wav must undo the XOR for each key
    // and return the original bytes.
    for (int key : {0x00, 0x5A, 0xFF}) {
        const auto bytes = Lark::make_sound_cache_file(d, "missing.ogg", static_cast<std::uint8_t>(key));
        const auto back = Lark::decode_wav(bytes.data(), bytes.size());
        ASSERT_TRUE(back) << key;
        EXPECT_EQ(back->bytes, d.bytes) << key;
        EXPECT_EQ(back->format.bits, 8);
        EXPECT_EQ(back->format.rate, 22050);
    }
}

TEST(SoundCache, PathOfASoundName) {
    // The global data folder is saved here and put back below, so later tests see it unchanged.
    const std::string saved = Lark::data_folder_setting();
    Lark::set_data_folder("/home/u/.local/share/game");
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"sounds\\click", "/home/u/.local/share/game\\cached\\sounds\\click.wav"},
        {"sounds/ogg/bell", "/home/u/.local/share/game\\cached\\sounds/ogg/bell.wav"},
        {"abc", "/home/u/.local/share/game\\cached\\abc.wav"},
        {"ab", ""},                    // too short
        {"\\sounds\\click", ""},       // absolute
        {"/usr/share/sounds/x", ""},   // absolute
        {"c:\\sounds\\click", ""},     // drive letter
        {"..\\..\\etc\\passwd", ""},   // leaves the cache folder
        {"sounds/../../x", ""},
    };
    // A valid name becomes data folder + "\\cached\\" + name + ".wav", with the name's own
    // separators kept. Names shorter than three characters, absolute names, drive letters and ".."
    // components give "".
    for (const auto& c : cases) EXPECT_EQ(Lark::sound_cache_path(c.name), c.path) << c.name;
    // Never the current folder: with no user folder at all, no cache.
    Lark::set_data_folder("");
    // With both the data folder and the app-data subfolder empty, no path is built at all. The
    // cache never falls back to a relative location.
    Lark::set_app_data_subfolder("");
    EXPECT_EQ(Lark::sound_cache_path("sounds\\click"), "");
    Lark::set_data_folder(saved);
    // ".." inside a component is allowed; ".." as a whole component, an embedded NUL or an empty
    // name is refused.
    EXPECT_TRUE(Lark::is_valid_sound_name("a..b\\c"));
    EXPECT_FALSE(Lark::is_valid_sound_name("a\\..\\b"));
    EXPECT_FALSE(Lark::is_valid_sound_name(std::string("a\0b", 3)));
    EXPECT_FALSE(Lark::is_valid_sound_name(""));
}

namespace {

// The Ogg page checksum (polynomial 0x04C11DB7, not reflected, from 0).
std::uint32_t ogg_crc(const std::string& page) {
    // Starts from 0 with no final XOR. Each byte goes into the top of the register and is shifted
    // out MSB-first.
    std::uint32_t crc = 0;
    for (unsigned char c : page) {
        crc ^= static_cast<std::uint32_t>(c) << 24;
        for (int i = 0; i < 8; ++i) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// The stream with its last page's granule position (its total sample
// count as the decoder reads it) replaced, and the page's checksum fixed.
std::string with_last_granule(std::string ogg, std::uint64_t granule) {
    // The last "OggS" marks the last page. Its granule position is the 8 little-endian bytes at
    // offset 6, and its checksum is at offset 22.
    const std::size_t at = ogg.rfind("OggS");
    for (int i = 0; i < 8; ++i) ogg[at + 6 + i] = static_cast<char>((granule >> (8 * i)) & 0xFF);
    // The checksum field must be zero while the page's CRC is computed. Otherwise the stored value
    // would feed into its own checksum.
    for (int i = 0; i < 4; ++i) ogg[at + 22 + i] = 0;
    // The CRC covers from the last page's start to the end of the string, so this assumes that
    // page runs to the end of the stream.
    const std::uint32_t crc = ogg_crc(ogg.substr(at));
    for (int i = 0; i < 4; ++i) ogg[at + 22 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    return ogg;
}

}  // namespace

// A stream whose last page claims an enormous sample count is decoded to
// what it really holds (or refused), never sized by the claim.
TEST(SoundOgg, AClaimedSampleCountDoesNotSizeTheSound) {
    const std::string bytes = file_bytes(demo_data + "/sounds/chime.ogg");
    // 0.35 × 22050 truncates to 7717, the chime's true frame count.
    const std::size_t frames = static_cast<std::size_t>(0.35 * 22050);
    const auto same = decode_ogg(with_last_granule(bytes, frames));
    ASSERT_TRUE(same);  // the patch itself keeps the stream sound
    EXPECT_EQ(same->frames(), frames);
    // Claims of 2^40, 2^62 and just 5000 above the real count. If any of these sized the sound,
    // the result would exceed what the stream holds.
    for (std::uint64_t claim : {std::uint64_t{1} << 40, std::uint64_t{1} << 62, std::uint64_t{frames} + 5000}) {
        const auto d = decode_ogg(with_last_granule(bytes, claim));
        // A refused stream passes too. Only a returned sound is checked.
        if (d) {
            EXPECT_LE(d->frames(), 8192u) << claim;  // the last packet's block at most
        }
    }
}
