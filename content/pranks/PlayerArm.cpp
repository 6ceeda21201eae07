// The player's arm, "PlayerArm": a hoodie sleeve rolled up to the forearm, the
// bare forearm and a hand with four fingers, a thumb and nails, skinned to the
// bones "arm_up_deform", "forearm_up_deform", "hand_joint" and a chain of two
// bones per finger ("middle_prox" is the middle finger's base). It is seen up
// close from the passenger seat, but a software rasteriser pays for each of its
// triangles three times a frame (the picture, the outline, the shadow), so every
// piece has only the rings and sides that still show at the size it takes on the
// screen: sixteen sides round the big sleeve, eight round a finger. Built in
// its own space along -Z with the palm facing down; PlayerHand turns it round.
// Finger poses "Open", "Hold" and "Fist" live on its ArmFingers.
#include "content/sister/GirlParts.h"
#include "content/sister/KitMesh.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "game/sister/PlayerHand.h"
#include <cmath>

namespace Tovrin {

using eng::Color;
using eng::Quat;
using eng::Vec3;

namespace {

constexpr float UpperLen = 0.30f, ForeLen = 0.27f;
constexpr float WristZ = -(UpperLen + ForeLen);

struct Finger {
    const char* name;
    Vec3 base; // where the first bone sits, model space
    Vec3 dir;  // which way it points
    float prox, dist, radius;
};

const Finger Fingers[] = {
    {"index", {0.027f, -0.001f, -0.655f}, {0.08f, 0.f, -1.f}, 0.040f, 0.036f, 0.0088f},
    {"middle", {0.009f, 0.000f, -0.660f}, {0.02f, 0.f, -1.f}, 0.044f, 0.039f, 0.0092f},
    {"ring", {-0.009f, -0.001f, -0.656f}, {-0.04f, 0.f, -1.f}, 0.041f, 0.036f, 0.0087f},
    {"pinky", {-0.026f, -0.003f, -0.645f}, {-0.12f, 0.f, -1.f}, 0.032f, 0.029f, 0.0076f},
    {"thumb", {0.036f, -0.012f, -0.590f}, {0.62f, -0.35f, -0.70f}, 0.034f, 0.031f, 0.0105f},
};
constexpr int FingerCount = 5;

// The whole arm is one skinned mesh with a part per material (sleeve, cuff, skin, nails):
// one renderer skinned, uploaded and drawn a frame. Near the camera the arm costs the
// software rasteriser every triangle of every piece three times over (the picture, the
// outline and the shadow), and a piece per finger cost as many draws again.
enum ArmPart { SleevePart, CuffPart, SkinPart, NailPart, ArmPartCount };

struct ArmMesh {
    std::vector<Vec3> v, n;
    std::vector<Color> c;
    std::vector<eng::BoneWeight> w;
    std::vector<uint32_t> parts[ArmPartCount];

    // A piece weighted by its own bone segments; its sub-mesh i goes to part partOf[i].
    void Add(const Kit::KitMesh& m, const std::vector<Kit::BoneSeg>& segs, std::vector<ArmPart> partOf,
             float sharpness) {
        auto mesh = m.Finish("Arm piece");
        std::vector<eng::BoneWeight> weights;
        Kit::WeightFromBones(mesh->vertices(), segs, weights, sharpness);
        const uint32_t base = uint32_t(v.size());
        v.insert(v.end(), mesh->vertices().begin(), mesh->vertices().end());
        n.insert(n.end(), mesh->normals().begin(), mesh->normals().end());
        c.insert(c.end(), mesh->colors().begin(), mesh->colors().end());
        w.insert(w.end(), weights.begin(), weights.end());
        for (int sub = 0; sub < mesh->subMeshCount() && size_t(sub) < partOf.size(); ++sub)
            for (uint32_t i : mesh->GetTriangles(sub)) parts[partOf[size_t(sub)]].push_back(base + i);
    }

    // The arm's renderer under root, bound to every bone.
    void Finish(eng::Transform* root, const std::vector<eng::Transform*>& bones, std::vector<eng::MaterialPtr> mats) {
        eng::GameObject* go = eng::GameObject::Create("Arm", root);
        auto mesh = std::make_shared<eng::Mesh>("Player arm");
        mesh->SetVertices(std::move(v));
        mesh->SetNormals(std::move(n));
        mesh->SetColors(std::move(c));
        mesh->SetSubMeshCount(ArmPartCount);
        for (int p = 0; p < ArmPartCount; ++p) mesh->SetTriangles(std::move(parts[p]), p, false);
        mesh->RecalculateBounds();
        mesh->boneWeights = std::move(w);
        const eng::Mat4& self = go->transform()->localToWorldMatrix();
        for (auto* b : bones) mesh->bindposes.push_back(glm::inverse(b->localToWorldMatrix()) * self);
        auto* r = go->AddComponent<eng::SkinnedMeshRenderer>();
        r->sharedMesh = mesh;
        for (auto* b : bones) r->bones.push_back(b);
        r->rootBone = bones.front();
        r->SetSharedMaterials(std::move(mats));
    }
};

eng::Transform* Bone(const char* name, eng::Transform* parent, const Vec3& at, const Vec3& parentAt) {
    eng::GameObject* go = eng::GameObject::Create(name, parent);
    go->transform()->SetLocalPosition(at - parentAt);
    return go->transform();
}

Kit::TubeDesc Straight(const Vec3& a, const Vec3& b, std::function<float(float)> side,
                       std::function<float(float)> front, int rings, int segments) {
    Kit::TubeDesc s;
    s.centre = [a, b](float t) { return a + (b - a) * t; };
    s.side = std::move(side);
    s.front = std::move(front);
    s.sideAxis = {1, 0, 0};
    s.frontAxis = {0, 1, 0};
    s.rings = rings;
    s.segments = segments;
    return s;
}

eng::GameObject* BuildPlayerArm(eng::Transform* parent) {
    eng::GameObject* root = eng::GameObject::Create(PlayerHand::ModelName, parent);
    eng::Transform* r = root->transform();
    // Built at the origin so that the bind poses are plain.
    r->SetParent(nullptr, false);
    r->SetLocalPosition(Vec3(0.f));

    const Vec3 shoulderAt(0.f), elbowAt(0, 0, -UpperLen), wristAt(0, 0, WristZ);
    eng::Transform* upper = Bone(PlayerHand::UpperName, r, shoulderAt, Vec3(0.f));
    eng::Transform* lower = Bone(PlayerHand::LowerName, upper, elbowAt, shoulderAt);
    eng::Transform* hand = Bone(PlayerHand::WristName, lower, wristAt, elbowAt);
    std::vector<eng::Transform*> bones{upper, lower, hand};
    std::vector<eng::Transform*> fingerBones;
    Vec3 tips[FingerCount], joints[FingerCount];
    for (int f = 0; f < FingerCount; ++f) {
        const Finger& fd = Fingers[f];
        Vec3 dir = glm::normalize(fd.dir);
        joints[f] = fd.base + dir * fd.prox;
        tips[f] = joints[f] + dir * fd.dist;
        eng::Transform* prox = Bone((std::string(fd.name) + "_prox").c_str(), hand, fd.base, wristAt);
        eng::Transform* dist = Bone((std::string(fd.name) + "_dist").c_str(), prox, joints[f], fd.base);
        bones.push_back(prox);
        bones.push_back(dist);
        fingerBones.push_back(prox);
        fingerBones.push_back(dist);
    }

    const Color skin(0.99f, 0.80f, 0.68f), hoodie(0.30f, 0.52f, 0.86f), cuffCol(0.95f, 0.95f, 0.97f),
        nail(1.f, 0.74f, 0.74f);
    auto skinMat = Kit::Toon(skin, 0.6f, "Arm skin");
    auto hoodieMat = Kit::Toon(hoodie, 0.6f, "Arm sleeve");
    auto cuffMat = Kit::Toon(cuffCol, 0.6f, "Arm cuff");
    auto nailMat = Kit::Toon(nail, 0.f, "Arm nails");
    const std::vector<Kit::BoneSeg> armSegs{{0, shoulderAt, elbowAt}, {1, elbowAt, wristAt}, {2, wristAt, wristAt}};
    ArmMesh arm;

    // The sleeve, rolled up to the forearm, with a soft cuff at its end.
    {
        Kit::KitMesh m;
        const float z0 = 0.06f, z1 = -0.42f;
        auto radius = [](float t) { return (0.064f - 0.010f * t) * Kit::Capped(t, 0.04f); };
        // Folds: a few soft ripples around the elbow.
        auto tube = Straight(
            {0, 0, z0}, {0, 0, z1}, radius, [radius](float t) { return radius(t) * 0.94f; }, 18, 16);
        tube.shape = [](float t, float a, const Vec3& p) {
            float ripple = 0.0035f * std::sin(t * 38.f + std::sin(a * 2.f)) * (t > 0.45f && t < 0.85f ? 1.f : 0.3f);
            Vec3 out(p.x, p.y, 0.f);
            float l = glm::length(out);
            return l > 1e-6f ? p + out / l * ripple : p;
        };
        Kit::Tube(m, tube, 0, Color::White());
        auto cuff = Straight(
            {0, 0, z1 + 0.035f}, {0, 0, z1 - 0.03f}, [](float t) { return 0.058f * Kit::Capped(t, 0.3f); },
            [](float t) { return 0.055f * Kit::Capped(t, 0.3f); }, 6, 16);
        Kit::Tube(m, cuff, 1, Color::White());
        arm.Add(m, armSegs, {SleevePart, CuffPart}, 6.f);
    }
    // The forearm, slimming to the wrist and a touch flatter than round.
    {
        Kit::KitMesh m;
        auto side = [](float t) { return (0.041f - 0.011f * t) * Kit::Capped(t, 0.05f); };
        auto tube = Straight(
            {0, 0, -0.36f}, {0, 0, WristZ - 0.02f}, side, [side](float t) { return side(t) * 0.84f; }, 10, 14);
        Kit::Tube(m, tube, 0, Color::White());
        arm.Add(m, armSegs, {SkinPart}, 6.f);
    }
    // The palm: a rounded slab, wider at the knuckles, with the heel of the hand under it.
    {
        Kit::KitMesh m;
        auto side = [](float t) { return (0.034f + 0.012f * std::sin(t * 2.2f)) * Kit::Capped(t, 0.22f); };
        auto front = [](float t) { return (0.017f + 0.004f * (1.f - t)) * Kit::Capped(t, 0.22f); };
        auto tube = Straight({0, -0.002f, WristZ + 0.01f}, {0, -0.002f, -0.668f}, side, front, 10, 16);
        Kit::Tube(m, tube, 0, Color::White());
        Kit::Ellipsoid(m, {0.022f, -0.012f, -0.598f}, {0.019f, 0.012f, 0.026f}, Quat(1, 0, 0, 0), 6, 8, 0,
                       Color::White());
        arm.Add(m, {{1, elbowAt, wristAt}, {2, wristAt, {0, 0, -0.65f}}}, {SkinPart}, 10.f);
    }
    // Fingers and thumb, each bending at its two joints, with a nail on the back of the tip.
    for (int f = 0; f < FingerCount; ++f) {
        const Finger& fd = Fingers[f];
        Vec3 dir = glm::normalize(fd.dir);
        Vec3 sideAx = glm::normalize(glm::cross(Vec3(0, 1, 0), dir));
        Vec3 upAx = glm::normalize(glm::cross(dir, sideAx));
        if (upAx.y < 0) upAx = -upAx;
        Kit::KitMesh m;
        Kit::TubeDesc tube;
        Vec3 a = fd.base - dir * 0.006f, b = tips[f];
        tube.centre = [a, b](float t) { return a + (b - a) * t; };
        float rad = fd.radius;
        tube.side = [rad](float t) { return rad * (1.f - 0.18f * t) * Kit::Capped(t, 0.16f); };
        tube.front = [rad](float t) { return rad * 0.86f * (1.f - 0.2f * t) * Kit::Capped(t, 0.16f); };
        tube.sideAxis = sideAx;
        tube.frontAxis = upAx;
        tube.rings = 8;
        tube.segments = 8;
        Kit::Tube(m, tube, 0, Color::White());
        Vec3 nailAt = tips[f] - dir * (fd.dist * 0.32f) + upAx * (rad * 0.62f);
        Quat nailRot = eng::math::LookRotation(dir, upAx);
        Kit::Ellipsoid(m, nailAt, {rad * 0.66f, rad * 0.22f, fd.dist * 0.3f}, nailRot, 4, 6, 1, Color::White());
        int prox = 3 + 2 * f;
        arm.Add(m, {{2, wristAt, fd.base}, {prox, fd.base, joints[f]}, {prox + 1, joints[f], tips[f]}},
                {SkinPart, NailPart}, 12.f);
    }

    arm.Finish(r, bones, {hoodieMat, cuffMat, skinMat, nailMat});

    // Finger poses: curls about each finger's knuckle axis (toward the palm).
    auto* poses = root->AddComponent<ArmFingers>();
    for (auto* b : fingerBones) poses->bones.push_back(b);
    auto state = [&](const char* name, float prox, float dist, float thumbProx, float thumbDist) {
        ArmFingers::State s{name, {}};
        for (int f = 0; f < FingerCount; ++f) {
            Vec3 dir = glm::normalize(Fingers[f].dir);
            bool thumb = f == FingerCount - 1;
            // Turning by a positive angle about dir x toward bends the finger toward the palm.
            Vec3 toward = thumb ? Vec3(-1.f, -0.6f, -0.2f) : Vec3(0.f, -1.f, 0.f);
            Vec3 axis = glm::normalize(glm::cross(dir, toward));
            // Outer fingers curl a little more, as real hands do.
            float extra = thumb ? 1.f : 1.f + 0.08f * float(f);
            s.rotations.push_back(eng::math::AngleAxis((thumb ? thumbProx : prox) * extra, axis));
            s.rotations.push_back(eng::math::AngleAxis((thumb ? thumbDist : dist) * extra, axis));
        }
        poses->states.push_back(std::move(s));
    };
    state("Open", 6.f, 8.f, -4.f, 4.f);
    state("Hold", 48.f, 55.f, 26.f, 22.f);
    state("Fist", 88.f, 100.f, 48.f, 40.f);
    poses->Play("Open");

    r->SetParent(parent, false);
    return root;
}

struct Register {
    Register() { PlayerHand::Models()[PlayerHand::ModelName] = &BuildPlayerArm; }
} registerArm;

} // namespace

} // namespace Tovrin
