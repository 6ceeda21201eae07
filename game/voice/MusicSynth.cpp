/*
 * Turns a small song description into mono float samples. RenderSteps parses the tunes and
 * allocates one buffer; each Step then does a slice of work: bars first, where RenderBar adds
 * notes and drums into that buffer, then reverb, filter and fades in chunks, then one gain for the
 * whole song. The order matters because the gain depends on level figures gathered during the mix.
 * Notes go through AddTone, AddChord or AddPads, which apply a linear attack and release. Render
 * runs the steps to the end at once, and two command-line options use it to write or play a song.
 */
#include "game/voice/MusicSynth.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/platform/Automation.h"
#include "engine/platform/CommandLine.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "game/recording/WavUtility.h"
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace Tovrin {

namespace {

using S = MusicSynth::Style;
using V = MusicSynth::Voice;
using W = MusicSynth::Wave;

constexpr double TwoPi = 6.28318531; // the value the songs were tuned with
// The finer value, used for range reduction and for the tremolo and vibrato rates; note pitches go
// through TwoPi.
constexpr double Pi2 = 6.283185307179586;

// Noise for claps and hats: seeded per song so renders repeat exactly.
class Noise {
public:
    explicit Noise(uint64_t seed) : s(seed) {}
    // A SplitMix64 step: the state moves on by a fixed odd constant, and shifts and
    // multiplications mix it into the output. The top 53 bits times 2^-53 give a double from 0 up
    // to but not including 1, which Clap and Hat stretch to -1..1.
    double Next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return double(z >> 11) * (1.0 / 9007199254740992.0);
    }

private:
    uint64_t s;
};

// Four consecutive samples at a time: the recurrences below run as four
// independent lanes, which keeps the FPU busy instead of waiting on one chain.
typedef double v4d __attribute__((vector_size(16)));
constexpr int Lanes = 2;

inline v4d Splat(double x) { return v4d{x, x}; }
inline v4d Min(v4d a, v4d b) { return a < b ? a : b; }

// sin(j * w) for j, j+1, j+2, j+3 by rotation: a few multiply-adds per sample instead of a sin call.
struct Osc4 {
    v4d c, s;
    double cw, sw;
    explicit Osc4(double w) {
        for (int l = 0; l < Lanes; ++l) {
            c[l] = std::cos(l * w);
            s[l] = std::sin(l * w);
        }
        cw = std::cos(Lanes * w);
        sw = std::sin(Lanes * w);
    }
    v4d Next() {
        v4d v = s;
        v4d nc = c * cw - s * sw;
        s = s * cw + c * sw;
        c = nc;
        return v;
    }
};

// e^(-rate * t) for t = j / Rate, as running products.
struct Decay4 {
    v4d v;
    double k4;
    explicit Decay4(double rate) {
        double k = std::exp(-rate / MusicSynth::Rate);
        v = v4d{1, k};
        k4 = k * k;
    }
    v4d Next() {
        v4d r = v;
        v *= k4;
        return r;
    }
};

// Sine for arguments of any size (the flute's wobbling phase, the kick's sweep), good to ~1e-9.
inline v4d FastSin4(v4d x) {
    const double magic = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to an integer
    v4d k = (x * (1.0 / Pi2) + magic) - magic;
    v4d r = x - k * Pi2;
    r = r > Pi2 / 4 ? Pi2 / 2 - r : r;
    r = r < -Pi2 / 4 ? -Pi2 / 2 - r : r;
    v4d r2 = r * r;
    return r * (1 + r2 * (-1.0 / 6 + r2 * (1.0 / 120 + r2 * (-1.0 / 5040 +
                                                             r2 * (1.0 / 362880 + r2 * (-1.0 / 39916800 +
                                                                                        r2 * (1.0 / 6227020800.0)))))));
}
inline double FastSin(double x) { return FastSin4(Splat(x))[0]; }

// Most voices run in single precision, four samples per step. Each oscillator
// is re-seeded from the exact double-precision phase every block, so rounding
// never builds up over a long note.
typedef float f4 __attribute__((vector_size(16)));
// A multiple of four, so only a note's last block can end in a partial vector. Between two seeds
// an oscillator makes at most 512 rotations.
constexpr int SeedBlock = 2048;

inline f4 SplatF(float x) { return f4{x, x, x, x}; }
inline f4 MinF(f4 a, f4 b) { return a < b ? a : b; }

// Holds the cosine and sine of the phase for four neighbouring samples; w is in radians per
// sample. Next returns the current sines and turns the lanes by 4w with the angle-sum formulas.
// Seed has to run before the first Next: c and s start at zero, and rotating zeros gives silence.
struct OscF {
    double w;
    f4 c{}, s{};
    float cw, sw;
    explicit OscF(double w_) : w(w_), cw(float(std::cos(4 * w_))), sw(float(std::sin(4 * w_))) {}
    void Seed(int j0) {
        for (int l = 0; l < 4; ++l) {
            double ph = double(j0 + l) * w;
            c[l] = float(std::cos(ph));
            s[l] = float(std::sin(ph));
        }
    }
    f4 Next() {
        f4 v = s;
        f4 nc = c * cw - s * sw;
        s = s * cw + c * sw;
        c = nc;
        return v;
    }
};

// The same seed-then-step scheme for e^(-rate * t): k4 carries the four lanes four samples on.
// With rate 7 the level is down to 1/e after a seventh of a second.
struct DecayF {
    double perSample;
    f4 v{};
    float k4;
    explicit DecayF(double rate)
        : perSample(rate / MusicSynth::Rate), k4(float(std::exp(-4 * rate / MusicSynth::Rate))) {}
    void Seed(int j0) {
        for (int l = 0; l < 4; ++l) v[l] = float(std::exp(-perSample * double(j0 + l)));
    }
    f4 Next() {
        f4 r = v;
        v *= k4;
        return r;
    }
};

// Adds a generator's output into out, so overlapping notes sum. The envelope rises over A samples
// and falls over the last R; the ramps multiply, so a note shorter than A + R never reaches full
// level. With A = 220 and a long note, sample 110 gets 0.5. A and R must be at least 1, which
// AddTone sees to.
template <class Gen> void RunToneF(float* out, int length, int A, int R, float amp, Gen& g) {
    const float invA = 1.f / float(A), invR = 1.f / float(R);
    const float len = float(length);
    for (int b = 0; b < length; b += SeedBlock) {
        g.Seed(b);
        const int bend = std::min(length, b + SeedBlock);
        f4 jv = f4{0, 1, 2, 3} + float(b);
        int j = b;
        for (; j + 4 <= bend; j += 4) {
            f4 e = MinF(SplatF(1), jv * invA) * MinF(SplatF(1), (len - jv) * invR);
            f4 x = g.Next() * e * amp;
            f4 o;
            // Notes start at any sample, so out + j need not be 16-byte aligned; memcpy loads and
            // stores the vector without that requirement.
            std::memcpy(&o, out + j, sizeof o);
            o += x;
            std::memcpy(out + j, &o, sizeof o);
            jv += 4.f;
        }
        if (j < bend) {
            f4 e = MinF(SplatF(1), jv * invA) * MinF(SplatF(1), (len - jv) * invR);
            f4 x = g.Next() * e * amp;
            for (int l = 0; j + l < bend; ++l) out[j + l] += x[l];
        }
    }
}

// The generators share one shape: the constructor takes the note's radians per sample, Seed sets
// the oscillators and decays to the same sample, and Next advances each of them once. A member
// left out of Seed would stay silent, as its lanes start at zero.
struct BassGen {
    OscF s1, s2;
    DecayF d{3};
    explicit BassGen(double w) : s1(w), s2(2 * w) {}
    void Seed(int j) { s1.Seed(j), s2.Seed(j), d.Seed(j); }
    f4 Next() { return d.Next() * (s1.Next() + 0.25f * s2.Next()); }
};
struct PluckGen {
    OscF s1, s2, s3;
    DecayF d{7};
    explicit PluckGen(double w) : s1(w), s2(2 * w), s3(3 * w) {}
    void Seed(int j) { s1.Seed(j), s2.Seed(j), s3.Seed(j), d.Seed(j); }
    f4 Next() { return d.Next() * (s1.Next() + 0.4f * s2.Next() + 0.15f * s3.Next()); }
};
// The 9.2 partial has its own fast decay on top of the shared one; the rates add to 46.5, so it is
// heard only as the knock at the start.
struct MarimbaGen {
    OscF s1, s4, s9;
    DecayF d{6.5}, d40{40};
    explicit MarimbaGen(double w) : s1(w), s4(4 * w), s9(9.2 * w) {}
    void Seed(int j) { s1.Seed(j), s4.Seed(j), s9.Seed(j), d.Seed(j), d40.Seed(j); }
    f4 Next() { return d.Next() * (s1.Next() + 0.3f * s4.Next() + 0.1f * d40.Next() * s9.Next()); }
};
struct KeysGen {
    OscF s1, s2, s7, trem;
    DecayF d{1.7}, d5{5}, d18{18};
    explicit KeysGen(double w) : s1(w), s2(2 * w), s7(7 * w), trem(Pi2 * 4.5 / MusicSynth::Rate) {}
    void Seed(int j) { s1.Seed(j), s2.Seed(j), s7.Seed(j), trem.Seed(j), d.Seed(j), d5.Seed(j), d18.Seed(j); }
    f4 Next() {
        return (1.f + 0.08f * trem.Next()) * d.Next() *
               (s1.Next() + 0.3f * d5.Next() * s2.Next() + 0.12f * d18.Next() * s7.Next());
    }
};
// sin and cos for single-precision arguments up to about 4e6.
inline f4 FastSinF(f4 x) {
    const float magic = 12582912.f; // 1.5 * 2^23
    const float inv = float(1.0 / Pi2);
    // Adding and subtracting magic rounds x / 2pi to a whole number of turns, so r lands within
    // about half a turn of zero: x = 7 gives k = 1 and r = 0.717. This relies on the compiler
    // keeping both operations, which a fast-math setting would not promise.
    f4 k = (x * inv + magic) - magic;
    // 2pi split in two so the reduction keeps its precision
    f4 r = (x - k * 6.28125f) - k * float(Pi2 - 6.28125);
    const float h = float(Pi2 / 4), pi = float(Pi2 / 2);
    // Folds r into a quarter turn either side of zero, where the short series is accurate: r = 3
    // becomes pi - 3 = 0.142, which has the same sine.
    r = r > h ? pi - r : r;
    r = r < -h ? -pi - r : r;
    f4 r2 = r * r;
    return r * (1.f +
                r2 * (-1.f / 6 + r2 * (1.f / 120 + r2 * (-1.f / 5040 + r2 * (1.f / 362880 + r2 * (-1.f / 39916800))))));
}
inline f4 FastCosF(f4 x) { return FastSinF(x + float(Pi2 / 4)); }

// sin(theta * (1 + d)) = sin(theta) cos(theta d) + cos(theta) sin(theta d): theta itself
// comes from the exact rotation, only the small wobble term is computed directly.
struct FluteGen {
    OscF s1, s2, s3, vib;
    float dth;
    f4 jv{};
    explicit FluteGen(double w) : s1(w), s2(2 * w), s3(3 * w), vib(Pi2 * 5.2 / MusicSynth::Rate), dth(float(w)) {}
    void Seed(int j) {
        s1.Seed(j), s2.Seed(j), s3.Seed(j), vib.Seed(j);
        jv = f4{0, 1, 2, 3} + float(j);
    }
    f4 Next() {
        f4 t = jv * float(1.0 / MusicSynth::Rate);
        // The wobble grows to its full 0.6 percent over 0.4 seconds, where 2.5 * t passes 1, and
        // swings 5.2 times a second.
        f4 d = 0.006f * MinF(SplatF(1), 2.5f * t) * vib.Next();
        f4 td = (jv * dth) * d;
        // Taken before s1.Next(), which rotates c on to the next four samples; c1 and sn must
        // describe the same ones for the sum formula to hold.
        f4 c1 = s1.c;
        f4 sn = s1.Next();
        jv += 4.f;
        return 0.8f * ((sn * FastCosF(td) + c1 * FastSinF(td)) + 0.12f * s2.Next() + 0.04f * s3.Next());
    }
};

// The partials at 2.76 and 5.4 times the note are not whole multiples, which gives the metallic
// ring.
struct BellGen {
    OscF s1, s2, s5;
    DecayF d{2.2};
    explicit BellGen(double w) : s1(w), s2(2.76 * w), s5(5.4 * w) {}
    void Seed(int j) { s1.Seed(j), s2.Seed(j), s5.Seed(j), d.Seed(j); }
    f4 Next() { return d.Next() * (s1.Next() + 0.35f * s2.Next() + 0.12f * s5.Next()); }
};

struct Decay {
    double v = 1, k;
    explicit Decay(double rate) : k(std::exp(-rate / MusicSynth::Rate)) {}
    double Next() {
        double r = v;
        v *= k;
        return r;
    }
};

// Adds gen()'s raw values (four samples per call) shaped by the linear attack/release envelope.
template <class Gen> void RunTone(float* out, int length, int A, int R, float amp, Gen gen) {
    const double invA = 1.0 / A, invR = 1.0 / R;
    v4d jv{0, 1};
    for (int j = 0; j < length; j += Lanes) {
        v4d v = gen(jv);
        v4d e = Min(Splat(1), jv * invA) * Min(Splat(1), (double(length) - jv) * invR);
        v4d x = v * e * double(amp);
        int n = std::min(Lanes, length - j);
        for (int l = 0; l < n; ++l) out[j + l] += float(x[l]);
        jv += Lanes;
    }
}

// Takes a whole token: optional spaces around it, one optional sign, then at least one digit. "4x"
// and "-" throw std::invalid_argument, which passes through Parse to its caller.
int ParseInt(const std::string& tok) {
    size_t b = 0, e = tok.size();
    while (b < e && std::isspace((unsigned char)tok[b])) ++b;
    while (e > b && std::isspace((unsigned char)tok[e - 1])) --e;
    size_t i = b;
    bool neg = false;
    if (i < e && (tok[i] == '+' || tok[i] == '-')) neg = tok[i++] == '-';
    if (i >= e) throw std::invalid_argument("bad note '" + tok + "'");
    long long v = 0;
    for (; i < e; ++i) {
        if (tok[i] < '0' || tok[i] > '9') throw std::invalid_argument("bad note '" + tok + "'");
        v = v * 10 + (tok[i] - '0');
        // Checked after each digit, so v cannot overflow however long the token is. One past the
        // int maximum is let through because -2147483648 is a valid int; the test after the sign
        // is applied rejects the positive case.
        if (v > 2147483648LL) throw std::invalid_argument("note out of range '" + tok + "'");
    }
    if (neg) v = -v;
    if (v > 2147483647LL) throw std::invalid_argument("note out of range '" + tok + "'");
    return int(v);
}

// Chords and tune numbers are scale degrees counted from 0, not semitones; root is a MIDI note
// number. A chord array holds one chord per bar and pairs up with the four bars of its tune.
MusicSynth::Song MakeSong(std::string name, int root, bool minor, float bpm, float swing, S style, V lead,
                          std::array<int, 4> a, std::array<int, 4> a2, std::array<int, 4> b, std::string ta,
                          std::string ta2, std::string tb) {
    MusicSynth::Song s;
    s.name = std::move(name);
    s.root = root;
    s.minor = minor;
    s.bpm = bpm;
    s.swing = swing;
    s.style = style;
    s.lead = lead;
    s.chordsA = a;
    s.chordsA2 = a2;
    s.chordsB = b;
    s.tuneA = std::move(ta);
    s.tuneA2 = std::move(ta2);
    s.tuneB = std::move(tb);
    return s;
}

} // namespace

// Built on first use and kept for the rest of the run, so pointers that Find returns into it stay
// valid. The position is part of the key songs:N, so inserting or reordering entries changes which
// song a number means.
const std::vector<MusicSynth::Song>& MusicSynth::Songs() {
    static const std::vector<Song> songs = {
        MakeSong("Learner Plates", 60, false, 112, 0.1f, S::Bright, V::Auto, {0, 5, 3, 4}, {0, 5, 4, 0}, {3, 0, 3, 4},
                 "2 2 4 _ 7 _ 5 4 | 5 _ 4 2 _ _ . . | 3 3 5 _ 7 _ 5 3 | 4 _ 1 _ 4 _ . .",
                 "2 2 4 _ 7 _ 5 4 | 5 _ 4 2 _ _ . . | 4 4 6 _ 8 _ 6 4 | 7 _ _ _ . . . .",
                 "5 _ 7 5 3 _ 5 _ | 4 _ 7 4 2 _ 4 _ | 5 _ 7 5 3 _ 5 7 | 8 _ 6 _ 4 _ . ."),
        MakeSong("Garage Day", 58, false, 100, 0.16f, S::Keys, V::Auto, {0, 2, 3, 4}, {0, 2, 4, 0}, {5, 3, 0, 4},
                 "4 _ _ 2 _ 4 _ _ | 6 _ _ 4 _ 2 _ _ | 5 _ _ 3 _ 5 7 _ | 6 _ 4 _ 1 _ . .",
                 "4 _ _ 2 _ 4 _ _ | 6 _ _ 4 _ 2 _ _ | 8 _ _ 6 _ 4 6 _ | 7 _ _ _ _ _ . .",
                 "7 _ 9 7 5 _ _ . | 7 _ 8 7 5 _ _ . | 7 _ 9 7 4 _ _ . | 8 _ 6 _ 4 _ . ."),
        MakeSong("Green Light", 57, false, 108, 0.08f, S::Uke, V::Auto, {0, 4, 5, 3}, {0, 5, 4, 0}, {3, 0, 3, 4},
                 "0 2 4 _ 4 _ 2 4 | 6 _ 4 _ 1 _ _ . | 0 2 5 _ 5 _ 2 5 | 7 _ 5 _ 3 _ _ .",
                 "0 2 4 _ 4 _ 2 4 | 5 _ 7 _ 5 _ _ . | 4 6 8 _ 8 _ 6 4 | 7 _ _ _ . . . .",
                 "7 _ 5 7 _ 5 3 _ | 7 _ 4 7 _ 4 2 _ | 7 _ 5 7 _ 5 7 8 | 8 _ _ 6 _ 4 _ ."),
        MakeSong("Easy Does It", 55, false, 88, 0.14f, S::Keys, V::Flute, {0, 3, 0, 4}, {0, 3, 4, 0}, {5, 2, 3, 4},
                 "2 _ _ _ 4 _ 2 _ | 3 _ _ _ 5 _ 3 _ | 2 _ _ _ 4 _ 7 _ | 6 _ _ 4 _ _ . .",
                 "2 _ _ _ 4 _ 2 _ | 3 _ _ _ 5 _ 7 _ | 8 _ _ 6 _ 4 1 _ | 2 _ _ _ 0 _ . .",
                 "5 _ 7 _ 9 _ 7 _ | 6 _ 4 _ 2 _ 4 _ | 5 _ 7 _ 5 _ 3 _ | 4 _ _ 6 _ 8 _ ."),
        MakeSong("City Lights", 57, true, 80, 0.2f, S::Lofi, V::Auto, {0, 5, 2, 6}, {0, 5, 4, 0}, {3, 0, 5, 4},
                 "4 _ 2 _ 0 _ _ 2 | 2 _ 0 _ -2 _ _ . | 4 _ 2 _ 4 6 _ 4 | 3 _ 1 _ -1 _ . .",
                 "4 _ 2 _ 0 _ _ 2 | 2 _ 0 _ 5 _ _ . | 4 _ 6 _ 8 _ 6 4 | 7 _ _ _ 4 _ . .",
                 "7 _ 5 3 _ 5 _ _ | 7 _ 4 2 _ 4 _ _ | 7 _ 5 2 _ 5 _ _ | 6 _ 4 _ 1 _ . ."),
        MakeSong("Moon Road", 53, false, 72, 0, S::Dream, V::Auto, {0, 2, 5, 3}, {0, 2, 4, 0}, {3, 0, 1, 4},
                 "4 _ _ _ 7 _ _ _ | 6 _ _ _ 4 _ _ _ | 5 _ _ _ 7 _ 9 _ | 7 _ _ _ 5 _ . .",
                 "4 _ _ _ 7 _ _ _ | 6 _ _ _ 9 _ _ _ | 8 _ _ _ 6 _ 4 _ | 7 _ _ _ _ _ . .",
                 "5 _ 7 _ 10 _ _ _ | 9 _ 7 _ 4 _ _ _ | 8 _ 5 _ 3 _ 5 _ | 4 _ _ _ 6 _ . ."),
    };
    return songs;
}

// Numbered apart from Songs, so radio:0 and songs:0 are different entries. In the tunes "7 _ 5 _"
// is two notes of two eighths each, and a dot is silence.
const std::vector<MusicSynth::Song>& MusicSynth::Radio() {
    static const std::vector<Song> radio = {
        MakeSong("Sunny FM", 55, false, 118, 0.06f, S::Bright, V::Pluck, {0, 3, 5, 4}, {0, 3, 4, 0}, {5, 3, 0, 4},
                 "4 4 . 4 2 _ 4 _ | 5 5 . 5 3 _ 5 _ | 7 7 . 7 5 _ 7 _ | 8 _ 6 _ 4 _ . .",
                 "4 4 . 4 2 _ 4 _ | 5 5 . 5 3 _ 5 _ | 6 6 . 6 8 _ 6 _ | 7 _ _ _ . . 4 _",
                 "9 _ 7 5 _ 7 _ . | 10 _ 7 5 _ 7 _ . | 9 _ 7 4 _ 7 _ . | 8 _ 8 _ 6 _ 4 _"),
        MakeSong("Lo-Fi Lane", 52, true, 78, 0.22f, S::Lofi, V::Keys, {0, 3, 6, 2}, {0, 3, 4, 0}, {5, 6, 0, 0},
                 "7 _ 4 _ 2 _ 4 _ | 7 _ 5 _ 3 _ _ . | 6 _ 3 _ 1 _ 3 _ | 4 _ 2 _ _ _ . .",
                 "7 _ 4 _ 2 _ 4 _ | 7 _ 5 _ 3 _ 5 _ | 8 _ 6 _ 4 _ 6 _ | 7 _ _ _ . . . .",
                 "9 _ 7 5 _ _ 7 _ | 10 _ 8 6 _ _ 8 _ | 11 _ 9 7 _ _ 4 _ | 7 _ _ _ _ _ . ."),
        MakeSong("Beach Wave", 60, false, 96, 0.12f, S::Beach, V::Auto, {0, 0, 3, 4}, {0, 0, 4, 0}, {3, 0, 4, 0},
                 ". 2 4 2 7 _ 4 _ | . 2 4 2 5 _ 4 _ | . 3 5 3 7 _ 5 _ | . 4 6 4 8 _ _ .",
                 ". 2 4 2 7 _ 4 _ | . 2 4 2 9 _ 7 _ | . 6 8 6 4 _ 6 _ | 7 _ _ _ . . . .",
                 "10 _ 9 _ 7 _ 5 _ | 9 _ 7 _ 4 _ _ . | 8 _ 7 _ 6 _ 4 _ | 7 _ _ . 4 _ 7 _"),
        MakeSong("Dream Drive", 51, false, 70, 0, S::Dream, V::Auto, {3, 0, 4, 5}, {3, 0, 4, 0}, {1, 4, 0, 5},
                 "5 _ _ _ 7 _ _ _ | 4 _ _ _ 2 _ _ _ | 4 _ _ _ 6 _ 8 _ | 7 _ _ _ _ _ . .",
                 "5 _ _ _ 7 _ _ _ | 9 _ _ _ 7 _ _ _ | 8 _ _ _ 6 _ 4 _ | 4 _ _ _ 7 _ _ .",
                 "3 _ 5 _ 8 _ _ _ | 6 _ 8 _ 11 _ _ _ | 9 _ 7 _ 4 _ _ _ | 5 _ _ _ 7 _ . ."),
        MakeSong("Turbo Disco", 57, true, 122, 0, S::Disco, V::Auto, {0, 6, 5, 6}, {0, 6, 4, 0}, {5, 6, 0, 0},
                 "0 _ 0 2 _ 4 _ 2 | 1 _ 1 3 _ 6 _ 3 | 0 _ 0 2 _ 5 _ 2 | 1 _ 3 _ 6 _ . .",
                 "0 _ 0 2 _ 4 _ 2 | 1 _ 1 3 _ 6 _ 3 | 4 _ 4 6 _ 8 _ 6 | 7 _ _ _ 4 _ . .",
                 "7 _ 5 _ 7 _ 9 _ | 8 _ 6 _ 8 _ 10 _ | 11 _ 9 _ 7 _ 9 _ | 7 _ _ _ . . . ."),
    };
    return radio;
}

// Tries songs:N, then radio:N, then an exact, case-sensitive name with Songs before Radio. Returns
// null when nothing matches.
const MusicSynth::Song* MusicSynth::Find(const std::string& key) {
    auto indexed = [&](const std::string& prefix, const std::vector<Song>& list) -> const Song* {
        if (key.compare(0, prefix.size(), prefix) != 0) return nullptr;
        std::string n = key.substr(prefix.size());
        // At most three digits are taken, so std::stoul cannot throw for a number that is too
        // large.
        if (n.empty() || n.size() > 3 || !std::all_of(n.begin(), n.end(), ::isdigit)) return nullptr;
        size_t i = std::stoul(n);
        return i < list.size() ? &list[i] : nullptr;
    };
    if (const Song* s = indexed("songs:", Songs())) return s;
    if (const Song* s = indexed("radio:", Radio())) return s;
    for (auto* list : {&Songs(), &Radio()})
        for (const Song& s : *list)
            if (s.name == key) return &s;
    return nullptr;
}

// Equal temperament around MIDI note 69: 69 gives 440 Hz, 57 gives 220 Hz.
double MusicSynth::Freq(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// Splits the degree into octaves of seven steps and an index into the scale. The division is
// floored so that negative degrees count down from the root: -2 gives o = -1 and index 5, while 9
// gives o = 1 and index 2.
int MusicSynth::Note(const Song& song, int degree) {
    int o = degree >= 0 ? degree / 7 : -((-degree + 6) / 7); // floor
    const auto& scale = song.minor ? Minor : Major;
    return song.root + 12 * o + scale[size_t(degree - 7 * o)];
}

// Returns the shift in whole octaves that brings note into low..low + 11, not the note itself, so
// a caller can move other notes by the same amount. Into(60, 36) is -24 and Into(53, 62) is 12.
int MusicSynth::Into(int note, int low) {
    int s = 0;
    while (note + s < low) s += 12;
    while (note + s > low + 11) s -= 12;
    return s;
}

// Splits a tune at the bar signs and then at spaces. Steps start as Rest, so a short or missing
// bar is filled with silence; tokens past the eighth in a bar and text past the fourth bar are
// ignored without an error.
MusicSynth::Tune MusicSynth::Parse(const std::string& tune) {
    Tune out;
    for (auto& bar : out) bar.fill(Rest);
    size_t barIndex = 0, pos = 0;
    while (barIndex < 4) {
        size_t bar = tune.find('|', pos);
        std::string text = tune.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
        size_t step = 0, i = 0;
        while (i < text.size() && step < 8) {
            while (i < text.size() && text[i] == ' ') ++i;
            if (i >= text.size()) break;
            size_t j = text.find(' ', i);
            std::string tok = text.substr(i, j == std::string::npos ? std::string::npos : j - i);
            i = j == std::string::npos ? text.size() : j;
            out[barIndex][step++] = tok == "." ? Rest : tok == "_" ? Hold : ParseInt(tok);
        }
        ++barIndex;
        if (bar == std::string::npos) break;
        pos = bar + 1;
    }
    return out;
}

// The letter picks tune and chords (A, a for the A2 pair, otherwise B) and the digit is the level
// that RenderBar receives; level 0 has no melody. Slower songs get fewer sections, which keeps
// lengths close: at 112 bpm nine sections of 16 beats last about 77 seconds, at 72 bpm six last
// 80.
std::vector<std::string> MusicSynth::Form(float bpm) {
    if (bpm >= 100) return {"A0", "A1", "a1", "B2", "a2", "A1", "a2", "B2", "a1"};
    if (bpm >= 80) return {"A0", "A1", "a1", "B2", "a2", "B2", "a1"};
    return {"A1", "a1", "B2", "a2", "B2", "a1"};
}

// Cut down to whole samples, so bar starts are plain multiples of it: at 22050 Hz, 80 bpm gives
// 8268.75, used as 8268. bpm must be above zero.
int MusicSynth::Eighth(float bpm) { return int((60.0 / double(bpm)) * 0.5 * Rate); }

// 32 eighths are the four bars of a section. At 80 bpm and 22050 Hz that makes 8268 * 32 * 7 +
// 44100 = 1896132 samples; the extra 44100 leave room for the last notes and the reverb to ring
// out. RenderSteps repeats this formula for its buffer, so the two must change together.
size_t MusicSynth::BufferSize(const Song& song) {
    return size_t(Eighth(song.bpm)) * 32 * Form(song.bpm).size() + 44100;
}

// Places one note in the buffer. A note that starts outside is dropped, and one that runs over the
// end is shortened before the envelope is worked out, so it still fades out instead of being cut.
void MusicSynth::AddTone(std::vector<float>& buffer, int start, int length, double freq, float amp, Wave wave,
                         float attack, float release) {
    const int n = int(buffer.size());
    if (start < 0 || start >= n) return;
    length = std::min(length, n - start);
    if (length <= 0) return;
    const int A = std::max(1, int(attack * float(Rate)));
    const int R = std::max(1, int(release * float(Rate)));
    const double dth = freq * TwoPi / Rate;
    float* out = buffer.data() + start;
    switch (wave) {
    case W::Pad: {
        // x = theta / 2pi kept wrapped to [-0.5, 0.5): saw = 2x. The filter is one
        // chain, so this one runs sample by sample (bars batch their pads instead).
        const double inc = dth / TwoPi;
        const float invA = 1.f / float(A), invR = 1.f / float(R);
        double u = 0, p = 0;
        for (int j = 0; j < length; ++j) {
            // A one-pole low-pass that moves 8 percent of the way to the saw each sample. Below,
            // one subtraction is enough to wrap u as long as the frequency is under the sample
            // rate.
            p += 0.08 * (2.0 * u - p);
            float e = std::min(1.f, float(j) * invA) * std::min(1.f, float(length - j) * invR);
            out[j] += float(p) * e * amp;
            u += inc;
            if (u >= 0.5) u -= 1.0;
        }
        break;
    }
    case W::Bass: {
        BassGen g(dth);
        RunToneF(out, length, A, R, amp, g);
        break;
    }
    case W::Pluck: {
        PluckGen g(dth);
        RunToneF(out, length, A, R, amp, g);
        break;
    }
    case W::Marimba: {
        MarimbaGen g(dth);
        RunToneF(out, length, A, R, amp, g);
        break;
    }
    case W::Keys: {
        KeysGen g(dth);
        RunToneF(out, length, A, R, amp, g);
        break;
    }
    case W::Flute: {
        FluteGen g(dth);
        RunToneF(out, length, A, R, amp, g);
        break;
    }
    case W::Bell:
    default: {
        BellGen g(dth);
        RunToneF(out, length, A, R, amp, g);
        break;
    }
    }
}

namespace {
// Pads of one bar share start, length and envelope: running them side by side
// (one lane each) turns six filter chains into one.
// Three notes struck together with one envelope (an unrolled chord): the time
// functions they share (decays, tremolo, envelope) are worked out once.
template <class Shared> void RunChordF(float* out, int length, int A, int R, float amp, Shared& g) {
    // The same envelope and seeding as in RunToneF, for generators that already sum three notes; a
    // change to one loop has to be made in the other too.
    const float invA = 1.f / float(A), invR = 1.f / float(R);
    const float len = float(length);
    for (int b = 0; b < length; b += SeedBlock) {
        g.Seed(b);
        const int bend = std::min(length, b + SeedBlock);
        f4 jv = f4{0, 1, 2, 3} + float(b);
        for (int j = b; j < bend; j += 4) {
            f4 e = MinF(SplatF(1), jv * invA) * MinF(SplatF(1), (len - jv) * invR);
            f4 x = g.Next() * e * amp;
            if (j + 4 <= bend) {
                f4 o;
                std::memcpy(&o, out + j, sizeof o);
                o += x;
                std::memcpy(out + j, &o, sizeof o);
            } else {
                for (int l = 0; j + l < bend; ++l) out[j + l] += x[l];
            }
            jv += 4.f;
        }
    }
}

struct KeysChordGen {
    OscF s1[3], s2[3], s7[3], trem;
    DecayF d{1.7}, d5{5}, d18{18};
    explicit KeysChordGen(const double* w)
        : s1{OscF(w[0]), OscF(w[1]), OscF(w[2])}, s2{OscF(2 * w[0]), OscF(2 * w[1]), OscF(2 * w[2])},
          s7{OscF(7 * w[0]), OscF(7 * w[1]), OscF(7 * w[2])}, trem(Pi2 * 4.5 / MusicSynth::Rate) {}
    void Seed(int j) {
        for (int i = 0; i < 3; ++i) s1[i].Seed(j), s2[i].Seed(j), s7[i].Seed(j);
        trem.Seed(j), d.Seed(j), d5.Seed(j), d18.Seed(j);
    }
    // Shared factors are advanced once per call, outside the note loop; inside it they would run
    // three times too fast. The result is what three KeysGen notes would add up to, apart from
    // rounding.
    f4 Next() {
        f4 shared = (1.f + 0.08f * trem.Next()) * d.Next();
        f4 k2 = 0.3f * d5.Next(), k7 = 0.12f * d18.Next();
        f4 sum = SplatF(0);
        for (int i = 0; i < 3; ++i) sum += s1[i].Next() + k2 * s2[i].Next() + k7 * s7[i].Next();
        return shared * sum;
    }
};

// Uses PluckGen's partial weights and decay; if the two differed, rolled and unrolled chords would
// not sound alike.
struct PluckChordGen {
    OscF s1[3], s2[3], s3[3];
    DecayF d{7};
    explicit PluckChordGen(const double* w)
        : s1{OscF(w[0]), OscF(w[1]), OscF(w[2])}, s2{OscF(2 * w[0]), OscF(2 * w[1]), OscF(2 * w[2])}, s3{OscF(3 * w[0]),
                                                                                                         OscF(3 * w[1]),
                                                                                                         OscF(3 *
                                                                                                              w[2])} {}
    void Seed(int j) {
        for (int i = 0; i < 3; ++i) s1[i].Seed(j), s2[i].Seed(j), s3[i].Seed(j);
        d.Seed(j);
    }
    f4 Next() {
        f4 sum = SplatF(0);
        for (int i = 0; i < 3; ++i) sum += s1[i].Next() + 0.4f * s2[i].Next() + 0.15f * s3[i].Next();
        return d.Next() * sum;
    }
};

// True when it handled the chord (Keys or Pluck notes with no roll).
bool AddChord(std::vector<float>& buffer, int start, int length, const double* freqs, float amp, W wave, float attack,
              float release) {
    if (wave != W::Keys && wave != W::Pluck) return false;
    const int n = int(buffer.size());
    // Nothing to play still counts as handled; returning false would send the caller on to try the
    // notes one by one.
    if (start < 0 || start >= n) return true;
    length = std::min(length, n - start);
    if (length <= 0) return true;
    const int A = std::max(1, int(attack * float(MusicSynth::Rate)));
    const int R = std::max(1, int(release * float(MusicSynth::Rate)));
    double w[3];
    for (int i = 0; i < 3; ++i) w[i] = freqs[i] * TwoPi / MusicSynth::Rate;
    if (wave == W::Keys) {
        KeysChordGen g(w);
        RunChordF(buffer.data() + start, length, A, R, amp, g);
    } else {
        PluckChordGen g(w);
        RunChordF(buffer.data() + start, length, A, R, amp, g);
    }
    return true;
}

// Sums up to eight filtered saws that start together, one lane per saw in two vectors of four.
// Lanes past count keep a zero step and zero amplitude and add nothing; RenderBar's six saws leave
// two idle. A count above 8 draws nothing at all.
void AddPads(std::vector<float>& buffer, int start, int length, const double* freqs, const float* amps, int count,
             float attack, float release) {
    typedef uint32_t u4 __attribute__((vector_size(16)));
    typedef int32_t i4 __attribute__((vector_size(16)));
    const int n = int(buffer.size());
    if (start < 0 || start >= n) return;
    length = std::min(length, n - start);
    if (length <= 0 || count <= 0 || count > 8) return;
    const int A = std::max(1, int(attack * float(MusicSynth::Rate)));
    const int R = std::max(1, int(release * float(MusicSynth::Rate)));
    // The saw's phase as a 32-bit fraction of a cycle: wrapping is exact, so the
    // edges fall where the double-precision phase puts them.
    u4 inc[2] = {}, ph[2] = {};
    f4 amp[2] = {}, p[2] = {};
    for (int i = 0; i < count; ++i) {
        double cycles = freqs[i] * TwoPi / MusicSynth::Rate / TwoPi;
        inc[i / 4][i % 4] = uint32_t(std::llround(cycles * 4294967296.0) & 0xFFFFFFFFll);
        amp[i / 4][i % 4] = amps[i];
    }
    // Reading the phase as signed turns its upper half negative, so the saw climbs from 0 towards
    // 1, jumps to -1 and climbs back: 0x40000000 gives 0.5 and 0x80000000 gives -1.
    auto Saw = [](u4 x) { return __builtin_convertvector((i4)x, f4) * float(1.0 / 2147483648.0); };
    const float invA = 1.f / float(A), invR = 1.f / float(R);
    float* out = buffer.data() + start;
    // p = a p + k saw, four samples per link of the chain: y_i = a^(i+1) p + (its own sum).
    const float k = 0.08f, a = 0.92f, a2 = a * a, a3 = a2 * a, a4 = a3 * a;
    int j = 0;
    for (; j + 4 <= length; j += 4) {
        float o[4] = {0, 0, 0, 0};
        for (int q = 0; q < 2; ++q) {
            u4 x0 = ph[q], x1 = x0 + inc[q], x2 = x1 + inc[q], x3 = x2 + inc[q];
            ph[q] = x3 + inc[q];
            // c0 to c3 collect the saw's part, and y0 to y3 add what is left of the old p, so the
            // outputs do not depend on one another. For the second sample: a * (a * p + c0) + k *
            // saw = a2 * p + c1.
            f4 c0 = k * Saw(x0);
            f4 c1 = a * c0 + k * Saw(x1);
            f4 c2 = a * c1 + k * Saw(x2);
            f4 c3 = a * c2 + k * Saw(x3);
            f4 y0 = a * p[q] + c0, y1 = a2 * p[q] + c1, y2 = a3 * p[q] + c2, y3 = a4 * p[q] + c3;
            // The value after the fourth sample is the state for the next four, and for the loop
            // below that finishes the last one to three samples.
            p[q] = y3;
            f4 w0 = y0 * amp[q], w1 = y1 * amp[q], w2 = y2 * amp[q], w3 = y3 * amp[q];
            o[0] += (w0[0] + w0[1]) + (w0[2] + w0[3]);
            o[1] += (w1[0] + w1[1]) + (w1[2] + w1[3]);
            o[2] += (w2[0] + w2[1]) + (w2[2] + w2[3]);
            o[3] += (w3[0] + w3[1]) + (w3[2] + w3[3]);
        }
        for (int l = 0; l < 4; ++l) {
            int jj = j + l;
            float e = std::min(1.f, float(jj) * invA) * std::min(1.f, float(length - jj) * invR);
            out[jj] += o[l] * e;
        }
    }
    for (; j < length; ++j) {
        float o = 0;
        for (int q = 0; q < 2; ++q) {
            p[q] = a * p[q] + k * Saw(ph[q]);
            ph[q] += inc[q];
            f4 w = p[q] * amp[q];
            o += (w[0] + w[1]) + (w[2] + w[3]);
        }
        float e = std::min(1.f, float(j) * invA) * std::min(1.f, float(length - j) * invR);
        out[j] += o * e;
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------

struct MusicSynth::RenderTask::State {
    // Held by value, so the caller's song may go away while the task runs.
    Song song;
    Complete complete;
    Cancelled cancelled;
    std::vector<float> buf;
    int eighth = 0;
    std::vector<std::string> form;
    Tune tuneA, tuneA2, tuneB;
    Noise noise{0};
    size_t bar = 0; // next bar over all sections
    int start = 0;
    // finishing
    enum class Phase { Bars, Mix, Gain, Finished } phase = Phase::Bars;
    size_t chunkPos = 0;
    std::vector<float> ring1, ring2, ring3;
    size_t i1 = 0, i2 = 0, i3 = 0;
    float lp = 0;
    double peak = 0, sumSq = 0;
    float gain = 1;
    bool cancelledFlag = false;

    // Asks the callback, if one was given, whether to stop. A stop ends the task for good: the
    // samples are given up and complete is not called. Step has to return false right after it.
    bool Cancel() {
        if (cancelled && cancelled()) {
            cancelledFlag = true;
            phase = Phase::Finished;
            buf.clear();
            buf.shrink_to_fit();
            return true;
        }
        return false;
    }

    // The pitch falls from 138 Hz towards 48 Hz, the 90 Hz excess shrinking to 1/e in a thirtieth
    // of a second. There is no attack ramp; the phase starts near zero, so the first samples are
    // small.
    void Kick(int at, float amp) {
        const int n = int(buf.size());
        if (at < 0 || at >= n) return;
        const int len = std::min(5512, n - at);
        // The sweep's phase in closed form: sum over i <= j of (90 q^i + 48) * 2pi / Rate.
        const double c = TwoPi / Rate, q = std::exp(-30.0 / Rate);
        float* out = buf.data() + at;
        DecayF d(14);
        d.Seed(0);
        double qm[4] = {q, q * q, q * q * q, q * q * q * q};
        const double q4 = qm[3];
        for (int j = 0; j < len; j += 4) {
            f4 phi;
            for (int l = 0; l < 4; ++l) {
                double m = double(j + l + 1);
                // m counts samples from 1 and qm[l] is q^m, so (1 - q^m) / (1 - q) is the sum of
                // the first m powers of q and no running phase is needed. Multiplying by q4 moves
                // each lane four samples on.
                phi[l] = float(c * (48 * m + 90 * (1 - qm[l]) / (1 - q)));
                qm[l] *= q4;
            }
            f4 v = d.Next() * FastSinF(phi) * amp;
            for (int l = 0; l < 4 && j + l < len; ++l) out[j + l] += v[l];
        }
    }
    // Noise minus its own smoothed copy q, which leaves the brighter part, under a fast decay.
    // Claps and hats draw from one noise stream, so adding, dropping or reordering a hit changes
    // the noise of those after it.
    void Clap(int at, float amp) {
        const int n = int(buf.size());
        if (at < 0) return;
        int len = std::min(3675, n - at);
        double q = 0;
        Decay d(28);
        for (int j = 0; j < len; ++j) {
            double nz = 2 * noise.Next() - 1;
            q += 0.5 * (nz - q);
            buf[size_t(at + j)] += float((nz - q) * d.Next() * amp);
        }
    }
    // The difference of neighbouring noise values keeps mostly the high part. At 22050 Hz the 1102
    // samples last 50 ms, by which time rate 90 has brought the level to about 0.011.
    void Hat(int at, float amp) {
        const int n = int(buf.size());
        if (at < 0) return;
        int len = std::min(1102, n - at);
        double prev = 0;
        Decay d(90);
        for (int j = 0; j < len; ++j) {
            double nz = 2 * noise.Next() - 1;
            buf[size_t(at + j)] += float((nz - prev) * d.Next() * amp);
            prev = nz;
        }
    }

    // Draws one bar: bass, chords and drums by style, then the melody. c is the chord's scale
    // degree and level the density from 0 to 2; level 0 returns from inside the style's case,
    // before the melody. Sounds are added into buf, so notes may ring over into the next bar.
    void RenderBar(int barStart, int c, const Bar& tune, int level) {
        const int e = eighth;
        // Swing delays the odd eighths and leaves the even ones on the beat. With swing 0.1 and
        // 5906 samples per eighth, late is 590 and step 1 falls at 6496 instead of 5906.
        const int late = int(song.swing * float(e));
        auto At = [&](int k) { return barStart + k * e + ((k & 1) ? late : 0); };
        auto Len = [&](float n) { return int(n * float(e)); };
        auto Tone = [&](int at, int len, double f, float amp, W w, float a, float r) {
            AddTone(buf, at, len, f, amp, w, a, r);
        };
        const int r = Note(song, c);
        // The root is moved into 55..66 and the other chord notes take the same shift, so the
        // chord keeps its order from the bottom up.
        const int s = Into(r, 55);
        const int triad[3] = {r + s, Note(song, c + 2) + s, Note(song, c + 4) + s};
        const int seventh = Note(song, c + 6) + s;
        // The bass has its own range, 36..47. A chord root of 60 gives bass 36 and fifth 43; the
        // fifth is a fixed seven semitones up, whatever the chord's own fifth is.
        const int bass = r + Into(r, 36);
        const int fifth = bass + 7;

        auto BassN = [&](int k, int note, float n, float amp) {
            Tone(At(k), Len(n), Freq(note), amp, W::Bass, 0.01f, 0.15f);
        };
        auto Chord = [&](int k, float n, float amp, W w, int up, int roll) {
            double f[3] = {Freq(triad[0] + up), Freq(triad[1] + up), Freq(triad[2] + up)};
            // A rolled chord starts its notes roll samples apart, which AddChord cannot do with
            // its single start, so it is played tone by tone. A roll of 260 is about 12 ms at
            // 22050 Hz.
            if (roll == 0 && AddChord(buf, At(k), Len(n), f, amp, w, 0.004f, 0.1f)) return;
            for (int i = 0; i < 3; ++i) Tone(At(k) + i * roll, Len(n), f[i], amp, w, 0.004f, 0.1f);
        };
        auto Pad = [&](float amp) {
            double f[6];
            float a[6];
            for (int i = 0; i < 3; ++i) {
                f[2 * i] = Freq(triad[i]);
                a[2 * i] = amp;
                // A quieter saw 0.4 percent sharp beats slowly against the first: at 220 Hz the
                // two are 0.88 Hz apart, which thickens the pad.
                f[2 * i + 1] = Freq(triad[i]) * 1.004;
                a[2 * i + 1] = amp * 0.6f;
            }
            AddPads(buf, barStart, Len(8), f, a, 6, 0.25f, 0.7f);
        };
        auto Rim = [&](int k, float amp) { Tone(At(k), e / 2, 1760, amp, W::Marimba, 0.004f, 0.02f); };
        auto Shaker = [&](float amp) {
            for (int k = 0; k < 8; ++k) Hat(At(k), (k & 1) ? amp : amp * 0.6f);
        };

        // Has no value yet: each case sets it after its level check, and a bar that returns early
        // never reaches the read below. A new style has to set it too.
        V defaultLead;
        switch (song.style) {
        case S::Bright: {
            BassN(0, bass, 2.5f, 0.23f);
            BassN(3, bass, 0.8f, 0.18f);
            BassN(4, fifth, 2.5f, 0.23f);
            if (level >= 1) BassN(7, bass, 0.8f, 0.16f);
            // Indexes into triad: root, fifth, third, fifth, twice over, with the second root
            // raised an octave.
            static constexpr int p[8] = {0, 2, 1, 2, 0, 2, 1, 2};
            for (int k = 0; k < 8; ++k)
                Tone(At(k), Len(2), Freq(triad[p[k]] + (k == 4 ? 12 : 0)), 0.05f, W::Pluck, 0.003f, 0.2f);
            if (level >= 2) Pad(0.022f);
            if (level < 1) return;
            Kick(barStart, 0.36f);
            Kick(barStart + 4 * e, 0.32f);
            Shaker(0.03f);
            if (level >= 2) {
                Clap(At(2), 0.08f);
                Clap(At(6), 0.09f);
            }
            defaultLead = V::Marimba;
            break;
        }
        case S::Keys: {
            BassN(0, bass, 3, 0.23f);
            BassN(5, fifth, 1.5f, 0.19f);
            Chord(0, 3, 0.05f, W::Keys, 0, 0);
            Chord(3, 5, 0.042f, W::Keys, 0, 0);
            if (level >= 2) Pad(0.02f);
            if (level < 1) return;
            Kick(barStart, 0.32f);
            Kick(At(5), 0.24f);
            Rim(2, 0.03f);
            Rim(6, 0.03f);
            Shaker(0.022f);
            if (level >= 2) Clap(At(6), 0.06f);
            defaultLead = V::Bell;
            break;
        }
        case S::Uke: {
            BassN(0, bass, 3, 0.23f);
            BassN(4, fifth, 3, 0.23f);
            Tone(barStart, Len(2), Freq(triad[0] + 12), 0.05f, W::Pluck, 0.003f, 0.2f);
            Chord(2, 1.6f, 0.05f, W::Pluck, 12, 260);
            Chord(3, 1.2f, 0.032f, W::Pluck, 12, 180);
            Chord(6, 1.6f, 0.05f, W::Pluck, 12, 260);
            Chord(7, 1.2f, 0.032f, W::Pluck, 12, 180);
            Shaker(level == 0 ? 0.018f : 0.03f);
            if (level < 1) return;
            Kick(barStart, 0.3f);
            Kick(barStart + 4 * e, 0.26f);
            if (level >= 2) {
                Rim(2, 0.03f);
                Rim(6, 0.03f);
                Pad(0.018f);
            }
            defaultLead = V::Flute;
            break;
        }
        case S::Lofi: {
            BassN(0, bass, 3, 0.23f);
            BassN(3, bass, 1, 0.17f);
            BassN(6, fifth, 2, 0.19f);
            Chord(0, 5, 0.045f, W::Keys, 0, 0);
            // AddChord takes three notes, so the seventh is played as a tone of its own over the
            // same five eighths.
            Tone(barStart, Len(5), Freq(seventh), 0.04f, W::Keys, 0.004f, 0.15f);
            Chord(5, 3, 0.03f, W::Keys, 0, 0);
            if (level < 1) return;
            Kick(barStart, 0.34f);
            Kick(At(5), 0.26f);
            Clap(At(2), 0.06f);
            Clap(At(6), 0.07f);
            Shaker(0.02f);
            if (level >= 2) {
                Kick(At(7), 0.18f);
                Pad(0.02f);
            }
            defaultLead = V::Bell;
            break;
        }
        case S::Beach: {
            BassN(0, bass, 2.5f, 0.23f);
            // Adds the interval between the chord's root and third to the bass, so the note
            // follows major and minor chords alike.
            BassN(3, bass + triad[1] - triad[0], 1, 0.23f);
            BassN(4, fifth, 1.5f, 0.23f);
            BassN(6, bass, 1.5f, 0.19f);
            for (int k = 1; k < 8; k += 2) Chord(k, 0.55f, 0.05f, W::Keys, 0, 0);
            for (int k = 1; k < 8; k += 2) Hat(At(k), 0.025f);
            if (level < 1) return;
            Kick(barStart + 4 * e, 0.36f);
            Rim(4, 0.04f);
            if (level >= 2) {
                Rim(2, 0.03f);
                Rim(6, 0.03f);
                Pad(0.018f);
            }
            defaultLead = V::Bell;
            break;
        }
        case S::Dream: {
            BassN(0, bass, 7, 0.19f);
            // This style plays its pad from level 0 on; the others hold theirs back until level 2.
            Pad(0.034f);
            static constexpr int q[4] = {0, 1, 2, 1};
            for (int i = 0; i < 4; ++i)
                Tone(barStart + 2 * i * e, Len(4), Freq(triad[q[i]] + 12), 0.035f, W::Bell, 0.004f, 0.3f);
            if (level < 1) return;
            if (level >= 2) {
                Kick(barStart, 0.18f);
                Hat(barStart + 2 * e, 0.015f);
                Hat(barStart + 6 * e, 0.015f);
            }
            defaultLead = V::Flute;
            break;
        }
        case S::Disco:
        default: {
            for (int k = 0; k < 8; ++k) BassN(k, bass + ((k & 1) ? 12 : 0), 0.8f, (k & 1) ? 0.15f : 0.21f);
            Chord(3, 0.7f, 0.042f, W::Pluck, 0, 0);
            Chord(6, 0.7f, 0.042f, W::Pluck, 0, 0);
            if (level >= 2) Pad(0.022f);
            for (int k = 1; k < 8; k += 2) Hat(At(k), 0.035f);
            if (level < 1) return;
            for (int k = 0; k < 8; k += 2) Kick(barStart + k * e, 0.34f);
            Clap(At(2), 0.09f);
            Clap(At(6), 0.1f);
            defaultLead = V::Pluck;
            break;
        }
        }

        // Melody.
        const V voice = song.lead == V::Auto ? defaultLead : song.lead;
        // One octave shift for the whole tune, worked out from the song's root and not from the
        // chord, so the melody keeps its shape when the harmony moves. A root of 53 goes up by 12
        // to 65.
        const int m = Into(song.root, 62);
        for (int i = 0; i < 8; ++i) {
            int deg = tune[size_t(i)];
            // A hold has already been counted by the note before it; one that opens a bar is
            // silent, so notes do not tie across the bar line.
            if (deg == Rest || deg == Hold) continue;
            // In "2 2 4 _ 7 _ 5 4" the first 4 counts the hold after it and gets n = 2, two
            // eighths.
            int n = 1;
            while (i + n < 8 && tune[size_t(i + n)] == Hold) ++n;
            double f = Freq(Note(song, deg) + m);
            int at = At(i);
            switch (voice) {
            case V::Marimba: Tone(at, Len(float(n)), f, 0.15f, W::Marimba, 0.002f, 0.12f); break;
            // Four percent shorter than its steps, so repeated notes stay apart; the bell below
            // gets an extra eighth to ring on.
            case V::Flute: Tone(at, int(0.96f * float(n) * float(e)), f, 0.1f, W::Flute, 0.035f, 0.09f); break;
            case V::Pluck: Tone(at, Len(float(n)), f, 0.13f, W::Pluck, 0.003f, 0.15f); break;
            case V::Keys: Tone(at, Len(float(n)), f, 0.12f, W::Keys, 0.004f, 0.15f); break;
            case V::Bell:
            default: Tone(at, Len(float(n + 1)), f, 0.1f, W::Bell, 0.003f, 0.25f); break;
            }
            if (level >= 2) Tone(at, Len(float(n)), 2 * f, 0.028f, W::Bell, 0.003f, 0.2f);
        }
    }

    // Reverb, mix, low-pass and fades in one sweep (each sample's steps run in
    // the order of the separate passes, so the result is the same), gathering
    // the level statistics on the way.
    void MixChunk() {
        const size_t n = buf.size();
        const size_t end = std::min(n, chunkPos + size_t(FinishChunk));
        const size_t fade = std::min<size_t>(5512, n);
        float* b = buf.data();
        // Reverb and mix: three feedback combs over the dry signal. Runs between
        // ring wrap-arounds have no dependencies, so they vectorise.
        for (size_t i = chunkPos; i < end;) {
            // The longest stretch that crosses neither the chunk's end nor the end of a ring, so
            // the inner loops need no wrap test.
            size_t run = std::min({end - i, ring1.size() - i1, ring2.size() - i2, ring3.size() - i3});
            float* __restrict r1 = ring1.data() + i1;
            float* __restrict r2 = ring2.data() + i2;
            float* __restrict r3 = ring3.data() + i3;
            float* __restrict x = b + i;
            size_t k = 0;
            for (; k + 4 <= run; k += 4) {
                f4 dry, y1, y2, y3;
                std::memcpy(&dry, x + k, 16);
                std::memcpy(&y1, r1 + k, 16);
                std::memcpy(&y2, r2 + k, 16);
                std::memcpy(&y3, r3 + k, 16);
                // y1 to y3 are what the rings held one full turn ago, read before n1 to n3 replace
                // them. Each echo returns at 0.72 of its level, and 12 percent of the sum is laid
                // over the dry signal.
                f4 n1 = 0.72f * y1 + dry, n2 = 0.72f * y2 + dry, n3 = 0.72f * y3 + dry;
                f4 wet = dry + 0.12f * ((y1 + y2) + y3);
                std::memcpy(r1 + k, &n1, 16);
                std::memcpy(r2 + k, &n2, 16);
                std::memcpy(r3 + k, &n3, 16);
                std::memcpy(x + k, &wet, 16);
            }
            for (; k < run; ++k) {
                const float dry = x[k];
                const float y1 = r1[k], y2 = r2[k], y3 = r3[k];
                r1[k] = 0.72f * y1 + dry;
                r2[k] = 0.72f * y2 + dry;
                r3[k] = 0.72f * y3 + dry;
                x[k] = dry + 0.12f * ((y1 + y2) + y3);
            }
            i += run;
            i1 = (i1 + run) % ring1.size();
            i2 = (i2 + run) % ring2.size();
            i3 = (i3 + run) % ring3.size();
        }
        // Low-pass y += 0.72 (x - y), two samples per link of the chain.
        const float a = 0.28f, c = 0.72f, a2 = a * a, ac = a * c;
        float y = lp;
        size_t i = chunkPos;
        for (; i + 2 <= end; i += 2) {
            const float x0 = b[i], x1 = b[i + 1];
            const float y0 = a * y + c * x0;
            // Puts the first formula into the second: 0.28 * (0.28 * y + 0.72 * x0) + 0.72 * x1.
            y = a2 * y + (ac * x0 + c * x1);
            b[i] = y0;
            b[i + 1] = y;
        }
        for (; i < end; ++i) b[i] = y = a * y + c * b[i];
        // Saved before the fades scale b, so the next chunk goes on from the unfaded filter
        // output.
        lp = y;
        // Fades at both ends.
        for (size_t m = chunkPos; m < std::min(fade, end); ++m) b[m] *= float(m) / 5512.f;
        // m counts back from the last sample of the whole song, and the test keeps to this chunk,
        // so a tail that spans several chunks is still faded once per sample.
        for (size_t m = 0; m < fade; ++m) {
            size_t k = n - 1 - m;
            if (k >= chunkPos && k < end) b[k] *= float(m) / 5512.f;
        }
        float pk = float(peak);
        double s0 = 0, s1 = 0;
        i = chunkPos;
        for (; i + 2 <= end; i += 2) {
            pk = std::max(pk, std::max(std::fabs(b[i]), std::fabs(b[i + 1])));
            s0 += double(b[i]) * b[i];
            s1 += double(b[i + 1]) * b[i + 1];
        }
        for (; i < end; ++i) {
            pk = std::max(pk, std::fabs(b[i]));
            s0 += double(b[i]) * b[i];
        }
        peak = pk;
        sumSq += s0 + s1;
        chunkPos = end;
    }

    void GainChunk() {
        const size_t end = std::min(buf.size(), chunkPos + size_t(FinishChunk));
        for (size_t i = chunkPos; i < end; ++i) buf[i] *= gain;
        chunkPos = end;
    }

    // Does one slice, a bar, a mix chunk or a gain chunk, and returns whether to call again, so a
    // caller can spread a render over time. The last bar also sets up the mix in the same call.
    bool Step() {
        switch (phase) {
        case Phase::Bars: {
            const size_t bars = form.size() * 4;
            if (bar < bars) {
                if (Cancel()) return false;
                const std::string& sec = form[bar / 4];
                const int b = int(bar % 4);
                // The section's first letter picks both tune and chords, so the two tests must
                // agree; its second character is turned from a digit into the level.
                const Tune& t = sec[0] == 'A' ? tuneA : sec[0] == 'a' ? tuneA2 : tuneB;
                const auto& chords = sec[0] == 'A' ? song.chordsA : sec[0] == 'a' ? song.chordsA2 : song.chordsB;
                RenderBar(start, chords[size_t(b)], t[size_t(b)], sec[1] - '0');
                start += 8 * eighth;
                ++bar;
                if (bar < bars) return true;
            }
            phase = Phase::Mix;
            chunkPos = 0;
            // Comb delays of about 71, 73 and 68 ms at 22050 Hz; unequal lengths spread the
            // echoes. The rings start at zero, so nothing is echoed until one has gone round once.
            ring1.assign(1557, 0.f);
            ring2.assign(1617, 0.f);
            ring3.assign(1491, 0.f);
            return true;
        }
        case Phase::Mix:
            MixChunk();
            if (Cancel()) return false;
            if (chunkPos >= buf.size()) {
                double p = std::max(peak, 0.0001);
                double rms = std::sqrt(sumSq / double(std::max<size_t>(1, buf.size())));
                // Aims for an RMS of 0.09 but keeps the peak at or below about 0.85; the smaller
                // factor wins. With rms 0.06 and peak 0.7 the choices are 1.50 and 1.21, so 1.21
                // is used. The small constants avoid a division by zero for a silent song.
                gain = float(std::min(0.09 / (rms + 0.0001), 0.85 / p));
                phase = Phase::Gain;
                chunkPos = 0;
            }
            return true;
        case Phase::Gain:
            GainChunk();
            if (Cancel()) return false;
            if (chunkPos < buf.size()) return true;
            // Set before the callback, so the task counts as done while complete runs and a later
            // Step cannot deliver twice, even if the callback throws.
            phase = Phase::Finished;
            if (complete) complete(std::move(buf));
            buf.clear();
            return false;
        case Phase::Finished:
        default: return false;
        }
    }
};

MusicSynth::RenderTask::RenderTask() = default;
MusicSynth::RenderTask::RenderTask(RenderTask&&) noexcept = default;
MusicSynth::RenderTask& MusicSynth::RenderTask::operator=(RenderTask&&) noexcept = default;
MusicSynth::RenderTask::~RenderTask() = default;

// A task without a state, such as a default-made one, has nothing to do: Step is false, Done is
// true and WasCancelled is false.
bool MusicSynth::RenderTask::Step() { return st && st->Step(); }
bool MusicSynth::RenderTask::Done() const { return !st || st->phase == State::Phase::Finished; }
bool MusicSynth::RenderTask::WasCancelled() const { return st && st->cancelledFlag; }

// Prepares a render without making any sound yet, so bad input shows up here and not halfway
// through: a tempo that is zero, negative or NaN throws std::out_of_range, and a malformed tune
// throws from Parse.
MusicSynth::RenderTask MusicSynth::RenderSteps(const Song& song, Complete complete, Cancelled cancelled) {
    if (!(song.bpm > 0)) throw std::out_of_range("song");
    RenderTask task;
    task.st = std::make_unique<RenderTask::State>();
    auto& st = *task.st;
    st.song = song;
    st.complete = std::move(complete);
    st.cancelled = std::move(cancelled);
    st.eighth = Eighth(song.bpm);
    st.form = Form(song.bpm);
    st.buf.assign(size_t(st.eighth) * 32 * st.form.size() + 44100, 0.f);
    // The seed depends only on tempo and root, so a song gets the same noise in each render: 112
    // bpm on root 60 gives 112 + 7860 = 7972.
    st.noise = Noise(uint64_t(int64_t(song.bpm) + 131 * int64_t(song.root)));
    st.tuneA = Parse(song.tuneA);
    st.tuneA2 = Parse(song.tuneA2);
    st.tuneB = Parse(song.tuneB);
    return task;
}

// Runs a whole render on the calling thread. The callback holds out by reference, which works
// because the task does not outlive it.
std::vector<float> MusicSynth::Render(const Song& song) {
    std::vector<float> out;
    RenderTask task = RenderSteps(song, [&out](std::vector<float> s) { out = std::move(s); });
    while (task.Step()) {
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Command line: hear a song, or write it out.

namespace {

std::string SongList() {
    std::string out;
    for (size_t i = 0; i < MusicSynth::Songs().size(); ++i)
        out += "  songs:" + std::to_string(i) + "  " + MusicSynth::Songs()[i].name + "\n";
    for (size_t i = 0; i < MusicSynth::Radio().size(); ++i)
        out += "  radio:" + std::to_string(i) + "  " + MusicSynth::Radio()[i].name + "\n";
    return out;
}

// For an unknown name it prints the list of songs to stderr and returns null; both commands then
// return 2.
const MusicSynth::Song* SongArg(const std::string& name) {
    const MusicSynth::Song* s = MusicSynth::Find(name);
    if (!s) std::cerr << "tovrin: no song '" << name << "'; the songs are:\n" << SongList();
    return s;
}

eng::AudioClipPtr SongClip(const MusicSynth::Song& song) {
    std::vector<float> samples = MusicSynth::Render(song);
    auto clip = eng::AudioClip::Create(song.name, int(samples.size()), 1, MusicSynth::Rate);
    clip->MutableData() = std::move(samples);
    return clip;
}

int RenderSongCli(const std::vector<std::string>& args) {
    const MusicSynth::Song* song = SongArg(args[0]);
    if (!song) return 2;
    try {
        eng::AudioClipPtr clip = SongClip(*song);
        // The writer never replaces a file; an explicit output name does.
        std::error_code ec;
        // Comes after the render, so a song that fails to render leaves the old file in place.
        // Errors here only land in ec, and a directory of that name is not removed.
        if (std::filesystem::is_regular_file(args[1], ec)) std::filesystem::remove(args[1], ec);
        GameRecording::WavUtility::Save(args[1], *clip, clip->samples());
        std::cout << "rendered \"" << song->name << "\" (" << clip->length() << " s) to " << args[1] << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "tovrin: could not write " << args[1] << ": " << e.what() << "\n";
        return 1;
    }
}

int PlaySongCli(const std::vector<std::string>& args) {
    const MusicSynth::Song* song = SongArg(args[0]);
    if (!song) return 2;
    if (!eng::AudioMixer::OpenOutput()) {
        std::cerr << "tovrin: no audio output device\n";
        return 1;
    }
    eng::SceneManager::LoadEmpty("play-song");
    auto* go = eng::GameObject::Create("Song");
    auto* src = go->AddComponent<eng::AudioSource>();
    src->playOnAwake = false;
    src->clip = SongClip(*song);
    src->Play();
    std::cout << "playing \"" << song->name << "\" (" << src->clip->length() << " s)" << std::endl;
    using clock = std::chrono::steady_clock;
    // Taken after the render, so the time spent on it is not made up by rushed frames. Sleeping
    // until a time that grows by a fixed step keeps small delays from adding up.
    auto next = clock::now();
    const auto frame =
        std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(eng::Automation::FrameDt));
    while (src->isPlaying() && !eng::Engine::QuitRequested()) {
        eng::Automation::RunFrame();
        next += frame;
        std::this_thread::sleep_until(next);
    }
    // Let the device drain what is queued.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    eng::SceneManager::UnloadAll();
    eng::AudioMixer::CloseOutput();
    return 0;
}

// The 2 matches args[0] and args[1], which RenderSongCli reads by position.
eng::CliRegistration gRenderSong({"--render-song", 2, "NAME OUT.wav",
                                  "render a song (name, songs:N or radio:N) to a 22050 Hz mono WAV", RenderSongCli});
eng::CliRegistration gPlaySong({"--play-song", 1, "NAME", "play a song (name, songs:N or radio:N)", PlaySongCli});

} // namespace

} // namespace Tovrin
