// Small sound files built in memory for the sound tests, and the demo data's
// sound files.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace sound_test {

inline const std::string demo_data = std::string(VARNOK_SOURCE_DIR) + "/data";

inline void put16(std::string& s, unsigned v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
inline void put32be(std::string& s, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// A PCM WAV file: a "fmt " chunk (format tag, channels, rate, bits) and a
// "data" chunk holding `pcm` (its declared size may be given apart).
inline std::string wav(unsigned tag, unsigned channels, std::uint32_t rate, unsigned bits, const std::string& pcm,
                       std::int64_t declared_size = -1) {
    std::string s = "RIFF";
    put32(s, static_cast<std::uint32_t>(pcm.size() + 36));
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, tag);
    put16(s, channels);
    put32(s, rate);
    put32(s, rate * channels * bits / 8);
    put16(s, channels * bits / 8);
    put16(s, bits);
    s += "data";
    put32(s, static_cast<std::uint32_t>(declared_size >= 0 ? declared_size : static_cast<std::int64_t>(pcm.size())));
    return s + pcm;
}

// `frames` mono 16-bit samples of `value`.
inline std::string pcm16(int frames, std::int16_t value) {
    std::string s;
    for (int i = 0; i < frames; ++i) put16(s, static_cast<std::uint16_t>(value));
    return s;
}

inline std::string au(std::uint32_t offset, std::uint32_t size, std::uint32_t encoding, std::uint32_t rate,
                      std::uint32_t channels, const std::string& data) {
    std::string s = ".snd";
    put32be(s, offset);
    put32be(s, size);
    put32be(s, encoding);
    put32be(s, rate);
    put32be(s, channels);
    while (s.size() < offset && s.size() < 64) s.push_back('\0');
    return s + data;
}

inline std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::vector<std::uint8_t> as_bytes(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

}  // namespace sound_test
