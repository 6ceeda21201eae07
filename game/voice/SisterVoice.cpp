/*
 * Turns the sister's line events into playback on one AudioSource. Bind hooks three events: OnLine
 * leads through HandleLine to Speak, LevelStarted silences her, and VoiceBank::Changed silences
 * her and may replay a held line. Speak looks up and starts the clip, then Update keeps volume,
 * setting and pause state current. The paused flag tells a held clip from a finished one.
 * OnDisable drops the subscriptions that OnEnable and Start made.
 */
#include "game/voice/SisterVoice.h"
#include "engine/core/Math.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "game/car/SisterPilot.h"
#include "game/core/GameSettings.h"
#include "game/core/LevelManager.h"
#include "game/sister/SisterAvatar.h"
#include "game/voice/SisterVoiceSelector.h"
#include "game/voice/VoiceBank.h"

namespace Tovrin {

void SisterVoice::Awake() {
    source = GetComponent<eng::AudioSource>();
    if (!source) source = gameObject()->AddComponent<eng::AudioSource>();
    source->playOnAwake = false;
    source->loop = false;
    source->pitch = 1.f;
    source->Stop();
    speak = GameSettings::SisterVoice();
}

// Whatever Bind could not find in OnEnable gets a second chance in Start; the guards inside Bind
// prevent double subscriptions.
void SisterVoice::OnEnable() { Bind(); }
void SisterVoice::Start() { Bind(); }

void SisterVoice::OnDisable() {
    Unbind();
    StopSpeaking();
}

void SisterVoice::Bind() {
    if (!sister) sister = eng::FindObjectOfType<SisterPilot>();
    if (sister.Get() != subscribedSister.Get()) {
        if (subscribedSister) subscribedSister->OnLine.Unsubscribe(lineToken);
        lineToken = 0;
        subscribedSister = sister;
        if (sister) {
            eng::Ref<SisterVoice> self(this);
            lineToken = sister->OnLine.Subscribe([self](const std::string& who, const std::string& text) {
                if (self) self->HandleLine(who, text);
            });
        }
    }
    // A new lesson starts with her quiet.
    if (LevelManager::Instance && LevelManager::Instance != levelSource.Get()) {
        if (levelSource) levelSource->LevelStarted.Unsubscribe(levelToken);
        levelSource = LevelManager::Instance;
        eng::Ref<SisterVoice> self(this);
        levelToken = levelSource->LevelStarted.Subscribe([self](LevelManager&) {
            if (self) self->StopSpeaking();
        });
    }
    // Zero means not subscribed, and Unbind puts it back to zero so that the next enable
    // subscribes again.
    if (!changedToken) {
        eng::Ref<SisterVoice> self(this);
        changedToken = VoiceBank::Changed.Subscribe([self] {
            if (!self) return;
            self->StopSpeaking();
            // A line said while the first pack was still being read is spoken once it is here.
            std::string late;
            // Swapping empties waitingText before Speak runs, so a held line is tried once. With
            // the 1.5 s limit, a line held at 10.0 s is spoken at 11.4 s but dropped at 11.5 s.
            late.swap(self->waitingText);
            if (!late.empty() && eng::Time::time() - self->waitingSince < LateLineSeconds) self->Speak(late);
        });
    }
}

void SisterVoice::Unbind() {
    if (subscribedSister) subscribedSister->OnLine.Unsubscribe(lineToken);
    subscribedSister = nullptr;
    lineToken = 0;
    VoiceBank::Changed.Unsubscribe(changedToken);
    changedToken = 0;
    if (levelSource) levelSource->LevelStarted.Unsubscribe(levelToken);
    levelSource = nullptr;
    levelToken = 0;
}

void SisterVoice::HandleLine(const std::string& speaker, const std::string& text) {
    if (speaker == SisterPilot::Sister) Speak(text);
}

void SisterVoice::Speak(const std::string& text) {
    if (!isActiveAndEnabled() || !GameSettings::SisterVoice() || text.empty() || !source) return;
    // Holding applies only while the bank is empty. If an older pack is still in use during a
    // load, the line plays from that one. A second line replaces the first, so only the newest is
    // held.
    if (!VoiceBank::Available() && SisterVoiceSelector::Instance && SisterVoiceSelector::Instance->AnyLoading()) {
        StopSpeaking();
        waitingText = text;
        waitingSince = eng::Time::time();
        return;
    }
    eng::AudioClipPtr clip = VoiceBank::Get(VoiceBank::Sister, text);
    // A new line cuts off the previous one, even when it has no recording.
    StopSpeaking();
    if (!clip) return;
    nowText = text;
    source->clip = clip;
    source->pitch = 1.f;
    source->volume = eng::math::Clamp01(GameSettings::SoundVolume());
    source->Play();
    paused = false;
    // If time is already stopped, the new clip is held right after Play instead of sounding during
    // the pause.
    ApplyPause();
}

// Dropping the clip is what turns IsPlaying and Expecting false. A line in waitingText is left
// alone.
void SisterVoice::StopSpeaking() {
    if (source) {
        source->Stop();
        source->clip = nullptr;
    }
    nowText.clear();
    paused = false;
}

bool SisterVoice::IsPlaying() const { return source && source->clip && source->isPlaying() && !paused; }

float SisterVoice::ClipLength(const std::string& line) const {
    if (!VoiceBank::Available()) return -1.f; // no pack (yet): nothing to report missing
    auto clip = VoiceBank::Get(VoiceBank::Sister, line);
    return clip ? clip->length() : -1.f;
}

// Unlike IsPlaying, this stays true while the clip is held by a pause.
bool SisterVoice::Expecting() const { return source && source->clip && (source->isPlaying() || paused); }
bool SisterVoice::Available() { return VoiceBank::Available(); }

bool SisterVoice::Lips(std::string& text, float& progress) const {
    text.clear();
    progress = 0.f;
    if (!IsPlaying()) return false;
    text = nowText;
    float len = source->clip->length();
    // A position of 1.2 s in a 4 s clip gives 0.3; a clip of zero length gives 0 instead of a
    // division by zero.
    progress = len > 0.f ? eng::math::Clamp01(source->time() / len) : 0.f;
    return true;
}

void SisterVoice::OnApplicationPause(bool pausedNow) {
    applicationPaused = pausedNow;
    ApplyPause();
}

void SisterVoice::ApplyPause() {
    if (!source) return;
    // Either cause holds the voice, and it resumes only when both are gone.
    bool hold = applicationPaused || eng::Time::timeScale() == 0.f;
    if (hold == paused) return;
    // Marking a finished clip as paused would make Expecting report speech that is already over.
    if (hold && !source->isPlaying()) return; // nothing to hold
    paused = hold;
    if (hold) source->Pause();
    else source->UnPause();
}

void SisterVoice::Update() {
    speak = GameSettings::SisterVoice();
    if (!speak) {
        if (source && source->clip) StopSpeaking();
        return;
    }
    if (source) source->volume = eng::math::Clamp01(GameSettings::SoundVolume());
    ApplyPause();
    // A finished clip stays assigned, but its text goes. A paused one keeps its text, because Lips
    // needs it again after the pause.
    if (source && source->clip && !source->isPlaying() && !paused) nowText.clear();
}

} // namespace Tovrin
