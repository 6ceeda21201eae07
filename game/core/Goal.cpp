/*
 * Decides when the car has met a finish gate's conditions and tells the LevelManager. Trigger
 * events funnel into Check, which tests speed, then heading, then time held. A failed test or
 * leaving the box restarts the timer, and done latches success until ResetState.
 */
#include "game/core/Goal.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "game/audio/Sfx.h"
#include "game/car/SisterCar.h"
#include "game/core/FinishArch.h"
#include "game/core/Hazard.h"
#include "game/core/LevelManager.h"

namespace Tovrin {

namespace {
eng::Vec3 Flat(eng::Vec3 v) {
    v.y = 0;
    // A nearly vertical direction has no heading, and normalizing it would divide by almost zero.
    if (glm::dot(v, v) < 1e-6f) return {0, 0, 1};
    return glm::normalize(v);
}
} // namespace

float Goal::Progress() const {
    if (done) return 1.f;
    if (holdTime <= 0.f) return CarInside ? 1.f : 0.f;
    return eng::math::Clamp01(timer / holdTime);
}

void Goal::ResetState() {
    timer = 0;
    done = false;
    CarInside = false;
}

void Goal::Start() {
    if (auto* box = GetComponent<eng::BoxCollider>()) {
        if (!box->isTrigger) {
            box->isTrigger = true;
            box->Refresh();
        }
    }
    FinishArch::Dress(this);
}

void Goal::OnTriggerEnter(eng::Collider* other) {
    // Stopping gates count their time from stay events alone.
    if (!requireStop) Check(other);
}

void Goal::OnTriggerStay(eng::Collider* other) { Check(other); }

void Goal::OnTriggerExit(eng::Collider* other) {
    if (!Hazard::FindCar(other)) return;
    CarInside = false;
    timer = 0;
}

void Goal::Check(eng::Collider* other) {
    if (done) return;
    SisterCar* car = Hazard::FindCar(other);
    if (!car) return;
    CarInside = true;
    if (requireStop && car->Speed() > StopSpeed) {
        timer = 0;
        return;
    }
    if (alignAngle > 0.f) {
        eng::Vec3 a = Flat(car->transform()->forward());
        eng::Vec3 b = Flat(transform()->forward());
        // Rounding can push the dot product past 1, where acos gives NaN, and NaN would pass the
        // angle test below.
        float angle = std::acos(eng::math::Clamp(glm::dot(a, b), -1.f, 1.f)) * eng::Rad2Deg;
        if (angle > alignAngle) {
            timer = 0;
            return;
        }
    }
    if (requireStop) {
        timer += eng::Time::deltaTime();
        if (timer < std::max(holdTime, 0.05f)) return;
    }
    done = true;
    if (LevelManager::Instance) {
        // The fanfare is limited to the cases in which CompleteLevel acts.
        if (LevelManager::Instance->State == LevelManager::GameState::Playing && !LevelManager::Instance->FreeDrive())
            Sfx::Play("Fanfare", 0.8f, 1.f);
        LevelManager::Instance->CompleteLevel();
    }
}

} // namespace Tovrin
