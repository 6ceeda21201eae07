#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Microphone.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace eng {

namespace {
float gMaster = 1.f;
SDL_AudioDeviceID gDevice = 0;
int gRate = 48000;
double gMixSeconds = 0;
constexpr int OutChannels = 2;
// Queue a little ahead of the frame so a slow frame does not click.
constexpr double TargetLatency = 0.05;
constexpr double MaxLatency = 0.25;

struct AutoRegister {
    AutoRegister() { Engine::AddSystem(&AudioMixer::Instance()); }
} gAutoRegister;

// The frame loop's first open runs on a worker: reaching a sound server, or finding
// there is none (SDL answers that only once its device watcher wakes, up to 100 ms),
// must not hold up the first frames. Whatever else touches the device waits for it
// (FinishOpening), and its warning is logged from the main thread then.
std::thread gOpener;
std::atomic<bool> gOpenerDone{false};
std::string gOpenerWarning;
struct JoinOpenerAtExit {
    ~JoinOpenerAtExit() {
        if (gOpener.joinable()) gOpener.join();
    }
} gJoinOpenerAtExit;

// The default output device, with SDL audio already initialised; 0 and why on failure.
SDL_AudioDeviceID OpenDefaultDevice(std::string& warning) {
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = OutChannels;
    want.samples = 1024;
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!dev) {
        warning = std::string("[Audio] no output device: ") + SDL_GetError();
        return 0;
    }
    gRate = have.freq > 0 ? have.freq : 48000;
    SDL_PauseAudioDevice(dev, 0);
    return dev;
}
} // namespace

void AudioMixer::FinishOpening() {
    if (!gOpener.joinable()) return;
    gOpener.join();
    if (!gOpenerWarning.empty()) Log::Warning(gOpenerWarning);
    gOpenerWarning.clear();
}

AudioMixer& AudioMixer::Instance() {
    static AudioMixer m;
    return m;
}

void AudioMixer::SetMasterVolume(float v) { gMaster = std::clamp(v, 0.f, 1.f); }
float AudioMixer::MasterVolume() { return gMaster; }

bool AudioMixer::AcquireSdlAudio() {
    FinishOpening();
    // SDL's audio brings up its event system, which turns SIGINT/SIGTERM into quit
    // events; headless nobody reads those, so leave the signals alone there.
    if (Engine::Headless() && !SDL_WasInit(SDL_INIT_EVENTS)) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("[Audio] SDL audio init failed: ") + SDL_GetError());
        return false;
    }
    return true;
}

void AudioMixer::ReleaseSdlAudio() {
    FinishOpening();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioMixer::ReleaseAllSdlAudio() {
    FinishOpening();
    Instance().triedOpen = false; // the frame loop may open afresh too
    while (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioMixer::OpenOutput() {
    FinishOpening();
    if (gDevice) return true;
    Instance().triedOpen = true;
    if (!AcquireSdlAudio()) return false;
    std::string warning;
    gDevice = OpenDefaultDevice(warning);
    if (!gDevice) {
        Log::Warning(warning);
        ReleaseSdlAudio();
        return false;
    }
    return true;
}

void AudioMixer::CloseOutput() {
    FinishOpening();
    if (!gDevice) return;
    SDL_CloseAudioDevice(gDevice);
    gDevice = 0;
    ReleaseSdlAudio();
}

bool AudioMixer::OutputOpen() {
    FinishOpening();
    return gDevice != 0;
}
int AudioMixer::OutputRate() {
    FinishOpening();
    return gRate;
}

void AudioMixer::Register(AudioSource* s) {
    auto& v = Instance().sources;
    if (std::find(v.begin(), v.end(), s) == v.end()) v.push_back(s);
}

void AudioMixer::Unregister(AudioSource* s) {
    auto& v = Instance().sources;
    v.erase(std::remove(v.begin(), v.end(), s), v.end());
}

double AudioMixer::QueuedSeconds() {
    FinishOpening();
    if (!gDevice) return 0;
    return double(SDL_GetQueuedAudioSize(gDevice)) / (sizeof(float) * OutChannels) / gRate;
}

double AudioMixer::MixSeconds() { return gMixSeconds; }

const std::vector<AudioSource*>& AudioMixer::Sources() { return Instance().sources; }

void AudioMixer::Update(double seconds) {
    FinishOpening();
    auto t0 = std::chrono::steady_clock::now();
    struct Timed {
        std::chrono::steady_clock::time_point t0;
        ~Timed() { gMixSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); }
    } timed{t0};
    // Copy: a source may be destroyed by nothing here, but keep the loop safe anyway.
    std::vector<AudioSource*> list = sources;
    if (!gDevice) {
        for (AudioSource* s : list)
            if (s->isActiveAndEnabled()) s->Advance(seconds);
        return;
    }
    const int bytesPerFrame = int(sizeof(float)) * OutChannels;
    double queued = double(SDL_GetQueuedAudioSize(gDevice)) / bytesPerFrame / gRate;
    double want = std::max(TargetLatency, seconds * 1.5);
    want = std::min(want, MaxLatency);
    int frames = int((want - queued) * gRate);
    if (frames <= 0) return;
    scratch.assign(size_t(frames) * OutChannels, 0.f);
    for (AudioSource* s : list)
        if (s->isActiveAndEnabled()) s->Mix(scratch.data(), frames, gRate, gMaster);
    for (float& x : scratch) x = std::clamp(x, -1.f, 1.f);
    SDL_QueueAudio(gDevice, scratch.data(), Uint32(scratch.size() * sizeof(float)));
}

void AudioMixer::AfterLateUpdate() {
    if (!gDevice && !triedOpen && !gOpener.joinable() && !Engine::Headless()) {
        triedOpen = true;
        gOpenerDone = false;
        gOpener = std::thread([] {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                gOpenerWarning = std::string("[Audio] SDL audio init failed: ") + SDL_GetError();
            } else if (!(gDevice = OpenDefaultDevice(gOpenerWarning))) {
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            }
            gOpenerDone.store(true, std::memory_order_release);
        });
    }
    Microphone::Update();
    if (gOpener.joinable() && !gOpenerDone.load(std::memory_order_acquire)) {
        // Still opening: the sources keep time as they do with no device.
        for (AudioSource* s : std::vector<AudioSource*>(sources))
            if (s->isActiveAndEnabled()) s->Advance(Time::unscaledDeltaTime());
        return;
    }
    Update(Time::unscaledDeltaTime());
}

} // namespace eng
