#pragma once
// Push-to-talk: while the talk button or the talk key (V) is held it records
// the microphone through the recording service. On release after live sound,
// the recording is understood by the phrase recognizer (when the "speech
// recognition" setting is on and its model is installed) and the phrase goes
// to the sister exactly as a phrase card would send it; otherwise a phrase is
// drawn at random from a fixed list. Failures become a short toast.
#include "engine/core/Event.h"
#include "engine/core/Random.h"
#include "engine/platform/Input.h"
#include "engine/scene/Component.h"
#include "game/hud/HudHooks.h"
#include "game/voice/PhraseRecognizer.h"
#include <array>
#include <future>
#include <optional>
#include <string>

namespace Tovrin {

class SisterPilot;

class VoiceInput : public eng::Component, public IVoiceInput {
public:
    enum class MicMode { Auto = 0, Online = 1, Offline = 2 };
    enum class MicState { Unsupported = 0, Idle = 1, Starting = 2, Listening = 3, Error = 4 };

    static constexpr int MaxRecordSeconds = 60;
    static constexpr const char* SpeechRecognitionKey = "Tovrin.SpeechRecognition";
    static const std::array<const char*, 11> Phrases;

    eng::Ref<SisterPilot> sister;
    std::optional<eng::Key> talkKey = eng::Key::V; // none: V
    MicMode mode = MicMode::Auto;
    bool alwaysListen = false;

    MicState State = MicState::Idle;
    std::string Hypothesis;
    std::string LastError;
    float LastErrorTime = 0.f;
    bool Held = false;
    float LastSpeechTime = 0.f;
    bool BlockKey = false;
    bool ButtonHeld = false;
    static inline bool HasPermission = false;
    eng::Event<const std::string&> OnPhrase;

    // What the recognizer made of the last press (also when it was not sure).
    std::string LastHeard;
    float LastConfidence = 0.f;
    // Seconds of real time from the release to the phrase reaching the sister; -1 before any.
    double LastReplySeconds = -1;
    bool Recognizing() const { return decoding.valid(); }

    bool pressActive = false;
    bool captureOwned = false;
    bool executeOnComplete = false;
    int previous = -1;
    int captureAttempt = 0;

    void Press() override;
    void Release() override;
    void Cancel() override;
    std::string TriggerRandom();
    void SetMode(MicMode m);
    void CycleMode() { SetMode(MicMode::Offline); }
    void SetHandsFree(bool on);
    float Level() const override;
    bool Supported() const;
    std::string EngineName() const { return "Android录音"; }
    void SetButtonHeld(bool held) override { ButtonHeld = held; }
    void SetHeld(bool held);
    void SetSister(SisterPilot* s) override;

    // The "speech recognition" setting: on by default where the model is installed.
    static bool SpeechRecognition();
    static void SetSpeechRecognition(bool on);
    // Recognition will be used for the next press.
    static bool RecognitionActive() { return SpeechRecognition() && PhraseRecognizer::ModelInstalled(); }
    static const char* StateName(MicState s);
    // Seeds the random draw (tests).
    void Seed(uint64_t seed) { random.Seed(seed); }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;

private:
    bool LessonBlocks() const;
    void StartCapture();
    void StopCapture();
    void Fail(int attempt, const std::string& error);
    void Completed(int attempt, const std::string& path);
    void Send(const std::string& phrase);
    void PollDecoding();
    bool WaitingForPermission() const;
    eng::Random random{uint64_t(0x5eed)};
    std::shared_future<PhraseRecognizer::Result> decoding;
    int decodingAttempt = 0;
    double releasedAt = 0;
};

} // namespace Tovrin
