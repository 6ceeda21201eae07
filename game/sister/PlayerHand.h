#pragma once
// The player's own arm, seen from the passenger seat, that reaches out to the
// sister during a prank. It loads the rigged "PlayerArm" model, hides it while
// idle, and to touch a point it eases the palm from a rest point under the
// camera to the target, holds it there (shaking or rubbing for some motions)
// and brings it back. A two-bone solver poses the arm every frame so that the
// shoulder stays put next to the camera while the palm follows the point.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Tovrin {

// The arm model's finger poses: named states, each a local rotation per finger
// bone. Jumping to a state poses the fingers at once.
class ArmFingers : public eng::Component {
public:
    ArmFingers() { frameCallbacks = false; }
    struct State {
        std::string name;
        std::vector<eng::Quat> rotations; // one per bone
    };
    std::vector<eng::Ref<eng::Transform>> bones;
    std::vector<State> states;
    std::string current;
    // Animate even when off screen, ignore root motion: kept for the model's sake.
    bool alwaysAnimate = false, applyRootMotion = true;

    bool HasController() const { return !states.empty(); }
    // Poses the fingers as state name; false when there is no such state.
    bool Play(const std::string& name);
};

class PlayerHand : public eng::Component {
public:
    enum class Motion { Jab = 0, Rub, Wiggle, Throw, Place, Hold, Shake, Mess, Slap, Grip };

    // Where models load from by name: "PlayerArm" builds the arm under a parent.
    using ModelBuilder = std::function<eng::GameObject*(eng::Transform* parent)>;
    static std::map<std::string, ModelBuilder>& Models();
    static constexpr const char* ModelName = "PlayerArm";

    static constexpr const char* UpperName = "arm_up_deform";
    static constexpr const char* LowerName = "forearm_up_deform";
    static constexpr const char* WristName = "hand_joint";
    static constexpr const char* MiddleName = "middle_prox";

    static constexpr float ReachSeconds = 0.27f;
    static constexpr float ReturnSeconds = 0.38f;
    static constexpr float ModelScale = 0.86f;
    static constexpr float PalmBeyondWrist = 0.06f;
    static constexpr float MaxStretch = 0.98f;

    // Settings.
    bool leftHand = false;
    eng::Vec3 restLocal{0.35f, -0.45f, 0.5f};

    // Bones of the model.
    eng::Ref<eng::Transform> upper, lower, wrist, middle;
    eng::Ref<ArmFingers> fingers;
    eng::Quat upperRest{1, 0, 0, 0}, lowerRest{1, 0, 0, 0}, wristRest{1, 0, 0, 0};

    // Motion state.
    Motion motion = Motion::Jab;
    eng::Vec3 destination{0.f};
    float elapsed = 0.f, hold = 0.f;
    bool reached = false;
    std::function<void()> onReach;
    eng::Ref<eng::Transform> follow;
    eng::Vec3 followOffset{0.f};
    bool following = false;

    bool Busy() const { return busy; }
    eng::Transform* Tip() const { return tip.Get(); }
    eng::Transform* Arm() const { return model ? model->transform() : nullptr; }
    // The palm's rest point in world space.
    eng::Vec3 Home() const;

    // Touch target's point (its position + worldOffset) and keep touching it while it moves.
    void Grab(Motion m, eng::Transform* target, const eng::Vec3& worldOffset, float holdTime,
              std::function<void()> callback);
    // Touch a fixed world point.
    void Play(Motion m, const eng::Vec3& target, float holdTime, std::function<void()> callback);
    // Stop at once: idle, callback and target dropped, arm hidden.
    void Cancel();

    void Awake() override;
    void LateUpdate() override;
    void OnDisable() override;

    // Poses the arm so that the palm lies at palm (the two-bone solve).
    void PoseArm(const eng::Vec3& palm);

    // The two-bone solve on its own. From shoulder s toward wrist target w with bone
    // lengths l1 and l2 and a bend hint: slides the shoulder toward w when w lies
    // beyond MaxStretch of the reach, and returns the shoulder and elbow it used.
    struct Chain {
        eng::Vec3 shoulder, elbow;
    };
    static Chain SolveTwoBone(eng::Vec3 s, const eng::Vec3& w, float l1, float l2, const eng::Vec3& bendHint);
    // The shortest rotation turning direction a into direction b.
    static eng::Quat FromTo(const eng::Vec3& a, const eng::Vec3& b);

private:
    void BuildArm();
    void Show(bool on);
    eng::Ref<eng::GameObject> model;
    eng::Ref<eng::Transform> tip;
    bool busy = false;
};

} // namespace Tovrin
