// Assembles one sister from the kit: skeleton, body, face, hair, outfit, wardrobe,
// rig and idle motion.
#include "content/sister/GirlKit.h"
#include "content/sister/GirlParts.h"
#include "game/sister/ToonIdle.h"
#include "game/sister/Wardrobe.h"

namespace Tovrin::kit {

namespace {

void BuildBody(const GirlRecipe& r, eng::Transform* root, const Skeleton& s) {
    KitMesh m;
    const Joints& j = s.joints;
    auto limb = [&](Vec3 a, Vec3 b, float ra, float rb) {
        TubeSpec t;
        t.centre = [=](float u) { return glm::mix(a, b, u); };
        t.side = [=](float u) { return glm::mix(ra, rb, u) * Capped(u, 0.15f); };
        t.front = t.side;
        t.rings = 10;
        t.segments = 10;
        Tube(m, t, 0, Color::White());
    };
    limb(j.at[Pelvis] + Vec3(0, -0.05f, 0), j.at[Neck] + Vec3(0, 0.02f, 0), 0.08f, 0.06f);
    limb(j.at[Neck], j.at[Head] + Vec3(0, 0.04f, 0), 0.028f, 0.026f);
    for (int side = 0; side < 2; ++side) {
        int o = side * 4, l = side * 3;
        limb(j.at[UpperArmL + o], j.at[HandL + o] + Vec3(0, -0.02f, 0), 0.026f, 0.02f);
        limb(j.at[ThighL + l], j.at[FootL + l] + Vec3(0, -0.04f, 0), 0.045f, 0.026f);
    }
    SkinnedPart("Body", root, s, m,
                s.Segments({Pelvis, Spine, Chest, Neck, Head, UpperArmL, ForeArmL, HandL, UpperArmR, ForeArmR, HandR,
                            ThighL, CalfL, FootL, ThighR, CalfR, FootR}),
                {Toon(r.skin, 1.f, "Skin")});
}

void BuildHair(const GirlRecipe& r, eng::Transform* root, const Skeleton& s) {
    KitMesh m;
    Ellipsoid(m, s.joints.headCentre + Vec3(0, 0.02f, -0.01f), s.joints.headRadii * 1.08f, eng::Quat(1, 0, 0, 0), 12,
              18, 0, Color::White());
    RigidSkinnedPart("TKGHair Cap", root, s, m, Head, {Toon(r.hair, 1.f, "Hair")});
    eng::GameObject::Create("HairCap", s.bones[Head]);
}

} // namespace

eng::GameObject* BuildGirl(const GirlRecipe& r, eng::Transform* parent, const std::string& name) {
    eng::GameObject* root = eng::GameObject::Create(name, parent);
    Joints j = JointsFor(r);
    Skeleton s = BuildSkeleton(root->transform(), j);
    auto* rig = root->AddComponent<ToonGirl>();
    BuildBody(r, root->transform(), s);
    FaceBuild f = BuildFace(r, root->transform(), s);
    BuildHair(r, root->transform(), s);
    rig->face = f.face;
    rig->headAnchor = f.anchor;
    SetUpRig(*rig, s);
    root->AddComponent<Wardrobe>();
    auto* idle = root->AddComponent<ToonIdle>();
    idle->rig = rig;
    idle->phase = float(r.seed % 97) * 0.37f;
    idle->SetEnabled(false);
    rig->animator = idle;
    return root;
}

} // namespace Tovrin::kit
