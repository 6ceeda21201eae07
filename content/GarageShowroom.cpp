// The garage's showroom: a round studio well away from the town square, with a
// dark polished floor, a ring of navy wall panels between warm light strips,
// two softboxes on stands, and the turntable on an amber-lit plinth. The menu's
// camera and preview car move here while the garage is open.
//
// The studio's own lights (the softboxes, the strips, the cool band along the top
// and, on average, the two soft lights that turn with the preview) are baked into
// the set's vertex colours and the set is drawn unlit: on a software rasteriser the
// per-pixel light loop over the whole floor and wall cost more than everything
// else in the picture. The real-time lights still light the car and the sister.
#include "content/MenuScene.h"
#include "content/StudioBake.h"
#include "engine/scene/Scene.h"
#include "game/menu/Turntable.h"
#include <cmath>

namespace Tovrin {

using namespace eng;
using Studio::Lamp;
using Studio::Mesher;

namespace {
const Vec3 StudioAt(0.f, 0.f, 160.f);
constexpr float Tau = 6.2831853f;
constexpr int Panels = 36;
constexpr float WallRadius = 16.85f; // the panels' faces
const Color Floor(0.36f, 0.39f, 0.47f);
const Color FloorRing(0.46f, 0.5f, 0.6f);
const Color Plinth(1.f, 0.72f, 0.24f);
const Color PlinthGlow(1.f, 0.66f, 0.2f);
const Color Disc(0.93f, 0.94f, 0.97f);
const Color DiscMark(0.32f, 0.36f, 0.46f);
const Color PanelA(0.3f, 0.38f, 0.62f);
const Color PanelB(0.36f, 0.45f, 0.7f);
const Color Strip(1.f, 0.9f, 0.66f);
const Color Band(0.45f, 0.75f, 1.f);
const Color Skirting(0.3f, 0.5f, 0.72f);
const Color Stand(0.28f, 0.28f, 0.31f);
const Color Softbox(1.f, 0.98f, 0.94f);

Vec3 Around(float angle, float radius, float y = 0.f) {
    return Vec3(std::sin(angle) * radius, y, std::cos(angle) * radius);
}

// The studio's lights, in the studio's space.
Studio::Rig Lights() {
    Studio::Rig rig;
    rig.ambient = Vec3(0.1f, 0.11f, 0.14f);
    rig.sky = Vec3(0.05f, 0.055f, 0.07f);
    for (int side = -1; side <= 1; side += 2) {
        float yaw = side * -60.f * Deg2Rad;
        Vec3 face(std::sin(yaw), 0.f, std::cos(yaw));
        Vec3 at = Vec3(5.2f * side, 3.3f, -2.2f) + face * 0.4f;
        rig.lamps.push_back({at, Vec3(1.f, 0.95f, 0.88f) * 1.6f, 5.5f, face});
    }
    for (int i = 0; i < Panels; ++i) {
        float b = float(i) / Panels * Tau;
        Vec3 in = -Around(b, 1.f);
        for (float y : {1.f, 2.9f, 4.8f})
            rig.lamps.push_back({Around(b, WallRadius - 0.45f, y), Vec3(1.f, 0.82f, 0.55f) * 0.22f, 0.9f, in});
        float mid = (float(i) + 0.5f) / Panels * Tau;
        rig.lamps.push_back(
            {Around(mid, WallRadius - 0.5f, 6.4f), Vec3(0.45f, 0.72f, 1.f) * 0.16f, 1.3f, -Around(mid, 1.f)});
    }
    rig.poolColor = Vec3(0.85f, 0.85f, 0.86f) * 0.55f;
    rig.poolRadius = 9.f;
    return rig;
}

void BuildFloor(Mesher& m) {
    // Vertex rings close enough for the light pools; three segments between strips so
    // that every strip throws the same spot on the floor.
    std::vector<float> radii = {3.55f, 4.1f, 4.79f, 4.81f, 5.4f,  6.2f,  7.2f,  8.4f,      9.6f,
                                10.8f, 12.f, 13.2f, 14.3f, 15.2f, 15.9f, 16.4f, WallRadius};
    m.Annulus(0.f, radii, Panels * 3, [](float r) { return r < 4.8f ? FloorRing : Floor; });
}

void BuildWall(Mesher& m) {
    for (int i = 0; i < Panels; ++i) {
        float b0 = float(i) / Panels * Tau, b1 = float(i + 1) / Panels * Tau;
        // Seen from the middle: left edge at b1, right at b0.
        Vec3 r0 = Around(b1, WallRadius), r1 = Around(b0, WallRadius);
        m.Quad(r0, r1, r1 + Vec3(0, 7.f, 0), r0 + Vec3(0, 7.f, 0), i % 2 ? PanelA : PanelB, 4, 7);
        auto strip = [&](float a, float half, float radius, float y0, float y1, const Color& c) {
            Vec3 side = Vec3(-std::cos(a), 0.f, std::sin(a)) * half; // to the right, seen from the middle
            Vec3 at = Around(a, radius);
            m.Glow(at - side + Vec3(0, y0, 0), at + side + Vec3(0, y0, 0), at + side + Vec3(0, y1, 0),
                   at - side + Vec3(0, y1, 0), c);
        };
        strip(b0, 0.06f, WallRadius - 0.06f, 0.25f, 5.8f, Strip);
        float mid = (float(i) + 0.5f) / Panels * Tau;
        float chord = WallRadius * std::sin(Tau / Panels * 0.5f);
        strip(mid, chord, WallRadius - 0.04f, 6.32f, 6.46f, Band);
        strip(mid, chord, WallRadius - 0.04f, 0.f, 0.22f, Skirting);
    }
}

void BuildStands(Mesher& m) {
    for (int side = -1; side <= 1; side += 2) {
        Vec3 at(5.2f * side, 0.f, -2.2f);
        float yaw = side * -60.f;
        Vec3 face(std::sin(yaw * Deg2Rad), 0.f, std::cos(yaw * Deg2Rad));
        m.Post(at, 0.05f, 3.2f, Stand, 8);
        for (int leg = 0; leg < 3; ++leg) {
            float la = leg * 2.094f;
            m.Box(at + Vec3(std::sin(la) * 0.35f, 0.04f, std::cos(la) * 0.35f), {0.08f, 0.08f, 0.8f}, la * Rad2Deg,
                  Stand);
        }
        m.Box(at + Vec3(0, 3.3f, 0), {1.9f, 1.4f, 0.3f}, yaw, Stand);
        Quat q = math::AngleAxis(yaw, Vec3(0, 1, 0));
        Vec3 c = at + Vec3(0, 3.3f, 0) + face * 0.16f, x = q * Vec3(0.875f, 0, 0), y(0, 0.625f, 0);
        m.Glow(c - x - y, c + x - y, c + x + y, c - x + y, Softbox);
    }
}

void BuildPlinth(Mesher& m) {
    m.Annulus(0.08f, {3.28f, 3.5f, 3.7f}, 96, [](float) { return Plinth; });
    m.Band(3.7f, 0.f, 0.08f, 96, PlinthGlow, true);
}

// The turntable's disc: light averaged over a turn, so that it can turn, and a soft
// darkening under the car where the lights do not reach.
void BuildDisc(Mesher& m) {
    m.occlusion = [](const Vec3& p) {
        float r = std::sqrt(p.x * p.x + p.z * p.z);
        float t = std::clamp((r - 0.9f) / 1.9f, 0.f, 1.f);
        return 0.42f + 0.58f * t * t * (3.f - 2.f * t);
    };
    m.Annulus(0.3f, {0.f, 0.6f, 1.2f, 1.7f, 2.1f, 2.5f, 2.85f, 3.3f}, 64, [](float) { return Disc; });
    m.occlusion = nullptr;
    m.Band(3.3f, 0.08f, 0.3f, 64, Disc);
    for (int i = 0; i < 16; ++i) {
        float a = float(i) / 16.f * Tau;
        Vec3 radial = Around(a, 1.f), tangent(std::cos(a), 0.f, -std::sin(a));
        Vec3 c = radial * 3.05f + Vec3(0, 0.306f, 0);
        Vec3 u = tangent * 0.06f, v = radial * 0.21f;
        m.Quad(c + u - v, c - u - v, c - u + v, c + u + v, DiscMark);
    }
}

} // namespace

void BuildGarageShowroom() {
    GameObject* studio = GameObject::Create("GarageShowroom");
    studio->transform()->SetPosition(StudioAt);
    Transform* s = studio->transform();
    const Studio::Rig rig = Lights();
    auto still = [&rig](const Vec3& p, const Vec3& n) { return rig.At(p, n); };
    auto turning = [&rig](const Vec3& p, const Vec3& n) { return rig.Around(p, n); };

    Mesher floor(still);
    BuildFloor(floor);
    BuildPlinth(floor);
    floor.Build("Floor", s, StudioAt);
    Mesher wall(still);
    BuildWall(wall);
    wall.Build("Wall", s, StudioAt);
    Mesher stands(still);
    BuildStands(stands);
    stands.Build("Softboxes", s, StudioAt);

    // The turntable: its top is where the car stands; marks on the rim show it turning.
    GameObject* table = GameObject::Create("GarageTurntable");
    table->transform()->SetPosition(StudioAt + Vec3(0, 0.3f, 0));
    Mesher disc(turning);
    BuildDisc(disc);
    disc.Build("Disc", table->transform(), StudioAt);
    auto* spin = table->AddComponent<Turntable>();
    spin->spinSpeed = 18.f;
}

} // namespace Tovrin
