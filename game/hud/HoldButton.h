#pragma once
// The press-and-hold talk button: holding it records, letting go sends.
#include "engine/scene/Component.h"
#include "engine/ui/EventSystem.h"

namespace Tovrin {

class IVoiceInput;

class HoldButton : public eng::Component, public eng::IPointerDownHandler, public eng::IPointerUpHandler {
public:
    eng::Ref<IVoiceInput> voice;

    bool IsHeld = false;
    double PressedAt = 0; // unscaled real time of the last press

    void SetVoice(IVoiceInput* v);
    IVoiceInput* Voice();

    void Press();
    void Release();
    void Cancel();

    void OnPointerDown(eng::PointerEventData& e) override;
    void OnPointerUp(eng::PointerEventData& e) override;
    void OnDisable() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
};

} // namespace Tovrin
