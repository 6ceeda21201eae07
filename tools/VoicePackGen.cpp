// Builds one of the sister's voice packs from the list of lines the game can
// say: one clip per line spoken by espeak-ng's Mandarin voice in the pack's
// personality, lightly filtered, plus the manifest the game loads. Clips are
// named by a hash of what shapes them, so a rebuild only makes what changed.
//
//   tovrin_voicegen LINES.json OUT_DIR cheerful|shy|bossy|sleepy
#include "engine/audio/SpeechSynth.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Bump when the processing below changes, so every clip is made again (5: clips no
// longer depend on the lines made before them).
constexpr int GeneratorVersion = 5;
constexpr int OutRate = 22050;

struct Personality {
    const char* name;
    const char* label;
    const char* preview; // the shop's sample, said in character; clip 0 of the pack
    eng::SpeechSynth::Voice voice;
    float shift;   // playback-rate factor: > 1 raises pitch and tempo (younger)
    float lowpass; // Hz
    float chorus;  // wet mix of the chorus copy
    float gain;    // peak level
};

const Personality Personalities[] = {
    {"cheerful",
     "开朗妹妹",
     "嗨!今天也要开开心心地开车哦!",
     {"cmn-latn-pinyin+f4", 170, 78, 95, 0},
     1.10f,
     7200.f,
     0.22f,
     0.90f},
    {"shy",
     "害羞妹妹",
     "那个......我会小心开的......",
     {"cmn-latn-pinyin+f2", 145, 72, 35, 1},
     1.06f,
     4800.f,
     0.30f,
     0.70f},
    {"bossy", "霸道妹妹", "听好了,方向盘归我管!", {"cmn-latn-pinyin+f3", 195, 42, 75, 0}, 1.00f, 6500.f, 0.12f, 0.95f},
    {"sleepy",
     "困困妹妹",
     "哈......我们慢慢开吧......",
     {"cmn-latn-pinyin+f1", 130, 50, 15, 2},
     1.0f,
     3600.f,
     0.35f,
     0.75f},
};

uint64_t Fnv(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// What espeak-ng is given: runs of dots (our ellipsis) read as a pause.
std::string SpokenForm(const std::string& line) {
    std::string out;
    for (size_t i = 0; i < line.size();) {
        if (line[i] == '.') {
            size_t j = i;
            while (j < line.size() && line[j] == '.') ++j;
            out += j - i > 1 ? "，" : "。";
            i = j;
        } else {
            out += line[i++];
        }
    }
    return out;
}

std::vector<float> Resample(const std::vector<float>& in, double inRate, double outRate) {
    if (in.empty()) return {};
    size_t n = size_t(double(in.size()) * outRate / inRate);
    std::vector<float> out(n);
    double step = inRate / outRate;
    for (size_t i = 0; i < n; ++i) {
        double p = double(i) * step;
        size_t a = size_t(p);
        double f = p - double(a);
        float x0 = in[std::min(a, in.size() - 1)], x1 = in[std::min(a + 1, in.size() - 1)];
        out[i] = float(x0 + (x1 - x0) * f);
    }
    return out;
}

void Trim(std::vector<float>& x, int rate) {
    const float floor = 0.01f;
    size_t a = 0, b = x.size();
    while (a < b && std::fabs(x[a]) < floor) ++a;
    while (b > a && std::fabs(x[b - 1]) < floor) --b;
    size_t margin = size_t(rate * 0.03);
    a = a > margin ? a - margin : 0;
    b = std::min(x.size(), b + margin);
    x = std::vector<float>(x.begin() + long(a), x.begin() + long(b));
}

// Two passes of a biquad low-pass (RBJ), which takes the buzz off the formants.
void LowPass(std::vector<float>& x, float cutoff, int rate) {
    double w = 2 * M_PI * cutoff / rate, q = 0.707, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    double a0 = 1 + alpha;
    double b0 = (1 - c) / 2 / a0, b1 = (1 - c) / a0, b2 = b0, a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
    for (int pass = 0; pass < 2; ++pass) {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (float& s : x) {
            double y = b0 * s + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = s, y2 = y1, y1 = y;
            s = float(y);
        }
    }
}

// A single slowly swaying delayed copy: softens the robotic steadiness.
void Chorus(std::vector<float>& x, float mix, int rate) {
    if (mix <= 0.f) return;
    std::vector<float> dry = x;
    for (size_t i = 0; i < x.size(); ++i) {
        double d = rate * (0.016 + 0.003 * std::sin(2 * M_PI * 0.9 * double(i) / rate));
        double p = double(i) - d;
        if (p < 0) continue;
        size_t a = size_t(p);
        double f = p - double(a);
        float wet = float(dry[a] + (dry[std::min(a + 1, dry.size() - 1)] - dry[a]) * f);
        x[i] = (dry[i] + mix * wet) / (1.f + mix * 0.5f);
    }
}

void Finish(std::vector<float>& x, float gain, int rate) {
    float peak = 0.f;
    for (float s : x) peak = std::max(peak, std::fabs(s));
    float k = peak > 0.f ? gain / peak : 1.f;
    size_t fade = std::min(x.size() / 2, size_t(rate * 0.01));
    for (size_t i = 0; i < x.size(); ++i) {
        float env = 1.f;
        if (i < fade) env = float(i) / float(fade);
        if (x.size() - i <= fade) env = float(x.size() - i) / float(fade);
        x[i] = std::clamp(x[i] * k * env, -1.f, 1.f);
    }
}

bool WriteWav(const fs::path& path, const std::vector<float>& x, int rate) {
    fs::path tmp = path;
    tmp += ".tmp";
    std::ofstream out(tmp, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    uint32_t bytes = uint32_t(x.size() * 2);
    out.write("RIFF", 4), u32(36 + bytes), out.write("WAVEfmt ", 8);
    u32(16), u16(1), u16(1), u32(uint32_t(rate)), u32(uint32_t(rate * 2)), u16(2), u16(16);
    out.write("data", 4), u32(bytes);
    for (float s : x) {
        int16_t v = int16_t(std::lround(s * 32767.f));
        u16(uint16_t(v));
    }
    out.close();
    if (!out) return false;
    std::error_code ec;
    fs::rename(tmp, path, ec);
    return !ec;
}

// Writes text only when it differs, so an unchanged pack keeps its time stamp.
bool WriteIfChanged(const fs::path& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream old;
    old << in.rdbuf();
    if (in && old.str() == text) return true;
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

} // namespace

int main(int argc, char** argv) {
    // Each clip depends on its own line only, so adding a line leaves the others as they are.
    eng::SpeechSynth::isolated = true;
    if (argc != 4) {
        std::cerr << "usage: tovrin_voicegen LINES.json OUT_DIR cheerful|shy|bossy|sleepy\n";
        return 2;
    }
    const Personality* p = nullptr;
    for (auto& q : Personalities)
        if (std::string(argv[3]) == q.name) p = &q;
    if (!p) return std::cerr << "unknown voice " << argv[3] << "\n", 2;

    nlohmann::json lines;
    try {
        std::ifstream in(argv[1]);
        lines = nlohmann::json::parse(in).at("lines");
    } catch (const std::exception& e) {
        return std::cerr << "cannot read " << argv[1] << ": " << e.what() << "\n", 1;
    }
    fs::path dir = argv[2];
    fs::create_directories(dir);

    std::vector<std::string> texts{p->preview};
    for (auto& l : lines) texts.push_back(l.get<std::string>());

    const auto& v = p->voice;
    std::ostringstream shape;
    shape << GeneratorVersion << '|' << v.name << '|' << v.rate << '|' << v.pitch << '|' << v.range << '|' << v.wordGap
          << '|' << p->shift << '|' << p->lowpass << '|' << p->chorus << '|' << p->gain << '|';

    nlohmann::json clips = nlohmann::json::array();
    std::set<std::string> keep;
    int made = 0;
    for (auto& text : texts) {
        std::string spoken = SpokenForm(text);
        char name[32];
        std::snprintf(name, sizeof name, "%016llx.wav", (unsigned long long)Fnv(shape.str() + spoken));
        keep.insert(name);
        clips.push_back({{"original", text}, {"spoken", spoken}, {"filename", name}});
        if (fs::exists(dir / name)) continue;
        std::vector<float> raw;
        std::string error;
        if (!eng::SpeechSynth::Speak(spoken, v, raw, error)) return std::cerr << error << "\n", 1;
        int rate = eng::SpeechSynth::Rate();
        // Raising the playback rate raises pitch and tempo together, as a smaller voice would.
        std::vector<float> x = Resample(raw, double(rate) * p->shift, OutRate);
        Trim(x, OutRate);
        LowPass(x, p->lowpass, OutRate);
        Chorus(x, p->chorus, OutRate);
        Finish(x, p->gain, OutRate);
        if (!WriteWav(dir / name, x, OutRate)) return std::cerr << "cannot write " << (dir / name) << "\n", 1;
        ++made;
    }
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".wav" && !keep.count(e.path().filename().string())) fs::remove(e.path());

    nlohmann::json manifest = {{"label", p->label}, {"voice", p->name}, {"clips", clips}};
    if (!WriteIfChanged(dir / "manifest.json", manifest.dump(1) + "\n")) return 1;
    std::cout << "[voicegen] " << p->name << ": " << texts.size() << " lines, " << made << " clips made\n";
    return 0;
}
