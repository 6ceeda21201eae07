/*
 * Animates an animal from its own movement: LateUpdate measures how far the transform moved since
 * the last frame and derives the leg swing and head nod from it, while the tail follows the clock.
 * Start records the rest rotations and the position first, because the poses are built on them.
 * The animals share one car reference, which their heads turn towards.
 */
#include "game/world/AnimalWalk.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "game/car/SisterCar.h"

namespace Tovrin {

eng::Ref<SisterCar> AnimalWalk::sharedCar;
bool AnimalWalk::carSearched = false;

void AnimalWalk::Start() {
    legRest.clear();
    // A missing leg still gets an entry, so legRest keeps the same indices as legs.
    for (auto& l : legs) legRest.push_back(l ? l->localRotation() : eng::Quat(1, 0, 0, 0));
    if (head) headRest = head->localRotation();
    if (tail) tailRest = tail->localRotation();
    last = transform()->position();
    // One search per scene: the shared reference empties when its car goes.
    if (!sharedCar) carSearched = false;
    if (!carSearched) {
        sharedCar = eng::FindObjectOfType<SisterCar>();
        carSearched = sharedCar != nullptr;
    }
}

void AnimalWalk::LateUpdate() {
    float dt = eng::Time::deltaTime();
    // A frame without elapsed time would divide by zero in the speed below.
    if (dt <= 0.f) return;
    constexpr float TwoPi = 6.2831853f;
    eng::Vec3 pos = transform()->position();
    float v = glm::length(pos - last) / dt;
    last = pos;
    // At 1.6 m/s with a stride of 0.8 the phase gains 2 cycles a second.
    phase += dt * v / std::max(stride, 0.1f);
    // 0.75 m/s aims for half swing; the amplitude moves by at most 2 a second, so stopping eases
    // the legs to rest.
    amp = eng::math::MoveTowards(amp, eng::math::Clamp(v / 1.5f, 0.f, 1.f), 2.f * dt);

    for (size_t i = 0; i < legs.size() && i < legRest.size(); ++i) {
        if (!legs[i]) continue;
        float lp = i < legPhase.size() ? legPhase[i] : 0.f;
        float a = amp * swing * std::sin(TwoPi * (lp + phase));
        legs[i]->SetLocalRotation(legRest[i] * eng::math::AngleAxis(a, eng::Vec3(1, 0, 0)));
    }
    if (head) {
        eng::Quat target =
            headRest * eng::math::AngleAxis(amp * nod * std::sin(2.f * TwoPi * phase), eng::Vec3(1, 0, 0));
        bool sees = false;
        float yaw = 0.f;
        if (lookRange > 0.f && sharedCar) {
            eng::Vec3 to = sharedCar->transform()->position() - pos;
            to.y = 0;
            float d = glm::length(to);
            if (d <= lookRange && d > 0.1f) {
                sees = true;
                eng::Vec3 fwd = transform()->forward();
                fwd.y = 0;
                float signedAngle = eng::math::DeltaAngle(eng::math::Yaw(fwd), eng::math::Yaw(to));
                yaw = eng::math::Clamp(signedAngle, -maxLook, maxLook);
            }
        }
        look = eng::math::MoveTowards(look, sees ? 1.f : 0.f, 2.f * dt);
        // Multiplying on the left turns the head about its parent's vertical axis, after the nod.
        if (sees) target = eng::math::AngleAxis(yaw * look, eng::Vec3(0, 1, 0)) * target;
        head->SetLocalRotation(glm::slerp(head->localRotation(), target, eng::math::Clamp(8.f * dt, 0.f, 1.f)));
    }
    if (tail)
        tail->SetLocalRotation(
            tailRest *
            eng::math::AngleAxis(tailSway * std::sin(TwoPi * tailSpeed * eng::Time::time()), eng::Vec3(0, 1, 0)));
}

} // namespace Tovrin
