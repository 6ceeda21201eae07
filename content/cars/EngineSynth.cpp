// The car's four engine and tyre loops, synthesised here. Every loop is two
// seconds long and every frequency in it is a whole number of cycles per loop,
// filters run round the loop twice so their state wraps, so a loop joins its
// own start without a click.
#include "game/car/EngineSounds.h"
#include <cmath>
#include <cstdint>
#include <vector>

namespace Tovrin {

namespace {

constexpr int Rate = 44100;
constexpr int Frames = Rate * 2;
constexpr double LoopSeconds = double(Frames) / Rate;
constexpr double TwoPi = 6.283185307179586;

// Snaps a frequency to whole cycles per loop.
double Whole(double hz) { return std::round(hz * LoopSeconds) / LoopSeconds; }

struct Noise {
    uint32_t s;
    float Next() {
        s = s * 1664525u + 1013904223u;
        return float(s >> 8) / float(1 << 24) * 2.f - 1.f;
    }
};

// A two-pole resonant band-pass run round the loop twice (state wraps round).
void BandPass(std::vector<float>& x, double hz, double q) {
    double w = TwoPi * hz / Rate, alpha = std::sin(w) / (2 * q);
    double b0 = alpha, b2 = -alpha, a0 = 1 + alpha, a1 = -2 * std::cos(w), a2 = 1 - alpha;
    std::vector<float> in = x;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < in.size(); ++i) {
            double y = (b0 * in[i] + b2 * x2 - a1 * y1 - a2 * y2) / a0;
            x2 = x1;
            x1 = in[i];
            y2 = y1;
            y1 = y;
            if (pass == 1) x[i] = float(y);
        }
}

// One-pole low-pass, round the loop twice.
void LowPass(std::vector<float>& x, double hz) {
    double a = 1 - std::exp(-TwoPi * hz / Rate), y = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (float& v : x) {
            y += a * (v - y);
            if (pass == 1) v = float(y);
        }
}

void Normalise(std::vector<float>& x, float rms) {
    double sum = 0;
    for (float v : x) sum += double(v) * v;
    double now = std::sqrt(sum / double(x.size()));
    if (now <= 0) return;
    for (float& v : x) v = float(v * rms / now);
}

// An engine: one thump per firing, each a decaying buzz of the first few
// harmonics, the cylinders slightly uneven, with exhaust rumble underneath.
struct EngineVoice {
    double firing;    // firings per second
    int harmonics;    // brightness
    double decay;     // how fast a firing dies away (per cycle)
    float unevenness; // firing-to-firing variation
    float rumble;     // share of filtered noise
    double rumbleHz;
    float drive; // soft clipping
    uint32_t seed;
};

std::vector<float> Engine(const EngineVoice& e) {
    std::vector<float> out(Frames);
    double f = Whole(e.firing);
    int cycles = int(std::lround(f * LoopSeconds));
    Noise n{e.seed};
    std::vector<float> gain(size_t(std::max(cycles, 1)));
    for (float& g : gain) g = 1.f + e.unevenness * n.Next();
    std::vector<float> rumble(Frames);
    for (float& v : rumble) v = n.Next();
    BandPass(rumble, e.rumbleHz, 0.8);
    for (int i = 0; i < Frames; ++i) {
        double phase = f * double(i) / Rate;
        double cyc = std::floor(phase), frac = phase - cyc;
        float g = gain[size_t(int(cyc) % int(gain.size()))];
        double env = std::exp(-frac * e.decay);
        double buzz = 0;
        for (int h = 1; h <= e.harmonics; ++h) buzz += std::sin(TwoPi * h * phase) / (0.6 + h);
        // The rumble breathes with the firings.
        double s = g * env * buzz + e.rumble * rumble[size_t(i)] * (0.6 + 0.8 * env);
        out[size_t(i)] = float(std::tanh(e.drive * s) / std::tanh(e.drive));
    }
    LowPass(out, 2600);
    return out;
}

// Tyre squeal: a wavering whistle with its overtone over hissing rubber.
std::vector<float> Squeal() {
    std::vector<float> out(Frames), hiss(Frames);
    Noise n{977};
    for (float& v : hiss) v = n.Next();
    BandPass(hiss, 1500, 2.5);
    double fc = Whole(1180), fm = Whole(5.5), fm2 = Whole(0.5);
    for (int i = 0; i < Frames; ++i) {
        double t = double(i) / Rate;
        // Phase of a carrier wobbling by +-45 Hz at 5.5 Hz and +-20 Hz at 0.5 Hz.
        double ph =
            fc * t + 45.0 / (TwoPi * fm) * std::sin(TwoPi * fm * t) + 20.0 / (TwoPi * fm2) * std::sin(TwoPi * fm2 * t);
        double amp = 0.75 + 0.25 * std::sin(TwoPi * Whole(3.0) * t);
        double s = amp * (std::sin(TwoPi * ph) + 0.35 * std::sin(TwoPi * 2 * ph)) + 0.9 * hiss[size_t(i)];
        out[size_t(i)] = float(s);
    }
    return out;
}

eng::AudioClipPtr Clip(const char* name, std::vector<float> samples, float rms) {
    Normalise(samples, rms);
    auto clip = eng::AudioClip::Create(name, Frames, 1, Rate);
    if (clip) clip->SetData(samples.data(), samples.size(), 0);
    return clip;
}

// Made once; every car gets clips of its own that share the same samples.
struct Loops {
    std::vector<float> low, high, coast, skid;
};
const Loops& Made() {
    static const Loops loops = [] {
        Loops l;
        // Low revs under load: deep, lumpy, with a lot of rumble.
        l.low = Engine({34, 7, 4.5, 0.22f, 0.5f, 140, 1.8f, 11});
        // High revs under load: brighter and harder.
        l.high = Engine({118, 11, 3.0, 0.08f, 0.35f, 620, 2.6f, 23});
        // High revs off the throttle: softer, fewer harmonics, a little burble.
        l.coast = Engine({96, 4, 5.5, 0.3f, 0.25f, 380, 1.2f, 37});
        l.skid = Squeal();
        return l;
    }();
    return loops;
}

struct Registration {
    Registration() {
        EngineSounds::Register("EngineSounds", [] {
            const Loops& l = Made();
            auto s = std::make_shared<EngineSounds>();
            // The pulling layers are the loud ones, so the engine swells as she pulls away.
            s->lowPull = Clip("lowPull", l.low, 0.16f);
            s->highPull = Clip("highPull", l.high, 0.5f);
            s->highCoast = Clip("highCoast", l.coast, 0.22f);
            s->skid = Clip("skid", l.skid, 0.3f);
            s->highOverLow = 0.5f / 0.16f;
            return s;
        });
    }
} registration;

} // namespace

} // namespace Tovrin
