/*
 * Fills the three ambient colours in one of three ways: from a single colour, from the sky
 * material's properties, or from the defaults. All of it is static state, so the last call wins,
 * and in Skybox mode UpdateEnvironment overwrites colours set by hand.
 */
#include "engine/render/RenderSettings.h"
#include "engine/render/Lightmap.h"
#include "engine/render/Light.h"

namespace eng {

void RenderSettings::SetAmbientLight(const Color& c) {
    ambientSkyColor = Color(c.r, c.g, c.b, 1);
    // A grey of 0.5 gives an equator of 0.425 and a slightly warm ground of 0.30, 0.29, 0.275.
    ambientEquatorColor = Color(c.r * 0.85f, c.g * 0.85f, c.b * 0.85f, 1);
    ambientGroundColor = Color(c.r * 0.6f, c.g * 0.58f, c.b * 0.55f, 1);
}

void RenderSettings::UpdateEnvironment() {
    // In any other mode, or without a sky material, the present colours stay.
    if (ambientMode != AmbientMode::Skybox || !skybox || skybox->kind() != ShaderKind::Sky) return;
    Color tint = skybox->GetColor("_Tint");
    float e = skybox->GetFloat("_Exposure");
    auto lit = [&](const char* prop, float k) {
        Color c = skybox->GetColor(prop) * tint * (e * k);
        c.a = 1;
        return c;
    };
    ambientSkyColor = lit("_SkyColor", 0.9f);
    ambientEquatorColor = lit("_HorizonColor", 0.7f);
    ambientGroundColor = lit("_GroundColor", 0.6f);
}

void RenderSettings::Reset() {
    ambientMode = AmbientMode::Trilight;
    ambientSkyColor = Color(0.50f, 0.57f, 0.68f);
    ambientEquatorColor = Color(0.42f, 0.44f, 0.45f);
    ambientGroundColor = Color(0.30f, 0.28f, 0.26f);
    ambientIntensity = 1.f;
    fog = false;
    fogMode = FogMode::Exponential;
    fogColor = Color(0.75f, 0.82f, 0.90f);
    fogDensity = 0.01f;
    fogStartDistance = 0.f;
    fogEndDistance = 300.f;
    // A new material, so edits made to the previous sky do not carry over.
    skybox = Material::Create("Skybox/Procedural");
    sun.Reset();
    LightmapSettings::Reset();
}

} // namespace eng
