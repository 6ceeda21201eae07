#pragma once
// Speaks a text with the device's own offline text to speech, in Chinese. On
// the desktop that is espeak-ng's Mandarin voice: the speech is made on a
// worker thread and played through an audio source; a new Speak or Stop cuts
// off what is being said.
#include "engine/audio/AudioSource.h"
#include "engine/scene/Component.h"
#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace Tovrin {

class LocalAndroidVoice : public eng::Component {
public:
    // The engine reported a successful start (read on the main thread).
    bool ready = false;
    eng::Ref<eng::AudioSource> source;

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
    // Dropping a job waits for its worker, which a cancel ends within one buffer of speech.
    struct Job {
        std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
        std::future<std::vector<float>> samples;
    };
    std::shared_ptr<Job> job;
    std::future<bool> starting;
};

} // namespace Tovrin
