#pragma once
// A small kit for the game's procedural sound effects: tones that glide, soft
// noise, a gentle low-pass, and a finish that fades the edges and sets the peak,
// so that no effect clicks or clips. Mono float samples at 22050 Hz.
#include "engine/audio/AudioClip.h"
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace Tovrin::SfxSynth {

constexpr int Rate = 22050;

using Samples = std::vector<float>;

// A zeroed buffer of the given length.
Samples Blank(float seconds);

struct Tone {
    float start = 0;     // seconds into the buffer
    float length = 0.2f; // seconds
    float from = 440;    // Hz at the start
    float to = 440;      // Hz at the end (exponential glide)
    float amp = 0.5f;
    float attack = 0.005f; // seconds of linear rise
    float release = 0.05f; // seconds of linear fall at the end
    float decay = 0;       // exponential decay rate per second (0: none)
    float vibratoHz = 0;
    float vibrato = 0; // depth as a fraction of the frequency
    // Relative strength of harmonics 1, 2, 3, ...
    std::vector<float> harmonics{1.f};
    // Upper harmonics fade in over the tone (0: fixed timbre); a moo opens up.
    float brighten = 0;
};
void Add(Samples& b, const Tone& t);

struct Noise {
    float start = 0;
    float length = 0.2f;
    float amp = 0.3f;
    float attack = 0.002f;
    float release = 0.05f;
    float decay = 0;
    // One-pole low-pass coefficients at the start and the end (1 = open, small = dark).
    float brightFrom = 0.5f;
    float brightTo = 0.5f;
    uint32_t seed = 1;
};
void Add(Samples& b, const Noise& n);

// One-pole low-pass over the whole buffer (coefficient 0..1).
void LowPass(Samples& b, float coef);
// Fades the first and last few milliseconds and scales the peak to `peak`.
void Finish(Samples& b, float peak);
// The finished samples as a clip named `name`.
eng::AudioClipPtr ToClip(const std::string& name, const Samples& b);

} // namespace Tovrin::SfxSynth
