/*
 * Resolves colliders to the player's car for triggers and obstacles, and records when an obstacle
 * was hit.
 */
#include "game/core/Hazard.h"
#include "engine/physics/Physics.h"
#include "game/car/SisterCar.h"

namespace Tovrin {

SisterCar* Hazard::FindCar(const eng::Collider* collider) {
    if (!collider || !collider->gameObject()) return nullptr;
    if (auto* car = collider->gameObject()->GetComponentInParent<SisterCar>(true)) return car;
    // Covers a collider whose own parents lack the car but whose rigidbody sits under it.
    if (auto* rb = collider->attachedRigidbody())
        if (rb->gameObject()) return rb->gameObject()->GetComponentInParent<SisterCar>(true);
    return nullptr;
}

void Hazard::OnCollisionEnter(const eng::Collision& c) {
    if (FindCar(c.collider)) struck = true;
}

} // namespace Tovrin
