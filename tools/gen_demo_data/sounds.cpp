// The demo sounds and music: short tones and noise bursts as WAV, AU (mu-law
// and 8-bit linear) and Ogg Vorbis, and one short music track (Ogg). Every
// sample is computed here; the Ogg files are encoded with the Vorbis encoder
// with fixed stream serial numbers, so the same bytes come out every time.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <vorbis/vorbisenc.h>

#include "tools/gen_demo_data/demo_data.h"
#include "tools/gen_demo_data/sound_synth.h"

namespace demo {

namespace {

constexpr double pi = 3.14159265358979323846;

// A fixed pseudo-random sequence in -1..1 (the noise bursts).
class Noise {
public:
    // A linear congruential step, then bits 8..23 are kept. That gives 0..65535, which divided by
    // 32768 and shifted down by 1 spans -1 up to about 0.99997.
    float next() {
        state_ = state_ * 1103515245u + 12345u;
        return static_cast<float>((state_ >> 8) & 0xFFFF) / 32768.0f - 1.0f;
    }

private:
    // Every Noise starts from this state, so every noise burst draws the same sequence and the
    // sound files come out the same on each run.
    std::uint32_t state_ = 20261214u;
};

// Attack, then an exponential decay; `decay` in seconds to fall to 1/e.
float envelope(double t, double attack, double decay) {
    // A linear ramp from 0 to 1 over `attack`, then e^(-(t-attack)/decay). At t = attack + decay
    // the gain is 1/e, about 0.37. `decay` must be above zero.
    if (t < attack) return static_cast<float>(t / attack);
    return static_cast<float>(std::exp(-(t - attack) / decay));
}

}  // namespace

Wave tone(int rate, double seconds, double hz, double hz_end, double decay, float level) {
    Wave w;
    w.rate = rate;
    // The sample count is truncated: 0.08 s at 22050 Hz gives 1764 samples. Zero seconds gives an
    // empty wave, so t / seconds below is never reached.
    const int n = static_cast<int>(seconds * rate);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        // The pitch glides linearly from hz at t = 0 to hz_end at t = seconds. Equal ends give a
        // steady tone.
        const double f = hz + (hz_end - hz) * t / seconds;
        // The phase is accumulated sample by sample, so each step advances by the current
        // frequency and the glide has no jumps.
        phase += 2 * pi * f / rate;
        // The fundamental plus the second and third harmonics at 0.3 and 0.1. Their sum never
        // exceeds 1 + 0.3 + 0.1 = 1.4 in size, so dividing by 1.4 keeps the result within
        // -level..level.
        const double partials = std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.1 * std::sin(3 * phase);
        w.samples.push_back(level * envelope(t, 0.004, decay) * static_cast<float>(partials / 1.4));
    }
    return w;
}

// Noise through a one-pole low-pass filter (`smooth` 0..1: more is darker).
Wave noise_burst(int rate, double seconds, double smooth, double decay, float level) {
    Wave w;
    w.rate = rate;
    Noise noise;
    float low = 0;
    const int n = static_cast<int>(seconds * rate);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        // A one-pole low-pass: each output keeps `smooth` of the previous one and takes 1 - smooth
        // of the new noise value. Smooth 0 passes the noise unchanged; values near 1 leave only
        // slow changes.
        low = static_cast<float>(smooth) * low + static_cast<float>(1 - smooth) * noise.next();
        // Filtering lowers the amplitude, and dividing by 1 - 0.9·smooth makes up part of it.
        // Smooth 0.85 divides by 0.235, a gain of about 4.3; smooth 0 keeps a gain of 1.
        w.samples.push_back(level * envelope(t, 0.002, decay) * low / static_cast<float>(1 - smooth * 0.9));
    }
    return w;
}

namespace {

// A short looping tune: a bass line and a melody of plucked notes.
Wave music_track() {
    Wave w;
    w.rate = 22050;
    // Sixteen notes a quarter second apart: 16 · 0.25 · 22050 = 88200 samples, four seconds.
    const double beat = 0.25;
    const int melody[] = {0, 4, 7, 12, 7, 4, 2, 5, 9, 14, 9, 5, 0, 4, 7, 11};
    const int bass[] = {0, 0, -5, -5};
    const int n = static_cast<int>(16 * beat * w.rate);
    w.samples.assign(static_cast<std::size_t>(n), 0.0f);
    for (int k = 0; k < 16; ++k) {
        // Melody values are semitones where 9 maps to 440 Hz, so 0 gives 440 · 2^(-9/12) ≈ 261.6
        // Hz and 12 gives twice that.
        const double f = 440.0 * std::pow(2.0, (melody[k] - 9) / 12.0);
        // The bass is two octaves lower, with one value per group of four notes (k / 4). A value
        // of 0 gives about 65.4 Hz and -5 about 49 Hz.
        const double fb = 110.0 * std::pow(2.0, (bass[k / 4] - 9) / 12.0);
        const int start = static_cast<int>(k * beat * w.rate);
        // Each note rings for up to two beats (11025 samples), over the next note. Notes near the
        // end are cut at n instead of running past the buffer.
        for (int i = 0; start + i < n && i < static_cast<int>(beat * 2 * w.rate); ++i) {
            const double t = static_cast<double>(i) / w.rate;
            float& s = w.samples[static_cast<std::size_t>(start + i)];
            s += 0.35f * envelope(t, 0.005, 0.12) * static_cast<float>(std::sin(2 * pi * f * t));
            // Only the first note of each group of four strikes the bass, which then rings with a
            // longer 0.5 s decay.
            if (k % 4 == 0) s += 0.3f * envelope(t, 0.01, 0.5) * static_cast<float>(std::sin(2 * pi * fb * t));
        }
    }
    return w;
}

// Notes one after another (semitones from A4), each ringing `step` seconds
// and overlapping the next: the play view's jingles.
Wave jingle(const std::vector<int>& notes, double step, double decay, float level) {
    Wave w;
    w.rate = 22050;
    // Room for every note start plus the last note's tail of 4 · decay, where the envelope is down
    // to e^-4, about 1.8%. For start_level, four notes with step 0.09 and decay 0.12 give (0.36 +
    // 0.48) · 22050 = 18522 samples.
    const int n = static_cast<int>((static_cast<double>(notes.size()) * step + 4 * decay) * w.rate);
    w.samples.assign(static_cast<std::size_t>(n), 0.0f);
    for (std::size_t k = 0; k < notes.size(); ++k) {
        // Each note is a steady tone, with 0 semitones at 440 Hz. It lasts step + 4 · decay, so
        // the last one ends at about n, and the bounds check below stops any spill past it.
        const Wave note = tone(w.rate, 4 * decay + step, 440.0 * std::pow(2.0, notes[k] / 12.0),
                               440.0 * std::pow(2.0, notes[k] / 12.0), decay, level);
        const std::size_t start = static_cast<std::size_t>(static_cast<double>(k) * step * w.rate);
        // Overlapping notes are simply added, so the sum can exceed `level`. clamp16 limits it
        // when the WAV is written.
        for (std::size_t i = 0; i < note.samples.size() && start + i < w.samples.size(); ++i)
            w.samples[start + i] += note.samples[i];
    }
    return w;
}

// Two waves one after the other.
Wave joined(Wave a, const Wave& b) {
    // `a` is taken by value, so the caller's wave is left as it was. The result keeps a's rate and
    // gets b's samples appended unchanged, so both waves need the same rate.
    a.samples.insert(a.samples.end(), b.samples.begin(), b.samples.end());
    return a;
}

int clamp16(float v) {
    // Scales -1..1 to 16 bits and rounds: 1.0 gives 32767, while -1.2 gives -39320, which is
    // clamped to -32768.
    const long s = std::lround(v * 32767.0f);
    return static_cast<int>(s < -32768 ? -32768 : (s > 32767 ? 32767 : s));
}

void put16(std::string& out, unsigned v) {
    // Little-endian, low byte first, as RIFF/WAV headers and samples are stored.
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void put32be(std::string& out, std::uint32_t v) {
    // Big-endian, high byte first, as the AU header is stored.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

}  // namespace

std::string wav_file(const Wave& w, int bits) {
    std::string data;
    for (float v : w.samples) {
        const int s = clamp16(v);
        // 16-bit WAV samples are signed little-endian. 8-bit ones are unsigned with 128 as
        // silence, so the high byte (-128..127) is offset by 128: -32768 becomes 0 and 0 becomes
        // 128.
        if (bits == 16) put16(data, static_cast<unsigned>(s) & 0xFFFF);
        else data.push_back(static_cast<char>((s >> 8) + 128));
    }
    std::string out = "RIFF";
    // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus
    // the data.
    put32(out, static_cast<std::uint32_t>(data.size() + 36));
    out += "WAVEfmt ";
    // A 16-byte fmt chunk with format 1 (PCM) and one channel.
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, static_cast<std::uint32_t>(w.rate));
    // Bytes per second and per sample frame for mono: 22050 Hz at 16 bits gives 44100 and 2.
    put32(out, static_cast<std::uint32_t>(w.rate * bits / 8));
    put16(out, static_cast<unsigned>(bits / 8));
    put16(out, static_cast<unsigned>(bits));
    out += "data";
    put32(out, static_cast<std::uint32_t>(data.size()));
    return out + data;
}

namespace {

// Linear 16-bit to 8-bit mu-law (G.711).
std::uint8_t mulaw(int sample) {
    // The magnitude is capped at 32635 and then biased by 0x84 (132), so the sum stays within 15
    // bits.
    const int bias = 0x84;
    int sign = 0;
    if (sample < 0) {
        sample = -sample;
        sign = 0x80;
    }
    if (sample > 32635) sample = 32635;
    sample += bias;
    int exponent = 7;
    // The exponent is the position of the highest set bit among bits 14..7, counted down from 7,
    // and the mantissa is the four bits just below it. For silence, 0 + 132 has only bit 7 set,
    // giving exponent 0, mantissa 0 and, once complemented, the byte 0xFF.
    for (int mask = 0x4000; (sample & mask) == 0 && exponent > 0; mask >>= 1) --exponent;
    const int mantissa = (sample >> (exponent + 3)) & 0x0F;
    // G.711 stores the bitwise complement of sign, exponent and mantissa.
    return static_cast<std::uint8_t>(~(sign | (exponent << 4) | mantissa));
}

// An AU file: encoding 1 (mu-law) or 2 (8-bit signed linear), mono.
std::string au_file(const Wave& w, int encoding) {
    std::string out = ".snd";
    // Six big-endian words: data offset 24 (the header's own length), data size in bytes (one per
    // sample), encoding, rate and one channel.
    put32be(out, 24);
    put32be(out, static_cast<std::uint32_t>(w.samples.size()));
    put32be(out, static_cast<std::uint32_t>(encoding));
    put32be(out, static_cast<std::uint32_t>(w.rate));
    put32be(out, 1);
    for (float v : w.samples) {
        const int s = clamp16(v);
        // Encoding 1 stores the mu-law byte. Any other value stores the high byte of the 16-bit
        // sample as a signed 8-bit value, without the 128 offset WAV's 8-bit format uses.
        out.push_back(static_cast<char>(encoding == 1 ? mulaw(s) : static_cast<std::uint8_t>((s >> 8) & 0xFF)));
    }
    return out;
}

// An Ogg Vorbis file (mono, variable bit rate at `quality`), with a fixed
// stream serial number and no comments: the same input gives the same bytes.
bool ogg_file(const Wave& w, float quality, int serial, std::string& out) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    // On this failure nothing has been appended to `out`, and only the info needs clearing.
    if (vorbis_encode_init_vbr(&vi, 1, w.rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // The caller supplies the serial number, so the page bytes stay the same between runs.
    ogg_stream_init(&os, serial);
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    auto take_page = [&] {
        out.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
        out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
    };
    while (ogg_stream_flush(&os, &page) != 0) take_page();
    std::size_t fed = 0;
    bool eos = false;
    while (!eos) {
        // Audio goes into channel 0 in blocks of at most 1024 samples. Once everything is fed, n
        // is 0 and wrote(0) tells the encoder the stream has ended. An empty wave takes that path
        // on the first pass.
        const std::size_t n = std::min<std::size_t>(1024, w.samples.size() - fed);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (std::size_t i = 0; i < n; ++i) buffer[0][i] = w.samples[fed + i];
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            fed += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            // With bit-rate management in use, analysis gets no packet pointer; packets are taken
            // from vorbis_bitrate_flushpacket instead.
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                // Pages are written out as they fill. The page carrying the end-of-stream flag
                // stops the loop.
                while (!eos && ogg_stream_pageout(&os, &page) != 0) {
                    take_page();
                    if (ogg_page_eos(&page)) eos = true;
                }
            }
        }
        // After the end is signalled, any partly filled last page is flushed. eos is then set
        // regardless, so the outer loop ends even if no flagged page came out.
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&os, &page) != 0) {
                take_page();
                if (ogg_page_eos(&page)) eos = true;
            }
            eos = true;
        }
    }
    // Everything is released in the reverse order of its set-up.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return true;
}

}  // namespace

void write_sounds(Output& out) {
    // Sound effects (names without extension are what the game asks for).
    out.text("sounds/click.wav", wav_file(tone(22050, 0.08, 1760, 1760, 0.02, 0.6f), 16));
    // An 8-bit WAV at 11025 Hz. The two AU files use 8000 Hz, one mu-law and one 8-bit linear.
    out.text("sounds/tick.wav", wav_file(tone(11025, 0.06, 1200, 900, 0.015, 0.5f), 8));
    out.text("sounds/knock.au", au_file(noise_burst(8000, 0.2, 0.85, 0.04, 0.9f), 1));
    out.text("sounds/blip.au", au_file(tone(8000, 0.1, 660, 990, 0.04, 0.6f), 2));
    // Ogg encoding can fail, so these files are kept apart from the WAVs. Each has its own quality
    // and a distinct serial number.
    const struct {
        const char* file;
        Wave wave;
        float quality;
        int serial;
    } oggs[] = {
        {"sounds/chime.ogg", tone(22050, 0.35, 1318.5, 1318.5, 0.12, 0.6f), 0.0f, 1001},
        {"sounds/whoosh.ogg", noise_burst(22050, 0.3, 0.6, 0.1, 0.7f), 0.0f, 1002},
        {"music/theme.ogg", music_track(), -0.1f, 2001},
    };
    // The play view's sounds (data/sound/game): a level's start, end and
    // failure, takes, bad clicks, the opened chest or door, the tip, a foul,
    // light and compound changes, the ghost's and the fairy's sounds, the
    // chest's and the door's state sounds, and the ambient sounds of a level, one timed and one looped.
    const struct {
        const char* file;
        Wave wave;
    } game[] = {
        {"sound/game/start_level.wav", jingle({-5, 0, 4, 7}, 0.09, 0.12, 0.35f)},
        {"sound/game/game_level_complete_0.wav", jingle({0, 4, 7, 12, 16}, 0.11, 0.18, 0.3f)},
        {"sound/game/game_level_complete_1.wav", jingle({2, 7, 11, 14, 19}, 0.11, 0.18, 0.3f)},
        {"sound/game/game_level_failed.wav", jingle({7, 3, 0, -5}, 0.16, 0.2, 0.35f)},
        {"sound/game/take_obj.wav", tone(22050, 0.18, 880, 1320, 0.06, 0.5f)},
        {"sound/game/take_obj_to_inventory.wav", jingle({12, 19}, 0.07, 0.08, 0.4f)},
        {"sound/game/bad_click.wav", tone(22050, 0.16, 180, 120, 0.06, 0.6f)},
        {"sound/game/dyn_obj_unlock.wav", joined(noise_burst(22050, 0.08, 0.5, 0.02, 0.6f),
                                                  tone(22050, 0.2, 660, 990, 0.08, 0.4f))},
        {"sound/game/tip.wav", jingle({12, 16, 19, 24}, 0.05, 0.1, 0.25f)},
        {"sound/game/foul.wav", tone(22050, 0.6, 300, 90, 0.3, 0.5f)},
        {"sound/game/light_source_changed.wav", joined(noise_burst(22050, 0.12, 0.7, 0.04, 0.4f),
                                                        tone(22050, 0.25, 440, 520, 0.12, 0.3f))},
        {"sound/game/compound_obj_changed.wav", jingle({5, 9}, 0.06, 0.08, 0.35f)},
        {"sound/game/ghost_miss.wav", tone(22050, 0.2, 240, 200, 0.08, 0.35f)},
        {"sound/game/ghost_damage.wav", tone(22050, 0.25, 700, 350, 0.1, 0.5f)},
        {"sound/game/ghost_kill.wav", jingle({12, 7, 3, -2}, 0.07, 0.12, 0.45f)},
        {"sound/game/fairy_appear.wav", jingle({19, 24, 28, 31}, 0.05, 0.1, 0.25f)},
        {"sound/game/fairy_kill.wav", jingle({24, 28, 31, 36}, 0.04, 0.08, 0.3f)},
        {"sound/game/fairy_miss.wav", tone(22050, 0.12, 1200, 900, 0.05, 0.2f)},
        {"sound/game/chest_0.wav", tone(22050, 0.3, 260, 180, 0.12, 0.5f)},
        {"sound/game/chest_1.wav", tone(22050, 0.3, 180, 260, 0.12, 0.5f)},
        {"sound/game/door_0.wav", noise_burst(22050, 0.35, 0.85, 0.15, 0.5f)},
        {"sound/game/door_1.wav", noise_burst(22050, 0.3, 0.9, 0.1, 0.5f)},
        {"sound/game/amb/drip.wav", tone(22050, 0.25, 1600, 700, 0.05, 0.35f)},
        {"sound/game/amb/crickets.wav", jingle({31, 31, 31, 31, 31, 31}, 0.05, 0.02, 0.06f)},
    };
    // All play-view sounds are 16-bit WAV at 22050 Hz, the rate jingle always uses and the one
    // every tone and noise_burst in this table is given.
    for (const auto& g : game) out.text(g.file, wav_file(g.wave, 16));
    for (const auto& o : oggs) {
        std::string bytes;
        // A failed encoding is reported and marks the whole output as failed, but the remaining
        // files are still written.
        if (!ogg_file(o.wave, o.quality, o.serial, bytes)) {
            std::fprintf(stderr, "cannot encode %s\n", o.file);
            out.ok = false;
            continue;
        }
        out.text(o.file, bytes);
    }
}

}  // namespace demo
