#pragma once
// Puts together the visible car and the sister at its wheel from the two
// catalogues: the car model, its tyres and steering wheel, a cabin light, and
// the sister seated at the right size and height (lowered when her head would
// go through the roof). Hands the tyres and the wheel to SisterCar and the
// sister's body to her SisterAvatar. Sits on the car's root object.
#include "engine/scene/Component.h"
#include "game/car/CarCatalog.h"
#include "game/sister/GirlCatalog.h"

namespace Tovrin {

class SisterAvatar;

class CarRig : public eng::Component {
public:
    CarRig() { frameCallbacks = false; }

    // Set in the scene.
    const CarCatalog* cars = nullptr;
    const GirlCatalog* girls = nullptr;
    eng::Ref<eng::Transform> lookTarget; // the sister looks there while talking; survives rebuilds

    // Built.
    eng::Ref<eng::GameObject> model;
    float seatDrop = 0.f;

    const CarDef* Car() const { return car; }
    const GirlStyle* Girl() const { return girl; }
    SisterAvatar* Avatar() const;
    eng::Transform* Steering() const { return steering.Get(); }
    eng::Transform* SteeringSpinner() const { return spinner.Get(); }
    // How many times the car was (re)built, for callers that want to know.
    int Builds() const { return builds; }

    float SeatedScale() const;
    eng::Vec3 SeatedPosition() const;

    // Builds the car and sister at these (clamped) catalogue indices; nothing
    // when they are the ones already built.
    void Apply(int carIndex, int girlIndex);
    // Places the avatar on the seat at its seated scale and fits it under the roof.
    void SeatAvatar();
    // While the cockpit view's eye (world) is in one of the passenger's reaches, its near plane
    // cutting no farther than that reach allows (CockpitCamera::ClipReach), the body is drawn
    // cut to what shows from the seat and unseen tyres are left out; the whole car still casts
    // the shadows. Any other view (chase, garage) draws the whole car.
    void ShowCockpit(bool cockpitView, const eng::Vec3& eyeWorld, float clipReach);
    bool CockpitShown() const { return cockpitShown; }

    static constexpr const char* ShowroomLights = "Offline showroom lights";

private:
    void Clear();
    void BuildTyres(std::vector<eng::Transform*>& tyres);
    void BuildSteering();
    void BuildSister();
    float HighestPoint() const;

    const CarDef* car = nullptr;
    const GirlStyle* girl = nullptr;
    eng::Ref<SisterAvatar> avatar;
    eng::Ref<eng::Transform> steering, spinner;
    int builds = 0;
    void BuildCockpit(const std::vector<eng::Transform*>& tyres);
    const CockpitBody* cockpit = nullptr;
    eng::Ref<eng::GameObject> cockpitBody;
    std::vector<eng::Ref<eng::Transform>> cockpitTyres;
    bool cockpitShown = false;
};

} // namespace Tovrin
