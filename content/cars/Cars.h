#pragma once
// The nine cars of the garage, in order, with the shared tyre, each built from
// smooth procedural shapes: body in its named paint, tinted see-through
// windows, a cabin with seats, a dashboard and its speedometer face.
#include "game/car/CarCatalog.h"

namespace Tovrin {

const CarCatalog& CarsCatalog();

// The steering-wheel mesh every car shares (rim, spokes, hub; axle along Y).
eng::MeshPtr SteeringWheelMesh();
std::vector<eng::MaterialPtr> SteeringWheelMaterials();

// A car of the catalogue as a parked prop: its body with four tyres, no physics.
eng::GameObject* CarProp(int index, eng::Transform* parent);

} // namespace Tovrin
