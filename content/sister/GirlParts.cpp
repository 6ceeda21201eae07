/*
 * Turns finished KitMesh geometry into scene objects and describes the head shape that face layers
 * and glasses are placed on. Skinned parts all go through SkinnedPart, which weights the vertices
 * and binds the full skeleton; the group and single-bone versions only change how the weights are
 * chosen. RigidPart skips skinning and hangs a plain mesh from one bone. All of them take vertices
 * in model space and expect the skeleton to be in its bind pose when they are called.
 */
#include "content/sister/GirlParts.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include <algorithm>
#include <cmath>

namespace Tovrin::Kit {

Vec3 HeadSurface::Point(float lon, float lat) const {
    float cl = std::cos(lat), sl = std::sin(lat);
    Vec3 d(cl * std::sin(lon), sl, cl * std::cos(lon));
    // lower is 0 from the centre's height upward and grows to 1 straight down, so the jaw terms
    // leave the upper head alone. At lat -0.5 it is about 0.48, and the width shrinks by 0.2 *
    // 0.23, just under 5%.
    float lower = std::clamp(-sl, 0.f, 1.f);
    // Limits the chin's drop and forward push to the front half; behind the ears it is 0.
    float front = std::max(0.f, std::cos(lon));
    float x = d.x * r.x * (1.f - 0.2f * lower * lower);
    float y = d.y * r.y - r.y * 0.08f * lower * lower * front;
    float z = d.z * r.z * (d.z < 0 ? 1.06f : 1.f) + r.z * 0.05f * lower * front;
    return c + Vec3(x, y, z);
}

Vec3 HeadSurface::Normal(float lon, float lat) const {
    // Takes the slope from points 0.01 radians either side, so the normal follows any change to
    // Point without a formula of its own.
    const float e = 0.01f;
    Vec3 du = Point(lon + e, lat) - Point(lon - e, lat);
    Vec3 dv = Point(lon, lat + e) - Point(lon, lat - e);
    Vec3 n = glm::cross(du, dv);
    if (glm::dot(n, Point(lon, lat) - c) < 0) n = -n;
    float l = glm::length(n);
    // At the top pole a step in lon hardly moves the point, and the cross product all but
    // vanishes. The direction from the centre stands in for it there.
    return l > 1e-9f ? n / l : glm::normalize(Point(lon, lat) - c);
}

eng::MaterialPtr Toon(const Color& c, float outline, const std::string& name) {
    auto m = eng::Material::Create("Toon");
    m->name = name;
    m->SetColor(c);
    m->SetFloat("_Glossiness", 0.f);
    m->SetFloat("_Outline", outline);
    return m;
}

eng::MaterialPtr Flat(const Color& c) {
    auto m = eng::Material::Create("Unlit/Color");
    m->SetColor(c);
    return m;
}

eng::SkinnedMeshRenderer* SkinnedPart(const std::string& name, eng::Transform* parent, const Skeleton& s,
                                      const KitMesh& m, const std::vector<BoneSeg>& segs,
                                      std::vector<eng::MaterialPtr> mats, float sharpness) {
    eng::GameObject* go = eng::GameObject::Create(name, parent);
    auto mesh = m.Finish(name.c_str());
    WeightFromBones(mesh->vertices(), segs, mesh->boneWeights, sharpness);
    // Bind poses relative to this object, which sits at the model's root.
    const eng::Mat4& self = go->transform()->localToWorldMatrix();
    // Maps a vertex from this object's space into each bone's space at bind time. Bind poses and
    // bones must both follow the Bone order, because the weights refer to bones by that index.
    for (int b = 0; b < BoneCount; ++b)
        mesh->bindposes.push_back(glm::inverse(s.bones[b]->localToWorldMatrix()) * self);
    auto* r = go->AddComponent<eng::SkinnedMeshRenderer>();
    r->sharedMesh = mesh;
    for (int b = 0; b < BoneCount; ++b) r->bones.push_back(s.bones[b]);
    r->rootBone = s.bones[Pelvis];
    r->SetSharedMaterials(std::move(mats));
    return r;
}

eng::SkinnedMeshRenderer* GroupSkinnedPart(const std::string& name, eng::Transform* parent, const Skeleton& s,
                                           const KitMesh& m, const std::vector<std::vector<BoneSeg>>& groups,
                                           std::vector<eng::MaterialPtr> mats, float sharpness) {
    // Weights everything to the first group, then the loop replaces those weights. groups must not
    // be empty, and vertices without a group entry keep the first group's weights.
    auto* r = SkinnedPart(name, parent, s, m, groups.front(), std::move(mats), sharpness);
    auto& w = r->sharedMesh->boneWeights;
    const auto& verts = r->sharedMesh->vertices();
    for (size_t i = 0; i < verts.size() && i < m.groups.size(); ++i) {
        // A group number past the end falls back to group 0 instead of reading outside the list.
        size_t g = size_t(m.groups[i]) < groups.size() ? size_t(m.groups[i]) : 0;
        w[i] = WeightOne(verts[i], groups[g], sharpness, i < m.insets.size() ? m.insets[i] : 0.f);
    }
    return r;
}

eng::SkinnedMeshRenderer* RigidSkinnedPart(const std::string& name, eng::Transform* parent, const Skeleton& s,
                                           const KitMesh& m, Bone bone, std::vector<eng::MaterialPtr> mats) {
    // A single segment of zero length at the joint leaves the weighting no other bone to choose.
    return SkinnedPart(name, parent, s, m, {BoneSeg{int(bone), s.joints.at[bone], s.joints.at[bone]}}, std::move(mats));
}

eng::GameObject* RigidPart(const std::string& name, eng::Transform* bone, const Vec3& boneAt, const KitMesh& m,
                           std::vector<eng::MaterialPtr> mats, const Vec3& pivot) {
    KitMesh local = m;
    // Moves a copy of the vertices to the pivot, and the object's position puts them back in
    // place. Glasses pivot at the head centre, 0.846 high, under a joint at 0.728, so their object
    // sits 0.118 above the bone.
    for (auto& p : local.v) p -= pivot;
    eng::GameObject* go = eng::GameObject::Create(name, bone);
    // Bones are unturned in the bind pose: model-space offsets are local offsets.
    go->transform()->SetLocalPosition(pivot - boneAt);
    go->AddComponent<eng::MeshFilter>()->SetMesh(local.Finish(name.c_str()));
    go->AddComponent<eng::MeshRenderer>()->SetSharedMaterials(std::move(mats));
    return go;
}

} // namespace Tovrin::Kit
