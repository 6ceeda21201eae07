// The sister's voice on the main thread: switching the bank to a pack that has
// arrived from its worker (what a frame pays when the pack changes), one line's
// lookup, and the whole read of a pack (worker side, for scale).
#include <benchmark/benchmark.h>
#include "game/car/SisterPilot.h"
#include "game/voice/SisterLineCatalog.h"
#include "game/voice/VoiceBank.h"
#include "game/voice/VoicePack.h"

using namespace Tovrin;

namespace {

void BM_VoiceBankSwitchPack(benchmark::State& state) {
    VoicePack pack = VoicePack::LoadFolder("cheerful");
    if (!pack.Ready()) return state.SkipWithError("no generated pack (build the game first)");
    for (auto _ : state)
        VoiceBank::Use(&*pack.catalog, &pack.clips, pack.label);
    VoiceBank::Clear();
}
BENCHMARK(BM_VoiceBankSwitchPack)->Unit(benchmark::kMicrosecond);

void BM_VoiceBankLookup(benchmark::State& state) {
    VoicePack pack = VoicePack::LoadFolder("cheerful");
    if (!pack.Ready()) return state.SkipWithError("no generated pack (build the game first)");
    VoiceBank::Use(&*pack.catalog, &pack.clips, pack.label);
    auto lines = SisterLineCatalog::Lines();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(VoiceBank::Get("Sister", lines[i++ % lines.size()]));
    VoiceBank::Clear();
}
BENCHMARK(BM_VoiceBankLookup);

void BM_VoicePackReadFromDisk(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(VoicePack::LoadFolder("sleepy"));
}
BENCHMARK(BM_VoicePackReadFromDisk)->Unit(benchmark::kMillisecond);

} // namespace
