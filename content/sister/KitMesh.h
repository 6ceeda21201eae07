#pragma once
// Mesh building for the character kit: smooth closed surfaces lofted from rings,
// skin weights from bone segments, and the finished engine mesh.
#include "engine/core/Math.h"
#include "engine/render/Mesh.h"
#include <functional>
#include <vector>

namespace Tovrin::Kit {

using eng::Color;
using eng::Vec3;

// A bone as the weighting sees it: a segment from its joint to its child's.
struct BoneSeg {
    int index;
    Vec3 a, b;
};

class KitMesh {
public:
    std::vector<Vec3> v;
    std::vector<Color> c;
    std::vector<std::vector<uint32_t>> subs{1};
    // Outward direction hints per vertex, used only to fix the winding.
    std::vector<Vec3> hint;
    // Exact normals where known (zero: worked out from the triangles).
    std::vector<Vec3> exact;
    // Which set of bones weights each vertex (see SkinnedPart); new vertices take group.
    std::vector<int> groups;
    int group = 0;
    // How far each vertex stands outside the skin (clothes): weighting measures from the
    // skin under it, so that cloth bends exactly as the body it covers.
    std::vector<float> insets;
    float inset = 0.f;

    uint32_t Add(const Vec3& p, const Vec3& outward, const Color& col = Color::White());
    // With its exact normal.
    uint32_t AddExact(const Vec3& p, const Vec3& normal, const Color& col = Color::White());
    // Clockwise seen from outside (the direction the hints point).
    void Tri(uint32_t a, uint32_t b, uint32_t c, int sub = 0);
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d, int sub = 0);
    int vertexCount() const { return int(v.size()); }

    // A closed surface through rings of points. rings[i][j]: ring i, point j (each ring
    // wraps around). A ring of one point is a pole. Returns the first vertex index.
    uint32_t Loft(const std::vector<std::vector<Vec3>>& rings, const Vec3& insideHint, int sub, const Color& col,
                  bool openStart = false, bool openEnd = false);

    // The finished mesh, smooth normals, the given sub-mesh count.
    eng::MeshPtr Finish(const char* name) const;
};

// A tube along a path: centre(t), for t in 0..1, with a cross-section of radii
// (side(t), front(t)) in the plane spanned by the given side and front axes. Ends
// close with rounded caps when the radius reaches zero there.
struct TubeDesc {
    std::function<Vec3(float)> centre;
    std::function<float(float)> side, front;
    Vec3 sideAxis{1, 0, 0}, frontAxis{0, 0, 1};
    int rings = 12, segments = 12;
    // Extra shaping of each point: (t, angle, point) -> point.
    std::function<Vec3(float, float, const Vec3&)> shape;
};
uint32_t Tube(KitMesh& m, const TubeDesc& s, int sub, const Color& col);

// An ellipsoid (radii r) turned by rot, around centre.
uint32_t Ellipsoid(KitMesh& m, const Vec3& centre, const Vec3& r, const eng::Quat& rot, int rings, int segments,
                   int sub, const Color& col);

// Smooth weights: up to four nearest bones by distance to their segments.
void WeightFromBones(const std::vector<Vec3>& verts, const std::vector<BoneSeg>& bones,
                     std::vector<eng::BoneWeight>& out, float sharpness = 4.f);
eng::BoneWeight WeightOne(const Vec3& p, const std::vector<BoneSeg>& bones, float sharpness, float inset = 0.f);

// Rounded profile: 0 at the ends, 1 in the middle, with capped ends of the given share.
float Capped(float t, float endShare = 0.12f);

} // namespace Tovrin::Kit
