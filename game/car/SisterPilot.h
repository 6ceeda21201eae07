#pragma once
// The sister as a driver: turns a command phrase into the car's intentions and
// answers with a short line. Hear() is the single entry point for commands.
#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"
#include "game/car/CarHooks.h"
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

    // Collaborators, found in the scene when not set; each call is skipped while there is none.
    // Her recorded voice: while it is on, she talks as long as the clip of her line.
    eng::SceneLookup<ISisterVoice> voice;
    // The lesson her "restart" and horn commands go to.
    eng::SceneLookup<ILessonCommands> lesson;

    // A whole-phrase command: the lower-cased, trimmed phrase must equal `phrase`.
    struct GuideCommand {
        const char* phrase;
        const char* reply; // null: she says nothing
        std::function<void(SisterPilot&, SisterCar&)> act;
    };
    // A keyword rule: any of `words` inside the lower-cased phrase; the first rule wins.
    struct KeywordRule {
        std::vector<const char*> words;
        const char* reply;
        std::function<void(SisterPilot&, SisterCar&, const std::string& phrase)> act; // may be empty
    };
    static const std::vector<GuideCommand>& GuideCommands();
    static const std::vector<KeywordRule>& KeywordRules();
    // Every line this component can say (replies, "didn't hear", panic, idle).
    static std::vector<std::string> Lines();
    static constexpr const char* NoMatchReply = "对不起,我没听清.";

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

    eng::Routine StopThenReverse();

private:
    bool FindCar();
    bool HearGuide(const std::string& phrase);
    void HearKeywords(const std::string& phrase);
    std::string lastLine;
};

} // namespace Tovrin
