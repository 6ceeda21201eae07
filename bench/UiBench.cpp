// CPU cost of the UI per frame on a 500-element screen: layout checks, text
// and vertex building (headless), and the same plus GL submission in a window.
#include <benchmark/benchmark.h>
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiRenderer.h"
#include "engine/ui/UiSystem.h"
#include <cstdlib>

using namespace eng;

namespace {

// 100 rows of five elements: plate, icon, title, detail and a button (whose caption is a sixth).
std::vector<Text*> BuildScreen() {
    Engine::ResetForTests();
    SceneManager::LoadEmpty("bench");
    Screen::SetSize(1280, 720);
    GameObject* canvas = ui::CreateCanvas("Canvas", {1280, 720});
    std::vector<Text*> changing;
    auto zh = Font::Chinese();
    for (int i = 0; i < 100; ++i) {
        float x0 = (i % 5) * 0.2f, y0 = (i / 5) * 0.05f;
        Image* row = ui::CreatePanel(canvas->transform(), Color(0.1f, 0.14f, 0.2f, 1), "Row", 8);
        row->rectTransform()->SetAnchorRect(x0, y0, x0 + 0.195f, y0 + 0.048f);
        Image* icon = ui::CreatePanel(row->transform(), Color(1, 0.8f, 0.2f, 1), "Icon");
        icon->SetSprite(Sprite::Circle(), Image::Type::Simple);
        icon->rectTransform()->SetAnchorRect(0.02f, 0.1f, 0.14f, 0.9f);
        Text* title = ui::CreateText(row->transform(), "第 " + std::to_string(i + 1) + " 课 城市道路", 14,
                                     Color::White(), TextAnchor::UpperLeft, zh);
        title->rectTransform()->SetAnchorRect(0.16f, 0.5f, 0.7f, 1);
        Text* detail = ui::CreateText(row->transform(), "Time 42 s   Strikes 1 / 3", 11, Color(0.7f, 0.75f, 0.8f),
                                      TextAnchor::LowerLeft);
        detail->rectTransform()->SetAnchorRect(0.16f, 0, 0.7f, 0.5f);
        Button* b = ui::CreateButton(row->transform(), "Go" + std::to_string(i), "GO", Color(0.1f, 0.6f, 0.75f, 1), 14);
        b->GetComponent<RectTransform>()->SetAnchorRect(0.72f, 0.1f, 0.98f, 0.9f);
        if (i < 10) changing.push_back(detail);
    }
    // First frame lays everything out and rasterises the glyphs.
    UiSystem::BuildFrame();
    return changing;
}

void BM_UiFrameStatic(benchmark::State& state) {
    BuildScreen();
    for (auto _ : state) {
        MeshBuilder& mb = UiSystem::BuildFrame();
        benchmark::DoNotOptimize(mb.verts.data());
    }
    state.counters["quads"] = UiSystem::LastFrame().quadCount();
    state.counters["batches"] = double(UiSystem::LastFrame().batches.size());
    SceneManager::UnloadAll();
}
BENCHMARK(BM_UiFrameStatic)->Unit(benchmark::kMicrosecond);

// Ten readouts change every frame (speed, timer): their layout is redone.
void BM_UiFrameTenLabelsChanging(benchmark::State& state) {
    auto changing = BuildScreen();
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (Text* t : changing) t->text = "Time " + std::to_string(frame % 200) + " s   Strikes 1 / 3";
        benchmark::DoNotOptimize(UiSystem::BuildFrame().verts.data());
    }
    SceneManager::UnloadAll();
}
BENCHMARK(BM_UiFrameTenLabelsChanging)->Unit(benchmark::kMicrosecond);

// Hit testing the same screen (what the event system does once a frame per pointer).
void BM_UiRaycast(benchmark::State& state) {
    BuildScreen();
    for (auto _ : state) benchmark::DoNotOptimize(EventSystem::RaycastAll(Vec2(700, 400)).size());
    SceneManager::UnloadAll();
}
BENCHMARK(BM_UiRaycast)->Unit(benchmark::kMicrosecond);

// Build plus GL submission in a window (software GL under Xvfb); waits for the GPU outside the
// timing. range(0) 1: through the interface's layer (a still screen redraws no tiles), 0: every
// quad drawn each frame.
void BM_UiFrameWithGl(benchmark::State& state) {
    if (!std::getenv("DISPLAY") || !Window::Open("Tovrin UI bench", 1280, 720)) {
        state.SkipWithError("no display");
        return;
    }
    BuildScreen();
    Screen::SetSize(1280, 720);
    UiRenderer::useLayer = state.range(0) != 0;
    for (auto _ : state) {
        UiRenderer::Draw(UiSystem::BuildFrame());
        state.PauseTiming();
        Window::WaitForGpu();
        state.ResumeTiming();
    }
    state.counters["drawCalls"] = UiRenderer::lastDrawCalls;
    UiRenderer::useLayer = true;
    SceneManager::UnloadAll();
    Window::Close();
}
BENCHMARK(BM_UiFrameWithGl)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
