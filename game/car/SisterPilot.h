#pragma once
// The sister as a driver: turns a command phrase into the car's intentions and
// answers with a short line. Hear() is the single entry point for commands.
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "game/car/DriveOrder.h"
#include "game/car/SisterCar.h"
#include <functional>
#include <string>
#include <vector>

namespace Tovrin {

class SisterPilot : public eng::Component {
public:
    static constexpr float ReactionScale = 0.2f;
    static constexpr const char* Player = "YOU";
    static constexpr const char* Sister = "SISTER";

    struct Pending {
        DriveOrder order;
        float at = 0.f;
    };

    eng::Ref<SisterCar> car;
    float reactionDelay = 0.f;
    bool requireSeatbelt = false;
    float leftRightMixUps = 0.f;
    float idleChatterAfter = 0.f;
    std::vector<Pending> queue;
    float talkUntil = 0.f;
    float shakenUntil = 0.f;
    float lastActivity = 0.f;
    int misheardSide = 0;
    eng::RoutineId guideSequence = 0;
    bool panicking = false;
    float nextScream = 0.f;

    // Raised once for every line she says: (who, text), who = "SISTER".
    eng::Event<const std::string&, const std::string&> OnLine;

    // Collaborators built later plug in here; each is simply empty until then.
    // Length in seconds of the recorded clip the voice bank holds for exactly
    // this text under the speaker "Sister", or -1 when it has none.
    static inline std::function<float(const std::string& text)> VoiceClipLength;
    // Restarts the current lesson; set while a lesson controller exists.
    static inline std::function<void()> RestartLesson;
    // Sounds the horn through the car radio; set while a lesson controller exists.
    static inline std::function<void()> Honk;

    void Hear(const std::string& phrase);
    void Say(const std::string& text, float minDuration = 0.f);
    bool IsTalking() const;
    void Shake(float seconds);
    float ShakenLeft() const;
    void ClearQueue();
    void StartPanic();
    void StopPanic();
    bool GuideSequenceRunning() const { return IsRoutineRunning(guideSequence); }
    const std::string& LastLine() const { return lastLine; }

    // Seconds a line of this text lasts before recorded clips are considered.
    static float TalkSeconds(const std::string& text, float minDuration);

    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    bool FindCar();
    bool HearGuide(const std::string& phrase);
    void HearKeywords(const std::string& phrase);
    eng::Routine StopThenReverse();
    std::string lastLine;
};

} // namespace Tovrin
