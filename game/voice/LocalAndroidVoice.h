#pragma once
// Speaks a text with the device's own offline text to speech, in Chinese. On
// Android that is the platform's text-to-speech engine, reached through the
// host bridge: made on the UI thread, the first voice that needs no network,
// each utterance flushing the last. On the desktop it is espeak-ng's Mandarin
// voice: the speech is made on a worker thread and played through an audio
// source; a new Speak or Stop cuts off what is being said.
#include "engine/audio/AudioSource.h"
#include "engine/scene/Component.h"
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Tovrin {

class LocalAndroidVoice : public eng::Component {
public:
    static constexpr const char* UtteranceId = "offline-sister";
    // The engine reported a successful start (read on the main thread).
    bool ready = false;
    eng::Ref<eng::AudioSource> source;
    // Through the host bridge's platform objects (Android) rather than espeak-ng. Set before Start.
    bool useHostBridge;
    // The platform's text-to-speech object; 0 before it is made and after shutdown.
    long long Engine() const { return host->tts; }

    LocalAndroidVoice();

    void Speak(const std::string& text);
    void Stop();
    // Something is being made or said.
    bool Busy() const;
    bool Speaking() const { return source && source->isPlaying(); }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void StartOnHost();
    void SpeakOnHost(const std::string& text);
    // Dropping a job waits for its worker, which a cancel ends within one buffer of speech.
    struct Job {
        std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
        std::future<std::vector<float>> samples;
    };
    std::shared_ptr<Job> job;
    // Written by the platform's UI thread (the engine) and its own thread (the start report).
    // The UI thread may run its step after the component is gone: it then shuts down
    // the engine it made itself (or makes none), under the lock that destruction takes too.
    struct HostState {
        std::atomic<long long> tts{0};
        // The engine's start listener: its calls reach this state, so it is kept until the
        // engine is shut down and released with it.
        std::atomic<long long> listener{0};
        std::atomic<bool> started{false};
        std::mutex lock;
        bool destroyed = false;
    };
    std::shared_ptr<HostState> host = std::make_shared<HostState>();
    std::future<bool> starting;
};

} // namespace Tovrin
