// The recognizer's development set: every command of the grammar spoken by many
// espeak-ng English voices and variants, at several speeds, clean and over road
// noise, with and without fillers, plus sentences that are no command. Each row is
// decoded as the talk control would and the tool prints the accuracy and every
// confusion. Tune on this, not on the recognition test's held-out rows: no row here
// repeats one of the test's, and the noise is drawn from seeds of its own.
//
//   tovrin_voicedev [--jobs N] [--rows] [--draw N] [--align]
//     --rows: print every row, not only the errors; --draw: another draw of voices,
//     speeds and noise (0 by default), to check that a gain holds on fresh rows;
//     --align: for every command heard wrong, score the right one's own path against the
//     chosen one (search error or model error?). Slow.
#include "game/car/SisterPilot.h"
#include "game/recording/WavUtility.h"
#include "game/voice/PhraseRecognizer.h"
#include "tools/SpokenPhrase.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Tovrin;
namespace fs = std::filesystem;

namespace {

struct Row {
    std::string text;     // what the voice says
    std::string voice;    // espeak-ng voice with its variant
    int rate = 150;       // words per minute
    float noise = 0.f;    // road-noise level
    std::string expected; // the command; empty: not a command
    uint64_t seed = 0;
};

// The recognition test's own rows (both halves): never repeated here.
struct Taken {
    const char* text;
    const char* voice;
    int rate;
};
const Taken TestRows[] = {
    {"go", "en-us", 150},
    {"stop", "en+m3", 170},
    {"little left", "en-us", 130},
    {"u turn", "en-gb-x-rp", 160},
    {"please go now", "en+f2", 150},
    {"faster", "en-us", 190},
    {"little right", "en+m3", 140},
    {"back", "en-gb-scotland", 150},
    {"belt please", "en-us+m5", 160},
    {"turn around", "en+f4", 175},
    {"stop", "en-029", 120},
    {"slow down", "en-us", 150},
    {"go", "en-gb-x-gbclan", 170},
    {"stop", "en-us-nyc", 140},
    {"back", "en+f3", 130},
    {"little left", "en-gb-x-gbcwmd", 155},
    {"little right", "en-us+f3", 170},
    {"faster", "en-gb-x-rp", 200},
    {"slow down", "en+m1", 120},
    {"turn around", "en-gb-scotland", 145},
    {"belt please", "en-029", 165},
    {"u turn", "en-us+m4", 180},
    {"go now", "en+f5", 210},
    {"start", "en", 150},
    {"horn", "en-us-nyc", 150},
    {"reverse", "en+m2", 165},
};

const char* const Voices[] = {"en",         "en-us",          "en-gb-scotland", "en-gb-x-gbclan",
                              "en-gb-x-rp", "en-gb-x-gbcwmd", "en-029",         "en-us-nyc"};
const char* const Variants[] = {"", "+m1", "+m2", "+m3", "+m4", "+m5", "+m6", "+m7", "+f1", "+f2", "+f3", "+f4", "+f5"};
const int Rates[] = {125, 145, 160, 175, 195};
const float Noises[] = {0.f, 0.f, 0.015f, 0.025f, 0.035f};
const char* const NotCommands[] = {
    "where are we going", "I like ice cream",    "what time is it",   "my phone is ringing", "look at the clouds",
    "tell me a story",    "the dog is sleeping", "can we have lunch", "pink flowers",        "seven green apples"};
constexpr int RowsPerCommand = 12;
bool gAlign = false;

// What the sister does with a phrase: her guide phrase, or the first keyword rule that hears it.
std::string RuleOf(const std::string& phrase) {
    if (phrase.empty()) return "";
    for (auto& g : SisterPilot::GuideCommands())
        if (phrase == g.phrase) return "guide " + phrase;
    int i = 0;
    for (auto& r : SisterPilot::KeywordRules()) {
        for (const char* w : r.words)
            if (phrase.find(w) != std::string::npos) return "rule " + std::to_string(i);
        ++i;
    }
    return "";
}

// A draw of voices, speeds and noise for every command; another seed, another set.
std::vector<Row> Rows(uint64_t draw) {
    std::vector<Row> rows;
    uint64_t lcg = 0x9E3779B97F4A7C15ull + draw * 0x632BE59BD9B4E019ull;
    auto pick = [&](size_t n) {
        lcg = lcg * 6364136223846793005ull + 1442695040888963407ull;
        return size_t((lcg >> 33) % n);
    };
    // Each row once, and none of the test's.
    auto taken = [&rows](const Row& r) {
        for (const Taken& t : TestRows)
            if (r.text == t.text && r.voice == t.voice && r.rate == t.rate) return true;
        for (const Row& o : rows)
            if (r.text == o.text && r.voice == o.voice && r.rate == o.rate) return true;
        return false;
    };
    uint64_t seed = 50000 + draw * 10000;
    for (auto& [phrase, spoken] : PhraseRecognizer::Commands()) {
        // Spoken as the player would say it: "u-turn" as "u turn", "stop. back" with its pause.
        std::string say = phrase;
        for (char& c : say)
            if (c == '-') c = ' ';
        for (int k = 0; k < RowsPerCommand; ++k) {
            Row r;
            r.expected = phrase;
            // Every fourth row wraps the command in a filler, as players do.
            switch (k) {
            case 3: r.text = "please " + say; break;
            case 7: r.text = say + (phrase.size() % 2 ? " now" : " please"); break;
            case 11: r.text = "okay " + say; break;
            default: r.text = say;
            }
            do {
                r.voice = std::string(Voices[pick(std::size(Voices))]) + Variants[pick(std::size(Variants))];
                r.rate = Rates[pick(std::size(Rates))];
            } while (taken(r));
            r.noise = Noises[pick(std::size(Noises))];
            r.seed = seed++;
            rows.push_back(r);
        }
    }
    for (const char* s : NotCommands)
        for (int k = 0; k < 2; ++k) {
            Row r;
            r.text = s;
            r.voice = std::string(Voices[pick(std::size(Voices))]) + Variants[pick(std::size(Variants))];
            r.rate = Rates[pick(std::size(Rates))];
            r.noise = Noises[pick(std::size(Noises))];
            r.seed = seed++;
            rows.push_back(r);
        }
    return rows;
}

// The phrase as the microphone would bring it, stored as 16-bit samples.
bool Utterance(const Row& row, const fs::path& wav, std::vector<float>& out) {
    std::string error;
    if (!SpokenPhrase::Speak(row.text, row.voice, row.rate, row.noise, row.seed, wav, out, error)) return false;
    for (float& x : out) x = float(GameRecording::WavUtility::ToPcm16(x)) / 32768.f;
    return true;
}

struct Outcome {
    bool exact = false, same = false; // the very phrase; a phrase the sister obeys alike
    std::string heard, sent, best;    // best: the phrase heard, however unsure
    float confidence = 0;
    double seconds = 0;
    // --align: the whole grammar's best path and the right command's own, with their total scores.
    bool aligned = false;
    std::string wholeHeard, rightHeard;
    int frames = 0;
    double wholeScore = 0, rightScore = 0;
};

// Where the recognizer goes wrong: when the right command's own path scores better than what the
// whole grammar found, the search lost it; when worse, the model prefers the wrong phrase.
void PrintAlignment(const std::vector<Row>& rows, const std::vector<Outcome>& outcomes) {
    int wrong = 0, lost = 0, noPath = 0;
    std::vector<double> gaps;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Outcome& o = outcomes[i];
        if (!o.aligned || RuleOf(PhraseRecognizer::PhraseFor(o.wholeHeard)) == RuleOf(rows[i].expected)) continue;
        ++wrong;
        if (o.rightHeard.empty()) {
            ++noPath;
            continue;
        }
        double gap = (o.rightScore - o.wholeScore) / std::max(1, o.frames);
        lost += gap > 0;
        gaps.push_back(gap);
        std::printf("align %-24s %-20s %3d heard \"%s\" %.0f, right \"%s\" %.0f (%+.2f a frame)\n",
                    rows[i].text.c_str(), rows[i].voice.c_str(), rows[i].rate, o.wholeHeard.c_str(), o.wholeScore,
                    o.rightHeard.c_str(), o.rightScore, gap);
    }
    std::sort(gaps.begin(), gaps.end());
    std::printf("align: %d commands heard wrong; the right one scores better (search error) in %d, worse (model "
                "error) in %zu, median %+.2f a frame; no path for it at all in %d\n",
                wrong, lost, gaps.size() - size_t(lost), gaps.empty() ? 0.0 : gaps[gaps.size() / 2], noPath);
}

// One worker's share (rows i with i % jobs == job), written as one line a row.
void Work(const std::vector<Row>& rows, int job, int jobs, FILE* out) {
    fs::path wav = fs::temp_directory_path() / ("tovrin-voicedev-" + std::to_string(getpid()) + ".wav");
    for (size_t i = size_t(job); i < rows.size(); i += size_t(jobs)) {
        std::vector<float> samples;
        if (!Utterance(rows[i], wav, samples)) {
            std::fprintf(out, "%zu\tERR\t\t\t0\t0\n", i);
            continue;
        }
        auto t0 = std::chrono::steady_clock::now();
        PhraseRecognizer::Result r = PhraseRecognizer::Decode(samples, 16000);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::fprintf(out, "%zu\t%s\t%s\t%.3f\t%.4f\t%s\n", i, r.understood ? r.phrase.c_str() : "-", r.heard.c_str(),
                     double(r.confidence), s, r.phrase.empty() ? "-" : r.phrase.c_str());
        // The right command's own best path against the whole grammar's, scored alike.
        PhraseRecognizer::Scored whole, right;
        if (gAlign && !rows[i].expected.empty() && PhraseRecognizer::Score(samples, 16000, "", whole) &&
            PhraseRecognizer::Score(samples, 16000, rows[i].expected, right))
            std::fprintf(out, "%zu\tALIGN\t%s\t%s\t%d\t%.0f\t%.0f\n", i, whole.heard.c_str(), right.heard.c_str(),
                         whole.frames, whole.total, right.heard.empty() ? 0.0 : right.total);
        std::fflush(out);
    }
}

} // namespace

int main(int argc, char** argv) {
    int jobs = 4;
    bool all = false;
    uint64_t draw = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--jobs") && i + 1 < argc) jobs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--rows")) all = true;
        else if (!std::strcmp(argv[i], "--align")) gAlign = true;
        else if (!std::strcmp(argv[i], "--draw") && i + 1 < argc) draw = std::strtoull(argv[++i], nullptr, 10);
    }
    if (!PhraseRecognizer::ModelInstalled()) return std::fprintf(stderr, "no speech model\n"), 1;
    std::vector<Row> rows = Rows(draw);
    // Workers in processes of their own: the decoder serves one utterance at a time.
    std::vector<std::pair<pid_t, FILE*>> workers;
    for (int j = 0; j < jobs; ++j) {
        FILE* f = std::tmpfile();
        pid_t pid = fork();
        if (pid == 0) {
            Work(rows, j, jobs, f);
            std::fclose(f);
            _exit(0);
        }
        workers.push_back({pid, f});
    }
    std::vector<Outcome> outcomes(rows.size());
    for (auto& [pid, f] : workers) {
        int status = 0;
        waitpid(pid, &status, 0);
        std::rewind(f);
        char line[1024];
        while (std::fgets(line, sizeof line, f)) {
            std::vector<std::string> col;
            for (char *p = line, *tab; p; p = tab ? tab + 1 : nullptr) {
                tab = std::strchr(p, '\t');
                col.emplace_back(p, tab ? size_t(tab - p) : std::strcspn(p, "\n"));
            }
            if (col.size() < 5) continue;
            size_t i = std::stoul(col[0]);
            if (col[1] == "ALIGN" && col.size() >= 7) {
                outcomes[i].aligned = true;
                outcomes[i].wholeHeard = col[2];
                outcomes[i].rightHeard = col[3];
                outcomes[i].frames = std::stoi(col[4]);
                outcomes[i].wholeScore = std::stod(col[5]);
                outcomes[i].rightScore = std::stod(col[6]);
                continue;
            }
            Outcome& o = outcomes[i];
            o.sent = col[1] == "-" ? "" : col[1];
            o.heard = col[2];
            o.confidence = std::stof(col[3]);
            o.seconds = std::stod(col[4]);
            o.best = col.size() > 5 && col[5] != "-" ? col[5] : "";
            o.exact = o.sent == rows[i].expected && col[1] != "ERR";
            o.same = o.exact || (!o.sent.empty() && RuleOf(o.sent) == RuleOf(rows[i].expected));
        }
        std::fclose(f);
    }
    int commands = 0, exact = 0, same = 0, others = 0, rejected = 0;
    std::map<std::string, std::pair<int, int>> byVoice, byNoise;
    double worst = 0, sum = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const Outcome& o = outcomes[i];
        bool ok = r.expected.empty() ? o.sent.empty() : o.same;
        if (r.expected.empty()) {
            ++others;
            rejected += ok;
        } else {
            ++commands;
            exact += o.exact;
            same += o.same;
        }
        std::string base = r.voice.substr(0, r.voice.find('+'));
        byVoice[base].first += ok, ++byVoice[base].second;
        char noise[16];
        std::snprintf(noise, sizeof noise, "%.3f", double(r.noise));
        byNoise[noise].first += ok, ++byNoise[noise].second;
        worst = std::max(worst, o.seconds);
        sum += o.seconds;
        if (all || !ok)
            std::printf("%-3s %-24s %-20s %3d %.3f  heard \"%s\" (%.2f)  sent \"%s\"\n", ok ? "ok" : "NO",
                        r.text.c_str(), r.voice.c_str(), r.rate, double(r.noise), o.heard.c_str(), double(o.confidence),
                        o.sent.c_str());
    }
    for (auto& [k, v] : byVoice) std::printf("voice %-16s %3d of %3d\n", k.c_str(), v.first, v.second);
    for (auto& [k, v] : byNoise) std::printf("noise %-16s %3d of %3d\n", k.c_str(), v.first, v.second);
    if (gAlign) PrintAlignment(rows, outcomes);
    // What another threshold would do: commands still obeyed against other speech refused.
    std::printf("threshold  obeyed  refused\n");
    for (float t = 0.1f; t < 0.95f; t += 0.1f) {
        int obeyed = 0, refused = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            const Outcome& o = outcomes[i];
            bool taken = !o.best.empty() && o.confidence >= t - 1e-4f;
            if (rows[i].expected.empty()) refused += !taken;
            else obeyed += taken && RuleOf(o.best) == RuleOf(rows[i].expected);
        }
        std::printf("  %.1f      %4d     %3d\n", double(t), obeyed, refused);
    }
    std::printf("commands: %d of %d obeyed as meant (%d the very phrase), %.1f%%\n", same, commands, exact,
                100.0 * same / std::max(1, commands));
    std::printf("not commands: %d of %d refused\n", rejected, others);
    std::printf("all: %.1f%%, decode mean %.3f s, worst %.3f s (%d at once)\n",
                100.0 * (same + rejected) / std::max<size_t>(1, rows.size()), sum / std::max<size_t>(1, rows.size()),
                worst, jobs);
    return 0;
}
