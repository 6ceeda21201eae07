/*
 * Places the camera each frame, either at the passenger's eye or behind the car. Update turns
 * drags into yaw. LateUpdate then eases the framing, places the view by the chase or the cockpit
 * rule, adds shake and jolt on top, and last tells the CarRig where the eye ended up, so that the
 * car is drawn to suit it. Framing requests wait in one list whose last entry is the one shown,
 * and frameWeight blends between that aim and the player's own look. Angles are in degrees, and
 * the framing aim is kept in the car's space between requests.
 */
#include "game/car/CockpitCamera.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/ui/EventSystem.h"
#include "game/car/CarRig.h"
#include "game/car/SisterCar.h"
#include "game/core/LevelManager.h"
#include <algorithm>
#include <cmath>

namespace Tovrin {

using eng::Input;
using eng::Quat;
using eng::Time;
using eng::TouchPhase;
using eng::Vec2;
using eng::Vec3;
namespace math = eng::math;

namespace {
float Ease(float c) { return c * c * (3.f - 2.f * c); }
} // namespace

float CockpitCamera::SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.f / smoothTime;
    float x = omega * dt;
    float decay = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    // Never overshoot the target.
    if ((target - current > 0.f) == (out > target)) {
        out = target;
        velocity = dt > 0.f ? (out - target) / dt : 0.f;
    }
    return out;
}

Vec3 CockpitCamera::SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.f / smoothTime;
    float x = omega * dt;
    float decay = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vec3 change = current - target;
    Vec3 temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    Vec3 out = target + (change + temp) * decay;
    // A positive dot product means the step went past the target along the way of travel, the
    // vector form of the overshoot test above.
    if (glm::dot(target - current, out - target) > 0.f) {
        out = target;
        velocity = Vec3(0.f);
    }
    return out;
}

// Zero or less means "not set" and gives 90; other values are held to 1..90.
float CockpitCamera::DragDegrees() const {
    return touchDegreesPerScreen <= 0.f ? 90.f : math::Clamp(touchDegreesPerScreen, 1.f, 90.f);
}

// A scene without a LevelManager counts as playing, so the view can still be turned there.
bool CockpitCamera::CanLook() const {
    if (chase || Time::timeScale() <= 0.f) return false;
    LevelManager* game = LevelManager::Instance;
    return !game || game->State == LevelManager::GameState::Playing;
}

void CockpitCamera::SetCar(SisterCar* c) { car = c; }

void CockpitCamera::TogglePerspective() {
    chase = !chase;
    StopLooking();
    // Old chase speed and position are dropped, so the next chase view starts from wherever the
    // camera is then.
    chaseVel = Vec3(0.f);
    chasePlaced = false;
}

// The stronger shake wins and they do not add up: 0.5 during a shake of 0.8 leaves 0.8.
void CockpitCamera::Shake(float amount) { shake = std::max(shake, amount); }

void CockpitCamera::Frame(const void* owner, eng::Transform* target, const Vec3& localPoint) {
    if (!target) return;
    // Compared before the list is changed. An owner may repeat its request every frame; without
    // this test each repeat would restart the easing and the aim would never arrive.
    const bool same = !frames.empty() && frames.back().owner == owner && frames.back().target.Get() == target &&
                      frames.back().point == localPoint;
    frames.erase(std::remove_if(frames.begin(), frames.end(), [&](const FrameRequest& f) { return f.owner == owner; }),
                 frames.end());
    frames.push_back({owner, target, localPoint});
    if (same) return;
    if (!frameWorldKnown || frameWeight <= 0.f) {
        // Nothing on screen to ease from: the weight eases the view in from the player's look.
        frameWorld = target->TransformPoint(localPoint);
        frameWorldKnown = true;
        frameSwitch = 1.f;
        return;
    }
    FrameChanged();
}

void CockpitCamera::Unframe(const void* owner) {
    auto it = std::find_if(frames.begin(), frames.end(), [&](const FrameRequest& f) { return f.owner == owner; });
    if (it == frames.end()) return;
    // Only letting go of the last entry moves the aim. A request waiting behind another one goes
    // without a visible change.
    const bool front = std::next(it) == frames.end();
    frames.erase(it);
    if (front) FrameChanged();
}

void CockpitCamera::FrameChanged() {
    // The aim eases from where it is now to the request now in front (or is held there, in
    // the car, while the view eases back to the player's look).
    frameFrom = ToCar(frameWorld);
    frameSwitch = 0.f;
}

// Without a car, world coordinates stand in for car coordinates, here and in FromCar.
Vec3 CockpitCamera::ToCar(const Vec3& world) const {
    return car ? car->transform()->InverseTransformPoint(world) : world;
}

Vec3 CockpitCamera::FromCar(const Vec3& local) const { return car ? car->transform()->TransformPoint(local) : local; }

void CockpitCamera::StepFrame(float dt) {
    // A target that goes away is let go of; the view eases on from where it last was.
    const bool frontGone = !frames.empty() && !frames.back().target;
    frames.erase(std::remove_if(frames.begin(), frames.end(), [](const FrameRequest& f) { return !f.target; }),
                 frames.end());
    if (frontGone) FrameChanged();
    // The same step drives both the switch between targets and the weight: with frameSeconds 0.35,
    // a frame of 0.035 s moves each by 0.1.
    const float step = dt / std::max(frameSeconds, 0.01f);
    if (!frames.empty()) {
        const Vec3 aim = frames.back().target->TransformPoint(frames.back().point);
        frameSwitch = math::MoveTowards(frameSwitch, 1.f, step);
        frameWorld = frameSwitch < 1.f ? glm::mix(FromCar(frameFrom), aim, Ease(frameSwitch)) : aim;
    } else if (frameWorldKnown) {
        frameWorld = FromCar(frameFrom);
    }
    // The chase view drives the weight to 0 even while requests are held, so switching back to the
    // cockpit eases into the framing again.
    frameWeight = math::MoveTowards(frameWeight, !frames.empty() && !chase ? 1.f : 0.f, step);
    ApplyNearPlane();
}

void CockpitCamera::ApplyNearPlane() {
    auto* cam = GetComponent<eng::Camera>();
    if (!cam) return;
    if (frameWeight > 0.f) {
        // Taken once, at the start of framing. Taken again later it would store the already
        // lowered plane, and the camera would never get its own back. A negative restNear means
        // nothing is stored.
        if (restNear < 0.f) restNear = cam->nearClipPlane;
        cam->nearClipPlane = std::min(restNear, frameNear);
    } else if (restNear >= 0.f) {
        cam->nearClipPlane = restNear;
        restNear = -1.f;
    }
}

void CockpitCamera::Lean(float degrees, float seconds) {
    leanPeak = degrees;
    leanLength = std::max(seconds, 0.05f);
    leanAge = 0.f;
}

// For a lean of 5 degrees over 1 s: at 0.1 s it is halfway in, 2.5 degrees; at 0.2 s it is at the
// full 5; at 0.6 s it is halfway back at 2.5.
float CockpitCamera::LeanDegrees() const {
    if (leanLength <= 0.f || leanAge >= leanLength) return 0.f;
    // Thrown over in the first fifth, then settling back.
    const float u = leanAge / leanLength;
    return leanPeak * (u < 0.2f ? Ease(u / 0.2f) : 1.f - Ease((u - 0.2f) / 0.8f));
}

// With baseYaw -10 and a look limit of -60, yaw may run from -50 to 10, so the sum stays in
// -60..0. Turning also levels any extra pitch.
void CockpitCamera::TurnBy(float degrees) {
    // baseYaw + yaw stays within the look limit.
    yaw = math::Clamp(yaw + degrees, LookLimit() - baseYaw, -baseYaw);
    pitch = 0.f;
}

void CockpitCamera::AddLook(float dx, float /*dy*/) {
    if (!CanLook()) return;
    TurnBy(dx * std::max(lookSensitivity, 1.f));
}

// Unlike AddLook this asks neither CanLook nor the sensitivity, so it also turns the view while
// the game is paused.
void CockpitCamera::AddLookDegrees(float dx, float /*dy*/) { TurnBy(dx); }

void CockpitCamera::StopLooking() {
    lookFinger = -1;
    mouseLooking = false;
}

bool CockpitCamera::OverUi(const Vec2& screen) const { return !eng::EventSystem::RaycastAll(screen).empty(); }

void CockpitCamera::Start() {
    if (!car) car = eng::FindObjectOfType<SisterCar>();
    // Starting from the car's present rotation keeps the view from swinging in from an unrelated
    // one.
    smoothTilt = car ? car->transform()->rotation() : transform()->rotation();
    tiltReady = true;
    viewYaw = math::Clamp(baseYaw, LookLimit(), 0.f);
}

void CockpitCamera::Update() { LookInput(); }

void CockpitCamera::LookInput() {
    if (!CanLook()) {
        StopLooking();
        return;
    }
    float width = float(eng::Screen::width());
    if (width < 2.f) width = 1.f;
    // On a screen 1000 pixels wide, 90 degrees per screen gives 0.09 per pixel, so a drag of 200
    // pixels turns the view 18 degrees.
    float perPixel = DragDegrees() / width;

    const auto& touches = Input::touches();
    for (const eng::Touch& t : touches) {
        if (t.phase == TouchPhase::Began) {
            // The first finger that lands off the UI owns the look until it lifts; one that begins
            // on a button never turns the view.
            if (lookFinger < 0 && !OverUi(t.position)) {
                lookFinger = t.fingerId;
                lastTouch = t.position;
            }
            continue;
        }
        if (t.fingerId != lookFinger) continue;
        if (t.phase == TouchPhase::Moved) {
            TurnBy((t.position.x - lastTouch.x) * perPixel);
            lastTouch = t.position;
        } else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            lookFinger = -1;
        }
    }
    // A finger can drop out of the list without an end phase being seen. Kept, its id would block
    // every later finger.
    if (lookFinger >= 0 &&
        std::none_of(touches.begin(), touches.end(), [&](const eng::Touch& t) { return t.fingerId == lookFinger; }))
        lookFinger = -1;

    // The mouse is read only when there are no touches, so the two never turn the view in the same
    // frame.
    if (!touches.empty()) return;
    Vec2 mouse = Input::mousePosition();
    if (Input::GetMouseButtonDown(1) && !OverUi(mouse)) {
        mouseLooking = true;
        lastMouse = mouse;
    }
    if (!Input::GetMouseButton(1)) mouseLooking = false;
    if (mouseLooking) {
        TurnBy((mouse.x - lastMouse.x) * perPixel);
        lastMouse = mouse;
    }
}

void CockpitCamera::LateUpdate() {
    if (!car) return;
    float dt = Time::deltaTime();
    // Comes before the placing, which uses the aim and weight set here, and before the near plane
    // is read for the rig below.
    StepFrame(dt);
    // The lean runs its course in either view (the chase view just does not show it).
    if (leanLength > 0.f) leanAge += dt;
    if (chase) PlaceChase(dt);
    else PlaceCockpit(dt);

    eng::Transform* tf = transform();
    Vec3 offset(0.f);
    if (shake > 0.001f) {
        Vec3 p;
        // Drawn from a cube until it falls inside the unit ball, so that no direction is favoured
        // and the length stays at most 1.
        do p = Vec3(rng.Range(-1.f, 1.f), rng.Range(-1.f, 1.f), rng.Range(-1.f, 1.f));
        while (glm::dot(p, p) > 1.f);
        offset += p * shake * ShakeReach;
        // Fades by 2 per second, so a full shake of 1 lasts half a second.
        shake = math::MoveTowards(shake, 0.f, 2.f * dt);
    }
    if (glm::dot(jolt, jolt) > 0.0001f) {
        offset += tf->TransformDirection(jolt) * 0.02f;
        jolt = math::MoveTowards(jolt, Vec3(0.f), 2.f * dt);
    }
    if (offset != Vec3(0.f)) tf->SetPosition(tf->position() + offset);
    if (CarRig* rig = car->GetComponent<CarRig>()) {
        auto* lens = GetComponent<eng::Camera>();
        float reach = lens ? ClipReach(lens->nearClipPlane, lens->fieldOfView, lens->aspect()) : 1e9f;
        // Comes last because the rig must judge the final eye position, shake and jolt included.
        rig->ShowCockpit(!chase && lens && lens->enabled(), tf->position(), reach);
    }
}

std::vector<EyeReach> CockpitCamera::EyeReaches(const Vec3& seat) {
    // A swerve leans up to ~5 degrees about a point half a metre down (4 cm); a full shake;
    // a little to spare for jolts. The camera checks that it is inside the reach before the car
    // is shown cut (CarRig::ShowCockpit), so a bigger shake, lean or near plane sees it whole.
    const float margin = ShakeReach + 0.045f + 0.03f;
    const Vec3 lean = DefaultFrameLean;
    EyeReach r;
    // The box covers the seat, the leaned-in place and all between, with 0.155 to spare. A seat at
    // z -0.25 with a lean of 0.32 gives z from -0.405 to 0.225.
    r.eyes = eng::Bounds::FromMinMax(seat + glm::min(lean, Vec3(0.f)) - Vec3(margin),
                                     seat + glm::max(lean, Vec3(0.f)) + Vec3(margin));
    // The larger near plane is the worse case: 0.06 at 62 degrees and aspect 2.4 reaches about
    // 0.111 from the eye.
    r.clip = ClipReach(std::max(LessonNear, FrameNear), WidestFov, WidestAspect);
    return {r};
}

float CockpitCamera::ClipReach(float nearPlane, float fovDegrees, float aspect) {
    // At distance 1 the view's corner lies t up and t * aspect across, so the root below is the
    // length of the ray to it.
    const float t = std::tan(0.5f * fovDegrees * eng::Deg2Rad);
    return nearPlane * std::sqrt(1.f + t * t * (1.f + aspect * aspect));
}

void CockpitCamera::PlaceChase(float dt) {
    eng::Transform* ct = car->transform();
    eng::Transform* tf = transform();
    Vec3 carPos = ct->position();
    Vec3 fwd = ct->forward();
    Vec3 up = ct->up();
    Vec3 target = carPos - fwd * std::max(chaseDistance, 3.f) + up * std::max(chaseHeight, 1.f);
    // Smooth from where the camera would be without shake, so shakes do not pile up.
    if (!chasePlaced) {
        chasePos = tf->position();
        chasePlaced = true;
    }
    chasePos = SmoothDamp(chasePos, target, chaseVel, 0.18f, dt);
    Vec3 aim = carPos + fwd * 4.f + up * 1.f - chasePos;
    // Too short an aim has no direction, so the camera keeps the rotation it has.
    Quat look = glm::dot(aim, aim) > 1e-8f ? math::LookRotation(aim, Vec3(0, 1, 0)) : tf->rotation();
    tf->SetPositionAndRotation(chasePos, glm::slerp(tf->rotation(), look, math::Clamp01(8.f * dt)));
}

void CockpitCamera::PlaceCockpit(float dt) {
    eng::Transform* ct = car->transform();
    float rate = tiltFollow > 0.f ? tiltFollow : 8.f;
    if (!tiltReady) {
        smoothTilt = ct->rotation();
        tiltReady = true;
    }
    // Only the rotation lags behind the car. The eye's position is taken from the car directly, so
    // it never drifts off the seat.
    smoothTilt = glm::normalize(glm::slerp(smoothTilt, ct->rotation(), math::Clamp01(rate * dt)));

    float L = LookLimit();
    float wanted = math::Clamp(baseYaw + yaw, L, 0.f);
    // The shorter way round the circle.
    float target = viewYaw + math::DeltaAngle(viewYaw, wanted);
    viewYaw = math::Clamp(SmoothDamp(viewYaw, target, viewYawVelocity, 0.1f, dt), L, 0.f);

    // Yaw turns about the smoothed car's up axis and pitch then about the already turned view's
    // side axis, so looking sideways does not tilt the horizon.
    Quat rot = smoothTilt * math::AngleAxis(viewYaw, Vec3(0, 1, 0)) * math::AngleAxis(basePitch + pitch, Vec3(1, 0, 0));
    Vec3 pos = ct->TransformPoint(seatOffset);
    if (frameWeight > 0.f && frameWorldKnown) {
        // The eye leans first and the aim is measured from there; measured from the seat, the view
        // would miss the point.
        pos = ct->TransformPoint(seatOffset + frameLean * Ease(frameWeight));
        const Vec3 aim = frameWorld - pos;
        if (glm::dot(aim, aim) > 1e-6f)
            rot =
                glm::normalize(glm::slerp(rot, math::LookRotation(aim, smoothTilt * Vec3(0, 1, 0)), Ease(frameWeight)));
    }
    // The lean rolls the view about a point half a metre under the eye (the hips, roughly).
    if (leanLength > 0.f) {
        const float lean = LeanDegrees();
        if (lean != 0.f) {
            const Quat leaned = glm::normalize(rot * math::AngleAxis(lean, Vec3(0, 0, 1)));
            // Moves the eye by the change in its up direction times half a metre. A roll of 5
            // degrees shifts it about 4 cm.
            pos += (leaned * Vec3(0, 1, 0) - rot * Vec3(0, 1, 0)) * 0.5f;
            rot = leaned;
        } else if (leanAge >= leanLength) {
            leanLength = 0.f;
        }
    }
    transform()->SetPositionAndRotation(pos, rot);
}

void CockpitCamera::OnDisable() {
    StopLooking();
    if (car)
        if (CarRig* rig = car->GetComponent<CarRig>()) rig->ShowCockpit(false, transform()->position(), 0.f);
    viewYawVelocity = 0.f;
    yaw = 0.f;
    pitch = 0.f;
    viewYaw = math::Clamp(baseYaw, LookLimit(), 0.f);
    frames.clear();
    frameWeight = 0.f;
    frameSwitch = 1.f;
    // Needs frameWeight already at 0: that is what makes it put the camera's own near plane back.
    ApplyNearPlane();
    leanLength = 0.f;
}

} // namespace Tovrin
