#pragma once
// Plays the sister's recorded line for every line she says, from the voice
// bank's current pack, following the "sister voice" setting and pausing with
// the lesson and the application. Lines without a clip stay silent.
#include "engine/audio/AudioSource.h"
#include "engine/scene/Component.h"
#include "game/car/CarHooks.h"
#include <string>

namespace Tovrin {

class LevelManager;
class SisterPilot;

class SisterVoice : public eng::Component, public ISisterVoice {
public:
    eng::Ref<SisterPilot> sister;
    bool speak = true;
    eng::Ref<eng::AudioSource> source;
    eng::Ref<SisterPilot> subscribedSister;
    std::string nowText;
    bool paused = false;
    bool applicationPaused = false;
    // A line that arrived before the first pack; spoken when the pack comes within LateLineSeconds.
    std::string waitingText;
    float waitingSince = 0.f;
    static constexpr float LateLineSeconds = 1.5f;
    float sisterPitch = 1.f, playerPitch = 1.f; // kept for the layout; playback is always at pitch 1

    void Speak(const std::string& text);
    void SpeakPlayer(const std::string&) {}
    void StopSpeaking();
    bool IsPlaying() const override;
    // The sister talks as long as the clip of the line she says.
    float ClipLength(const std::string& line) const override;
    bool Expecting() const;
    static bool Available();
    // While playing: the text and the playback position as a fraction of the clip.
    bool Lips(std::string& text, float& progress) const;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnApplicationPause(bool pausedNow) override;

private:
    void Bind();
    void Unbind();
    void HandleLine(const std::string& speaker, const std::string& text);
    void ApplyPause();
    int lineToken = 0;
    int changedToken = 0;
    eng::Ref<LevelManager> levelSource;
    int levelToken = 0;
};

} // namespace Tovrin
