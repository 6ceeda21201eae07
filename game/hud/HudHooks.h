#pragma once
// What the HUD asks of collaborators that come later (push-to-talk, pranks).
// Their components implement these next to eng::Component; the HUD finds them
// in the scene, holds them as weak references (eng::Ref<IVoiceInput>) and simply
// skips every step that needs one while there is none or once it is destroyed.
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include <string>

namespace Tovrin {

class SisterPilot;

class IVoiceInput {
public:
    virtual ~IVoiceInput() = default;
    virtual void Press() = 0;
    virtual void Release() = 0;
    virtual void Cancel() = 0;
    // Microphone level 0..1 while capturing.
    virtual float Level() const { return 0.f; }
    // The talk button is held (the talk key and the button share one capture).
    virtual void SetButtonHeld(bool /*held*/) {}
    virtual void SetSister(SisterPilot* /*sister*/) {}
};

class IPranks {
public:
    virtual ~IPranks() = default;
    // kind 0, 1, 2: shake, hair mess, slap.
    virtual void Do(int kind) = 0;
    // A prank lands: the comic word and the world point it lands on.
    virtual eng::Event<const std::string&, const eng::Vec3&>& OnImpact() = 0;
};

} // namespace Tovrin
