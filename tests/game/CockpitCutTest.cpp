// The body cut to what shows from the passenger seat: a closed room with a window, seen
// from inside, loses its outer shell and what stands behind its walls but keeps what shows
// through the window; and whatever a ray from an eye in the box meets first is kept, in the
// room and in every garage car.
#include "tests/TestSupport.h"
#include "content/cars/CarShapes.h"
#include "content/cars/Cars.h"
#include "content/cars/CockpitCut.h"
#include "engine/core/Random.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/GameObject.h"
#include "game/car/CockpitCamera.h"
#include <algorithm>

using namespace Tovrin;
using eng::Vec3;

namespace {

struct Face {
    Vec3 a, b, c;
};

std::vector<Face> FacesOf(const eng::Mesh& m) {
    std::vector<Face> out;
    const auto& v = m.vertices();
    for (int s = 0; s < m.subMeshCount(); ++s) {
        const auto& idx = m.GetTriangles(s);
        for (size_t i = 0; i + 2 < idx.size(); i += 3) out.push_back({v[idx[i]], v[idx[i + 1]], v[idx[i + 2]]});
    }
    return out;
}

// Distance along the ray to the triangle's front face, or a negative number when missed.
float HitFront(const Face& f, const Vec3& o, const Vec3& d) {
    Vec3 e1 = f.b - f.a, e2 = f.c - f.a, n = glm::cross(e1, e2);
    if (glm::dot(n, d) >= 0.f) return -1.f; // its back: culled
    Vec3 p = glm::cross(d, e2);
    float det = glm::dot(e1, p);
    if (std::fabs(det) < 1e-12f) return -1.f;
    Vec3 s = o - f.a;
    float u = glm::dot(s, p) / det;
    if (u < 0.f || u > 1.f) return -1.f;
    Vec3 q = glm::cross(s, e1);
    float v = glm::dot(d, q) / det;
    if (v < 0.f || u + v > 1.f) return -1.f;
    return glm::dot(e2, q) / det;
}

// Front faces a ray meets: all nearer than reach (the near plane may cut them away and show
// what is behind) and the first one past it.
std::vector<float> Met(const std::vector<Face>& faces, const Vec3& o, const Vec3& d, float reach) {
    std::vector<float> out;
    float best = 1e9f;
    for (const Face& f : faces) {
        float t = HitFront(f, o, d);
        if (t <= 0.f) continue;
        if (t < reach) out.push_back(t);
        else best = std::min(best, t);
    }
    if (best < 1e9f) out.push_back(best);
    return out;
}

// Casts rays from random eyes in the box in random directions: every surface of the whole
// mesh a ray meets (see Met) must be met by the cut one at the same distance. Returns how
// many surfaces were met and how many of them the cut lost.
std::pair<int, int> RaysAllKept(const std::vector<Face>& whole, const std::vector<Face>& cut, const eng::Bounds& box,
                                float reach, int rays, uint32_t seed) {
    eng::Random rng(seed);
    int met = 0, lost = 0;
    for (int r = 0; r < rays; ++r) {
        Vec3 o = box.min() + box.size() * Vec3(rng.Range(0.f, 1.f), rng.Range(0.f, 1.f), rng.Range(0.f, 1.f));
        Vec3 d;
        do d = Vec3(rng.Range(-1.f, 1.f), rng.Range(-1.f, 1.f), rng.Range(-1.f, 1.f));
        while (glm::dot(d, d) > 1.f || glm::dot(d, d) < 1e-4f);
        d = glm::normalize(d);
        const std::vector<float> in = Met(cut, o, d, 1e9f);
        for (float t : Met(whole, o, d, reach)) {
            ++met;
            lost += std::none_of(in.begin(), in.end(), [t](float u) { return std::fabs(u - t) < 1e-4f; });
        }
    }
    return {met, lost};
}

// A room two metres across seen from inside (walls facing in), a window in its front wall,
// a boxy shell around it (facing out), and two signs out front: one in the window's view,
// one behind the wall.
eng::MeshPtr Room() {
    CarShapes::Builder b;
    b.Use(CarShapes::Matte("Room", {0.5f, 0.5f, 0.5f}));
    b.Plate({0, 0, -1}, {0, 0, 1}, {0, 1, 0}, 2, 2);
    b.Plate({1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, 2, 2);
    b.Plate({-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2, 2);
    b.Plate({0, 1, 0}, {0, -1, 0}, {0, 0, 1}, 2, 2);
    b.Plate({0, -1, 0}, {0, 1, 0}, {0, 0, 1}, 2, 2);
    // The front wall around a 0.4 m window.
    b.Plate({0, 0.6f, 1}, {0, 0, -1}, {0, 1, 0}, 2, 0.8f);
    b.Plate({0, -0.6f, 1}, {0, 0, -1}, {0, 1, 0}, 2, 0.8f);
    b.Plate({0.6f, 0, 1}, {0, 0, -1}, {0, 1, 0}, 0.8f, 0.4f);
    b.Plate({-0.6f, 0, 1}, {0, 0, -1}, {0, 1, 0}, 0.8f, 0.4f);
    b.RoundedBox({0, 0, 0}, {2.3f, 2.3f, 2.3f}, 0.1f, {}, 2);
    b.Plate({0, 0, 3}, {0, 0, -1}, {0, 1, 0}, 0.4f, 0.4f);
    b.Plate({1.5f, 0, 3}, {0, 0, -1}, {0, 1, 0}, 0.5f, 0.5f);
    return b.Finish("Room");
}

const eng::Bounds RoomEyes = eng::Bounds({0, 0, 0}, {0.2f, 0.2f, 0.2f});
constexpr float RoomReach = 0.3f;

TEST(CockpitCut, TheRoomKeepsItsInsideAndTheWindowsViewAndDropsItsShellAndWhatTheWallsHide) {
    eng::MeshPtr room = Room();
    CockpitCut::Settings st;
    st.clipReach = RoomReach;
    CockpitCut::Result r = CockpitCut::Visible(*room, RoomEyes, {}, st);
    const std::vector<Face> faces = FacesOf(*room);
    ASSERT_EQ(r.seen.size(), faces.size());
    int shell = 0, inside = 0, sign = 0, hidden = 0;
    for (size_t i = 0; i < faces.size(); ++i) {
        Vec3 c = (faces[i].a + faces[i].b + faces[i].c) / 3.f;
        bool kept = r.seen[i] != 0;
        Vec3 a = glm::abs(c);
        if (c.z > 2.5f) {
            if (c.x > 1.f) {
                hidden += 1;
                EXPECT_FALSE(kept) << "the sign behind the wall";
            } else {
                sign += 1;
                EXPECT_TRUE(kept) << "the sign seen through the window";
            }
        } else if (std::max({a.x, a.y, a.z}) > 1.05f) {
            shell += 1;
            EXPECT_FALSE(kept) << "the outer shell faces away from every eye inside";
        } else {
            inside += 1;
            EXPECT_TRUE(kept) << "a wall of the room at " << c.x << " " << c.y << " " << c.z;
        }
    }
    EXPECT_EQ(sign, 2);
    EXPECT_EQ(hidden, 2);
    EXPECT_GT(shell, 50);
    EXPECT_EQ(inside, 18);
    EXPECT_EQ(r.kept, inside + sign);

    // What the cut mesh draws is exactly what was kept, in the sub-meshes it came from.
    eng::MeshPtr cut = CockpitCut::Keep(*room, r.seen, "Room (cockpit)");
    EXPECT_EQ(cut->subMeshCount(), room->subMeshCount());
    EXPECT_EQ(cut->indexCount(), 3 * r.kept);
    auto [met, missing] = RaysAllKept(faces, FacesOf(*cut), RoomEyes, RoomReach, 4000, 11);
    EXPECT_GE(met, 20);
    EXPECT_EQ(missing, 0);
}

TEST(CockpitCut, AProbeIsSeenOnlyWhereAnEyeCanSeeIt) {
    eng::MeshPtr room = Room();
    CockpitCut::Settings st;
    st.clipReach = RoomReach;
    auto probe = [](Vec3 at, int group) {
        return CockpitCut::Probe{at + Vec3(-0.1f, -0.1f, 0), at + Vec3(0.1f, -0.1f, 0), at + Vec3(0, 0.1f, 0), group};
    };
    // Each group on its own: out through the window, above the ceiling, beyond the left wall.
    const std::vector<CockpitCut::Probe> three = {probe({0.35f, 0, 4}, 0), probe({0, 1.5f, 1.5f}, 1),
                                                  probe({-1.6f, 0, 0}, 2), probe({-1.6f, 0, 4}, 2)};
    EXPECT_EQ(CockpitCut::Visible(*room, RoomEyes, three, st).probesSeen, 1u);
    // Nearer than the reach a wall hides nothing: the camera's near plane may cut it away.
    const std::vector<CockpitCut::Probe> outside = {{{1.1f, -0.2f, -0.2f}, {1.1f, 0.2f, -0.2f}, {1.1f, 0, 0.2f}}};
    EXPECT_FALSE(CockpitCut::Visible(*room, RoomEyes, outside, st).probesSeen != 0);
    st.clipReach = 1.2f;
    EXPECT_TRUE(CockpitCut::Visible(*room, RoomEyes, outside, st).probesSeen != 0);
}

class CockpitCutCarTest : public EngineTest {};

TEST_F(CockpitCutCarTest, EveryCarKeepsAllARayFromThePassengersReachMeets) {
    const CarCatalog& cat = CarsCatalog();
    for (size_t i = 0; i < cat.cars.size(); ++i) {
        const CarDef& def = cat.cars[i];
        ASSERT_TRUE(def.cockpitBody) << def.id;
        const CockpitBody* cut = def.cockpitBody(true);
        ASSERT_NE(cut, nullptr);
        eng::GameObject* body = def.bodyModel(nullptr);
        ASSERT_NE(body, nullptr);
        const eng::Mesh& whole = *body->GetComponent<eng::MeshFilter>()->sharedMesh;
        EXPECT_LT(cut->mesh->indexCount(), whole.indexCount() * 3 / 4) << def.id << ": the cut drops much of the body";
        EXPECT_GT(cut->mesh->indexCount(), 0) << def.id;
        ASSERT_FALSE(cut->reaches.empty());
        for (const EyeReach& reach : cut->reaches) {
            EXPECT_TRUE(reach.eyes.Contains(def.passengerEye)) << def.id;
            auto [met, missing] =
                RaysAllKept(FacesOf(whole), FacesOf(*cut->mesh), reach.eyes, reach.clip, 1500, 100 + uint32_t(i));
            EXPECT_GT(met, 200) << def.id;
            EXPECT_EQ(missing, 0) << def.id << ": a surface a ray from the seat meets is missing";
        }
        eng::Destroy(body);
    }
}

} // namespace
