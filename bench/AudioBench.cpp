// Cost of the music in the lesson scene, frames paced at 60 a second against the
// real output device (SDL's disk driver writing to /dev/null) so the mixer does
// all of its work: the worst frame with and without the music, the worst frame
// in which a track or a station is asked for or starts, and the mixer's share
// of the main thread. /0: no music player, no radio. /1: the music player and
// the radio, with a change of conditions every 1.5 s (a new track loads and
// starts, cross-fading) and a new station every second.
// "_ms" counters are wall time, "_cpu_ms" the main thread's own processor time
// (the song renders on a worker and does not count there).
// Measured 2026-12-25 on the shared box, two runs each:
//   /0 worst 0.34 ms (cpu 0.33), median 0.10-0.18, mixer 0.007-0.009 ms a frame
//   /1 worst 0.38-0.42 ms (cpu 0.37-0.42), median 0.18, p99 0.37; the worst of
//      the 20 frames that ask for or start a track or station 0.37-0.41 ms, so
//      no worse than the rest; mixer 0.014 ms a frame, 6 % of the main thread's
//      frame time, under 0.1 % of one core.
// Before the samples of a finished track were handed back on a worker, the
// frame that freed them cost 1-1.5 ms (unmapping 7 MB).
#include <benchmark/benchmark.h>
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Scene.h"
#include "game/audio/CarRadio.h"
#include "game/audio/MusicPlayer.h"
#include "game/core/GameSettings.h"
#include "game/core/LevelManager.h"
#include <algorithm>
#include <chrono>
#include <thread>
#include <time.h>
#include <vector>

using namespace eng;
using namespace Tovrin;

namespace {

constexpr float Dt = 1.f / 60.f;
constexpr int Frames = 360;

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void BM_LessonFramesWithMusic(benchmark::State& state) {
    const bool music = state.range(0) != 0;
    Log::SetEcho(false);
    char tmpl[] = "/tmp/tovrin-bench-XXXXXX";
    if (const char* d = mkdtemp(tmpl)) Paths::SetDataDir(d);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    AudioClip::SetAsyncMode(AudioClip::AsyncMode::Worker);
    GameSettings::SetMusicOn(true);
    GameSettings::SetNightMode(false);

    for (auto _ : state) {
        Engine::ResetForTests();
        Engine::SetHeadless(true);
        SceneManager::LoadSceneNow("tovrin env");
        LevelManager* lm = LevelManager::Instance;
        if (!lm || !AudioMixer::OpenOutput()) {
            state.SkipWithError("no lesson scene or no output device");
            return;
        }
        CarRadio* radio = lm->GetComponent<CarRadio>();
        if (!music) {
            if (MusicPlayer::Instance) DestroyImmediate(MusicPlayer::Instance->gameObject());
            if (radio) Destroy(radio);
            radio = nullptr;
        }
        Engine::Advance(0.5f, Dt); // settle the scene (and the first track's load)

        std::vector<double> wall, cpu, startWall, startCpu;
        const double mix0 = AudioMixer::MixSeconds();
        const double cpu0 = ThreadCpuMs();
        auto next = std::chrono::steady_clock::now();
        int lastTrack = -1, lastCurrent = -1;
        bool lastOnAir = false;
        for (int f = 0; f < Frames; ++f) {
            bool asked = false;
            if (music && f % 90 == 45) {
                GameSettings::SetNightMode(!GameSettings::NightMode());
                asked = true;
            }
            if (music && radio && f % 60 == 30) {
                radio->NextStation();
                asked = true;
            }
            auto t0 = std::chrono::steady_clock::now();
            double c0 = ThreadCpuMs();
            Engine::Frame(Dt);
            double c = ThreadCpuMs() - c0;
            double w = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            wall.push_back(w);
            cpu.push_back(c);
            MusicPlayer* m = MusicPlayer::Instance;
            bool started = m && (m->track != lastTrack || m->current != lastCurrent);
            if (m) lastTrack = m->track, lastCurrent = m->current;
            bool onAir = radio && radio->OnAir();
            started = started || (onAir && !lastOnAir);
            lastOnAir = onAir;
            if (asked || started) {
                startWall.push_back(w);
                startCpu.push_back(c);
            }
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
        const double runCpu = ThreadCpuMs() - cpu0;
        const double mixMs = (AudioMixer::MixSeconds() - mix0) * 1e3;
        AudioMixer::CloseOutput();
        Engine::ResetForTests();

        auto worst = [](const std::vector<double>& v) {
            return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
        };
        std::vector<double> sorted = wall;
        std::sort(sorted.begin(), sorted.end());
        state.counters["worst_ms"] = worst(wall);
        state.counters["worst_cpu_ms"] = worst(cpu);
        state.counters["median_ms"] = sorted[sorted.size() / 2];
        state.counters["p99_ms"] = sorted[sorted.size() * 99 / 100];
        state.counters["start_frames"] = double(startWall.size());
        state.counters["worst_start_ms"] = worst(startWall);
        state.counters["worst_start_cpu_ms"] = worst(startCpu);
        state.counters["mix_ms_per_frame"] = mixMs / Frames;
        // Of the main thread's own processor time, and of one core over the run.
        state.counters["mixer_share_of_frames"] = runCpu > 0 ? mixMs / runCpu : 0;
        state.counters["mixer_share_of_core"] = mixMs / (Frames * 1000.0 / 60.0);
    }
    GameSettings::SetNightMode(false);
    AudioClip::SetAsyncMode(AudioClip::AsyncMode::Auto);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
}

} // namespace

BENCHMARK(BM_LessonFramesWithMusic)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
