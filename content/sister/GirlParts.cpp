#include "content/sister/GirlParts.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace Tovrin::kit {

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
    for (int b = 0; b < BoneCount; ++b) mesh->bindposes.push_back(glm::inverse(s.bones[b]->localToWorldMatrix()) * self);
    auto* r = go->AddComponent<eng::SkinnedMeshRenderer>();
    r->sharedMesh = mesh;
    for (int b = 0; b < BoneCount; ++b) r->bones.push_back(s.bones[b]);
    r->rootBone = s.bones[Pelvis];
    r->SetSharedMaterials(std::move(mats));
    return r;
}

eng::SkinnedMeshRenderer* RigidSkinnedPart(const std::string& name, eng::Transform* parent, const Skeleton& s,
                                           const KitMesh& m, Bone bone, std::vector<eng::MaterialPtr> mats) {
    return SkinnedPart(name, parent, s, m, {BoneSeg{int(bone), s.joints.at[bone], s.joints.at[bone]}}, std::move(mats));
}

eng::GameObject* RigidPart(const std::string& name, eng::Transform* bone, const Vec3& boneAt, const KitMesh& m,
                           std::vector<eng::MaterialPtr> mats, const Vec3& pivot) {
    KitMesh local = m;
    for (auto& p : local.v) p -= pivot;
    eng::GameObject* go = eng::GameObject::Create(name, bone);
    // Bones are unturned in the bind pose: model-space offsets are local offsets.
    go->transform()->SetLocalPosition(pivot - boneAt);
    go->AddComponent<eng::MeshFilter>()->SetMesh(local.Finish(name.c_str()));
    go->AddComponent<eng::MeshRenderer>()->SetSharedMaterials(std::move(mats));
    return go;
}

} // namespace Tovrin::kit
