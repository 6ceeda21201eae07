// Renders a city-like scene (a few thousand objects sharing a handful of meshes and
// materials) at 1280 x 720 and reports frames per second and CPU time per frame.
// Needs a display (e.g. Xvfb); for the 2-core software-GL figure run it as
//   LIBGL_ALWAYS_SOFTWARE=1 taskset -c 0,1 build/tovrin_bench --benchmark_filter=City
// (the window picks the software rasteriser's threads from the cores it may run on: three
// for two; LP_NUM_THREADS=2 gives the figures of earlier rounds below)
// all_threads_cpu_ms is the CPU of every thread per frame (ours and llvmpipe's), so
// fps_2core_cpu_bound estimates two idle cores even when the machine is busy.
// The argument is the render scale in percent (0: dynamic resolution aiming at 60 fps).
// Frames are timed as the game loop runs them: Engine::Frame, then Present (which waits
// for the picture), with no glFinish of its own.
// Measured 2026-12-24, pinned to 2 cores of a shared machine, llvmpipe (LLVM 15) with 2
// rasteriser threads, 4,723 objects; occlusion culling leaves ~440 renderers and ~17k
// triangles drawn. Runs swing by a third with the neighbours' load:
//   scale 100: 50-58 ms CPU over all threads per frame, 30-34 fps
//   scale  50: 27-38 ms, 39-53 fps
//   dynamic  : 26-38 ms, 37-55 fps (settles at the 0.5 floor); worst frame 37-52 ms
// Before this round of work the same scene cost 230-370 ms a frame (4-8 fps) at full size.
// Later the same day, interleaving runs of the previous build and the current one (a
// half-size world put on the window as pixel squares, 16-bit shadow maps), medians:
//   scale  50: 42 -> 53 fps, 50 -> 58, 37 -> 41 (the machine slowed through the afternoon);
//              CPU 34 -> 27 ms a frame
//   dynamic  : 48 -> 58 fps, 33 -> 41
//   scale 100: unchanged (31 vs 30 fps)
// Next session (overlapped frames, occlusion spans, detail by pixels drawn, no shadow
// lookups past the shadow distance), against the build before, five interleaved rounds:
//   scale  50: 37.7 -> 42.7 fps median, CPU 38.1 -> 33.6 ms a frame (all threads)
//   dynamic  : 43.1 -> 43.0 fps (no change measurable on the busy machine)
// Under callgrind (TOVRIN_BENCH_FRAMES, 40 minus 10 frames) a half-size frame is ~150M
// instructions: 23M on the game thread (culling, occlusion, draw submission with the
// driver's vertex work), 2 x 59M on the rasteriser's threads, of which the lit programs
// take ~50M, putting the picture on the window ~15M and triangle coverage ~32M. Shadow
// lookups are ~15M of it, specular ~3.5M.
// The session after: the rasteriser's threads were idle a third of the time (the game
// thread built the next world's commands alone, then waited for it). The world now goes to
// them in four parts and they get a thread more than the cores; a float depth buffer
// without stencil, pixel squares read with texelFetch, and sky cells hidden behind the
// ground or big boxes left out. CPU of all threads over twice the wall time went from
// 0.71 to 0.86. Interleaved rounds against the session's start (LP_NUM_THREADS=2 for it,
// the window's own choice for this build), medians:
//   scale  50: 43.7 -> 54.2 fps (5 rounds), 44.1 -> 53.6 (5 rounds); 65 fps in quiet spells
//   dynamic  : 42.0 -> 45.9 fps (3 rounds; the run starts at full size and comes down)
//   scale 100: 30.0 -> 34.6 fps, CPU 57.6 -> 50.2 ms a frame (3 rounds)
// Under callgrind a half-size frame went from 141M to 133M instructions (frames 40 to 70;
// a build's count now varies by a few million between runs, as the rasteriser's threads
// interleave differently).
// 2026-12-25: the window lost its depth and stencil buffers (the world, full size included,
// is drawn into its own target) and that target's texels are stored as BGRA bytes. Counted
// with LP_NUM_THREADS=0 (the rasteriser in the calling thread: the same count on every
// run), a half-size frame went from 138M to 119M instructions; interleaved rounds on the
// quiet machine of the morning, medians: scale 50 77 -> 93 fps (CPU 21.4 -> 16.7 ms),
// scale 75 49 -> 59, dynamic 62 -> 70; full size unchanged (~47 fps). The city lesson
// drawn with its HUD (LessonBench's BM_CityLessonDrawn) went from 230M to 193M a frame,
// 47-50 -> 64-75 fps at half size. Its interface is a quarter of that (49M; half of it
// sampling the atlas): drawing the panels' middles as flat colour took the frame to 189M.
// The machine slows by half in busy hours: the same city builds gave 45-56 fps then.
// 2026-12-26, counted with BM_ScriptFrames below (LP_NUM_THREADS=0, 10 frames at half size,
// instructions a frame): the city lesson 214.5M, the hair prank framed on the sister 336.1M,
// the garage's car list 137.6M. Switched off one at a time, in the city and the prank: the
// movers' shadow map (the car, the seated sister and the arm, 32-41k triangles drawn every
// frame into a map where the car covers a few hundred texels) 47M and 58M; the shadow
// look-ups 24M and 33M; the light map 17M (city); the interface 36M (prank); the toon
// outlines 24M (prank); putting the picture on the window 15M; specular and fog 7M each.
// Opaque fragments that pass the depth test: 1.30 (city), 1.39 (prank), 1.09 (garage) for
// each of the target's pixels. Shadow maps culling the faces away from the light, the movers'
// map cleared and drawn only where movers are and were, and a still map's band drawing only
// the casters over it: 200.9M, 318.9M and 127.4M. A glBlitFramebuffer in place of the present
// program costs 18M more.
// 2026-12-26, later: where a frame goes, pass by pass (TOVRIN_PASS_TIMES=1 on the drawn benches:
// each pass ends in glFinish and reports its CPU of all threads), the prank view at half size:
// the opaque world 22 of 33 ms, the movers' map 2.5, the outlines 2.0, the interface 1.7,
// putting the world on the window 1.8, the sky 1.5; the city view: the opaque world 15 of 23.
// Counted with BM_ScriptFrames (LP_NUM_THREADS=0, 10 frames at half size; the city script
// "scene tovrin env, lesson 4, wait 0.5, hear go, wait 2", the prank one "scene tovrin env,
// lesson 4, wait 0.5, click prankButton, click prank_hair, wait 0.7"), a frame went
// 221.1M -> 204.1M (city) and 291.5M -> 269.4M (hair prank): the light map read per vertex
// for small things drawn large (the car's inside) -7.6M and -10.4M; the movers' map without
// sub-texel movers (the fingers) and through clustered stand-ins (the car's body) -9M and
// -11.5M. Tried and dropped: outlines with fog and gamma per vertex gain nothing measurable
// (their cost is the hull's vertices and coverage, not its pixels' shading); the still
// casters over the movers drawn into the movers' map, so that the car's inside needs one
// shadow look-up, cost 12M more than it saved (the movers' box spans the traffic, and the
// town's ground mesh is one caster of 20k triangles). Switched off one at a time on the
// prank frame: shadows on the car's inside 16M, on the sister 10M, the car's specular 4M.
// 2026-12-26, pixels: TOVRIN_PIXEL_COUNTS=1 prints, at exit, each opaque batch's fragments
// rasterised, shaded (passing depth) and finally owned (engine/render/PixelCounts.cpp). The
// shake prank at half size (230k pixels): 1710k rasterised, 327k shaded, 212k owned; the car's
// inside (one mesh, two materials) 176k shaded for 108k owned, the town's ground 18.5k for
// 0.7k; the outlines rasterise 373k fragments to colour 1.3k. The camera's room (the car)
// ordered after what stands in it and before the town, the ground after what lies on it and
// the car's parts nearest the passenger first: 273k shaded, BM_PrankPeak/0 287.8M -> 278.9M a
// frame. Tried and dropped for their look: the still map read per vertex on the car (-4.0M,
// but a building's shadow across the bonnet smeared over its big triangles) and the hull's
// far side clipped off (-1.1M, gaps in the ponytail's and the arms' outlines at a distance).
#include <benchmark/benchmark.h>
#include "bench/DrawnBench.h"
#include "bench/ProcessCpu.h"
#include "engine/platform/Automation.h"
#include "engine/core/Random.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Light.h"
#include "engine/render/PngCodec.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

using namespace eng;

namespace {

int BuildCity() {
    Random rng(7);
    int objects = 0;
    auto mat = [](Color c, float gloss = 0.2f) {
        auto m = Material::Create("Standard");
        m->SetColor(c);
        m->SetFloat("_Glossiness", gloss);
        return m;
    };
    MaterialPtr walls[] = {mat(Color(0.93f, 0.89f, 0.80f)), mat(Color(0.80f, 0.55f, 0.45f)),
                           mat(Color(0.65f, 0.72f, 0.80f)), mat(Color(0.95f, 0.95f, 0.93f))};
    MaterialPtr road = mat(Color(0.30f, 0.31f, 0.33f), 0.05f), grass = mat(Color(0.45f, 0.65f, 0.35f), 0.05f);
    MaterialPtr trunk = mat(Color(0.45f, 0.30f, 0.2f)), crown = mat(Color(0.30f, 0.60f, 0.25f));
    MaterialPtr pole = mat(Color(0.25f, 0.25f, 0.28f), 0.6f), lamp = Material::Create("Standard");
    lamp->SetColor("_EmissionColor", Color(0.9f, 0.85f, 0.6f));
    MaterialPtr carPaint[] = {mat(Color(0.85f, 0.15f, 0.1f), 0.7f), mat(Color(0.15f, 0.3f, 0.85f), 0.7f),
                              mat(Color(0.95f, 0.8f, 0.2f), 0.7f)};
    MaterialPtr glass = mat(Color(0.2f, 0.25f, 0.3f), 0.9f);

    auto place = [&](PrimitiveType t, const Vec3& p, const Vec3& s, const MaterialPtr& m) {
        GameObject* g = Primitives::Create(t);
        g->transform()->SetPosition(p);
        g->transform()->SetLocalScale(s);
        g->GetComponent<MeshRenderer>()->SetSharedMaterial(m);
        ++objects;
        return g;
    };
    place(PrimitiveType::Plane, Vec3(0, -0.01f, 0), Vec3(50, 1, 50), grass);
    const int n = 24;
    const float pitch = 16.f, half = n * pitch * 0.5f;
    for (int i = 0; i <= n; ++i) {
        float c = -half + i * pitch - 3.f;
        place(PrimitiveType::Cube, Vec3(c, 0, 0), Vec3(6, 0.02f, n * pitch), road);
        place(PrimitiveType::Cube, Vec3(0, 0, c), Vec3(n * pitch, 0.02f, 6), road);
    }
    for (int bx = 0; bx < n; ++bx)
        for (int bz = 0; bz < n; ++bz) {
            Vec3 o(-half + bx * pitch + 5.f, 0, -half + bz * pitch + 5.f);
            float h = rng.Range(6.f, 40.f);
            place(PrimitiveType::Cube, o + Vec3(0, h * 0.5f, 0), Vec3(9, h, 9), walls[rng.Range(0, 4)]);
            for (int k = 0; k < 2; ++k) {
                Vec3 tp = o + Vec3(k ? 5.5f : -5.5f, 0, -5.5f);
                place(PrimitiveType::Cylinder, tp + Vec3(0, 1.f, 0), Vec3(0.3f, 1.f, 0.3f), trunk);
                place(PrimitiveType::Sphere, tp + Vec3(0, 2.6f, 0), Vec3(2.2f), crown);
            }
            Vec3 lp = o + Vec3(5.5f, 0, 5.5f);
            place(PrimitiveType::Cylinder, lp + Vec3(0, 2.5f, 0), Vec3(0.15f, 2.5f, 0.15f), pole);
            place(PrimitiveType::Sphere, lp + Vec3(0, 5.1f, 0), Vec3(0.5f), lamp);
        }
    for (int c = 0; c < 320; ++c) {
        int street = rng.Range(0, n + 1);
        float along = rng.Range(-half, half);
        float x = -half + street * pitch - 3.f + (c % 2 ? 1.4f : -1.4f);
        GameObject* body = place(PrimitiveType::Cube, Vec3(x, 0.6f, along), Vec3(1.8f, 0.8f, 4.2f), carPaint[c % 3]);
        (void)body;
        place(PrimitiveType::Cube, Vec3(x, 1.25f, along - 0.2f), Vec3(1.6f, 0.6f, 2.2f), glass);
    }

    GameObject* sunGo = GameObject::Create("Sun");
    auto* sun = sunGo->AddComponent<Light>();
    sun->type = LightType::Directional;
    sun->intensity = 1.3f;
    sun->shadows = LightShadows::Soft;
    sunGo->transform()->SetRotation(math::Euler(50, 30, 0));
    RenderSettings::sun = sun;
    RenderSettings::fog = true;
    RenderSettings::fogDensity = 0.005f;

    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->tag = "MainCamera";
    auto* cam = camGo->AddComponent<Camera>();
    cam->farClipPlane = 600.f;
    camGo->transform()->SetPosition(Vec3(-half + 12 * pitch - 4.2f, 1.6f, -half - 10.f));
    camGo->transform()->LookAt(camGo->transform()->position() + Vec3(0.15f, -0.02f, 1.f));
    return objects;
}

void BM_CityFrame(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("needs a display (run under Xvfb)");
        return;
    }
    int bw = 1280, bh = 720;
    if (const char* sz = std::getenv("TOVRIN_BENCH_SIZE")) std::sscanf(sz, "%dx%d", &bw, &bh);
    if (!Window::Open("Tovrin bench", bw, bh)) {
        state.SkipWithError("no GL window");
        return;
    }
    Graphics::SetVSync(false);
    Window::targetFrameRate = 0;
    if (const char* sr = std::getenv("TOVRIN_SHADOW_RES")) Graphics::shadowResolution = std::atoi(sr);
    if (const char* sd = std::getenv("TOVRIN_SHADOW_DISTANCE")) Graphics::shadowDistance = float(std::atof(sd));
    Graphics::occlusionCulling = !std::getenv("TOVRIN_NO_OCCLUSION");
    // As the game runs (TOVRIN_NO_OVERLAP=1: each frame drawn and shown before the next).
    Graphics::overlapFrames = !std::getenv("TOVRIN_NO_OVERLAP");
    // state.range(0): 100 draws the world at full size; below that, at that percentage of
    // the window's width and height, stretched onto it; 0 lets the scale follow the frame time.
    Graphics::dynamicResolution = state.range(0) == 0;
    Graphics::renderScale = state.range(0) == 0 ? 1.f : float(state.range(0)) / 100.f;
    SceneManager::LoadEmpty("city");
    int objects = BuildCity();
    Camera* cam = Camera::main();
    Vec3 start = cam->transform()->position();
    // Warm up: uploads, shader compiles.
    for (int i = 0; i < 5; ++i) {
        Engine::Frame(1.f / 60.f);
        Window::Present();
    }
    Window::WaitForGpu();
    // TOVRIN_BENCH_SHOT=city.png keeps a picture of the first frame to look at.
    if (const char* shot = std::getenv("TOVRIN_BENCH_SHOT")) {
        Engine::Frame(1.f / 60.f);
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        if (Graphics::ReadScreen(rgba, w, h)) png::Write(shot, w, h, rgba.data());
        Window::Present();
    }
    double renderCpu = 0, frameCpu = 0, scaleSum = 0, worstMs = 0, shadowDraws = 0, mapRenders = 0;
    int frames = 0;
    double cpu0 = ProcessCpuMs();
    for (auto _ : state) {
        // Drive slowly down the street so that culling and the shadow box move.
        cam->transform()->SetPosition(start + Vec3(0, 0, 0.2f * float(frames % 600)));
        auto t0 = std::chrono::steady_clock::now();
        Input::BeginFrame();
        Engine::Frame(1.f / 60.f);
        auto t1 = std::chrono::steady_clock::now();
        Window::Present();
        // No glFinish: the game loop does not wait either; presenting waits for the picture.
        frameCpu += std::chrono::duration<double, std::milli>(t1 - t0).count();
        worstMs =
            std::max(worstMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        renderCpu += Graphics::stats().cpuMs;
        scaleSum += Graphics::stats().renderScale;
        shadowDraws += Graphics::stats().shadowDrawCalls;
        mapRenders += Graphics::stats().shadowMapRenders;
        ++frames;
    }
    double allThreads = (ProcessCpuMs() - cpu0) / std::max(frames, 1);
    const auto& st = Graphics::stats();
    state.counters["all_threads_cpu_ms"] = allThreads;
    // Frames per second two fully available cores could give at that CPU cost.
    state.counters["fps_2core_cpu_bound"] = 2000.0 / std::max(allThreads, 1e-3);
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["cpu_ms_per_frame"] = frameCpu / std::max(frames, 1);
    state.counters["render_cpu_ms"] = renderCpu / std::max(frames, 1);
    state.counters["objects"] = objects;
    state.counters["render_scale"] = scaleSum / std::max(frames, 1);
    // The slowest frame: the one that redrew the still casters' shadow map, as a rule.
    state.counters["worst_frame_ms"] = worstMs;
    state.counters["draw_calls"] = st.drawCalls + st.shadowDrawCalls;
    state.counters["shadow_casters"] = st.shadowCasters;
    // Shadow-map draw calls a frame on average, and how often the still casters' map was
    // finished again (every few seconds while the camera drives).
    state.counters["shadow_draws_per_frame"] = shadowDraws / std::max(frames, 1);
    state.counters["static_maps"] = mapRenders;
    state.counters["visible"] = st.visibleRenderers;
    state.counters["occluded"] = st.occludedRenderers;
    state.counters["triangles"] = double(st.triangles);
    state.counters["sky_cells_hidden"] = st.skyCellsHidden;
    SceneManager::UnloadAll();
    Graphics::dynamicResolution = false;
    Graphics::overlapFrames = false;
    Graphics::renderScale = 1.f;
    Window::Close();
}
BENCHMARK(BM_CityFrame)->Arg(100)->Arg(75)->Arg(50)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

// TOVRIN_BENCH_FRAMES=N adds BM_CityFrameFixed: exactly N frames at half size, for
// instruction counts under valgrind --tool=callgrind (repeatable on a busy machine, unlike
// the clock). Two runs of different lengths, subtracted, give the cost of one frame.
const int gFixedFrames = [] {
    const char* f = std::getenv("TOVRIN_BENCH_FRAMES");
    int n = f ? std::atoi(f) : 0;
    // TOVRIN_BENCH_SCALE=P runs them at P percent instead.
    const char* sc = std::getenv("TOVRIN_BENCH_SCALE");
    if (n > 0)
        benchmark::RegisterBenchmark("BM_CityFrameFixed", BM_CityFrame)
            ->Arg(sc ? std::atoi(sc) : 50)
            ->Iterations(n)
            ->Unit(benchmark::kMillisecond);
    return n;
}();

// One frame of a scripted run, out of line so that
//   valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no --toggle-collect='*CountedFrame*'
// counts exactly the timed frames and nothing of the loading or the script's set-up (which
// then runs uninstrumented, several times faster).
[[gnu::noinline]] void CountedFrame() { bench::DrawFrame(); }

// TOVRIN_BENCH_SCRIPT=FILE with TOVRIN_BENCH_FRAMES=N adds BM_ScriptFrames: the automation
// script (scene, lesson, clicks, waits) sets a scene up in the bench window, then exactly N
// frames are drawn as the game loop runs them, at TOVRIN_BENCH_SCALE percent (50 unless
// told; 0 for the dynamic scale). With LP_NUM_THREADS=0 the rasteriser runs in the calling
// thread and the count repeats to the instruction; a script's lines after a line "frames"
// run once the frames are done (screenshot, say).
void BM_ScriptFrames(benchmark::State& state) {
    std::ifstream in(std::getenv("TOVRIN_BENCH_SCRIPT"));
    if (!in) {
        state.SkipWithError("cannot read TOVRIN_BENCH_SCRIPT");
        return;
    }
    std::vector<std::string> before, after;
    bool framesSeen = false;
    for (std::string line; std::getline(in, line);) {
        if (line == "frames") framesSeen = true;
        else (framesSeen ? after : before).push_back(line);
    }
    bench::DrawnWindow window;
    if (!window.Open(state, int(state.range(0)))) return;
    Automation::SetFrameFunction([](float) { bench::DrawFrame(); });
    auto run = [&](const std::vector<std::string>& lines) {
        for (const auto& l : lines) {
            std::ostringstream out;
            std::string error;
            if (!Automation::RunLine(l, out, error)) {
                state.SkipWithError(("script: " + l + ": " + error).c_str());
                return false;
            }
        }
        return true;
    };
    if (!run(before)) return;
    bench::DrawnMeter meter;
    CALLGRIND_START_INSTRUMENTATION;
    for (auto _ : state) meter.Frame(CountedFrame);
    CALLGRIND_STOP_INSTRUMENTATION;
    meter.Report(state);
    Automation::SetFrameFunction({});
    run(after);
}
const bool gScriptFrames = [] {
    const char* f = std::getenv("TOVRIN_BENCH_FRAMES");
    const char* sc = std::getenv("TOVRIN_BENCH_SCALE");
    if (f && std::atoi(f) > 0 && std::getenv("TOVRIN_BENCH_SCRIPT"))
        benchmark::RegisterBenchmark("BM_ScriptFrames", BM_ScriptFrames)
            ->Arg(sc ? std::atoi(sc) : 50)
            ->Iterations(std::atoi(f))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return true;
}();

} // namespace
