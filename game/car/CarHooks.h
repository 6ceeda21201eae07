#pragma once
// What the sister's car and her pilot ask of collaborators that live elsewhere
// in the scene. Each is implemented next to eng::Component by whoever provides it:
//
//   class GameHUD : public eng::Component, public Tovrin::IKeyboardOwner { ... };
//   class SisterVoice : public eng::Component, public Tovrin::ISisterVoice { ... };
//   class LevelManager : public eng::Component, public Tovrin::ILessonCommands { ... };
//
// The car, the pilot and the sister's face look them up in the scene unless they
// were assigned, hold them as weak references (eng::Ref / eng::SceneLookup), and
// skip every call while there is none, so each works alone in a test.
#include <string>

namespace Tovrin {

// Something that takes the keyboard for itself now and then (the HUD while the
// player types a command): the car's own keys keep quiet meanwhile.
class IKeyboardOwner {
public:
    virtual ~IKeyboardOwner() = default;
    virtual bool KeyboardTaken() const = 0;
};

// The sister's recorded voice.
class ISisterVoice {
public:
    virtual ~ISisterVoice() = default;
    // Length in seconds of the recorded clip for exactly this line, or -1 when there is none.
    virtual float ClipLength(const std::string& /*line*/) const { return -1.f; }
    // A clip is playing now: her mouth moves while it does.
    virtual bool IsPlaying() const = 0;
};

// The lesson she drives in: what two of her spoken commands ask of it.
class ILessonCommands {
public:
    virtual ~ILessonCommands() = default;
    virtual void RestartLesson() = 0;
    // Sounds the horn through the car radio.
    virtual void Honk() = 0;
};

} // namespace Tovrin
