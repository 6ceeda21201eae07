#include "game/voice/LocalAndroidVoice.h"
#include "engine/audio/SpeechSynth.h"
#include "engine/core/Log.h"
#include "engine/platform/HostBridge.h"
#include <chrono>
#include <utility>

namespace Tovrin {

namespace {
bool Done(const std::future<std::vector<float>>& f) {
    return f.valid() && f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}
// Releases a platform object when it goes out of scope, also when a call throws.
struct HostObject {
    long long handle = 0;
    explicit HostObject(long long h) : handle(h) {}
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;
    ~HostObject() { eng::HostBridge::ReleaseObject(handle); }
};
using eng::HostBridge;
using eng::HostValue;
} // namespace

LocalAndroidVoice::LocalAndroidVoice() : useHostBridge(eng::HostBridge::IsAndroid()) {}

void LocalAndroidVoice::StartOnHost() {
    long long activity = HostBridge::CurrentActivity();
    // Exceptions while the engine is made reach the caller of this step.
    HostBridge::RunOnUiThread(activity, [state = host, activity] {
        {
            std::lock_guard<std::mutex> hold(state->lock);
            if (state->destroyed) return; // the component went before the UI thread got here
        }
        long long listener =
            HostBridge::NewProxy("android.speech.tts.TextToSpeech$OnInitListener",
                                 [state](const std::string& method, const std::vector<HostValue>& args) {
                                     // The platform's thread: only the flag is set; 0 is the platform's success.
                                     if (method == "onInit") state->started = !args.empty() && args[0].text == "0";
                                     return HostValue::Null();
                                 });
        HostObject heldListener(listener);
        long long tts = HostBridge::NewObject("android.speech.tts.TextToSpeech",
                                              {HostValue::Object(activity), HostValue::Object(listener)});
        {
            std::lock_guard<std::mutex> hold(state->lock);
            if (!state->destroyed) {
                state->tts = tts;
                if (tts) state->listener = std::exchange(heldListener.handle, 0);
                return;
            }
        }
        if (!tts) return;
        // Destroyed while the engine was being made: nobody else will shut it down. The log
        // belongs to the main thread, so a failing call here reaches the step's caller, as
        // one while making the engine does; the engine is released either way.
        HostObject made(tts);
        HostBridge::CallObject(tts, "stop");
        HostBridge::CallObject(tts, "shutdown");
    });
}

void LocalAndroidVoice::SpeakOnHost(const std::string& text) {
    ready = host->started;
    const long long tts = host->tts;
    if (!ready || !tts) return;
    try {
        HostObject locale(HostBridge::NewObject("java.util.Locale", {HostValue::Text("zh"), HostValue::Text("CN")}));
        HostBridge::CallObject(tts, "setLanguage", {HostValue::Object(locale.handle)});
        HostObject voices(HostBridge::CallObject(tts, "getVoices").object);
        HostObject it(HostBridge::CallObject(voices.handle, "iterator").object);
        bool chosen = false;
        // The first voice that needs no network, in the order the set yields them.
        while (!chosen && HostBridge::CallObject(it.handle, "hasNext").IsTrue()) {
            HostObject voice(HostBridge::CallObject(it.handle, "next").object);
            if (HostBridge::CallObject(voice.handle, "isNetworkConnectionRequired").IsTrue()) continue;
            HostBridge::CallObject(tts, "setVoice", {HostValue::Object(voice.handle)});
            chosen = true;
        }
        if (!chosen) return; // no offline voice: silent, without a message
        HostBridge::CallObject(
            tts, "speak",
            {HostValue::Text(text), HostValue::Text("0"), HostValue::Null(), HostValue::Text(UtteranceId)});
    } catch (const std::exception& e) {
        eng::Log::Warning(std::string("Local TTS unavailable: ") + e.what());
    }
}

void LocalAndroidVoice::Awake() {
    source = GetComponent<eng::AudioSource>();
    if (!source) source = gameObject()->AddComponent<eng::AudioSource>();
    source->playOnAwake = false;
    source->loop = false;
}

void LocalAndroidVoice::Start() {
    if (useHostBridge) return StartOnHost();
    // Starting the engine reads its voice data: off the main thread, reported through a flag.
    starting = std::async(std::launch::async, [] { return eng::SpeechSynth::Available(); });
}

void LocalAndroidVoice::Speak(const std::string& text) {
    if (useHostBridge) return SpeakOnHost(text);
    if (!ready) return;
    Stop(); // flush: the new text replaces what is being said
    auto j = std::make_shared<Job>();
    j->samples = std::async(std::launch::async, [cancel = j->cancel, text] {
        std::vector<float> samples;
        std::string error;
        eng::SpeechSynth::Voice voice; // Mandarin, read offline
        if (!eng::SpeechSynth::Speak(text, voice, samples, error, cancel.get()) && !*cancel)
            throw std::runtime_error(error);
        return samples;
    });
    job = j;
}

void LocalAndroidVoice::Stop() {
    if (useHostBridge) {
        if (!host->tts) return;
        try {
            HostBridge::CallObject(host->tts, "stop");
        } catch (const std::exception& e) {
            eng::Log::Warning(std::string("Local TTS unavailable: ") + e.what());
        }
        return;
    }
    if (job) *job->cancel = true;
    job.reset();
    if (source) source->Stop();
}

bool LocalAndroidVoice::Busy() const { return job != nullptr || Speaking(); }

void LocalAndroidVoice::Update() {
    if (useHostBridge) {
        ready = host->started;
        return;
    }
    if (starting.valid() && starting.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        ready = starting.get();
    if (!job || !Done(job->samples)) return;
    std::shared_ptr<Job> j = std::move(job);
    std::vector<float> samples;
    try {
        samples = j->samples.get();
    } catch (const std::exception& e) {
        eng::Log::Warning(std::string("Local TTS unavailable: ") + e.what());
        return;
    }
    if (*j->cancel || samples.empty() || !source) return;
    auto clip = eng::AudioClip::Create("offline-sister", int(samples.size()), 1, eng::SpeechSynth::Rate());
    if (!clip) return;
    clip->SetData(samples.data(), samples.size(), 0);
    source->clip = clip;
    source->Play();
}

void LocalAndroidVoice::OnDestroy() {
    if (useHostBridge) {
        long long tts = 0;
        HostObject listener(0);
        {
            std::lock_guard<std::mutex> hold(host->lock);
            host->destroyed = true;
            tts = host->tts.exchange(0);
            listener.handle = host->listener.exchange(0);
        }
        if (!tts) return;
        try {
            HostBridge::CallObject(tts, "stop");
            HostBridge::CallObject(tts, "shutdown");
        } catch (const std::exception& e) {
            eng::Log::Warning(std::string("Local TTS unavailable: ") + e.what());
        }
        HostBridge::ReleaseObject(tts);
        return;
    }
    Stop();
    if (starting.valid()) starting.wait();
}

} // namespace Tovrin
