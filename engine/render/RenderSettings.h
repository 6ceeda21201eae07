#pragma once
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Material.h"

namespace eng {

class Light;

enum class AmbientMode { Trilight, Flat, Skybox };
enum class FogMode { Linear, Exponential, ExponentialSquared };

// The scene's lighting environment. Reset to the defaults whenever a scene loads.
struct RenderSettings {
    // Hemisphere ambient: sky above, equator at the horizon, ground below.
    static inline AmbientMode ambientMode = AmbientMode::Trilight;
    static inline Color ambientSkyColor{0.50f, 0.57f, 0.68f};
    static inline Color ambientEquatorColor{0.42f, 0.44f, 0.45f};
    static inline Color ambientGroundColor{0.30f, 0.28f, 0.26f};
    static inline float ambientIntensity = 1.f;
    // The usual single ambient colour: the sky colour, with equator and ground following it.
    static Color ambientLight() { return ambientSkyColor; }
    static void SetAmbientLight(const Color& c);

    static inline bool fog = false;
    static inline FogMode fogMode = FogMode::Exponential;
    static inline Color fogColor{0.75f, 0.82f, 0.90f};
    static inline float fogDensity = 0.01f;
    static inline float fogStartDistance = 0.f, fogEndDistance = 300.f;

    static inline MaterialPtr skybox = Material::Create("Skybox/Procedural");
    static inline Ref<Light> sun;

    // Recomputes the ambient colours from the sky material (for AmbientMode::Skybox).
    static void UpdateEnvironment();
    static void Reset();
};

} // namespace eng
