// What each effect sounds like. Everything is short, rounded and cartoonish:
// glides and soft noise, a gentle low-pass, peaks well below full scale so an
// effect over the music never clips.
#include "content/sound/SoundEffects.h"
#include <functional>
#include <map>

namespace Tovrin::SoundEffects {

using namespace SfxSynth;

namespace {

constexpr float Peak = 0.5f;

// The recipes keep each tone's settings together on a line or two, the way a sound
// designer reads them, so the formatter leaves them as written.
// clang-format off
Samples Default() {
    // A friendly "bloop".
    Samples b = Blank(0.16f);
    Add(b, Tone{.length = 0.16f, .from = 520, .to = 820, .amp = 0.5f, .release = 0.08f, .decay = 8,
                .harmonics = {1, 0.25f}});
    return b;
}

Samples CarHorn() {
    // A toy car's "beep": two close reedy tones, rounded off.
    Samples b = Blank(0.42f);
    for (float f : {392.f, 494.f})
        Add(b, Tone{.length = 0.42f, .from = f, .to = f * 0.99f, .amp = 0.4f, .attack = 0.015f, .release = 0.07f,
                    .vibratoHz = 30, .vibrato = 0.004f, .harmonics = {1, 0.5f, 0.33f, 0.22f, 0.12f}});
    LowPass(b, 0.5f);
    return b;
}

Samples Splash() {
    // A wash of water with a few bubbles rising out of it.
    Samples b = Blank(0.4f);
    Add(b, Noise{.length = 0.4f, .amp = 0.5f, .attack = 0.01f, .release = 0.2f, .decay = 6, .brightFrom = 0.45f,
                 .brightTo = 0.12f, .seed = 7});
    const float at[] = {0.02f, 0.07f, 0.12f, 0.19f};
    const float hz[] = {700, 950, 820, 1150};
    for (int i = 0; i < 4; ++i)
        Add(b, Tone{.start = at[i], .length = 0.07f, .from = hz[i], .to = hz[i] * 1.6f, .amp = 0.22f,
                    .release = 0.04f, .decay = 20});
    return b;
}

Samples Coin() {
    // Two bright bell notes, the second held.
    Samples b = Blank(0.55f);
    Add(b, Tone{.length = 0.1f, .from = 988, .to = 988, .amp = 0.5f, .release = 0.03f, .harmonics = {1, 0.2f}});
    Add(b, Tone{.start = 0.08f, .length = 0.47f, .from = 1319, .to = 1319, .amp = 0.5f, .release = 0.3f, .decay = 5,
                .harmonics = {1, 0.2f, 0.05f}});
    return b;
}

Samples Ouch() {
    // A cartoon "ow!": a voiced glide down with a wobble.
    Samples b = Blank(0.38f);
    Add(b, Tone{.length = 0.38f, .from = 560, .to = 300, .amp = 0.5f, .attack = 0.02f, .release = 0.12f,
                .vibratoHz = 9, .vibrato = 0.03f, .harmonics = {1, 0.7f, 0.45f, 0.3f, 0.15f, 0.08f}});
    LowPass(b, 0.45f);
    return b;
}

Samples Shaky() {
    // A wobbly tone with a rattle, as if the whole seat shook.
    Samples b = Blank(0.55f);
    Add(b, Tone{.length = 0.55f, .from = 330, .to = 260, .amp = 0.45f, .attack = 0.02f, .release = 0.15f,
                .vibratoHz = 13, .vibrato = 0.09f, .harmonics = {1, 0.4f, 0.2f}});
    for (int i = 0; i < 6; ++i)
        Add(b, Noise{.start = 0.04f + i * 0.08f, .length = 0.05f, .amp = 0.18f, .release = 0.03f, .decay = 40,
                     .brightFrom = 0.3f, .brightTo = 0.2f, .seed = uint32_t(11 + i)});
    return b;
}

Samples Whoosh() {
    // Air sweeping past: noise that brightens, then dies away.
    Samples b = Blank(0.45f);
    Add(b, Noise{.length = 0.25f, .amp = 0.5f, .attack = 0.2f, .release = 0.05f, .brightFrom = 0.03f,
                 .brightTo = 0.25f, .seed = 3});
    Add(b, Noise{.start = 0.25f, .length = 0.2f, .amp = 0.5f, .attack = 0.01f, .release = 0.18f, .brightFrom = 0.25f,
                 .brightTo = 0.04f, .seed = 4});
    return b;
}

Samples Cry() {
    // "Waah-waah": two sobbing glides with a trembling voice.
    Samples b = Blank(1.0f);
    Add(b, Tone{.length = 0.45f, .from = 720, .to = 520, .amp = 0.5f, .attack = 0.04f, .release = 0.12f,
                .vibratoHz = 7, .vibrato = 0.04f, .harmonics = {1, 0.6f, 0.35f, 0.2f, 0.1f}});
    Add(b, Tone{.start = 0.5f, .length = 0.5f, .from = 680, .to = 430, .amp = 0.5f, .attack = 0.04f,
                .release = 0.2f, .vibratoHz = 7, .vibrato = 0.05f, .harmonics = {1, 0.6f, 0.35f, 0.2f, 0.1f}});
    LowPass(b, 0.4f);
    return b;
}

Samples Slap() {
    // A soft smack: a short padded crack over a low thump.
    Samples b = Blank(0.22f);
    Add(b, Noise{.length = 0.06f, .amp = 0.6f, .attack = 0.001f, .release = 0.03f, .decay = 60, .brightFrom = 0.5f,
                 .brightTo = 0.2f, .seed = 5});
    Add(b, Tone{.length = 0.2f, .from = 200, .to = 90, .amp = 0.5f, .attack = 0.002f, .release = 0.08f, .decay = 18});
    return b;
}

Samples Quack() {
    // Two nasal "quacks": a buzzy tone whose middle harmonics carry it.
    Samples b = Blank(0.42f);
    for (float at : {0.f, 0.22f})
        Add(b, Tone{.start = at, .length = 0.17f, .from = 560, .to = 430, .amp = 0.35f, .attack = 0.01f,
                    .release = 0.06f, .harmonics = {0.5f, 0.8f, 1, 0.9f, 0.6f, 0.35f, 0.2f}});
    LowPass(b, 0.55f);
    return b;
}

Samples Bark() {
    // "Woof woof": a breathy attack and a short voiced drop.
    Samples b = Blank(0.5f);
    for (float at : {0.f, 0.26f}) {
        Add(b, Noise{.start = at, .length = 0.05f, .amp = 0.3f, .attack = 0.003f, .release = 0.03f,
                     .brightFrom = 0.3f, .brightTo = 0.15f, .seed = uint32_t(20 + at * 10)});
        Add(b, Tone{.start = at, .length = 0.2f, .from = 380, .to = 200, .amp = 0.45f, .attack = 0.008f,
                    .release = 0.08f, .decay = 6, .harmonics = {1, 0.8f, 0.5f, 0.35f, 0.2f}});
    }
    LowPass(b, 0.4f);
    return b;
}

Samples Moo() {
    // "Mmm-ooo": a low hum that opens up as the harmonics come in.
    Samples b = Blank(1.2f);
    Add(b, Tone{.length = 1.2f, .from = 150, .to = 118, .amp = 0.45f, .attack = 0.12f, .release = 0.35f,
                .vibratoHz = 4.5f, .vibrato = 0.015f, .harmonics = {1, 0.7f, 0.55f, 0.4f, 0.3f, 0.2f, 0.12f},
                .brighten = 2.5f});
    LowPass(b, 0.35f);
    return b;
}

Samples ReverseBeep() {
    // A reversing lorry's beeper, three soft beeps.
    Samples b = Blank(1.0f);
    for (int i = 0; i < 3; ++i)
        Add(b, Tone{.start = i * 0.34f, .length = 0.17f, .from = 1046, .to = 1046, .amp = 0.45f, .attack = 0.008f,
                    .release = 0.02f, .harmonics = {1, 0.1f}});
    return b;
}

Samples Boing() {
    // A bouncing ball: a spring wobble that settles.
    Samples b = Blank(0.5f);
    Add(b, Tone{.length = 0.5f, .from = 220, .to = 440, .amp = 0.5f, .attack = 0.003f, .release = 0.2f, .decay = 3,
                .vibratoHz = 16, .vibrato = 0.18f, .harmonics = {1, 0.3f}});
    return b;
}

Samples Fanfare() {
    // The finish: a rising arpeggio that rings out.
    Samples b = Blank(1.1f);
    const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};
    for (int i = 0; i < 4; ++i) {
        float len = i == 3 ? 0.65f : 0.3f;
        Add(b, Tone{.start = i * 0.12f, .length = len, .from = notes[i], .to = notes[i], .amp = 0.3f,
                    .attack = 0.005f, .release = len * 0.6f, .decay = 3, .harmonics = {1, 0.35f, 0.12f}});
    }
    return b;
}

Samples Bump() {
    // A mistake: a rubbery "bonk".
    Samples b = Blank(0.28f);
    Add(b, Tone{.length = 0.28f, .from = 180, .to = 70, .amp = 0.5f, .attack = 0.002f, .release = 0.1f, .decay = 10,
                .harmonics = {1, 0.4f}});
    Add(b, Tone{.length = 0.08f, .from = 720, .to = 640, .amp = 0.3f, .attack = 0.001f, .release = 0.04f, .decay = 30});
    return b;
}

Samples Boom() {
    // A cartoon boom: a dark rumble over a falling thump, no harsh crackle.
    Samples b = Blank(1.1f);
    Add(b, Noise{.length = 1.1f, .amp = 0.6f, .attack = 0.005f, .release = 0.5f, .decay = 3.5f, .brightFrom = 0.12f,
                 .brightTo = 0.02f, .seed = 9});
    Add(b, Tone{.length = 0.7f, .from = 90, .to = 38, .amp = 0.6f, .attack = 0.004f, .release = 0.3f, .decay = 4,
                .harmonics = {1, 0.3f}});
    LowPass(b, 0.5f);
    return b;
}

Samples Click() {
    // A light tap for the buttons.
    Samples b = Blank(0.05f);
    Add(b, Tone{.length = 0.05f, .from = 1400, .to = 1100, .amp = 0.5f, .attack = 0.001f, .release = 0.02f,
                .decay = 70});
    return b;
}

// clang-format on

struct Entry {
    Samples (*make)();
    float peak;
};

const std::map<std::string, Entry>& Table() {
    static const std::map<std::string, Entry> t = {
        {"Default", {Default, Peak}},
        {"CarHorn", {CarHorn, 0.45f}},
        {"Splash", {Splash, Peak}},
        {"Coin", {Coin, 0.45f}},
        {"Ouch", {Ouch, Peak}},
        {"Shaky", {Shaky, Peak}},
        {"Whoosh", {Whoosh, Peak}},
        {"Cry", {Cry, 0.45f}},
        {"Slap", {Slap, Peak}},
        {"Quack", {Quack, Peak}},
        {"Bark", {Bark, Peak}},
        {"Moo", {Moo, Peak}},
        {"ReverseBeep", {ReverseBeep, 0.35f}},
        {"Boing", {Boing, Peak}},
        {"Fanfare", {Fanfare, Peak}},
        {"Bump", {Bump, Peak}},
        {"Boom", {Boom, 0.55f}},
        {"Click", {Click, 0.3f}},
    };
    return t;
}

struct AutoRegister {
    AutoRegister() { Register(); }
} gAutoRegister;

} // namespace

const std::vector<std::string>& Names() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (auto& [name, e] : Table()) v.push_back(name);
        return v;
    }();
    return names;
}

Samples Make(const std::string& name) {
    auto it = Table().find(name);
    if (it == Table().end()) return {};
    Samples b = it->second.make();
    Finish(b, it->second.peak);
    return b;
}

void Register() {
    for (auto& [name, e] : Table()) {
        std::string path = std::string(Folder) + name;
        eng::AudioClip::RegisterResource(path, [path, name = name] { return ToClip(path, Make(name)); });
    }
}

} // namespace Tovrin::SoundEffects
