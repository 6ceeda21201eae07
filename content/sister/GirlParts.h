#pragma once
// Shared steps of the kit's builders: toon materials and skinned parts.
#include "content/sister/GirlSkeleton.h"
#include "engine/render/Material.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include <string>
#include <vector>

namespace Tovrin::Kit {

// A toon material of that colour; outline 0 draws none.
eng::MaterialPtr Toon(const Color& c, float outline = 1.f, const std::string& name = "");
// Flat colour that ignores light (eye highlights).
eng::MaterialPtr Flat(const Color& c);

// A skinned renderer on a new object under parent showing mesh m weighted to the
// given bones (every bone of the skeleton is bound; weights pick among segs).
eng::SkinnedMeshRenderer* SkinnedPart(const std::string& name, eng::Transform* parent, const Skeleton& s,
                                      const KitMesh& m, const std::vector<BoneSeg>& segs,
                                      std::vector<eng::MaterialPtr> mats, float sharpness = 4.f);
// The same with each vertex weighted among the bones of its group (KitMesh::groups):
// limbs weighted along their own chain only bend at their joints instead of pinching
// the body they grow from.
eng::SkinnedMeshRenderer* GroupSkinnedPart(const std::string& name, eng::Transform* parent, const Skeleton& s,
                                           const KitMesh& m, const std::vector<std::vector<BoneSeg>>& groups,
                                           std::vector<eng::MaterialPtr> mats, float sharpness = 6.f);
// The same with every vertex on one bone.
eng::SkinnedMeshRenderer* RigidSkinnedPart(const std::string& name, eng::Transform* parent, const Skeleton& s,
                                           const KitMesh& m, Bone bone, std::vector<eng::MaterialPtr> mats);
// A plain mesh part (no skinning) under a bone (whose joint is at boneAt), built in
// model space; its object sits at pivot.
eng::GameObject* RigidPart(const std::string& name, eng::Transform* bone, const Vec3& boneAt, const KitMesh& m,
                           std::vector<eng::MaterialPtr> mats, const Vec3& pivot);

// The head's surface: a sphere-like shape with a narrower jaw and a soft chin. lon 0
// faces +Z, lat 0 is the centre's height.
struct HeadSurface {
    Vec3 c, r;
    Vec3 Point(float lon, float lat) const;
    Vec3 Normal(float lon, float lat) const;
    // A point of a layer on the face: (u, v) metres right and up of the place at
    // (lon, lat), lifted off the skin by lift.
    Vec3 On(float lon, float lat, float u, float v, float lift) const {
        float lo = lon + u / r.x, la = lat + v / r.y;
        return Point(lo, la) + Normal(lo, la) * lift;
    }
};

struct FaceBuild {
    eng::SkinnedMeshRenderer* face = nullptr;
    eng::Transform* anchor = nullptr;
};
// Hair styles: the skinned "TKGHair" cap and the named pieces under the head bone.
struct HairBuild {
    std::vector<eng::GameObject*> parts;
};
HairBuild BuildHair(HairStyle style, const Color& hair, const Color& tie, eng::Transform* root, const Skeleton& s,
                    unsigned seed);

FaceBuild BuildFace(const GirlRecipe& r, eng::Transform* root, const Skeleton& s);

} // namespace Tovrin::Kit
