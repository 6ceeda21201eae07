#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Microphone.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include <SDL.h>
#include <algorithm>
#include <chrono>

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
} // namespace

AudioMixer& AudioMixer::Instance() {
    static AudioMixer m;
    return m;
}

void AudioMixer::SetMasterVolume(float v) { gMaster = std::clamp(v, 0.f, 1.f); }
float AudioMixer::MasterVolume() { return gMaster; }

bool AudioMixer::AcquireSdlAudio() {
    // SDL's audio brings up its event system, which turns SIGINT/SIGTERM into quit
    // events; headless nobody reads those, so leave the signals alone there.
    if (Engine::Headless() && !SDL_WasInit(SDL_INIT_EVENTS)) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("[Audio] SDL audio init failed: ") + SDL_GetError());
        return false;
    }
    return true;
}

void AudioMixer::ReleaseSdlAudio() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

void AudioMixer::ReleaseAllSdlAudio() {
    while (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioMixer::OpenOutput() {
    if (gDevice) return true;
    Instance().triedOpen = true;
    if (!AcquireSdlAudio()) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = OutChannels;
    want.samples = 1024;
    gDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!gDevice) {
        Log::Warning(std::string("[Audio] no output device: ") + SDL_GetError());
        ReleaseSdlAudio();
        return false;
    }
    gRate = have.freq > 0 ? have.freq : 48000;
    SDL_PauseAudioDevice(gDevice, 0);
    return true;
}

void AudioMixer::CloseOutput() {
    if (!gDevice) return;
    SDL_CloseAudioDevice(gDevice);
    gDevice = 0;
    ReleaseSdlAudio();
}

bool AudioMixer::OutputOpen() { return gDevice != 0; }
int AudioMixer::OutputRate() { return gRate; }

void AudioMixer::Register(AudioSource* s) {
    auto& v = Instance().sources;
    if (std::find(v.begin(), v.end(), s) == v.end()) v.push_back(s);
}

void AudioMixer::Unregister(AudioSource* s) {
    auto& v = Instance().sources;
    v.erase(std::remove(v.begin(), v.end(), s), v.end());
}

double AudioMixer::QueuedSeconds() {
    if (!gDevice) return 0;
    return double(SDL_GetQueuedAudioSize(gDevice)) / (sizeof(float) * OutChannels) / gRate;
}

double AudioMixer::MixSeconds() { return gMixSeconds; }

const std::vector<AudioSource*>& AudioMixer::Sources() { return Instance().sources; }

void AudioMixer::Update(double seconds) {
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
    if (!gDevice && !triedOpen && !Engine::Headless()) OpenOutput();
    Microphone::Update();
    Update(Time::unscaledDeltaTime());
}

} // namespace eng
