// Rendering cost of every built-in song: whole render, and the longest single
// step of the stepwise render (what one frame has to absorb).
#include "game/voice/MusicSynth.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <vector>

using Tovrin::MusicSynth;

namespace {

const MusicSynth::Song& SongAt(int64_t i) {
    const auto& songs = MusicSynth::Songs();
    return i < int64_t(songs.size()) ? songs[size_t(i)] : MusicSynth::Radio()[size_t(i) - songs.size()];
}

void BM_RenderWhole(benchmark::State& state) {
    const auto& song = SongAt(state.range(0));
    state.SetLabel(song.name);
    for (auto _ : state) {
        auto samples = MusicSynth::Render(song);
        benchmark::DoNotOptimize(samples.data());
    }
}

// Each step's cost is its best time over the runs (what the step itself costs,
// without the machine's other work); the figure is the dearest step. The plain
// worst time seen is reported alongside.
void BM_LongestStep(benchmark::State& state) {
    const auto& song = SongAt(state.range(0));
    state.SetLabel(song.name);
    using clock = std::chrono::steady_clock;
    std::vector<double> best;
    double worstSeen = 0, setup = 1e9;
    for (auto _ : state) {
        auto t0 = clock::now();
        auto task = MusicSynth::RenderSteps(song, [](std::vector<float> s) { benchmark::DoNotOptimize(s.data()); });
        setup = std::min(setup, std::chrono::duration<double, std::milli>(clock::now() - t0).count());
        for (size_t i = 0;; ++i) {
            auto a = clock::now();
            bool more = task.Step();
            double ms = std::chrono::duration<double, std::milli>(clock::now() - a).count();
            if (best.size() <= i) best.push_back(ms);
            best[i] = std::min(best[i], ms);
            worstSeen = std::max(worstSeen, ms);
            if (!more) break;
        }
    }
    state.counters["longest_step_ms"] = best.empty() ? 0 : *std::max_element(best.begin(), best.end());
    state.counters["worst_seen_ms"] = worstSeen;
    state.counters["setup_ms"] = setup;
    state.counters["steps"] = double(best.size());
}

void AllSongs(benchmark::internal::Benchmark* b) {
    int64_t n = int64_t(MusicSynth::Songs().size() + MusicSynth::Radio().size());
    for (int64_t i = 0; i < n; ++i) b->Arg(i);
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_RenderWhole)->Apply(AllSongs);
BENCHMARK(BM_LongestStep)->Apply(AllSongs)->Iterations(5);

BENCHMARK_MAIN();
