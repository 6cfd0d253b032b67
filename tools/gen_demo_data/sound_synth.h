// The demo sounds' synthesis (sounds.cpp), for the areas that make sounds
// of their own.
#pragma once

#include <string>
#include <vector>

namespace demo {

// Mono samples in -1..1 at a rate.
struct Wave {
    int rate = 22050;
    std::vector<float> samples;
};

// A tone sliding from hz to hz_end with a few partials; `decay` in seconds
// to fall to 1/e after a short attack.
Wave tone(int rate, double seconds, double hz, double hz_end, double decay, float level);
// Noise through a one-pole low-pass filter (`smooth` 0..1: more is darker).
Wave noise_burst(int rate, double seconds, double smooth, double decay, float level);
// A PCM WAV file, 16 or 8 bits, mono.
std::string wav_file(const Wave& w, int bits);

}  // namespace demo
