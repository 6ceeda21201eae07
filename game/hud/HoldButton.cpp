/*
 * Passes a press-and-hold gesture on to the scene's voice input and keeps IsHeld and the music
 * player's TalkHeld in step with it. Letting go ends in Release; being disabled, paused or out of
 * focus ends in Cancel.
 */
#include "game/hud/HoldButton.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "game/audio/MusicPlayer.h"
#include "game/hud/HudHooks.h"

namespace Tovrin {

void HoldButton::SetVoice(IVoiceInput* v) { voice = v; }

IVoiceInput* HoldButton::Voice() { return voice.Get(); }

void HoldButton::Press() {
    // Searches again whenever the weak reference is empty, including after the old input was
    // destroyed.
    if (!Voice()) SetVoice(eng::FindObjectOfType<IVoiceInput>());
    IsHeld = true;
    MusicPlayer::TalkHeld = true;
    PressedAt = eng::Time::realtimeSinceStartup();
    if (IVoiceInput* v = Voice()) {
        v->SetButtonHeld(true);
        v->Press();
    }
}

void HoldButton::Release() {
    IsHeld = false;
    MusicPlayer::TalkHeld = false;
    if (IVoiceInput* v = Voice()) {
        v->SetButtonHeld(false);
        v->Release();
    }
}

void HoldButton::Cancel() {
    IsHeld = false;
    MusicPlayer::TalkHeld = false;
    if (IVoiceInput* v = Voice()) {
        v->SetButtonHeld(false);
        v->Cancel();
    }
}

void HoldButton::OnPointerDown(eng::PointerEventData&) { Press(); }

void HoldButton::OnPointerUp(eng::PointerEventData&) {
    // A Cancel in mid-hold clears IsHeld, so the pointer-up that follows sends nothing.
    if (IsHeld) Release();
}

void HoldButton::OnDisable() { Cancel(); }

void HoldButton::OnApplicationPause(bool paused) {
    if (paused) Cancel();
}

void HoldButton::OnApplicationFocus(bool focused) {
    if (!focused) Cancel();
}

} // namespace Tovrin
