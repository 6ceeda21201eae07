// The sister's voice on the main thread: switching the bank to a pack that has
// arrived from its worker (what a frame pays when the pack changes), one line's
// lookup, and the whole read of a pack (worker side, for scale).
#include <benchmark/benchmark.h>
#include "engine/audio/SpeechSynth.h"
#include "game/car/SisterPilot.h"
#include "game/voice/PhraseRecognizer.h"
#include "game/voice/SisterLineCatalog.h"
#include "game/voice/VoiceBank.h"
#include "game/voice/VoicePack.h"

using namespace Tovrin;

namespace {

void BM_VoiceBankSwitchPack(benchmark::State& state) {
    VoicePack pack = VoicePack::LoadFolder("cheerful");
    if (!pack.Ready()) return state.SkipWithError("no generated pack (build the game first)");
    for (auto _ : state) VoiceBank::Use(&*pack.catalog, &pack.clips, pack.label);
    VoiceBank::Clear();
}
BENCHMARK(BM_VoiceBankSwitchPack)->Unit(benchmark::kMicrosecond);

void BM_VoiceBankLookup(benchmark::State& state) {
    VoicePack pack = VoicePack::LoadFolder("cheerful");
    if (!pack.Ready()) return state.SkipWithError("no generated pack (build the game first)");
    VoiceBank::Use(&*pack.catalog, &pack.clips, pack.label);
    auto lines = SisterLineCatalog::Lines();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(VoiceBank::Get("Sister", lines[i++ % lines.size()]));
    VoiceBank::Clear();
}
BENCHMARK(BM_VoiceBankLookup);

void BM_VoicePackReadFromDisk(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(VoicePack::LoadFolder("sleepy"));
}
BENCHMARK(BM_VoicePackReadFromDisk)->Unit(benchmark::kMillisecond);

// One of the sister's lines made by espeak-ng, as the voice-pack tool makes each clip (a child
// process an utterance, so that no clip depends on the lines made before it).
void BM_SynthesiseLine(benchmark::State& state) {
    if (!eng::SpeechSynth::Available()) return state.SkipWithError("no espeak-ng");
    eng::SpeechSynth::Voice voice;
    voice.name = "cmn-latn-pinyin+f4";
    std::vector<float> samples;
    std::string error;
    for (auto _ : state)
        if (!eng::SpeechSynth::Speak("慢一点,前面有鸭子!", voice, samples, error))
            return state.SkipWithError(error.c_str());
}
BENCHMARK(BM_SynthesiseLine)->Unit(benchmark::kMillisecond);

// What the player waits for after letting go of the talk key: one spoken command decoded
// (the grammar and the free phone loop), on the decoder already loaded.
void BM_RecognizeSpokenCommand(benchmark::State& state) {
    if (!PhraseRecognizer::ModelInstalled() || !eng::SpeechSynth::Available())
        return state.SkipWithError("no speech model or espeak-ng");
    std::vector<float> raw, samples;
    std::string error;
    eng::SpeechSynth::Voice voice;
    voice.name = "en-us";
    voice.rate = 150;
    if (!eng::SpeechSynth::Speak(state.range(0) ? "please turn around now" : "go", voice, raw, error))
        return state.SkipWithError(error.c_str());
    samples.assign(size_t(eng::SpeechSynth::Rate()) / 2, 0.f); // half a second held before speaking
    samples.insert(samples.end(), raw.begin(), raw.end());
    samples.resize(samples.size() + size_t(eng::SpeechSynth::Rate()) / 2, 0.f);
    PhraseRecognizer::Decode(samples, eng::SpeechSynth::Rate()); // loads the decoder
    for (auto _ : state) benchmark::DoNotOptimize(PhraseRecognizer::Decode(samples, eng::SpeechSynth::Rate()));
}
BENCHMARK(BM_RecognizeSpokenCommand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
