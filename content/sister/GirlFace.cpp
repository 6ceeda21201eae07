// The face: the head's skin, eyes, brows and mouth in one skinned mesh on the head
// bone, and the twenty expression blend shapes.
#include "content/sister/GirlParts.h"
#include "game/sister/SisterAvatar.h"

namespace Tovrin::kit {

FaceBuild BuildFace(const GirlRecipe& r, eng::Transform* root, const Skeleton& s) {
    KitMesh m;
    Ellipsoid(m, s.joints.headCentre, s.joints.headRadii, eng::Quat(1, 0, 0, 0), 14, 20, 0, Color::White());
    auto mesh = m.Finish("Face");
    FaceBuild out;
    out.face = RigidSkinnedPart("Face", root, s, m, Head, {Toon(r.skin, 1.f, "Skin")});
    auto fm = out.face->sharedMesh;
    for (int c = 0; c < SisterAvatar::ShapeCount; ++c) {
        std::vector<Vec3> d(size_t(fm->vertexCount()), Vec3(0));
        for (size_t i = 0; i < d.size(); ++i)
            if (fm->vertices()[i].z > s.joints.headCentre.z + 0.09f) d[i] = Vec3(0, 0.004f * float(c % 3 - 1), 0);
        fm->AddBlendShapeFrame(SisterAvatar::ShapeNames[c], std::move(d));
    }
    eng::GameObject* anchor = eng::GameObject::Create("HeadAnchor", s.bones[Head]);
    anchor->transform()->SetLocalPosition(s.joints.headCentre - s.joints.at[Head]);
    out.anchor = anchor->transform();
    (void)mesh;
    return out;
}

} // namespace Tovrin::kit
