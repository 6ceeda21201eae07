// The solid boxes inside the cars' bodies: each must lie inside what the body draws solid,
// or the occlusion buffer hides what shows past it (the town through a window).
#include "tests/TestSupport.h"
#include "content/cars/Cars.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Occlusion.h"

using namespace Tovrin;
using eng::Vec3;

namespace {

// Whether the ray from o along d meets the triangle (both faces).
bool Hits(const Vec3& o, const Vec3& d, const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 e1 = b - a, e2 = c - a, p = glm::cross(d, e2);
    const float det = glm::dot(e1, p);
    if (std::fabs(det) < 1e-12f) return false;
    const float inv = 1.f / det;
    const Vec3 s = o - a;
    const float u = glm::dot(s, p) * inv;
    if (u < 0.f || u > 1.f) return false;
    const Vec3 q = glm::cross(s, e1);
    const float v = glm::dot(d, q) * inv;
    if (v < 0.f || u + v > 1.f) return false;
    return glm::dot(e2, q) * inv > 0.f;
}

class CarOccludersTest : public EngineTest {};

// Every corner of every box is shut in by the body's opaque surfaces (not its glass, which
// is a mesh of its own): a ray from it along each axis, either way, meets the body.
TEST_F(CarOccludersTest, EveryBoxLiesInsideTheSolidBody) {
    const CarCatalog& cat = CarsCatalog();
    ASSERT_FALSE(cat.cars.empty());
    for (const CarDef& car : cat.cars) {
        eng::GameObject* body = car.bodyModel(nullptr);
        const eng::Mesh& mesh = *body->GetComponent<eng::MeshFilter>()->sharedMesh;
        std::vector<Vec3> tri;
        for (int s = 0; s < mesh.subMeshCount(); ++s) {
            if (body->GetComponent<eng::MeshRenderer>()->MaterialFor(s)->transparent()) continue;
            for (uint32_t i : mesh.GetTriangles(s)) tri.push_back(mesh.vertices()[i]);
        }
        const auto boxes = body->GetComponents<eng::OccluderBox>();
        EXPECT_GE(boxes.size(), 5u) << car.id << ": doors, dashboard, floor, hood, roof";
        for (const eng::OccluderBox* o : boxes)
            for (int k = 0; k < 8; ++k) {
                const Vec3 corner =
                    o->box.center + o->box.extents * Vec3(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1);
                for (int axis = 0; axis < 6; ++axis) {
                    Vec3 d(0);
                    d[axis % 3] = axis < 3 ? 1.f : -1.f;
                    bool met = false;
                    for (size_t t = 0; t + 2 < tri.size() && !met; t += 3)
                        met = Hits(corner, d, tri[t], tri[t + 1], tri[t + 2]);
                    EXPECT_TRUE(met) << car.id << ": a corner at " << corner.x << ", " << corner.y << ", " << corner.z
                                     << " looks out along axis " << axis;
                }
            }
        eng::Destroy(body);
    }
}

} // namespace
