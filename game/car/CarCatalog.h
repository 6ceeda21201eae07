#pragma once
// The cars the player can choose: one record per car (its model, where the
// tyres, the steering wheel, the sister and the player's eye go, the garage
// ratings) and the tyre model every car shares.
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "game/sister/GirlCatalog.h"
#include <functional>
#include <string>
#include <vector>

namespace Tovrin {

// Where the cockpit eye can be (model space), and how near it the camera's near plane may cut
// away what stands in view (so that nothing nearer hides what is behind it).
struct EyeReach {
    eng::Bounds eyes;
    float clip = 0.f;
};

// A car's body as the passenger sees it from the seat: only what can show from anywhere
// the eye goes; a tyre that cannot show from there is left out.
struct CockpitBody {
    eng::MeshPtr mesh;
    std::vector<eng::MaterialPtr> materials;
    std::vector<EyeReach> reaches;
    std::vector<bool> tyresSeen; // per wheel of the car
};

// One car. Positions are in the car model's local space (metres, degrees):
// origin on the ground between the axles, nose along +Z, the driver on the left.
struct CarDef {
    std::string id;
    std::string displayName;
    // The car body; a car without one cannot be built.
    ModelTemplate bodyModel;
    // Worked out on its own thread from the first ask and kept: nullptr until it is done
    // (unless wait). Empty when the car has none.
    std::function<const CockpitBody*(bool wait)> cockpitBody;
    eng::Vec3 seatPoint{0};    // the driver's seat, where the sister sits
    eng::Vec3 wheelCenter{0};  // the steering-wheel pivot
    eng::Vec3 passengerEye{0}; // the player's eye on the passenger seat
    float avatarScale = 1.f;
    float frontAxleZ = 1.3f, rearAxleZ = -1.3f;
    // Tyre positions; the first two are the front (steered) wheels.
    std::vector<eng::Vec3> wheels;
    float wheelScale = 1.f;
    std::vector<eng::MaterialPtr> tyreMaterials;
    eng::MeshPtr steeringMesh;
    std::vector<eng::MaterialPtr> steeringMaterials;
    eng::Vec3 steeringMeshOffset{0}, steeringMeshEuler{0};
    float steeringMeshScale = 1.f;
    float steeringPitch = 0.f;
    // Height of the inside of the roof above the origin; 0 or less: no head-room fit.
    float cabinTop = 0.f;
    float cabinLight = 0.f;
    eng::Vec3 dials{0};
    float dialsTilt = 0.f;
    // Garage ratings only (0..5); they do not change how the car drives.
    int speed = 3, handling = 3;

    // Carried with the record for the garage and later parts.
    eng::Vec3 size{1.8f, 1.5f, 4.f};
    eng::Vec3 exhaust{0};
    float trackX = 0.8f;
    float steeringRadius = 0.18f;
    float hornHeight = 0.8f;
    std::vector<std::string> extras;
    eng::Vec3 lPlate{0};
    float lPlateTilt = 0.f;
    float paintScale = 1.f;
    eng::Vec3 radio{0};
    eng::Vec3 ignition{0};
};

class CarCatalog {
public:
    std::vector<CarDef> cars;
    // The shared tyre: its mesh (axle along X), materials and radius at scale 1.
    eng::MeshPtr tyreMesh;
    std::vector<eng::MaterialPtr> tyreMaterials;
    float tyreRadius = 0.35f;
    int lamboIndex = 0;
    std::vector<eng::Color> trafficTints;

    // The record at index clamped to the list; null when the list is empty.
    const CarDef* Get(int index) const {
        if (cars.empty()) return nullptr;
        return &cars[size_t(eng::math::Clamp(index, 0, int(cars.size()) - 1))];
    }
};

} // namespace Tovrin
