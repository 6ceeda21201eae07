#include "game/voice/LocalAndroidVoice.h"
#include "engine/audio/SpeechSynth.h"
#include "engine/core/Log.h"
#include <chrono>

namespace Tovrin {

namespace {
bool Done(const std::future<std::vector<float>>& f) {
    return f.valid() && f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}
} // namespace

void LocalAndroidVoice::Awake() {
    source = GetComponent<eng::AudioSource>();
    if (!source) source = gameObject()->AddComponent<eng::AudioSource>();
    source->playOnAwake = false;
    source->loop = false;
}

void LocalAndroidVoice::Start() {
    // Starting the engine reads its voice data: off the main thread, reported through a flag.
    starting = std::async(std::launch::async, [] { return eng::SpeechSynth::Available(); });
}

void LocalAndroidVoice::Speak(const std::string& text) {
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
    if (job) *job->cancel = true;
    job.reset();
    if (source) source->Stop();
}

bool LocalAndroidVoice::Busy() const { return job != nullptr || Speaking(); }

void LocalAndroidVoice::Update() {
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
    Stop();
    if (starting.valid()) starting.wait();
}

} // namespace Tovrin
