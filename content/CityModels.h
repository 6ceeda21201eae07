#pragma once
// Procedural models of the lesson scene: the player's car, traffic, people,
// animals, cones, mines and street furniture.
#include "content/CityKit.h"

namespace Tovrin {
class SisterCar;
class CityLane;
class Goal;
} // namespace Tovrin

namespace Tovrin::Models {

// The player's car: a rigid body with SisterCar, SisterPilot, the CarRig that
// builds its look (car model, tyres, steering wheel, the sister) and CarFX.
// Origin on the ground, nose along +Z.
eng::GameObject* PlayerCar(eng::Transform* parent, eng::Vec3 pos, float yaw);

// A kinematic traffic car looping a lane.
eng::GameObject* TrafficCar(const std::string& name, eng::Transform* parent, CityLane* lane, float speed,
                            float startDistance, const Kit::Paint& paint);
// A parked car (a dynamic body, so it can be pushed; the lesson puts it back).
eng::GameObject* ParkedCar(const std::string& name, eng::Transform* parent, eng::Vec3 pos, float yaw,
                           const Kit::Paint& paint, bool lamborghini = false);
// A car body without physics (for movers such as a car backing out).
eng::GameObject* CarBody(const std::string& name, eng::Transform* parent, eng::Vec3 pos, float yaw,
                         const Kit::Paint& paint, bool kinematicBody);

eng::GameObject* Pedestrian(const std::string& name, eng::Transform* parent, CityLane* path, float startDistance,
                            float speed, bool reverse, const Kit::Paint& shirt);
eng::GameObject* Duck(const std::string& name, eng::Transform* parent, eng::Vec3 pos, float yaw, float scale);
eng::GameObject* Cow(const std::string& name, eng::Transform* parent, eng::Vec3 pos, float yaw);
eng::GameObject* Cone(eng::Transform* parent, eng::Vec3 pos);
eng::GameObject* Mine(eng::Transform* parent, eng::Vec3 pos);
eng::GameObject* Ball(const std::string& name, eng::Transform* parent, eng::Vec3 pos);

// A finish gate (trigger box, dressed with the green arch at start).
Goal* Gate(const std::string& name, eng::Transform* parent, eng::Vec3 pos, float yaw, eng::Vec3 size,
           bool requireStop = false, float holdTime = 0.f, float alignAngle = 0.f);

eng::GameObject* Tree(eng::Transform* parent, eng::Vec3 pos, float height);
eng::GameObject* Lamp(eng::Transform* parent, eng::Vec3 pos, float yaw);
eng::GameObject* Bench(eng::Transform* parent, eng::Vec3 pos, float yaw);
eng::GameObject* Hydrant(eng::Transform* parent, eng::Vec3 pos);
eng::GameObject* Building(const std::string& name, eng::Transform* parent, eng::Vec3 pos, eng::Vec3 size,
                          const Kit::Paint& paint);

// A lane from world points (the lane object sits at the origin).
CityLane* Lane(const std::string& name, eng::Transform* parent, std::vector<eng::Vec3> points);

} // namespace Tovrin::Models
