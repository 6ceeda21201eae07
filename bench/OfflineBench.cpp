// Frame cost of the offline lesson game headless: a lesson drive with the
// whole primitive city, twelve traffic cars and the HUD, and building a drive.
#include <benchmark/benchmark.h>
#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "game/offline/OfflineDriveCar.h"
#include "game/offline/OfflineRebuildBootstrap.h"

using namespace eng;
using Game = Tovrin::OfflineRebuildBootstrap;

namespace {

Game* StartLesson() {
    Engine::ResetForTests();
    Engine::SetHeadless(true);
    PlayerPrefs::DeleteAll();
    SceneManager::LoadSceneNow("offline");
    Engine::Advance(1.f / 60.f);
    Game* g = Game::Instance();
    g->BeginDrive(false);
    Engine::Advance(0.5f);
    return g;
}

void BM_OfflineDriveFrame(benchmark::State& state) {
    Game* g = StartLesson();
    // Circles near the start at a steady pace, clear of gates and blocks.
    Input::SetKey(Key::D, true);
    for (auto _ : state) {
        Input::SetKey(Key::W, g->player && g->player->SpeedKmh() < 22.f);
        Input::BeginFrame();
        Engine::Frame(1.f / 60.f);
        // Keep the lesson going: the clock never runs out in the loop.
        g->levelTimer = 100.f;
    }
    Input::SetKey(Key::W, false);
    Input::SetKey(Key::D, false);
    state.counters["strikes"] = g->strikes;
    state.counters["gates"] = g->currentCheckpoint;
    Engine::ResetForTests();
}
BENCHMARK(BM_OfflineDriveFrame)->Unit(benchmark::kMicrosecond);

void BM_OfflineBeginDrive(benchmark::State& state) {
    Game* g = StartLesson();
    for (auto _ : state) {
        g->BeginDrive(false);
        Engine::Advance(1.f / 60.f); // the old city goes at the end of the frame
    }
    Engine::ResetForTests();
}
BENCHMARK(BM_OfflineBeginDrive)->Unit(benchmark::kMillisecond);

} // namespace
