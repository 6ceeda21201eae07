#include "game/core/FoamZone.h"
#include "engine/core/Time.h"
#include "game/car/SisterCar.h"
#include "game/core/Hazard.h"

namespace Tovrin {

void FoamZone::OnTriggerStay(eng::Collider* other) {
    float now = eng::Time::time();
    if (now < next) return;
    SisterCar* car = Hazard::FindCar(other);
    if (!car) return;
    next = now + std::max(every, 0.05f);
    if (!foam) foam = MakeFoam(car);
    ++bursts;
}

eng::GameObject* FoamZone::MakeFoam(SisterCar* car) {
    // One emitter per car, shared by every zone it drives through.
    if (eng::Transform* t = car->transform()->Find(FoamName)) return t->gameObject();
    eng::GameObject* go = eng::GameObject::Create(FoamName, car->transform());
    go->transform()->SetLocalPosition({0, 1.3f, 0});
    return go;
}

} // namespace Tovrin
