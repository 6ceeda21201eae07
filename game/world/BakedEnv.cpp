/*
 * Gives the town its day, night and rain looks and, when the scene came without light maps, can
 * bake one. Awake captures the scene's lighting, which Day restores; Night and Rain overwrite the
 * global render settings and put tinted copies of the captured maps in place. Start loads a cached
 * map or starts a worker thread, Update joins that thread once it is done, and FinishBake installs
 * the result and reapplies a tint chosen meanwhile. DayNight and Weather reach the environment
 * through its static Instance and do nothing without one.
 */
#include "game/world/BakedEnv.h"
#include "engine/core/Log.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Paths.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Font.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/car/SisterCar.h"
#include "game/core/GameSettings.h"
#include <chrono>
#include <filesystem>

namespace Tovrin {

using eng::Color;
using eng::RenderSettings;

const Color BakedEnv::NightSunColor{0.42f, 0.52f, 0.95f, 1};
const Color BakedEnv::NightAmbient{0.07f, 0.09f, 0.17f, 1};
const Color BakedEnv::NightFog{0.025f, 0.04f, 0.09f, 1};
const Color BakedEnv::RainFog{0.52f, 0.57f, 0.63f, 1};
const Color BakedEnv::RainNightFog{0.05f, 0.07f, 0.11f, 1};
const Color BakedEnv::NightSky{0.35f, 0.42f, 0.72f, 1};
const Color BakedEnv::RainSky{0.6f, 0.65f, 0.7f, 1};
const Color BakedEnv::RainNightSky{0.3f, 0.35f, 0.48f, 1};
const Color BakedEnv::NightTint{0.3f, 0.36f, 0.58f, 1};
const Color BakedEnv::RainTint{0.68f, 0.71f, 0.74f, 1};
const Color BakedEnv::RainNightTint{0.34f, 0.38f, 0.48f, 1};

// The pitch of 38 degrees is applied first and the yaw of -30 second, so the light still falls 38
// degrees below the horizontal after it is turned.
eng::Quat BakedEnv::NightSunRotation() {
    return eng::math::AngleAxis(-30.f, {0, 1, 0}) * eng::math::AngleAxis(38.f, {1, 0, 0});
}

namespace {

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Warm sodium-like light for the lamps; cool white for the headlights.
const Color LampColor{1.f, 0.74f, 0.42f, 1};
const Color HeadlightColor{1.f, 0.95f, 0.82f, 1};

std::shared_ptr<eng::Material> Glow(const Color& c) {
    auto m = eng::Material::Create("Unlit/Color");
    m->name = "Night Glow";
    m->SetColor(c);
    // Without fog the glowing parts keep their full colour at a distance, even in the night fog.
    m->fog = false;
    return m;
}

// Searches the tree below t depth first, leaving t itself untested. A lamp's own children are not
// searched, so nested parts of the same name cannot add a second head.
void CollectLamps(eng::Transform* t, std::vector<eng::Transform*>& out) {
    for (int i = 0; i < t->childCount(); ++i) {
        eng::Transform* c = t->GetChild(i);
        if (c->gameObject()->name == "Street Lamp") out.push_back(c);
        else CollectLamps(c, out);
    }
}

} // namespace

void BakedEnv::Awake() {
    Instance = this;
    Capture();
}

// Must run before a look changes the global settings, since Day writes these values back as the
// original lighting. A call after Night would make the night colours the new day.
void BakedEnv::Capture() {
    CaptureLightmaps();
    ambient = RenderSettings::ambientSkyColor;
    ambientEquator = RenderSettings::ambientEquatorColor;
    ambientGround = RenderSettings::ambientGroundColor;
    ambientIntensity = RenderSettings::ambientIntensity;
    fog = RenderSettings::fog;
    fogColor = RenderSettings::fogColor;
    fogDensity = RenderSettings::fogDensity;
    skyMaterial = RenderSettings::skybox;
    skyCaptured = skyMaterial && skyMaterial->HasProperty("_Exposure") && skyMaterial->HasProperty("_Tint");
    if (skyCaptured) {
        skyExposure = skyMaterial->GetFloat("_Exposure");
        skyTint = skyMaterial->GetColor("_Tint");
    }
    if (!dynamicSun) dynamicSun = RenderSettings::sun;
    sunCaptured = bool(dynamicSun);
    if (sunCaptured) {
        sunIntensity = dynamicSun->intensity;
        sunColor = dynamicSun->color;
        sunRotation = dynamicSun->transform()->rotation();
        sunShadows = int(dynamicSun->shadows);
    }
}

void BakedEnv::CaptureLightmaps() {
    baked = eng::LightmapSettings::lightmaps;
    bakedWorldToUV = eng::LightmapSettings::worldToUV;
}

void BakedEnv::Start() {
    // The scene may set its sun after creating the environment.
    if (!sunCaptured && (dynamicSun || RenderSettings::sun)) {
        if (!dynamicSun) dynamicSun = RenderSettings::sun;
        sunCaptured = true;
        sunIntensity = dynamicSun->intensity;
        sunColor = dynamicSun->color;
        sunRotation = dynamicSun->transform()->rotation();
        sunShadows = int(dynamicSun->shadows);
    }
    if (baked.empty()) CaptureLightmaps();
    unbaked = baked.empty();
    // Without a window nothing is drawn, so there is nothing to bake for.
    if (unbaked && bakeLightmaps && city && eng::Graphics::Available()) BeginBake();
}

// ---- the bake -------------------------------------------------------------------------

void BakedEnv::BeginBake() {
    // Describes the town to a new bake as axis-aligned boxes plus sun and sky light, then takes
    // one of two routes: a cached map goes straight to FinishBake, otherwise a worker thread
    // computes it and Update finishes the job.
    bake = LightBake();
    for (eng::Collider* c : city->gameObject()->GetComponentsInChildren<eng::Collider>()) {
        if (c->isTrigger) continue;
        eng::Vec3 lo = c->boundsMin(), hi = c->boundsMax();
        if (hi.y < 0.3f) continue; // the ground and the streets occlude nothing
        bake.boxes.push_back({lo, hi});
    }
    // Static town objects outside the city root (the lesson's walls stay out: they move
    // between lessons).
    if (sunCaptured) bake.toSun = -(sunRotation * eng::Vec3(0, 0, 1));
    bake.skyLight = ambient;
    std::string file = bake.CacheFile(eng::Paths::DataDir());
    std::error_code ec;
    // The cache is used when the image loads and both its sides equal the bake's resolution; a
    // file that is absent, fails to load or has another size leads to a new bake.
    if (auto cached = std::filesystem::exists(file, ec) ? eng::Texture2D::LoadPNG(file) : nullptr;
        cached && cached->width() == bake.resolution && cached->height() == bake.resolution) {
        bakeResult = cached->GetPixels32();
        bakeSeconds = 0;
        eng::Log::Info("BAKED_ENV light map from cache " + file);
        FinishBake();
        return;
    }
    eng::Log::Info("BAKED_ENV baking the town's light map (" + std::to_string(bake.boxes.size()) + " boxes)");
    // Progress and flags are reset before the thread starts, because the worker writes rowsDone
    // and bakeDone itself.
    baking = true;
    bakeStart = Now();
    rowsDone = 0;
    bakeDone = false;
    // The worker uses this object's members, so the thread must be joined before the object goes;
    // OnDestroy and the destructor both see to that. It fills a local buffer and moves it into
    // bakeResult before raising bakeDone, so the pixels are in place when Update sees the flag.
    // While it runs, leave bake and bakeResult to it.
    worker = std::thread([this] {
        std::vector<uint8_t> out;
        if (bake.Run(out, &rowsDone, &cancelBake)) {
            bakeResult = std::move(out);
            bakeDone = true;
        }
    });
    // Progress shows over the lesson until the map is ready.
    eng::GameObject* canvas = eng::ui::CreateCanvas("Bake Progress", {1280.f, 720.f}, 900);
    eng::GameObject* box = eng::ui::CreateRect(canvas->transform(), "Bake Box", 0.35f, 0.88f, 0.65f, 0.95f);
    // A notice only: it never takes a touch meant for the lesson's controls.
    eng::ui::CreatePanel(box->transform(), Color(0.1f, 0.14f, 0.22f, 0.75f), "Bake Panel", 12)->raycastTarget = false;
    progressText = eng::ui::CreateText(box->transform(), "正在计算城市光照… 0%", 24, Color::White(),
                                       eng::TextAnchor::MiddleCenter, eng::Font::Chinese(), "Bake Text");
    progressText->raycastTarget = false;
    progressCanvas = canvas;
}

float BakedEnv::BakeProgress() const {
    if (!baking) return 1.f;
    return float(rowsDone.load()) / float(std::max(1, bake.resolution));
}

void BakedEnv::Update() {
    if (!baking) return;
    if (progressText) {
        int pct = int(BakeProgress() * 100.f);
        progressText->text = "正在计算城市光照… " + std::to_string(pct) + "%";
    }
    if (!bakeDone) return;
    // The flag is raised just before the worker returns, so this join is short, and after it
    // bakeResult belongs to the main thread again.
    if (worker.joinable()) worker.join();
    baking = false;
    bakeSeconds = Now() - bakeStart;
    char secs[32];
    std::snprintf(secs, sizeof secs, "%.2f", bakeSeconds);
    eng::Log::Info(std::string("BAKED_ENV light map baked in ") + secs + " s");
    // Cached for the next start.
    eng::Texture2D png(bake.resolution, bake.resolution);
    png.SetPixels32(bakeResult);
    std::string file = bake.CacheFile(eng::Paths::DataDir());
    std::error_code ec;
    // Errors go into ec rather than being thrown: failing to cache costs a new bake at the next
    // start, while this run still uses the map.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    if (!png.SavePNG(file)) eng::Log::Warning("BAKED_ENV could not write the light-map cache " + file);
    // Maps of an older town or sun are never read again.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(file).parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        // The prefix test leaves other files in the folder alone, and the path test keeps the map
        // of the current town.
        if (name.rfind("town-", 0) == 0 && entry.path() != std::filesystem::path(file))
            std::filesystem::remove(entry.path(), ec);
    }
    FinishBake();
}

void BakedEnv::FinishBake() {
    // Reached from the cache route and from Update, in both cases with the finished pixels in
    // bakeResult.
    auto tex = std::make_shared<eng::Texture2D>(bake.resolution, bake.resolution);
    tex->name = "Lightmap-0";
    tex->srgb = true; // the encoding of the map's light (Lightmap.h)
    tex->mipmaps = false;
    tex->filterMode = eng::FilterMode::Bilinear;
    tex->wrapMode = eng::TextureWrapMode::Clamp;
    tex->SetPixels32(bakeResult);
    bakeResult.clear();
    eng::LightmapSettings::lightmaps = {eng::LightmapData{tex, nullptr, nullptr}};
    eng::LightmapSettings::worldToUV = bake.WorldToUV();
    // Makes the new map the captured one, so Day restores it and later tints start from it.
    CaptureLightmaps();
    unbaked = false;
    if (progressCanvas) eng::Destroy(progressCanvas.Get());
    progressText = nullptr;
    // The look chosen before the map was ready applies to it now.
    if (tintedLook) ApplyLightmapTint(lookTint);
}

// ---- the looks ------------------------------------------------------------------------

void BakedEnv::Day() {
    // Puts back what was captured. The light maps return to the untinted originals, and clearing
    // tintedLook keeps a bake that finishes later from being tinted.
    eng::LightmapSettings::lightmaps = baked;
    eng::LightmapSettings::worldToUV = bakedWorldToUV;
    tintedLook = false;
    lampPools = false;
    if (sunCaptured && dynamicSun) {
        dynamicSun->intensity = sunIntensity;
        dynamicSun->color = sunColor;
        dynamicSun->transform()->SetRotation(sunRotation);
        dynamicSun->shadows = eng::LightShadows(sunShadows);
    }
    RenderSettings::ambientSkyColor = ambient;
    RenderSettings::ambientEquatorColor = ambientEquator;
    RenderSettings::ambientGroundColor = ambientGround;
    RenderSettings::ambientIntensity = ambientIntensity;
    RenderSettings::fog = fog;
    RenderSettings::fogColor = fogColor;
    RenderSettings::fogDensity = fogDensity;
    if (skyCaptured) Sky(skyExposure > 0 ? skyExposure : 1.f, skyTint);
    for (auto& b : buildings)
        if (b) b->SetActive(true);
    lookNight = lookRain = false;
    NightDressing(false);
    SetRain(false);
    eng::Log::Info("BAKED_ENV day");
}

void BakedEnv::Night() {
    if (dynamicSun) {
        dynamicSun->intensity = NightSun;
        dynamicSun->color = NightSunColor;
        dynamicSun->transform()->SetRotation(NightSunRotation());
        // Moonlight this faint casts no shadow worth a texture read a pixel.
        dynamicSun->shadows = eng::LightShadows::None;
    }
    RenderSettings::SetAmbientLight(NightAmbient);
    RenderSettings::fog = true;
    RenderSettings::fogColor = NightFog;
    RenderSettings::fogDensity = NightFogDensity;
    Sky(NightExposure, NightSky);
    // The lamp positions and the lampPools flag have to be ready before the tint, because
    // ApplyLightmapTint paints the pools into the tinted map.
    FindLamps();
    lampPools = true;
    ApplyLightmapTint(NightTint);
    lookNight = true;
    lookRain = false;
    NightDressing(true);
    SetRain(false);
    eng::Log::Info("BAKED_ENV night");
}

void BakedEnv::Rain(bool night) {
    // The base look runs first and sets sun, sky, maps and rain; the lines below then replace
    // parts of it. Called later, it would undo the rain settings.
    if (night) Night();
    else Day();
    RenderSettings::fog = true;
    RenderSettings::fogColor = night ? RainNightFog : RainFog;
    RenderSettings::fogDensity = RainFogDensity;
    if (dynamicSun) {
        // Scales the intensity the base look has just written, so a captured sun is dimmed once
        // however often Rain is called.
        dynamicSun->intensity *= RainSun;
        // Overcast: the light is diffuse, shadows go soft to nothing.
        dynamicSun->shadows = eng::LightShadows::None;
    }
    Sky(night ? RainNightExposure : RainExposure, night ? RainNightSky : RainSky);
    // On a rainy night this replaces the tint Night applied. Each tint starts from the captured
    // maps, so the two do not multiply.
    ApplyLightmapTint(night ? RainNightTint : RainTint);
    lookNight = night;
    lookRain = true;
    SetRain(true);
    eng::Log::Info(std::string("BAKED_ENV rain night=") + (night ? "true" : "false"));
}

void BakedEnv::Sky(float exposure, const Color& tint) {
    if (!skyMaterial) skyMaterial = RenderSettings::skybox;
    if (skyMaterial) {
        if (skyMaterial->HasProperty("_Exposure")) skyMaterial->SetFloat("_Exposure", exposure);
        if (skyMaterial->HasProperty("_Tint")) skyMaterial->SetColor("_Tint", tint);
    }
    RenderSettings::UpdateEnvironment();
}

void BakedEnv::ApplyLightmapTint(const Color& tint) {
    // Remembered so that a map finished later takes the look chosen now.
    tintedLook = true;
    lookTint = tint;
    // With no map yet the method stops here with the look remembered, and FinishBake calls it
    // again. Without the shader the current maps stay in place.
    if (baked.empty() || !eng::LightmapTint::ShaderExists(eng::LightmapTint::ShaderName)) return;
    auto mat = eng::Material::Create(eng::LightmapTint::ShaderName);
    mat->SetVector("_Tint", tint.ToVec4());
    std::vector<eng::LightmapData> maps;
    for (size_t i = 0; i < baked.size(); ++i) {
        const eng::LightmapData& src = baked[i];
        eng::LightmapData out = src;
        if (src.lightmapColor) {
            if (tinted.size() <= i) tinted.resize(i + 1);
            auto& t = tinted[i];
            int w = src.lightmapColor->width(), h = src.lightmapColor->height();
            // Tinted textures are kept and reused between looks; a new one is made when there is
            // none or the source size has changed.
            if (!t || t->width() != w || t->height() != h) {
                t = std::make_shared<eng::Texture2D>(w, h);
                t->name = "TintedLightmap" + std::to_string(i);
                t->srgb = src.lightmapColor->srgb;
                t->mipmaps = false;
                t->filterMode = src.lightmapColor->filterMode;
                t->wrapMode = src.lightmapColor->wrapMode;
            }
            // When rendering fails, out still holds the source map, so the town shows untinted
            // light rather than none.
            if (eng::LightmapTint::Render(*src.lightmapColor, mat->GetVector("_Tint"), *t)) {
                out.lightmapColor = t;
                if (lampPools && i == 0) AddLampPools(*t);
            }
        }
        maps.push_back(out);
    }
    eng::LightmapSettings::lightmaps = std::move(maps);
    eng::LightmapSettings::worldToUV = bakedWorldToUV;
}

// Builds the emitter on first use and afterwards switches it on and off. It hangs from the car if
// there is one, else from the main camera, else from this object, and moves with whichever it
// found.
void BakedEnv::SetRain(bool on) {
    if (on) {
        if (!rainParticles) {
            eng::Transform* parent = transform();
            if (auto* car = eng::FindObjectOfType<SisterCar>()) parent = car->transform();
            else if (eng::Camera* cam = eng::Camera::main()) parent = cam->transform();
            eng::GameObject* go = eng::GameObject::Create("Rain", parent);
            go->transform()->SetLocalPosition({0, 9, 5});
            auto* ps = go->AddComponent<eng::ParticleSystem>();
            ps->main.playOnAwake = false;
            // Drops live 0.78 s and fall at 24 units a second, about 18.7 units: from 9 above the
            // parent to about 9.7 below it. At 525 drops a second some 410 are alive at once, just
            // under the limit of 420, so raising the rate or the lifetime means raising
            // maxParticles too.
            ps->main.startLifetime = 0.78f;
            ps->main.startSpeed = 0.f;
            ps->main.startSize = eng::MinMaxCurve(0.025f, 0.04f);
            ps->main.startColor = eng::MinMaxGradient(Color(0.72f, 0.82f, 1.f, 0.5f));
            ps->main.gravityModifier = 0.f;
            ps->main.maxParticles = 420;
            ps->main.simulationSpace = eng::ParticleSystemSimulationSpace::Local;
            ps->emission.rateOverTime = 525.f;
            ps->shape.shapeType = eng::ParticleSystemShapeType::Circle;
            ps->shape.rotation = {90, 0, 0};
            ps->shape.radius = 17.f;
            ps->shape.radiusThickness = 0.812f;
            ps->velocityOverLifetime.enabled = true;
            ps->velocityOverLifetime.space = eng::ParticleSystemSimulationSpace::Local;
            ps->velocityOverLifetime.x = 1.2f;
            ps->velocityOverLifetime.y = -24.f;
            ps->velocityOverLifetime.z = -1.5f;
            // Drawn as thin streaks under a metre long, so the drops read as rain; plain
            // (untextured) because near the camera they cover many pixels.
            ps->renderer.velocityScale = 0.035f;
            auto mat = eng::Material::Create("Sprites/Default");
            mat->name = "Rain";
            ps->material = mat;
            rainParticles = ps;
        }
        rainParticles->gameObject()->SetActive(true);
        rainParticles->Play();
    } else if (rainParticles) {
        rainParticles->Stop(true);
        rainParticles->gameObject()->SetActive(false);
    }
}

// Street lamps glow and light the road at night; the car's headlights reach ahead.
void BakedEnv::NightDressing(bool on) {
    if (on && !lampRoot && city) {
        // The lamps' light is in the night light map (every lamp, at no cost a pixel);
        // here only their glowing heads.
        FindLamps();
        eng::GameObject* root = eng::GameObject::Create("Night Lamps", transform());
        auto glow = Glow(Color(1.f, 0.86f, 0.6f, 1));
        auto sphere = eng::Primitives::GetMesh(eng::PrimitiveType::Sphere);
        for (const eng::Vec3& head : lampHeads) {
            eng::GameObject* bulb = eng::GameObject::Create("Lamp Bulb", root->transform());
            bulb->transform()->SetPosition(head);
            bulb->transform()->SetLocalScale({0.4f, 0.12f, 0.4f});
            bulb->AddComponent<eng::MeshFilter>()->SetMesh(sphere);
            auto* r = bulb->AddComponent<eng::MeshRenderer>();
            r->SetSharedMaterial(glow);
            r->shadowCastingMode = eng::ShadowCastingMode::Off;
        }
        lampRoot = root;
    }
    if (lampRoot) lampRoot->SetActive(on);

    // Without a car nothing is stored, so the next night look searches again.
    if (on && !headlights) {
        if (auto* car = eng::FindObjectOfType<SisterCar>()) {
            eng::GameObject* root = eng::GameObject::Create("Headlights", car->transform());
            auto beam = Glow(Color(1.f, 0.97f, 0.86f, 1));
            auto sphere = eng::Primitives::GetMesh(eng::PrimitiveType::Sphere);
            // The beams are a glow laid on the road ahead, added to what is there: a
            // real-time light costs a software rasteriser more than the rest of the night.
            eng::GameObject* beamGo = eng::GameObject::Create("Headlight Beam", root->transform());
            beamGo->transform()->SetLocalPosition({0, 0.15f, 0});
            beamGo->AddComponent<eng::MeshFilter>()->SetMesh(HeadlightBeamMesh());
            auto* br = beamGo->AddComponent<eng::MeshRenderer>();
            auto glowMat = eng::Material::Create("Particles/Additive");
            glowMat->name = "Headlight Beam";
            glowMat->SetColor(HeadlightColor);
            br->SetSharedMaterial(glowMat);
            br->shadowCastingMode = eng::ShadowCastingMode::Off;
            br->receiveShadows = false;
            for (float x : {-0.62f, 0.62f}) {
                eng::GameObject* lens = eng::GameObject::Create("Headlight", root->transform());
                lens->transform()->SetLocalPosition({x, 0.72f, 2.1f});
                lens->transform()->SetLocalScale({0.28f, 0.16f, 0.08f});
                lens->AddComponent<eng::MeshFilter>()->SetMesh(sphere);
                auto* r = lens->AddComponent<eng::MeshRenderer>();
                r->SetSharedMaterial(beam);
                r->shadowCastingMode = eng::ShadowCastingMode::Off;
            }
            headlights = root;
        }
    }
    if (headlights) headlights->SetActive(on);
}

// The strip is a grid of 10 rows by 9 columns, 144 triangles in all. Row 0 is dark; the light
// peaks at row 2, where a is 2/9 and z about 8.4, then falls with the square of 1 - a.
eng::MeshPtr BakedEnv::HeadlightBeamMesh() {
    // A widening strip from the bumper to 30 m ahead, brightest a few metres out and fading
    // to nothing at its far end and sides (vertex colours are squared when drawn).
    constexpr int Rows = 10, Columns = 9;
    constexpr float Near = 2.2f, Far = 30.f;
    std::vector<eng::Vec3> v;
    std::vector<Color> c;
    std::vector<uint32_t> t;
    for (int i = 0; i < Rows; ++i) {
        float a = float(i) / float(Rows - 1);
        float z = Near + (Far - Near) * a;
        // The half-width grows from 0.9 at the near edge to about 10.9 at the far one.
        float half = 0.9f + 0.36f * (z - Near);
        float along = std::min(1.f, a * 6.f) * (1.f - a) * (1.f - a);
        for (int j = 0; j < Columns; ++j) {
            float s = float(j) / float(Columns - 1) * 2.f - 1.f;
            float k = along * (1.f - s * s) * 0.7f;
            v.push_back({s * half, 0, z});
            // The root makes up for the squaring when drawn: the peak k of about 0.42 is stored as
            // 0.65. The max keeps a value rounded below zero out of the root.
            float g = std::sqrt(std::max(k, 0.f));
            c.push_back(Color(g, g, g, g));
        }
    }
    for (int i = 0; i + 1 < Rows; ++i)
        for (int j = 0; j + 1 < Columns; ++j) {
            uint32_t p = uint32_t(i * Columns + j), q = p + Columns;
            for (uint32_t k : {p, q, p + 1, p + 1, q, q + 1}) t.push_back(k);
        }
    auto mesh = std::make_shared<eng::Mesh>();
    mesh->name = "Headlight Beam";
    mesh->SetVertices(std::move(v));
    mesh->SetColors(std::move(c));
    mesh->SetTriangles(std::move(t));
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

void BakedEnv::FindLamps() {
    // Without a city the search stays open for a later call; with one it runs once, even if it
    // finds no lamps, so lampHeads gets no duplicates.
    if (lampsFound || !city) return;
    lampsFound = true;
    std::vector<eng::Transform*> lamps;
    CollectLamps(city.Get(), lamps);
    // The head's place is given in the lamp's own space, 4.72 up and 0.95 along its z axis, so
    // TransformPoint accounts for the way each lamp is turned.
    for (eng::Transform* lamp : lamps) lampHeads.push_back(lamp->TransformPoint({0, 4.72f, 0.95f}));
}

eng::Vec3 BakedEnv::LampPoolLight(float distance) {
    // The falloff is 1 under the head and 0 at the radius. Halfway out q is 0.5 and f is 0.75 *
    // 0.875, about 0.66, which gives a red of 0.98.
    float q = distance / LampPoolRadius;
    if (q >= 1.f) return eng::Vec3(0);
    float f = (1.f - q * q) * (1.f - 0.5f * q * q);
    // Linear light: a bright warm core under the head fading to nothing at the edge.
    return eng::Vec3(1.f, 0.6f, 0.26f) * (1.5f * f);
}

// Adds the light of every lamp to the map in place, so overlapping pools add up. In the
// world-to-map transform st.x and st.y scale world x and z, and st.z and st.w shift them; a scale
// of zero or less leaves the map untouched.
void BakedEnv::AddLampPools(eng::Texture2D& map) const {
    const eng::Vec4 st = bakedWorldToUV;
    if (st.x <= 0 || st.y <= 0) return;
    const int w = map.width(), h = map.height();
    auto& px = map.EditPixels32();
    for (const eng::Vec3& head : lampHeads) {
        // Texels within the pool's reach around the point under the head.
        float u = head.x * st.x + st.z, v = head.z * st.y + st.w;
        // The reach in texels, rounded up with one to spare, so truncating the centre below cuts
        // nothing off the pool.
        int rx = int(std::ceil(LampPoolRadius * st.x * float(w))) + 1;
        int ry = int(std::ceil(LampPoolRadius * st.y * float(h))) + 1;
        int cx = int(u * float(w)), cy = int(v * float(h));
        for (int y = std::max(0, cy - ry); y <= std::min(h - 1, cy + ry); ++y)
            for (int x = std::max(0, cx - rx); x <= std::min(w - 1, cx + rx); ++x) {
                // Turns the texel's centre back into world coordinates, the inverse of u and v
                // above.
                float wx = ((float(x) + 0.5f) / float(w) - st.z) / st.x;
                float wz = ((float(y) + 0.5f) / float(h) - st.w) / st.y;
                eng::Vec3 add = LampPoolLight(std::hypot(wx - head.x, wz - head.z));
                if (add.x <= 0) continue;
                uint8_t* p = &px[(size_t(y) * w + x) * 4];
                // The map holds half strength, sRGB-encoded.
                for (int c = 0; c < 3; ++c)
                    p[c] = eng::LightmapTint::Encode(eng::LightmapTint::Decode(p[c]) + add[c] * 0.5f);
            }
    }
    map.Apply();
}

void BakedEnv::OnDestroy() {
    // Set before joining, so the wait ends once Run notices the flag instead of after a full bake.
    cancelBake = true;
    if (worker.joinable()) worker.join();
    // The light maps are global settings and outlast this object, so the untinted ones are put
    // back.
    eng::LightmapSettings::lightmaps = baked;
    eng::LightmapSettings::worldToUV = bakedWorldToUV;
    if (Instance == this) Instance = nullptr;
}

BakedEnv::~BakedEnv() {
    // Repeated for an object destroyed without OnDestroy: a std::thread that is still joinable
    // when destroyed ends the program. After OnDestroy the thread is no longer joinable and the
    // join is skipped.
    cancelBake = true;
    if (worker.joinable()) worker.join();
    if (Instance == this) Instance = nullptr;
}

// ---- entry points ---------------------------------------------------------------------

void DayNight::Apply(bool night, LevelManager*) {
    // Day and Night both switch the rain off, so rainy weather has to be applied after this call
    // to be seen.
    BakedEnv* env = BakedEnv::Instance;
    if (!env) return;
    if (night) env->Night();
    else env->Day();
}

void Weather::Apply(bool rain, LevelManager*) {
    BakedEnv* env = BakedEnv::Instance;
    if (!env) return;
    // The night setting picks the base look for rain and the look to return to when it stops.
    if (rain) env->Rain(GameSettings::NightMode());
    else if (GameSettings::NightMode()) env->Night();
    else env->Day();
}

} // namespace Tovrin
