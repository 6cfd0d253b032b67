// Two more demo songs, for the music back end's other two kinds: an MP3
// (a slow chord walk with a bell melody, computed here and encoded with
// LAME) and a tracker module in the four-channel "M.K." format (written
// byte by byte: its three instruments are computed here, its two patterns
// are a tune of this program's own). The same bytes come out every time.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <lame/lame.h>

#include "tools/gen_demo_data/demo_data.h"

namespace demo {

namespace {

constexpr double kSongPi = 3.14159265358979323846;

double note_hz(int semitones_from_a4) { return 440.0 * std::pow(2.0, semitones_from_a4 / 12.0); }

// ---------------------------------------------------------------- the MP3

constexpr int mp3_rate = 44100;

// Four chords of two seconds (A minor, F, C, G), each a soft pad of three
// tones under a bell that climbs through the chord.
std::vector<float> night_walk() {
    const int chords[4][3] = {{-12, -9, -5}, {-16, -12, -9}, {-21, -17, -14}, {-14, -10, -7}};
    const int bells[16] = {3, 7, 12, 7, -1, 3, 8, 3, -2, 3, 7, 10, 5, 10, 14, 10};
    const double chord_seconds = 2.0;
    const int n = static_cast<int>(4 * chord_seconds * mp3_rate);
    std::vector<float> out(static_cast<std::size_t>(n), 0.0f);
    for (int c = 0; c < 4; ++c) {
        const int start = static_cast<int>(c * chord_seconds * mp3_rate);
        const int length = static_cast<int>(chord_seconds * mp3_rate);
        for (int i = 0; i < length; ++i) {
            const double t = static_cast<double>(i) / mp3_rate;
            // Swells in, falls away at the end of the chord.
            const double swell = std::min(1.0, t / 0.3) * std::min(1.0, (chord_seconds - t) / 0.25);
            double pad = 0;
            for (int v = 0; v < 3; ++v) {
                const double f = note_hz(chords[c][v]);
                pad += std::sin(2 * kSongPi * f * t) + 0.25 * std::sin(4 * kSongPi * f * t + 0.5);
            }
            out[static_cast<std::size_t>(start + i)] += static_cast<float>(0.09 * swell * pad);
        }
    }
    const double step = chord_seconds / 4;
    for (int k = 0; k < 16; ++k) {
        const double f = note_hz(bells[k]);
        const int start = static_cast<int>(k * step * mp3_rate);
        for (int i = 0; start + i < n && i < static_cast<int>(1.2 * mp3_rate); ++i) {
            const double t = static_cast<double>(i) / mp3_rate;
            const double ring = std::exp(-t / 0.35) * std::min(1.0, t / 0.003);
            const double bell = std::sin(2 * kSongPi * f * t) + 0.4 * std::sin(2 * kSongPi * 2.76 * f * t) * std::exp(-t / 0.1);
            out[static_cast<std::size_t>(start + i)] += static_cast<float>(0.22 * ring * bell);
        }
    }
    return out;
}

// Mono, 44100 Hz, variable rate, with the encoder's information frame (its
// delay and padding, so a decoder returns exactly these samples) and no
// tags.
bool mp3_file(const std::vector<float>& samples, std::string& out) {
    lame_global_flags* lame = lame_init();
    if (!lame) return false;
    lame_set_in_samplerate(lame, mp3_rate);
    lame_set_out_samplerate(lame, mp3_rate);
    lame_set_num_channels(lame, 1);
    lame_set_mode(lame, MONO);
    lame_set_VBR(lame, vbr_default);
    lame_set_VBR_quality(lame, 5.0f);
    lame_set_quality(lame, 2);
    lame_set_bWriteVbrTag(lame, 1);
    lame_set_write_id3tag_automatic(lame, 0);
    bool ok = lame_init_params(lame) >= 0;
    std::vector<short> pcm;
    for (float v : samples) {
        const long s = std::lround(v * 32767.0f);
        pcm.push_back(static_cast<short>(s < -32768 ? -32768 : (s > 32767 ? 32767 : s)));
    }
    std::vector<unsigned char> buffer(pcm.size() * 5 / 4 + 7200 + 16384);
    int written = 0;
    if (ok) {
        const int n = lame_encode_buffer(lame, pcm.data(), pcm.data(), static_cast<int>(pcm.size()), buffer.data(),
                                         static_cast<int>(buffer.size()));
        ok = n >= 0;
        written = ok ? n : 0;
    }
    if (ok) {
        const int n = lame_encode_flush(lame, buffer.data() + written, static_cast<int>(buffer.size()) - written);
        ok = n >= 0;
        written += ok ? n : 0;
    }
    if (ok) {
        // The first frame was kept free for the information frame.
        unsigned char tag[4096];
        const std::size_t size = lame_get_lametag_frame(lame, tag, sizeof tag);
        ok = size > 0 && size <= static_cast<std::size_t>(written);
        if (ok) std::copy(tag, tag + size, buffer.begin());
    }
    lame_close(lame);
    if (ok) out.assign(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(written));
    return ok;
}

// ---------------------------------------------------------------- the module

// An instrument: signed 8-bit samples, played so that a note's period
// gives its pitch (a cycle of `cycle` samples sounds at the note's pitch at
// period 428 when cycle is 32).
struct Instrument {
    std::string name;
    std::vector<std::int8_t> data;
    int volume = 64;
};

// A plucked string: a soft waveform of `cycle` samples, decaying.
Instrument pluck(const std::string& name, int cycle, int length, double decay, double bright) {
    Instrument in;
    in.name = name;
    for (int i = 0; i < length; ++i) {
        const double phase = 2 * kSongPi * i / cycle;
        const double wave = std::sin(phase) + bright * std::sin(2 * phase) + 0.5 * bright * std::sin(3 * phase);
        const double v = 100.0 * std::exp(-static_cast<double>(i) / decay) * wave / (1 + 1.5 * bright);
        in.data.push_back(static_cast<std::int8_t>(std::lround(std::max(-127.0, std::min(127.0, v)))));
    }
    // The player starts every note at the first sample: it begins silent.
    in.data[0] = in.data[1] = 0;
    return in;
}

// A short brushed tick: noise, quickly gone.
Instrument tick(const std::string& name, int length) {
    Instrument in;
    in.name = name;
    std::uint32_t state = 77123u;
    for (int i = 0; i < length; ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = static_cast<double>((state >> 9) & 0xFF) - 128.0;
        in.data.push_back(static_cast<std::int8_t>(std::lround(0.8 * noise * std::exp(-i / (length / 6.0)))));
    }
    in.data[0] = in.data[1] = 0;
    in.volume = 40;
    return in;
}

// A note's period: 428 is the instruments' base pitch, one semitone a
// twelfth of an octave from it.
int period_of(int semitones_from_base) {
    return static_cast<int>(std::lround(428.0 * std::pow(2.0, -semitones_from_base / 12.0)));
}

struct Cell {
    int instrument = 0;  // 1-based, 0: none
    int semitones = 0;
    int effect = 0;
    int parameter = 0;
};

constexpr int rows = 64;
constexpr int channels = 4;
using Pattern = std::vector<Cell>;  // rows x channels

void put_cell(std::string& out, const Cell& c) {
    const int period = c.instrument ? period_of(c.semitones) : 0;
    out.push_back(static_cast<char>((c.instrument & 0xF0) | ((period >> 8) & 0x0F)));
    out.push_back(static_cast<char>(period & 0xFF));
    out.push_back(static_cast<char>(((c.instrument & 0x0F) << 4) | (c.effect & 0x0F)));
    out.push_back(static_cast<char>(c.parameter & 0xFF));
}

void put_be16(std::string& out, unsigned v) {
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
    out.push_back(static_cast<char>(v & 0xFF));
}

void put_name(std::string& out, const std::string& name, std::size_t size) {
    std::string field = name.substr(0, size);
    field.resize(size, '\0');
    out += field;
}

// Two patterns of a lantern-lit tune in A minor: a melody in the first
// channel, its echo an octave lower in the second, a bass in the third and
// the tick in the fourth.
std::vector<Pattern> lantern_patterns() {
    // Semitones from the base pitch; -99 rests.
    const int melody[2][16] = {{0, 3, 7, 5, 3, 0, -2, 0, 3, 5, 7, 10, 7, 5, 3, -99},
                               {7, 10, 12, 10, 7, 5, 3, 5, 7, 3, 0, -2, 0, 3, 0, -99}};
    const int bass[2][4] = {{-12, -16, -21, -14}, {-16, -12, -14, -12}};
    std::vector<Pattern> patterns;
    for (int p = 0; p < 2; ++p) {
        Pattern pattern(rows * channels);
        for (int k = 0; k < 16; ++k) {
            if (melody[p][k] == -99) continue;
            pattern[static_cast<std::size_t>(k * 4 * channels)] = {1, melody[p][k], 0, 0};
            // The echo two rows later, quieter (effect C sets the volume).
            pattern[static_cast<std::size_t>((k * 4 + 2) * channels + 1)] = {1, melody[p][k] - 12, 0xC, 24};
        }
        for (int b = 0; b < 4; ++b) pattern[static_cast<std::size_t>(b * 16 * channels + 2)] = {2, bass[p][b], 0, 0};
        for (int r = 4; r < rows; r += 8) pattern[static_cast<std::size_t>(r * channels + 3)] = {3, 0, 0, 0};
        patterns.push_back(std::move(pattern));
    }
    // Speed 6, tempo 112 at the very start.
    patterns[0][3] = {0, 0, 0xF, 6};
    patterns[0][1] = {0, 0, 0xF, 112};
    return patterns;
}

std::string module_file() {
    const std::vector<Instrument> instruments = {
        pluck("lantern pluck", 32, 7000, 1600.0, 0.35),
        pluck("low string", 64, 12000, 4200.0, 0.15),
        tick("brush", 900),
    };
    const std::vector<Pattern> patterns = lantern_patterns();
    std::string out;
    put_name(out, "varnok lanterns", 20);
    for (int i = 0; i < 31; ++i) {
        if (i < static_cast<int>(instruments.size())) {
            const Instrument& in = instruments[static_cast<std::size_t>(i)];
            put_name(out, in.name, 22);
            put_be16(out, static_cast<unsigned>(in.data.size() / 2));
            out.push_back('\0');  // fine tune
            out.push_back(static_cast<char>(in.volume));
            put_be16(out, 0);  // no loop
            put_be16(out, 1);
        } else {
            put_name(out, "", 22);
            put_be16(out, 0);
            out.push_back('\0');
            out.push_back('\0');
            put_be16(out, 0);
            put_be16(out, 1);
        }
    }
    out.push_back(static_cast<char>(patterns.size()));  // orders in the song
    out.push_back('\0');                                 // start over at the first
    for (int i = 0; i < 128; ++i) out.push_back(static_cast<char>(i < static_cast<int>(patterns.size()) ? i : 0));
    out += "M.K.";
    for (const Pattern& pattern : patterns)
        for (const Cell& c : pattern) put_cell(out, c);
    for (const Instrument& in : instruments)
        for (std::size_t i = 0; i < in.data.size() / 2 * 2; ++i) out.push_back(static_cast<char>(in.data[i]));
    return out;
}

}  // namespace

void write_music_songs(Output& out) {
    std::string mp3;
    if (!mp3_file(night_walk(), mp3)) {
        std::fprintf(stderr, "cannot encode music/night_walk.mp3\n");
        out.ok = false;
    } else {
        out.text("music/night_walk.mp3", mp3);
    }
    out.text("music/lanterns.mod", module_file());
}

}  // namespace demo
