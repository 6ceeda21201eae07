/*
 * Mixes sound effects in a mono float buffer. Blank supplies the silence, the Add functions sum
 * tones and noise into a time span of it, and LowPass and Finish then rework the whole buffer in
 * place before ToClip hands it to the engine. Finish belongs last, as later changes would undo its
 * peak level and faded edges.
 */
#include "content/sound/SfxSynth.h"
#include <algorithm>
#include <cmath>

namespace Tovrin::SfxSynth {

namespace {
constexpr double TwoPi = 6.283185307179586;

// Product of fade-in, fade-out and exponential decay; a stage set to zero or less drops out. The
// release counts back from the end: with 0.1 s of release, the gain is half at 0.05 s before the
// end.
float Envelope(int j, int n, float attack, float release, float decay) {
    float t = float(j) / Rate;
    float a = attack > 0 ? std::min(1.f, t / attack) : 1.f;
    float r = release > 0 ? std::min(1.f, float(n - j) / (release * Rate)) : 1.f;
    float d = decay > 0 ? std::exp(-decay * t) : 1.f;
    return a * r * d;
}

struct Span {
    int begin, count;
};
// Clips a time span to the buffer. A start past the end gives a count of 0, and a negative start
// moves to 0 with its length kept.
Span SpanOf(const Samples& b, float start, float length) {
    int begin = std::max(0, int(start * Rate));
    int count = std::min(int(length * Rate), int(b.size()) - begin);
    return {begin, std::max(0, count)};
}
} // namespace

Samples Blank(float seconds) { return Samples(size_t(std::max(0.f, seconds) * Rate), 0.f); }

void Add(Samples& b, const Tone& t) {
    Span s = SpanOf(b, t.start, t.length);
    double phase = 0;
    const double ratio = t.from > 0 ? double(t.to) / t.from : 1.0;
    for (int j = 0; j < s.count; ++j) {
        double u = s.count > 1 ? double(j) / (s.count - 1) : 0.0;
        // Glides by equal ratios, as pitch is heard: from 200 to 800 Hz the middle is 400, not
        // 500.
        double f = t.from * std::pow(ratio, u);
        if (t.vibrato > 0) f *= 1.0 + t.vibrato * std::sin(TwoPi * t.vibratoHz * j / Rate);
        // Summing the phase step by step keeps the wave continuous while the frequency changes.
        phase += TwoPi * f / Rate;
        double v = 0;
        for (size_t h = 0; h < t.harmonics.size(); ++h) {
            double k = double(h + 1);
            if (f * k > Rate * 0.45) break; // keep clear of aliasing
            double w = t.harmonics[h];
            // Overtones fade in over the tone: with brighten at 2 they reach full strength
            // halfway.
            if (h > 0 && t.brighten > 0) w *= std::min(1.0, u * t.brighten);
            v += w * std::sin(phase * k);
        }
        b[size_t(s.begin + j)] += float(v) * t.amp * Envelope(j, s.count, t.attack, t.release, t.decay);
    }
}

void Add(Samples& b, const Noise& n) {
    Span s = SpanOf(b, n.start, n.length);
    // The + 1 gives seed 0 a usable start, since the shifts below would turn 0 into 0 for ever.
    uint32_t x = n.seed * 2654435761u + 1;
    float y = 0;
    for (int j = 0; j < s.count; ++j) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        float white = float(x) / 4294967296.f * 2.f - 1.f;
        float u = s.count > 1 ? float(j) / float(s.count - 1) : 0.f;
        float c = n.brightFrom + (n.brightTo - n.brightFrom) * u;
        // One-pole smoothing: 1 passes the white noise unchanged, lower values make it duller.
        y += std::clamp(c, 0.001f, 1.f) * (white - y);
        b[size_t(s.begin + j)] += y * n.amp * Envelope(j, s.count, n.attack, n.release, n.decay);
    }
}

void LowPass(Samples& b, float coef) {
    float y = 0;
    for (float& v : b) {
        y += coef * (v - y);
        v = y;
    }
}

void Finish(Samples& b, float peak) {
    // Fades of 4 ms bring both ends to zero so the sound starts and stops without a click. Half
    // the buffer is the limit, so the two fades never overlap.
    const size_t edge = std::min(b.size() / 2, size_t(Rate * 0.004));
    for (size_t i = 0; i < edge; ++i) {
        float g = float(i) / float(edge);
        b[i] *= g;
        b[b.size() - 1 - i] *= g;
    }
    float top = 0;
    for (float v : b) top = std::max(top, std::fabs(v));
    // Near-silence is left alone; scaling it would divide by almost nothing.
    if (top < 1e-6f) return;
    for (float& v : b) v *= peak / top;
}

eng::AudioClipPtr ToClip(const std::string& name, const Samples& b) {
    auto clip = eng::AudioClip::Create(name, int(b.size()), 1, Rate);
    if (clip && !b.empty()) clip->SetData(b.data(), b.size(), 0);
    return clip;
}

} // namespace Tovrin::SfxSynth
