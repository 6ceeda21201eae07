#include "game/voice/PhraseRecognizer.h"
#include "game/car/SisterPilot.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <string_view>
#include <sstream>
#include <cstdlib>
#include <thread>
#ifdef TOVRIN_HAVE_POCKETSPHINX
#include <pocketsphinx.h>
#endif

namespace fs = std::filesystem;

namespace Tovrin {

namespace {

std::mutex gLock; // one decoder, one utterance at a time
// The model folder has a lock of its own: the main thread asks for it while a decode runs.
std::mutex gDirLock;
std::string gModelDir;

std::string ModelRoot() {
    std::lock_guard<std::mutex> hold(gDirLock);
    if (!gModelDir.empty()) return gModelDir;
#ifdef TOVRIN_POCKETSPHINX_MODELDIR
    return std::string(TOVRIN_POCKETSPHINX_MODELDIR) + "/en-us";
#else
    return "/usr/share/pocketsphinx/model/en-us";
#endif
}

bool AsciiOnly(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x80; });
}

std::vector<std::string> Words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::string Spoken(std::string phrase) {
    for (char& c : phrase) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c == '-' || c == '.' || c == ',' || c == '!' || c == '?') c = ' ';
    }
    std::string out;
    for (auto& w : Words(phrase)) out += (out.empty() ? "" : " ") + w;
    return out;
}

bool IsFiller(const std::string& w) {
    for (const char* f : PhraseRecognizer::Fillers)
        if (w == f) return true;
    return false;
}

// 16-bit samples for the decoder over a fixed, quiet floor of pseudo-random noise (about
// -60 dB of full scale, what a quiet room brings to any microphone). Stretches of exact or
// near digital silence (a muted or emptied input, the gaps of synthetic speech) would
// otherwise give frames far quieter than anything the model was trained on: they pull the
// utterance's cepstral mean away and the model's silence fits them badly. On real input the
// room is louder than the floor and it changes nothing.
std::vector<int16_t> ToPcm(const std::vector<float>& in) {
    std::vector<int16_t> out;
    out.reserve(in.size());
    uint32_t noise = 0x2545F491u;
    for (float v : in) {
        noise = noise * 1664525u + 1013904223u;
        double floor = (double((noise >> 16) & 0xFFFF) / 65535.0 - 0.5) * 2.0 * double(PhraseRecognizer::NoiseFloor);
        out.push_back(int16_t(std::lround(std::clamp(double(v) + floor, -1.0, 1.0) * 32767.0)));
    }
    return out;
}

// A plain table, not a set: the decoders may still be loading on their thread while the
// process exits, and a table has nothing for the exit handlers to tear down under them.
bool IsVowel(const std::string& p) {
    static constexpr std::string_view Vowels[] = {"AA", "AE", "AH", "AO", "AW", "AY", "EH", "ER",
                                                  "EY", "IH", "IY", "OW", "OY", "UH", "UW"};
    return std::find(std::begin(Vowels), std::end(Vowels), p) != std::end(Vowels);
}

std::string Join(const std::vector<std::string>& words) {
    std::string out;
    for (auto& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

#ifdef TOVRIN_HAVE_POCKETSPHINX
ps_decoder_t* gDecoder = nullptr;
// The free phone loop on a decoder of its own, so that both searches run side by side.
ps_decoder_t* gLoop = nullptr;
std::string gDecoderError;
bool gDecoderTried = false;

// Every decoder hears the same features through the same model. allSenones: score every
// senone in every frame, so that paths of different searches can be compared (see Score).
ps_decoder_t* NewDecoder(const std::string& hmm, const std::string& dict, bool allSenones = false) {
    // Eight Gaussians of each codebook per frame instead of four: a voice far from the
    // model's speakers often sits where the four nearest ones are not the right ones.
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-dict", dict.c_str(), "-logfn",
                                   "/dev/null", "-allphone_ci", "yes", "-cmn", "batch", "-topn", "8", "-compallsen",
                                   allSenones ? "yes" : "no", nullptr);
    if (!config) return nullptr;
    ps_decoder_t* ps = ps_init(config);
    cmd_ln_free_r(config);
    return ps;
}

// The commands whose every word the dictionary knows, as the grammar was made from.
std::vector<std::string> gKnown;

// Accents the US dictionary does not spell: every word the grammar can use also gets its
// variants, so a new rule's words get them too; and the grammar's pause word.
void AddWords(ps_decoder_t* ps) {
    std::set<std::string> vocabulary(std::begin(PhraseRecognizer::Fillers), std::end(PhraseRecognizer::Fillers));
    for (auto& [phrase, spoken] : PhraseRecognizer::Commands())
        for (auto& w : Words(spoken)) vocabulary.insert(w);
    for (auto& w : vocabulary) {
        std::set<std::string> have;
        int next = 2;
        for (;; ++next) {
            std::string name = next == 2 ? w : w + "(" + std::to_string(next - 1) + ")";
            char* p = ps_lookup_word(ps, name.c_str());
            if (!p) break;
            have.insert(p);
            ckd_free(p);
        }
        if (have.empty()) continue;
        next = int(have.size()) + 1;
        for (auto& base : std::set<std::string>(have))
            for (auto& v : PhraseRecognizer::AccentVariants(base))
                if (have.insert(v).second)
                    ps_add_word(ps, (w + "(" + std::to_string(next++) + ")").c_str(), v.c_str(), FALSE);
    }
    gKnown.clear();
    for (auto& [phrase, spoken] : PhraseRecognizer::Commands()) {
        bool all = true;
        for (auto& w : Words(spoken))
            if (char* p = ps_lookup_word(ps, w.c_str())) ckd_free(p);
            else all = false;
        if (all) gKnown.push_back(phrase);
    }
    ps_add_word(ps, PhraseRecognizer::PauseWord, "SIL", FALSE);
}

ps_decoder_t* Decoder() {
    if (gDecoderTried) return gDecoder;
    gDecoderTried = true;
    std::string root = ModelRoot();
    std::string hmm = root + "/en-us", dict = root + "/cmudict-en-us.dict", phones = root + "/en-us-phone.lm.bin";
    if (!fs::exists(hmm + "/mdef") || !fs::exists(dict)) return gDecoderError = "no speech model in " + root, nullptr;
    ps_decoder_t* ps = NewDecoder(hmm, dict);
    if (!ps) return gDecoderError = "speech model failed to load", nullptr;
    AddWords(ps);
    std::string grammar = PhraseRecognizer::Grammar(gKnown);
    if (ps_set_jsgf_string(ps, "commands", grammar.c_str()) < 0) {
        ps_free(ps);
        return gDecoderError = "the command grammar was refused", nullptr;
    }
    // The free phone loop scores the same sound without the grammar: how much
    // worse the grammar fits is the confidence.
    if (fs::exists(phones))
        if ((gLoop = NewDecoder(hmm, dict)) && ps_set_allphone_file(gLoop, "phones", phones.c_str()) < 0) {
            ps_free(gLoop);
            gLoop = nullptr;
        }
    gDecoder = ps;
    return ps;
}

// Acoustic score of the best path and the number of frames, for the named search; its total
// score and its words with their frames if asked.
bool Run(ps_decoder_t* ps, const char* search, const std::vector<int16_t>& pcm, std::string& hyp, double& ascr,
         int& frames, double* total = nullptr, std::string* segments = nullptr) {
    if (ps_set_search(ps, search) < 0) return false;
    // A new stream for every utterance: the noise estimate and the silence detector
    // otherwise carry over from the last one, and the same sound would be heard
    // differently depending on what was said before.
    if (ps_start_stream(ps) < 0 || ps_start_utt(ps) < 0) return false;
    ps_process_raw(ps, pcm.data(), pcm.size(), FALSE, TRUE);
    ps_end_utt(ps);
    int32 score = 0;
    const char* h = ps_get_hyp(ps, &score);
    hyp = h ? h : "";
    if (total) *total = score;
    frames = ps_get_n_frames(ps);
    ascr = 0;
    if (segments) segments->clear();
    for (ps_seg_t* s = ps_seg_iter(ps); s; s = ps_seg_next(s)) {
        int32 a = 0, l = 0, b = 0;
        ps_seg_prob(s, &a, &l, &b);
        ascr += a;
        if (segments) {
            int sf = 0, ef = 0;
            ps_seg_frames(s, &sf, &ef);
            *segments += std::string(segments->empty() ? "" : " ") + ps_seg_word(s) + "@" + std::to_string(sf) + "-" +
                         std::to_string(ef);
        }
    }
    return true;
}
#endif

} // namespace

void PhraseRecognizer::SetModelDir(const std::string& dir) {
    {
        std::lock_guard<std::mutex> dirHold(gDirLock);
        gModelDir = dir;
    }
    std::lock_guard<std::mutex> hold(gLock);
#ifdef TOVRIN_HAVE_POCKETSPHINX
    if (gDecoder) ps_free(gDecoder);
    if (gLoop) ps_free(gLoop);
    gDecoder = gLoop = nullptr;
    gDecoderTried = false;
#endif
}

bool PhraseRecognizer::ModelInstalled() {
#ifdef TOVRIN_HAVE_POCKETSPHINX
    std::string root = ModelRoot();
    return fs::exists(root + "/en-us/mdef") && fs::exists(root + "/cmudict-en-us.dict");
#else
    return false;
#endif
}

std::map<std::string, std::string> PhraseRecognizer::Commands() {
    std::map<std::string, std::string> out;
    for (auto& g : SisterPilot::GuideCommands()) out[g.phrase] = Spoken(g.phrase);
    for (auto& r : SisterPilot::KeywordRules())
        for (const char* w : r.words)
            if (AsciiOnly(w)) out.emplace(w, Spoken(w));
    return out;
}

std::string PhraseRecognizer::Grammar(const std::vector<std::string>& knownOnly) {
    std::set<std::string> keep(knownOnly.begin(), knownOnly.end());
    std::set<std::string> spoken;
    std::map<std::string, std::string> said; // spoken form -> as the grammar has it, with its pauses
    for (auto& [phrase, words] : Commands())
        if (knownOnly.empty() || keep.count(phrase)) {
            spoken.insert(words);
            // "stop. back" -> "stop pau back": a full stop inside a phrase is a pause.
            std::string withPauses;
            auto parts = Words(phrase);
            for (size_t i = 0; i < parts.size(); ++i) {
                withPauses += (withPauses.empty() ? "" : " ") + Spoken(parts[i]);
                if (parts[i].back() == '.' && i + 1 < parts.size()) withPauses += std::string(" ") + PauseWord;
            }
            said[words] = withPauses;
        }
    char weight[32];
    std::snprintf(weight, sizeof weight, "/%g/ ", double(FillerWeight));
    auto fillers = [&](const auto& list) {
        std::string out = "/1/ <NULL>";
        for (const char* f : list) out += " | " + std::string(weight) + f;
        return out;
    };
    // A phrase made only of other commands ("stop back") is down-weighted: a
    // clipped or slurred single command must not be heard as the compound.
    auto compound = [&](const std::string& s) {
        auto words = Words(s);
        if (words.size() < 2) return false;
        for (auto& w : words)
            if (!spoken.count(w)) return false;
        return true;
    };
    std::string alts;
    for (auto& s : spoken) alts += (alts.empty() ? "" : " | ") + std::string(compound(s) ? "/0.1/ " : "/1/ ") + said[s];
    return "#JSGF V1.0;\ngrammar commands;\n<filler> = " + fillers(Fillers) +
           ";\n<trailing> = " + fillers(TrailingFillers) + ";\npublic <command> = <filler> (" + alts +
           ") <trailing>;\n";
}

std::string PhraseRecognizer::PhraseFor(const std::string& heard) {
    std::string core;
    std::vector<std::string> words;
    for (auto& w : Words(Spoken(heard)))
        if (w != PauseWord) words.push_back(w);
    // Fillers only at the ends: "go now please" is "go", but a command's own words stay.
    size_t a = 0, b = words.size();
    while (a < b && IsFiller(words[a])) ++a;
    while (b > a && IsFiller(words[b - 1])) --b;
    for (size_t i = a; i < b; ++i) core += (core.empty() ? "" : " ") + words[i];
    if (core.empty()) return "";
    for (auto& [phrase, spoken] : Commands())
        if (spoken == core) return phrase;
    return "";
}

std::vector<std::string> PhraseRecognizer::AccentVariants(const std::string& phones) {
    const std::vector<std::string> base = Words(phones);
    // The r after a vowel goes unless a vowel follows it; "ER" becomes a plain schwa.
    auto nonRhotic = [](const std::vector<std::string>& x) {
        std::vector<std::string> out;
        for (size_t i = 0; i < x.size(); ++i) {
            bool vowelNext = i + 1 < x.size() && IsVowel(x[i + 1]);
            if (x[i] == "ER") {
                out.push_back("AH");
                if (vowelNext) out.push_back("R");
            } else if (!(x[i] == "R" && i > 0 && IsVowel(x[i - 1]) && !vowelNext)) {
                out.push_back(x[i]);
            }
        }
        return out;
    };
    // The short o of "stop" said rounded; not the long a of "start".
    auto rounded = [](std::vector<std::string> x) {
        for (size_t i = 0; i < x.size(); ++i)
            if (x[i] == "AA" && !(i + 1 < x.size() && x[i + 1] == "R")) x[i] = "AO";
        return x;
    };
    auto broadA = [](std::vector<std::string> x) {
        for (auto& p : x)
            if (p == "AE") p = "AA";
        return x;
    };
    std::vector<std::string> out;
    for (const std::vector<std::string>& v :
         {nonRhotic(base), rounded(base), broadA(base), broadA(nonRhotic(rounded(base)))}) {
        std::string s = Join(v);
        if (!v.empty() && v != base && std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
    }
    return out;
}

std::pair<size_t, size_t> PhraseRecognizer::SpeechSpan(const std::vector<float>& samples, int rate,
                                                       size_t* silenceBefore, size_t* silenceAfter) {
    if (silenceBefore) *silenceBefore = 0;
    if (silenceAfter) *silenceAfter = 0;
    // Exact digital silence at the ends (a device that has run dry) is no sound at all: the span and
    // its margin stay inside the real input, however long the button stayed down.
    size_t lo = 0, hi = samples.size();
    while (lo < hi && std::fabs(samples[lo]) < 1e-6f) ++lo;
    while (hi > lo && std::fabs(samples[hi - 1]) < 1e-6f) --hi;
    // Frames counted from the first real sample, so that the same sound gives the same frames.
    const size_t frame = size_t(std::max(rate, 100) / 100); // 10 ms
    const size_t frames = (hi - lo) / frame;
    if (frames < 10) return {lo, hi};
    std::vector<double> energy(frames);
    for (size_t f = 0; f < frames; ++f) {
        double e = 0;
        for (size_t k = 0; k < frame; ++k) e += double(samples[lo + f * frame + k]) * samples[lo + f * frame + k];
        energy[f] = e / double(frame) + 1e-12;
    }
    // The quiet floor leaves out digital silence (no input at all), so that how long the
    // button stayed down after the sound ended does not move it.
    std::vector<double> sorted;
    for (double e : energy)
        if (e > 1e-10) sorted.push_back(e);
    if (sorted.empty()) return {0, 0};
    std::sort(sorted.begin(), sorted.end());
    // 10 dB over the quietest tenth, and within 30 dB of the loudest frame.
    double level = std::max(sorted[sorted.size() / 10] * 10.0, sorted.back() * 1e-3);
    size_t a = 0, b = frames;
    while (a < b && energy[a] < level) ++a;
    while (b > a && energy[b - 1] < level) --b;
    if (a == b) return {0, 0};
    size_t margin = size_t(MarginSeconds * float(rate));
    size_t begin = a * frame > margin ? lo + a * frame - margin : lo;
    size_t end = std::max(begin, std::min(hi, lo + b * frame + margin));
    // What of the margin fell on digital silence, for the caller to make up with silence of its own.
    if (silenceBefore) *silenceBefore = margin - std::min(margin, lo + a * frame - begin);
    if (silenceAfter) *silenceAfter = margin - std::min(margin, end - (lo + b * frame));
    return {begin, end};
}

std::vector<float> PhraseRecognizer::Resample16k(const std::vector<float>& in, int rate) {
    if (rate == Rate || in.empty()) return rate == Rate ? in : std::vector<float>{};
    if (rate <= 0) return {};
    const double step = double(rate) / Rate;
    // Cut-off a little under the lower of the two Nyquist frequencies, in cycles per input sample.
    const double cutoff = 0.47 * std::min(1.0, 1.0 / step);
    const int half = int(std::ceil(16.0 * std::max(1.0, step)));
    // The kernel at 256 fractional offsets, so a sample costs multiply-adds only.
    constexpr int Phases = 256;
    std::vector<float> kernel(size_t(Phases) * size_t(2 * half));
    for (int ph = 0; ph < Phases; ++ph)
        for (int t = 0; t < 2 * half; ++t) {
            double x = double(ph) / Phases + double(half - 1 - t); // distance from the tap's sample
            double window = 0.5 + 0.5 * std::cos(M_PI * x / half);
            double sinc = std::fabs(x) < 1e-9 ? 2 * cutoff : std::sin(2 * M_PI * cutoff * x) / (M_PI * x);
            kernel[size_t(ph) * size_t(2 * half) + size_t(t)] = float(sinc * window);
        }
    const size_t n = size_t(double(in.size()) / step);
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) {
        double p = double(i) * step;
        long c = long(p);
        int ph = std::min(Phases - 1, int((p - double(c)) * Phases + 0.5));
        const float* k = &kernel[size_t(ph) * size_t(2 * half)];
        double acc = 0;
        for (int t = 0; t < 2 * half; ++t) {
            long j = c - half + 1 + t;
            if (j >= 0 && j < long(in.size())) acc += double(in[size_t(j)]) * k[t];
        }
        out[i] = float(acc);
    }
    return out;
}

#ifdef TOVRIN_HAVE_POCKETSPHINX
namespace {
// Only the speech and a fixed margin around it: how long the player held the button
// before and after speaking (or the cabin's hum meanwhile) must not change what is heard.
std::vector<int16_t> DecoderInput(const std::vector<float>& samples, int rate) {
    size_t before = 0, after = 0;
    auto [a, b] = PhraseRecognizer::SpeechSpan(samples, rate, &before, &after);
    std::vector<float> span(before, 0.f);
    span.insert(span.end(), samples.begin() + long(a), samples.begin() + long(b));
    span.resize(span.size() + after, 0.f);
    return ToPcm(PhraseRecognizer::Resample16k(span, rate));
}
std::thread gWarming;
void JoinWarming() {
    if (gWarming.joinable()) gWarming.join();
}
} // namespace
#endif

void PhraseRecognizer::Warm() {
#ifdef TOVRIN_HAVE_POCKETSPHINX
    if (gWarming.joinable()) return;
    // The loader reads the sister's phrase tables: build them here first, so that the
    // exit handler registered after them runs (and waits for the loader) before they go.
    (void)Commands();
    static bool joinAtExit = (std::atexit(JoinWarming), true);
    (void)joinAtExit;
    gWarming = std::thread([] {
        std::lock_guard<std::mutex> hold(gLock);
        Decoder();
    });
#endif
}

PhraseRecognizer::Result PhraseRecognizer::Decode(const std::vector<float>& samples, int rate) {
    Result r;
#ifdef TOVRIN_HAVE_POCKETSPHINX
    std::vector<int16_t> pcm = DecoderInput(samples, rate);
    std::lock_guard<std::mutex> hold(gLock);
    ps_decoder_t* ps = Decoder();
    if (!ps) return r.error = gDecoderError, r;
    if (pcm.size() < size_t(Rate / 10)) return r.error = "too little sound", r;
    double grammarScore = 0, loopScore = 0;
    int frames = 0, loopFrames = 0;
    std::string loopHyp;
    bool looped = false;
    // Both searches at once: the phone loop costs more than the grammar, and the player waits for both.
    std::thread loop;
    if (gLoop) loop = std::thread([&] { looped = Run(gLoop, "phones", pcm, loopHyp, loopScore, loopFrames); });
    bool decoded = Run(ps, "commands", pcm, r.heard, grammarScore, frames);
    if (loop.joinable()) loop.join();
    if (!decoded) return r.error = "decoding failed", r;
    // What the player said, without the grammar's pauses.
    std::vector<std::string> heard;
    for (auto& w : Words(r.heard))
        if (w != PauseWord) heard.push_back(w);
    r.heard = Join(heard);
    if (r.heard.empty()) return r;
    r.phrase = PhraseFor(r.heard);
    if (looped && frames > 0) {
        // How much worse the grammar's path fits than free phones, over the whole utterance:
        // a command fits nearly as well, other speech misfits word after word. Not per frame:
        // other speech misfits the more the longer it goes on, and dividing by its length would
        // hide just that (the margin of silence around the speech fits both alike).
        double gap = grammarScore - loopScore;
        r.confidence = float(std::clamp(1.0 + gap / ConfidenceScale, 0.0, 1.0));
    } else {
        r.confidence = 1.f; // no phone loop to compare with: trust the grammar
    }
    r.understood = !r.phrase.empty() && r.confidence >= Threshold;
#else
    (void)samples, (void)rate;
    r.error = "built without speech recognition";
#endif
    return r;
}

bool PhraseRecognizer::Score(const std::vector<float>& samples, int rate, const std::string& phrase, Scored& out) {
#ifdef TOVRIN_HAVE_POCKETSPHINX
    std::vector<int16_t> pcm = DecoderInput(samples, rate);
    std::lock_guard<std::mutex> hold(gLock);
    if (!Decoder() || pcm.size() < size_t(Rate / 10)) return false;
    // A decoder of its own that scores every senone in every frame: the decoder gives its scores
    // against the best senone it computed, and a smaller grammar computes fewer, so without this
    // one command's own path would look better than the same path found by the whole grammar.
    static ps_decoder_t* fair = [] {
        std::string root = ModelRoot();
        ps_decoder_t* ps = NewDecoder(root + "/en-us", root + "/cmudict-en-us.dict", true);
        if (ps) AddWords(ps);
        return ps;
    }();
    if (!fair) return false;
    std::string search = phrase.empty() ? "commands" : "only " + phrase;
    // The whole grammar, or this one command with the same fillers around it.
    if (!ps_get_fsg(fair, search.c_str()) &&
        ps_set_jsgf_string(fair, search.c_str(), Grammar(phrase.empty() ? gKnown : std::vector{phrase}).c_str()) < 0)
        return false;
    double total = 0;
    return Run(fair, search.c_str(), pcm, out.heard, out.acoustic, out.frames, &total, &out.segments) &&
           (out.total = total, true);
#else
    (void)samples, (void)rate, (void)phrase, (void)out;
    return false;
#endif
}

std::shared_future<PhraseRecognizer::Result> PhraseRecognizer::DecodeAsync(std::vector<float> samples, int rate) {
    return std::async(std::launch::async, [s = std::move(samples), rate] { return Decode(s, rate); }).share();
}

} // namespace Tovrin
