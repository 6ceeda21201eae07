// Cost of the lesson HUD per frame: the HUD's own update (readouts, pips,
// panels, captions) with a lesson running, and the vertices of its whole
// canvas with the command panel open (headless; no GL).
#include <benchmark/benchmark.h>
#include "content/LessonHud.h"
#include "engine/platform/Input.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UiSystem.h"
#include "game/car/SisterCar.h"
#include "game/car/SisterPilot.h"
#include "game/core/LevelManager.h"
#include "game/hud/GameHUD.h"

using namespace eng;
using namespace Tovrin;

namespace {

GameHUD* BuildLesson() {
    Engine::ResetForTests();
    Engine::SetHeadless(true);
    SceneManager::LoadEmpty("bench");
    Screen::SetSize(1280, 720);
    GameObject* carGo = GameObject::Create("SisterCar");
    auto* car = carGo->AddComponent<SisterCar>();
    auto* pilot = carGo->AddComponent<SisterPilot>();
    pilot->car = car;
    GameHUD* hud = BuildLessonHud(3);
    auto* lm = GameObject::Create("LevelManager")->AddComponent<LevelManager>();
    lm->levels.resize(10);
    lm->car = car;
    lm->sister = pilot;
    Engine::Advance(0.1f);
    return hud;
}

void BM_HudUpdate(benchmark::State& state) {
    GameHUD* hud = BuildLesson();
    for (auto _ : state) hud->Update();
    Engine::ResetForTests();
}
BENCHMARK(BM_HudUpdate)->Unit(benchmark::kMicrosecond);

void BM_HudFrameWithCommandPanel(benchmark::State& state) {
    GameHUD* hud = BuildLesson();
    hud->SetCommandsOpen(true);
    UiSystem::BuildFrame();
    for (auto _ : state) {
        Input::BeginFrame();
        Engine::Frame(1.f / 60.f);
        benchmark::DoNotOptimize(UiSystem::BuildFrame().quadCount());
    }
    Engine::ResetForTests();
}
BENCHMARK(BM_HudFrameWithCommandPanel)->Unit(benchmark::kMicrosecond);

} // namespace
