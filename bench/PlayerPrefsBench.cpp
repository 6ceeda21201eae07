#include <benchmark/benchmark.h>
#include "engine/platform/Paths.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/GameSettings.h"
#include <cstdlib>
#include <filesystem>
#include <string>

using eng::PlayerPrefs;
using Tovrin::GameSettings;

namespace {

// A store of its own in a temporary folder, filled like a well-played install.
void FreshStore(int keys) {
    static std::string dir = [] {
        char tmpl[] = "/tmp/tovrin-bench-XXXXXX";
        const char* d = mkdtemp(tmpl);
        return std::string(d ? d : "/tmp/tovrin-bench");
    }();
    // Registered after dir exists, so it runs before dir is destroyed.
    static bool cleanup = std::atexit([] {
                              std::error_code ec;
                              std::filesystem::remove_all(dir, ec);
                          }) == 0;
    (void)cleanup;
    PlayerPrefs::Close(false);
    eng::Paths::SetDataDir(dir);
    PlayerPrefs::DeleteAll();
    for (int i = 0; i < keys; ++i) PlayerPrefs::SetInt("Tovrin.Wear.Lily.Hair." + std::to_string(i), 1);
    PlayerPrefs::SetInt("Tovrin.Coins", 1234);
    PlayerPrefs::Save();
}

void BM_GetIntCached(benchmark::State& state) {
    FreshStore(500);
    const std::string key = "Tovrin.Coins";
    for (auto _ : state) benchmark::DoNotOptimize(PlayerPrefs::GetInt(key, 0));
}
BENCHMARK(BM_GetIntCached);

void BM_OwnsWear(benchmark::State& state) {
    FreshStore(500);
    int item = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(GameSettings::OwnsWear("Lily", Tovrin::WearSlot::Hair, 1 + (item++ & 255)));
}
BENCHMARK(BM_OwnsWear);

// One purchase: a coin change and a flush, synced to disk.
void BM_SaveOneChange(benchmark::State& state) {
    FreshStore(500);
    int coins = 0;
    for (auto _ : state) {
        PlayerPrefs::SetInt("Tovrin.Coins", ++coins);
        PlayerPrefs::Save();
    }
}
BENCHMARK(BM_SaveOneChange)->Unit(benchmark::kMillisecond);

void BM_SaveHundredChanges(benchmark::State& state) {
    FreshStore(500);
    int n = 0;
    for (auto _ : state) {
        ++n;
        for (int i = 0; i < 100; ++i) PlayerPrefs::SetInt("Tovrin.Wear.Lily.Hair." + std::to_string(i), n);
        PlayerPrefs::Save();
    }
}
BENCHMARK(BM_SaveHundredChanges)->Unit(benchmark::kMillisecond);

// Start-up cost: open, check and load a store of 500 keys.
void BM_OpenStore(benchmark::State& state) {
    FreshStore(500);
    for (auto _ : state) {
        PlayerPrefs::Reopen();
        benchmark::DoNotOptimize(PlayerPrefs::HasKey("Tovrin.Coins"));
    }
}
BENCHMARK(BM_OpenStore)->Unit(benchmark::kMillisecond);

} // namespace
