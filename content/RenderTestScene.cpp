// "render-test": one small scene that shows every renderer feature, for eyes and for the
// screenshot tests (which rebuild it headless to know where things must appear).
#include "content/RenderTestScene.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"

namespace Tovrin::Kit {
using namespace eng;

namespace {

// Builds a fixed scene of primitives, lights, fog, particles and two deforming meshes, and adds a
// component that keeps it moving. Lit and Prim make the plain objects, while BenderMesh and
// BlobMesh supply the skinned column and the blend-shape sphere. Bend and bulge depend only on the
// time passed to BendAngle and BulgeWeight, so a pose can be worked out again for a given moment.
// Places and colours that carry a RenderTestScene name are shared constants: changing one moves
// what is drawn and what is expected together.
MaterialPtr Lit(const Color& c, float gloss = 0.25f) {
    auto m = Material::Create("Standard");
    m->SetColor(c);
    m->SetFloat("_Glossiness", gloss);
    return m;
}

// The material is shared, not copied: objects given the same pointer change together, unless a
// property block overrides one of them.
GameObject* Prim(PrimitiveType t, const char* name, const Vec3& pos, const Vec3& scale, const MaterialPtr& m) {
    GameObject* g = Primitives::Create(t, name);
    g->transform()->SetPosition(pos);
    g->transform()->SetLocalScale(scale);
    g->GetComponent<MeshRenderer>()->SetSharedMaterial(m);
    return g;
}

// A square column, 0.5 wide and BenderHeight tall, skinned to two bones that meet halfway.
MeshPtr BenderMesh() {
    auto m = std::make_shared<Mesh>("Bender");
    // 16 bands need 17 rows of 4 vertices, 68 in all, and give 128 triangles. Top and bottom stay
    // open. The sides share their corner vertices, so the recalculated normals are smoothed round
    // the edges.
    const int rings = 16, sides = 4;
    const float h = RenderTestScene::BenderHeight, half = 0.25f;
    std::vector<Vec3> v;
    std::vector<BoneWeight> w;
    std::vector<uint32_t> idx;
    // The triangle order below relies on the direction these corners turn; reversing them would
    // turn the faces inside out.
    const Vec2 corners[sides] = {{-half, -half}, {-half, half}, {half, half}, {half, -half}};
    for (int r = 0; r <= rings; ++r) {
        float y = h * float(r) / rings;
        // Blend the two bones over the middle third.
        float t = math::Clamp01((y - h * 0.35f) / (h * 0.3f));
        // All four corners of a row get the same weights, which add up to 1. Row 5 (0.3125 of the
        // height) still follows the lower bone alone, row 8 is split evenly, and from row 11 on
        // only the upper bone counts.
        for (int s = 0; s < sides; ++s) {
            v.push_back(Vec3(corners[s].x, y, corners[s].y));
            BoneWeight bw;
            bw.boneIndex0 = 0;
            bw.boneIndex1 = 1;
            bw.weight0 = 1.f - t;
            bw.weight1 = t;
            w.push_back(bw);
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < sides; ++s) {
            // The modulo joins the last side to the first: for r = 0 and s = 3, a = 3, b = 0, c =
            // 7 and d = 4.
            uint32_t a = uint32_t(r * sides + s), b = uint32_t(r * sides + (s + 1) % sides);
            uint32_t c = a + sides, d = b + sides;
            // Clockwise from outside.
            idx.insert(idx.end(), {a, d, c, a, b, d});
        }
    // Normals are computed from positions and triangles, so both must be set first. The weights
    // are matched to vertices by index and need one entry for each.
    m->SetVertices(v);
    m->SetTriangles(idx);
    m->RecalculateNormals();
    m->boneWeights = w;
    return m;
}

// A sphere whose "Bulge" shape pushes its +X side outwards.
MeshPtr BlobMesh() {
    // Works on a copy, so the shape is not added to the mesh that GetMesh returns.
    auto m = std::make_shared<Mesh>(*Primitives::GetMesh(PrimitiveType::Sphere));
    m->name = "Blob";
    std::vector<Vec3> dv;
    for (const Vec3& p : m->vertices()) {
        // On a sphere of radius 0.5, x = 0.5 gives k = 1 and the full reach, x = 0.25 gives a
        // quarter of it, and the -X half stays put. Squaring makes the push start smoothly at x =
        // 0, without a crease.
        float k = std::max(0.f, p.x * 2.f);
        dv.push_back(Vec3(k * k * RenderTestScene::BulgeReach, 0, 0));
    }
    // The offsets are matched to vertices by index, which is why unmoved vertices also get a zero
    // entry.
    m->AddBlendShapeFrame("Bulge", dv);
    return m;
}

// Bend and bulge are set from the clock and not accumulated, so the frame rate does not affect the
// pose. Only the bursts keep state. A part whose reference is empty is skipped.
class RenderTestAnimator : public Component {
public:
    Ref<Transform> upperBone;
    Ref<SkinnedMeshRenderer> blob;
    Ref<ParticleSystem> burst;
    float nextBurst = 0.5f;
    void Update() override {
        float t = Time::time();
        if (upperBone) upperBone->SetLocalRotation(math::Euler(0, 0, RenderTestScene::BendAngle(t)));
        if (blob) blob->SetBlendShapeWeight(blob->GetBlendShapeIndex("Bulge"), RenderTestScene::BulgeWeight(t));
        // At most one burst a frame. The schedule advances from its own last value, giving 0.5, 2,
        // 3.5 and so on; after a stall until t = 5, the four bursts due come out on successive
        // frames.
        if (burst && t >= nextBurst) {
            burst->Emit(RenderTestScene::BurstCount);
            nextBurst += 1.5f;
        }
    }
};

} // namespace

// Degrees, swinging between -50 and 50 about every 3.1 seconds; upright at t = 0.
float RenderTestScene::BendAngle(float t) { return 50.f * std::sin(t * 2.f); }
// Stays within the 0 to 100 range of a blend weight, starting half bulged at t = 0 and repeating
// about every 2.1 seconds.
float RenderTestScene::BulgeWeight(float t) { return 50.f + 50.f * std::sin(t * 3.f); }

void RenderTestScene::Build() {
    RenderSettings::fog = true;
    RenderSettings::fogMode = FogMode::Exponential;
    RenderSettings::fogColor = FogColor;
    // Exponential fog leaves exp(-density * distance) of a surface's colour: about 41% at 100
    // units.
    RenderSettings::fogDensity = 0.009f;

    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->tag = "MainCamera";
    auto* cam = camGo->AddComponent<Camera>();
    cam->fieldOfView = 60.f;
    cam->farClipPlane = 800.f;
    camGo->transform()->SetPosition(CameraPosition);
    // The direction is taken from the current position, so the camera has to be placed first.
    camGo->transform()->LookAt(CameraTarget);

    GameObject* sunGo = GameObject::Create("Sun");
    auto* sun = sunGo->AddComponent<Light>();
    sun->type = LightType::Directional;
    sun->color = Color(1.f, 0.96f, 0.88f);
    sun->intensity = 1.3f;
    sun->shadows = LightShadows::Soft;
    sun->shadowStrength = 0.85f;
    sunGo->transform()->SetRotation(math::Euler(SunEuler));
    RenderSettings::sun = sun;

    Prim(PrimitiveType::Plane, "Ground", Vec3(0), Vec3(60, 1, 60), Lit(GroundColor, 0.05f));
    Prim(PrimitiveType::Cube, "Red Cube", RedCubePosition, Vec3(1), Lit(Color(0.9f, 0.12f, 0.1f), 0.5f));
    Prim(PrimitiveType::Sphere, "Blue Sphere", Vec3(-2.5f, 0.5f, 0), Vec3(1), Lit(Color(0.15f, 0.35f, 0.95f), 0.7f));
    Prim(PrimitiveType::Cylinder, "Yellow Cylinder", Vec3(0.4f, 0.5f, 2.2f), Vec3(0.8f, 0.5f, 0.8f),
         Lit(Color(0.95f, 0.8f, 0.2f)));
    Prim(PrimitiveType::Capsule, "White Capsule", Vec3(-1.2f, 1.f, 3.f), Vec3(0.7f), Lit(Color(0.95f, 0.95f, 0.92f)));
    Prim(PrimitiveType::Cube, "Tower", TowerPosition, TowerScale, Lit(Color(0.85f, 0.82f, 0.78f)));

    // A shared material with a per-renderer colour override: the glowing cube stays green
    // while the shared material stays white.
    auto shared = Lit(Color::White());
    GameObject* glow = Prim(PrimitiveType::Cube, "Glow Cube", Vec3(-4.2f, 0.4f, -1.f), Vec3(0.8f), shared);
    MaterialPropertyBlock pb;
    pb.SetColor("_Color", Color(0.2f, 0.9f, 0.3f));
    pb.SetColor("_EmissionColor", Color(0.1f, 0.5f, 0.15f));
    glow->GetComponent<MeshRenderer>()->SetPropertyBlock(pb);

    auto checker = Material::Create("Standard");
    checker->SetMainTexture(Texture2D::Checker(128, 8, Color(0.95f, 0.95f, 0.95f), Color(0.1f, 0.1f, 0.12f)));
    Prim(PrimitiveType::Quad, "Checker Quad", QuadPosition, Vec3(2.f), checker);

    GameObject* spotGo = GameObject::Create("Spot Light");
    auto* spot = spotGo->AddComponent<Light>();
    spot->type = LightType::Spot;
    spot->color = Color(0.2f, 1.f, 0.3f);
    spot->intensity = 4.f;
    spot->range = 12.f;
    spot->spotAngle = 40.f;
    // From 5 units straight above its target, the 40-degree cone lights a circle of about 1.8
    // units radius, well within the range of 12.
    spotGo->transform()->SetPosition(SpotTarget + Vec3(0, 5, 0));
    spotGo->transform()->LookAt(SpotTarget);

    GameObject* pointGo = GameObject::Create("Point Light");
    auto* point = pointGo->AddComponent<Light>();
    point->type = LightType::Point;
    point->color = Color(1.f, 0.25f, 0.9f);
    point->intensity = 4.f;
    point->range = 4.f;
    pointGo->transform()->SetPosition(PointLightPosition);

    GameObject* burstGo = GameObject::Create("Burst");
    burstGo->transform()->SetPosition(BurstPosition);
    auto* ps = burstGo->AddComponent<ParticleSystem>();
    // With no start on awake and a zero rate, particles come only from the animator's Emit calls.
    ps->main.playOnAwake = false;
    // Shorter than the 1.5 seconds between bursts, so on the normal schedule one burst is gone
    // before the next begins.
    ps->main.startLifetime = 1.2f;
    ps->main.startSpeed = 2.5f;
    ps->main.startSize = MinMaxCurve(0.12f, 0.28f);
    ps->main.startColor = MinMaxGradient(Color(1.f, 0.9f, 0.2f), Color(1.f, 0.55f, 0.1f));
    ps->main.gravityModifier = 0.4f;
    ps->main.maxParticles = 300;
    ps->main.simulationSpace = ParticleSystemSimulationSpace::World;
    ps->emission.rateOverTime = 0.f;
    ps->shape.shapeType = ParticleSystemShapeType::Sphere;
    ps->shape.radius = 0.2f;
    ps->colorOverLifetime.enabled = true;
    ps->colorOverLifetime.start = Color::White();
    ps->colorOverLifetime.end = Color(1, 1, 1, 0);

    // Skinned column: two bones, the upper one bends from side to side.
    GameObject* bender = GameObject::Create("Bender");
    bender->transform()->SetPosition(BenderPosition);
    GameObject* lower = GameObject::Create("Lower Bone", bender->transform());
    GameObject* upper = GameObject::Create("Upper Bone", lower->transform());
    // Puts the joint at half height, where the mesh weights are even. As a child of the lower
    // bone, the upper one would follow it.
    upper->transform()->SetLocalPosition(Vec3(0, BenderHeight * 0.5f, 0));
    auto* smr = bender->AddComponent<SkinnedMeshRenderer>();
    smr->sharedMesh = BenderMesh();
    // The order must match the mesh's bone indices: 0 is the lower bone, 1 the upper.
    smr->bones = {lower->transform(), upper->transform()};
    // Taken while the column is still straight, since these matrices define its undeformed pose.
    // The column's own position cancels out: the lower one is the identity and the upper one
    // shifts down by half the height.
    smr->sharedMesh->bindposes = {lower->transform()->worldToLocalMatrix() * bender->transform()->localToWorldMatrix(),
                                  upper->transform()->worldToLocalMatrix() * bender->transform()->localToWorldMatrix()};
    smr->SetSharedMaterial(Lit(BenderColor));

    GameObject* blobGo = GameObject::Create("Blob");
    blobGo->transform()->SetPosition(BlobPosition);
    blobGo->transform()->SetLocalScale(Vec3(BlobScale));
    auto* blob = blobGo->AddComponent<SkinnedMeshRenderer>();
    blob->sharedMesh = BlobMesh();
    blob->SetSharedMaterial(Lit(BlobColor, 0.6f));

    // Created last, when the bone, the blob and the particle system it drives all exist.
    auto* anim = GameObject::Create("Animator")->AddComponent<RenderTestAnimator>();
    anim->upperBone = upper->transform();
    anim->blob = blob;
    anim->burst = ps;
}

// Only the address of Build is passed at static initialisation; this line does not itself build
// the scene.
static SceneRegistration reg("render-test", &RenderTestScene::Build);

} // namespace Tovrin::Kit
