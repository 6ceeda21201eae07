/*
 * Records mono float sound from one device into an AudioClip. Start opens the backend and creates
 * the clip, then Pull moves waiting samples into it whenever Update, GetPosition or IsRecording is
 * called. All state sits in one static object without a lock, so these calls must not run at the
 * same time on different threads. The backend is made on first need and kept between recordings.
 * The device names passed to GetPosition, IsRecording and End are ignored, as there is only one
 * recording.
 */
#include "engine/audio/Microphone.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include <SDL.h>
#include <algorithm>
#include <climits>

namespace eng {

namespace {

class SdlMicrophone : public MicrophoneBackend {
public:
    SdlMicrophone() { ready = AudioMixer::AcquireSdlAudio(); }
    ~SdlMicrophone() override {
        // The device has to be closed before this object's share of SDL audio is given back.
        Close();
        if (ready) AudioMixer::ReleaseSdlAudio();
    }
    std::vector<std::string> Devices() override {
        std::vector<std::string> out;
        if (!ready) return out;
        // The argument 1 asks for capture devices. SDL may return -1 when it cannot list them, and
        // the loop then adds nothing.
        int n = SDL_GetNumAudioDevices(1);
        for (int i = 0; i < n; ++i)
            if (const char* name = SDL_GetAudioDeviceName(i, 1)) out.push_back(name);
        return out;
    }
    void GetDeviceCaps(const std::string&, int& minFreq, int& maxFreq) override {
        // SDL converts to any rate we ask for, so no device restricts it.
        minFreq = 0;
        maxFreq = 0;
    }
    bool Open(const std::string& device, int frequency, std::string& error) override {
        Close();
        if (!ready) {
            error = "音频系统不可用。";
            return false;
        }
        // No callback is set, which puts the device in queue mode; SDL_DequeueAudio in Read
        // depends on that.
        SDL_AudioSpec want{}, have{};
        want.freq = frequency;
        want.format = AUDIO_F32SYS;
        want.channels = 1;
        want.samples = 512;
        // The final 0 allows no format changes, so SDL converts to exactly what was asked and have
        // needs no check.
        dev = SDL_OpenAudioDevice(device.empty() ? nullptr : device.c_str(), 1, &want, &have, 0);
        if (!dev) {
            error = SDL_GetError();
            return false;
        }
        // SDL opens devices paused; capture begins here.
        SDL_PauseAudioDevice(dev, 0);
        return true;
    }
    size_t Read(float* out, size_t max) override {
        if (!dev || max == 0) return 0;
        // SDL takes a 32-bit byte count, so max is capped at the largest number of whole floats
        // that fits, before multiplying.
        Uint32 bytes = Uint32(std::min<size_t>(max, UINT32_MAX / sizeof(float)) * sizeof(float));
        return SDL_DequeueAudio(dev, out, bytes) / sizeof(float);
    }
    bool IsActive() override { return dev && SDL_GetAudioDeviceStatus(dev) == SDL_AUDIO_PLAYING; }
    void Close() override {
        if (dev) SDL_CloseAudioDevice(dev);
        dev = 0;
    }

private:
    bool ready = false;
    SDL_AudioDeviceID dev = 0;
};

struct State {
    std::shared_ptr<MicrophoneBackend> backend;
    AudioClipPtr clip;
    std::string device;
    bool recording = false;
    bool loop = false;
    int position = 0;
    std::string lastError;
    std::vector<float> buf;
};

State& S() {
    static State s;
    return s;
}

MicrophoneBackend& Backend() {
    auto& s = S();
    if (!s.backend) s.backend = Microphone::CreateSdlBackend();
    return *s.backend;
}

void Pull() {
    auto& s = S();
    if (!s.recording || !s.clip || !s.backend) return;
    const int n = s.clip->samples();
    s.buf.resize(4096);
    for (;;) {
        // Without loop, no more is requested than the clip can still hold: 46000 of 48000 frames
        // written leaves room for 2000.
        size_t room = s.loop ? s.buf.size() : std::min<size_t>(s.buf.size(), size_t(n - s.position));
        if (room == 0) break;
        size_t got = s.backend->Read(s.buf.data(), room);
        if (got == 0) break;
        s.clip->SetData(s.buf.data(), got, s.position);
        s.position += int(got);
        if (s.position >= n) {
            if (s.loop) {
                // For example, 4096 frames read at position 14000 of a 16000-frame clip leave the
                // write head at 2096.
                s.position %= n;
            } else {
                // A full one-shot clip ends the capture, as the device would.
                s.position = n;
                s.recording = false;
                s.backend->Close();
                break;
            }
        }
    }
}

} // namespace

std::shared_ptr<MicrophoneBackend> Microphone::CreateSdlBackend() { return std::make_shared<SdlMicrophone>(); }

void Microphone::SetBackend(std::shared_ptr<MicrophoneBackend> backend) {
    auto& s = S();
    if (s.recording && s.backend) s.backend->Close();
    s.recording = false;
    s.clip.reset();
    s.position = 0;
    s.backend.reset(); // let go of SDL first, so a new driver choice takes effect
    // Null leaves the slot empty, and Backend() creates the SDL one at the next call that needs
    // it.
    s.backend = backend ? std::move(backend) : nullptr;
}

std::vector<std::string> Microphone::devices() { return Backend().Devices(); }

void Microphone::GetDeviceCaps(const std::string& device, int& minFreq, int& maxFreq) {
    minFreq = maxFreq = 0;
    Backend().GetDeviceCaps(device, minFreq, maxFreq);
}

AudioClipPtr Microphone::Start(const std::string& device, bool loop, int lengthSec, int frequency) {
    auto& s = S();
    s.lastError.clear();
    // The product is taken in 64 bits because 100000 s at 48000 Hz would overflow an int. The
    // limit of half INT_MAX also leaves room for position to run one buffer past the end before it
    // wraps.
    if (lengthSec <= 0 || frequency <= 0 || int64_t(lengthSec) * frequency > INT_MAX / 2) {
        s.lastError = "录音长度或采样率无效。";
        return nullptr;
    }
    // The previous recording ends before the device is opened, so it is gone even if Open fails.
    // Invalid arguments return earlier and leave it running.
    End(s.device);
    MicrophoneBackend& b = Backend();
    std::string error;
    if (!b.Open(device, frequency, error)) {
        s.lastError = error;
        Log::Warning("[Microphone] could not start '" + device + "': " + error);
        return nullptr;
    }
    s.clip = AudioClip::Create("Microphone", lengthSec * frequency, 1, frequency);
    s.device = device;
    s.loop = loop;
    s.position = 0;
    s.recording = true;
    return s.clip;
}

int Microphone::GetPosition(const std::string&) {
    Pull();
    return S().position;
}

bool Microphone::IsRecording(const std::string&) {
    // Pulling first saves samples still queued when the device has gone. Clip and position then
    // survive, unlike after End.
    Pull();
    auto& s = S();
    if (s.recording && s.backend && !s.backend->IsActive()) {
        // Keep what arrived; the device itself is gone.
        s.recording = false;
        s.backend->Close();
    }
    return s.recording;
}

void Microphone::End(const std::string&) {
    auto& s = S();
    if (s.recording && s.backend) s.backend->Close();
    s.recording = false;
    s.clip.reset(); // the caller keeps its own reference
    s.position = 0;
}

const std::string& Microphone::LastError() { return S().lastError; }

void Microphone::Update() { Pull(); }

} // namespace eng
