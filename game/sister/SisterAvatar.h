#pragma once
// Makes the sister's model look alive: prank reactions as extra spine and head
// rotations, blinking, a talking mouth and timed expressions on the face's blend
// shapes, and the standing showroom pose. Runs after the idle motion (LateUpdate).
#include "engine/scene/Component.h"
#include "game/car/CarHooks.h"
#include "game/sister/GirlCatalog.h"
#include "game/sister/ToonGirl.h"
#include <array>
#include <functional>

namespace Tovrin {

class SisterPilot;
class SisterCar;

class SisterAvatar : public eng::Component {
public:
    // Face channels, matched against the face mesh's blend shapes by ShapeNames.
    enum class Shape {
        BrowRUp,
        BrowRDown,
        BrowLUp,
        BrowLDown,
        LidRDown,
        LidLDown,
        WideRUp,
        WideLUp,
        Smile,
        Sad,
        A,
        M,
        E,
        U,
        LipUp,
        LipDown,
        LidRUp,
        WideRDown,
        LidLUp,
        WideLDown,
        Count
    };
    static constexpr int ShapeCount = int(Shape::Count);
    static const char* const ShapeNames[ShapeCount];

    eng::Ref<ToonGirl> rig;
    eng::Ref<eng::Transform> spine, head, leftShoulder, rightShoulder, leftHandTarget, rightHandTarget;
    eng::Ref<SisterPilot> sister;
    eng::Ref<SisterCar> car;
    // Her recorded voice (found in the scene when not set): the mouth moves while it
    // plays a clip; without one it moves for as long as she is talking.
    eng::Ref<ISisterVoice> voice;
    const GirlStyle* style = nullptr;
    // Assigned by the car rig; not used here.
    eng::Ref<eng::Transform> lookAtWhileTalking;

    // Face state.
    std::array<int, ShapeCount> shapeIndex{};
    bool faceReady = false;
    float nextBlink = 0.f, blink = 0.f;
    float smileUntil = 0.f, sadUntil = 0.f, browUntil = 0.f;

    // Prank pose state.
    float grabUntil = 0.f, grabStrength = 0.f, grabPhase = 0.f, grab = 0.f;
    bool grabHead = false;
    float flinch = 0.f, smacked = 0.f;
    eng::Quat spineBase{1.f, 0.f, 0.f, 0.f}, headBase{1.f, 0.f, 0.f, 0.f};
    eng::Vec3 spinePosRest{0.f};
    bool showroom = false;

    SisterAvatar() { shapeIndex.fill(-1); }

    void Start() override;
    void LateUpdate() override;

    void Bind(ToonGirl* g);
    // Standing garage pose (on) or seated; side is accepted and ignored.
    void Showroom(bool on, float side = 0.f);
    // One face channel's blend-shape weight (0..100); ignored for unmapped channels.
    void SetShape(Shape shape, float weight);

    void Grabbed(float seconds, float strength, bool byHead);
    void Flinch();
    void Smacked();
    void Angry(float seconds);
    void Cry(float seconds);
    void Cheer(bool big);
    void ResetPrankPose();

    // A point in the middle of the face (makeup aims there).
    eng::Vec3 MiddlePoint() const;
    float CryAmount() const;
    float GrabAmount() const { return grab; }

    // "smile", "sad", "frown" or "neutral": the expression shown now.
    const char* CurrentExpression() const;
    // Whether the mouth is moving this frame.
    bool IsTalking() const { return talking; }

private:
    void ApplyPrankPose(float now, float dt);
    void ApplyFace(float now, float dt);
    bool TalkingNow(float now) const;
    bool talking = false;
};

} // namespace Tovrin
