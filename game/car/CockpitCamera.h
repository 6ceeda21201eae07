#pragma once
// The lesson camera: the player's eye on the passenger seat, riding with the
// car but smoothing out its rocking; a finger drag (or the right mouse button)
// turns the view between straight ahead and the sister. The chase view follows
// behind and above. Hits and pranks shake it. While a prank runs the cockpit
// view turns past the free-look limit to frame the sister, and the car's
// swerve is felt as a short lean of the view.
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/scene/Component.h"
#include "game/car/CarCatalog.h"
#include "game/core/LevelHooks.h"
#include <vector>

namespace Tovrin {

class SisterCar;

class CockpitCamera : public eng::Component, public ILessonCamera {
public:
    // Scene values.
    eng::Ref<SisterCar> car;
    eng::Vec3 seatOffset{0.42f, 1.3f, -0.25f};
    float baseYaw = 0.f;
    float basePitch = 6.f;
    float sisterLookYaw = -60.f;
    float touchDegreesPerScreen = 90.f;
    float lookSensitivity = 1.f;
    float chaseDistance = 6.f;
    float chaseHeight = 2.6f;
    float tiltFollow = 8.f;

    // State.
    bool chase = false;
    float yaw = 0.f, pitch = 0.f;
    float viewYaw = 0.f, viewYawVelocity = 0.f;
    eng::Quat smoothTilt{1, 0, 0, 0};
    bool tiltReady = false;
    int lookFinger = -1;
    eng::Vec2 lastTouch{0.f};
    bool mouseLooking = false;
    eng::Vec2 lastMouse{0.f};
    eng::Vec3 chaseVel{0.f};
    float shake = 0.f;
    eng::Vec3 jolt{0.f};

    // The view angle stays in LookLimit()..0 (negative: towards the sister).
    float LookLimit() const { return eng::math::Clamp(sisterLookYaw, -85.f, 0.f); }
    // Degrees of turn per full screen width of drag.
    float DragDegrees() const;
    bool CanLook() const;

    void TogglePerspective() override;
    void Shake(float amount) override;
    void Jolt(const eng::Vec3& localVelocity) { jolt += localVelocity; }
    void AddLook(float dx, float dy);
    void AddLookDegrees(float dx, float dy);

    // Framing: while held, the cockpit view eases from the player's own look to a view of
    // target's point localPoint (in target's space), past the free-look limit, and eases
    // back when let go. The player's own look is left alone, so it returns as it was.
    // Each request belongs to its owner (a prank, her makeup): the latest one held is the
    // one framed, an owner framing again moves its request to the front, and Unframe lets go
    // of that owner's request only. The view returns to the player once none are held.
    void Frame(const void* owner, eng::Transform* target, const eng::Vec3& localPoint);
    void Unframe(const void* owner);
    bool Framed() const { return !frames.empty(); }
    // Whose request the view frames now (nullptr when none).
    const void* FrameOwner() const { return frames.empty() ? nullptr : frames.back().owner; }
    // The world point the view aims at while framed (eased between two requests' points).
    eng::Vec3 FramePoint() const { return frameWorld; }
    // 0 = the player's own look, 1 = fully framed (eased in between).
    float FrameWeight() const { return frameWeight; }
    float frameSeconds = 0.35f; // to ease in, and again to ease back
    // The near plane while framed: the arms come close to the eye then.
    static constexpr float FrameNear = 0.06f;
    float frameNear = FrameNear;
    // While framed the eye leans this far (car space) from the seat: forward, toward the
    // dashboard, so that she is seen from a little in front and not from behind her ear.
    static inline const eng::Vec3 DefaultFrameLean{0.04f, -0.02f, 0.32f};
    eng::Vec3 frameLean = DefaultFrameLean;

    // How far a full shake (1) moves the eye. Where the cockpit eye can be in the car's space
    // around a seat offset, on the seat or leaned in while framed, with swerve leans, shakes
    // and jolts, and how near it the near plane may cut there: the lesson camera's own near
    // plane (the lesson's HUD sets it), in any window up to the widest aspect at the lesson's
    // field of view. The car shows only what can be seen from there (CarRig::ShowCockpit).
    static constexpr float ShakeReach = 0.08f;
    static constexpr float LessonNear = 0.05f;
    static constexpr float WidestAspect = 2.4f;
    static constexpr float WidestFov = 62.f;
    static std::vector<EyeReach> EyeReaches(const eng::Vec3& seat);
    // How far from the eye the near plane can cut away something in view: the near distance
    // over the cosine of the view's corner.
    static float ClipReach(float nearPlane, float fovDegrees, float aspect);

    // Lean: the view rolls by up to degrees (signed) and slides the other way, quickly in
    // and slowly out over seconds, as a passenger lurches when the car swerves.
    void Lean(float degrees, float seconds);
    float LeanDegrees() const;

    void SetCar(SisterCar* c) override;
    void SetSeatOffset(const eng::Vec3& offset) override { seatOffset = offset; }

    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;

    // Critically damped smoothing (the usual "smooth damp").
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt);
    static eng::Vec3 SmoothDamp(const eng::Vec3& current, const eng::Vec3& target, eng::Vec3& velocity,
                                float smoothTime, float dt);

private:
    void StopLooking();
    void TurnBy(float degrees);
    bool OverUi(const eng::Vec2& screen) const;
    void LookInput();
    void PlaceChase(float dt);
    void PlaceCockpit(float dt);
    void StepFrame(float dt);
    void ApplyNearPlane();
    eng::Vec3 chasePos{0.f};
    bool chasePlaced = false;
    struct FrameRequest {
        const void* owner;
        eng::Ref<eng::Transform> target;
        eng::Vec3 point;
    };
    std::vector<FrameRequest> frames; // the latest last
    // Where the aim was when the framed request last changed, in the car's space (she rides
    // with the car), and how far the aim has eased from there to the new request (0..1).
    eng::Vec3 frameFrom{0.f};
    float frameSwitch = 1.f;
    eng::Vec3 frameWorld{0.f};
    bool frameWorldKnown = false;
    float frameWeight = 0.f;
    void FrameChanged();
    eng::Vec3 ToCar(const eng::Vec3& world) const;
    eng::Vec3 FromCar(const eng::Vec3& local) const;
    float restNear = -1.f; // the camera's own near plane, taken the first time framing changes it
    float leanPeak = 0.f, leanLength = 0.f, leanAge = 0.f;
    eng::Random rng{20240611};
};

} // namespace Tovrin
