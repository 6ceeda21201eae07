#pragma once
// The lesson scene's lighting looks: day (as the scene was built), night, and rain by day
// or by night. The daytime values are captured once and put back exactly; night and rain
// re-render the town's light map through a tint, dress the street lamps and the car's
// headlights, and rain adds falling drops around the car.
#include "engine/core/Math.h"
#include "engine/render/Lightmap.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"
#include "game/world/LightBake.h"
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace eng {
class Light;
class Material;
class ParticleSystem;
class Text;
} // namespace eng

namespace Tovrin {

class LevelManager;

class BakedEnv : public eng::Component {
public:
    static inline BakedEnv* Instance = nullptr;

    // Scene values (set by the scene before the first frame).
    eng::Ref<eng::Light> dynamicSun;
    eng::Ref<eng::Transform> city;
    std::vector<eng::Ref<eng::GameObject>> buildings;
    // Bake the town's light map when the scene starts (from the cache when it is there).
    bool bakeLightmaps = true;

    // The daytime look, captured at creation.
    std::vector<eng::LightmapData> baked;
    eng::Vec4 bakedWorldToUV{0};
    eng::Color ambient, ambientEquator, ambientGround;
    float ambientIntensity = 1;
    bool fog = false;
    eng::Color fogColor;
    float fogDensity = 0;
    std::shared_ptr<eng::Material> skyMaterial;
    float skyExposure = 0;
    eng::Color skyTint = eng::Color::White();
    bool skyCaptured = false;
    float sunIntensity = 1;
    eng::Color sunColor = eng::Color::White();
    eng::Quat sunRotation{1, 0, 0, 0};
    int sunShadows = 0; // the sun's shadow mode (night and rain light casts none: too faint)
    bool sunCaptured = false;

    // Built.
    std::vector<eng::Texture2DPtr> tinted;
    eng::Ref<eng::ParticleSystem> rainParticles;
    bool unbaked = false;

    // The look values.
    static constexpr float NightSun = 0.12f, RainSun = 0.55f, RainFogDensity = 0.018f, NightFogDensity = 0.012f;
    static const eng::Color NightSunColor, NightAmbient, NightFog, RainFog, RainNightFog;
    static const eng::Color NightSky, RainSky, RainNightSky;
    static constexpr float NightExposure = 0.45f, RainExposure = 0.75f, RainNightExposure = 0.42f;
    static const eng::Color NightTint, RainTint, RainNightTint;
    static eng::Quat NightSunRotation();

    void Day();
    void Night();
    void Rain(bool night);
    void Sky(float exposure, const eng::Color& tint);
    void ApplyLightmapTint(const eng::Color& tint);
    void SetRain(bool on);

    // What the last look was (night lamps and headlights follow it).
    bool IsNight() const { return lookNight; }
    bool IsRain() const { return lookRain; }
    // Where the street lamps shine at night (world positions of their heads).
    const std::vector<eng::Vec3>& LampHeads() const { return lampHeads; }
    // Warm light the lamps add to the light map at night, linear, at full strength.
    static constexpr float LampPoolRadius = 7.5f;
    static eng::Vec3 LampPoolLight(float distance);
    // The glow the headlights lay on the road ahead (car space, y up, z forward).
    static eng::MeshPtr HeadlightBeamMesh();
    // The bake's progress (0..1; 1 when done or not baking).
    float BakeProgress() const;
    bool Baking() const { return baking; }
    double bakeSeconds = 0; // how long the last bake took (0 when read from the cache)

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    ~BakedEnv() override;

private:
    void Capture();
    void CaptureLightmaps();
    void NightDressing(bool on);
    void BeginBake();
    void FinishBake();

    bool lookNight = false, lookRain = false;
    bool tintedLook = false;
    eng::Color lookTint;
    void FindLamps();
    void AddLampPools(eng::Texture2D& map) const;
    std::vector<eng::Vec3> lampHeads;
    bool lampsFound = false;
    bool lampPools = false; // the night looks light the map under the lamps
    eng::Ref<eng::GameObject> lampRoot, headlights;
    LightBake bake;
    std::thread worker;
    std::atomic<int> rowsDone{0};
    std::atomic<bool> bakeDone{false}, cancelBake{false};
    std::vector<uint8_t> bakeResult;
    bool baking = false;
    double bakeStart = 0;
    eng::Ref<eng::GameObject> progressCanvas;
    eng::Text* progressText = nullptr;
};

// The lesson controller's entry points (called at every lesson start).
struct DayNight {
    static void Apply(bool night, LevelManager* game);
};
struct Weather {
    static void Apply(bool rain, LevelManager* game);
};

} // namespace Tovrin
