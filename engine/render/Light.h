#pragma once
#include "engine/scene/Component.h"
#include "engine/core/Math.h"
#include <vector>

namespace eng {

enum class LightType { Directional, Point, Spot };
enum class LightShadows { None, Hard, Soft };

// A light shining along its transform's forward (+Z). The first directional light with
// shadows is the sun unless RenderSettings::sun names another.
class Light : public Component {
public:
    Light() { frameCallbacks = false; }
    LightType type = LightType::Point;
    Color color = Color::White();
    float intensity = 1.f;
    float range = 10.f;
    float spotAngle = 30.f; // full cone angle, degrees
    LightShadows shadows = LightShadows::None;
    float shadowStrength = 1.f;
    float bounceIntensity = 1.f; // carried, not used

    void OnEnable() override;
    void OnDisable() override;
    ~Light() override;

    static const std::vector<Light*>& All();

private:
    bool registered = false;
};

} // namespace eng
