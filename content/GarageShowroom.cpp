// The garage's showroom: a round studio well away from the town square, with a
// dark polished floor, a ring of navy wall panels between warm light strips,
// two softboxes on stands, and the turntable on an amber-lit plinth. The menu's
// camera and preview car move here while the garage is open.
#include "content/CityKit.h"
#include "content/MenuScene.h"
#include "engine/scene/Scene.h"
#include "game/menu/Turntable.h"
#include <cmath>

namespace Tovrin {

using namespace eng;

namespace {
const Vec3 Studio(0.f, 0.f, 160.f);
const Kit::Paint Floor{"Showroom Floor", {0.15f, 0.16f, 0.2f, 1}};
const Kit::Paint FloorRing{"Showroom Floor Ring", {0.22f, 0.24f, 0.3f, 1}};
const Kit::Paint Plinth{"Showroom Plinth", {1.f, 0.72f, 0.24f, 1}};
const Kit::Paint Disc{"Showroom Disc", {0.86f, 0.87f, 0.9f, 1}};
const Kit::Paint DiscMark{"Showroom Disc Mark", {0.32f, 0.36f, 0.46f, 1}};
const Kit::Paint PanelA{"Showroom Panel A", {0.11f, 0.15f, 0.27f, 1}};
const Kit::Paint PanelB{"Showroom Panel B", {0.15f, 0.2f, 0.34f, 1}};
const Kit::Paint Strip{"Showroom Strip", {1.f, 0.9f, 0.66f, 1}};
const Kit::Paint Band{"Showroom Band", {0.45f, 0.75f, 1.f, 1}};
const Kit::Paint Stand{"Showroom Stand", {0.2f, 0.2f, 0.22f, 1}};
const Kit::Paint Softbox{"Showroom Softbox", {1.f, 0.98f, 0.94f, 1}};
} // namespace

void BuildGarageShowroom() {
    GameObject* studio = GameObject::Create("GarageShowroom");
    studio->transform()->SetPosition(Studio);
    Transform* s = studio->transform();
    Kit::Block("Floor", s, Studio + Vec3(0, -0.05f, 0), {26.f, 0.1f, 26.f}, Floor, Kit::Solid::None, 0,
               Kit::Shape::Cylinder);
    Kit::Block("FloorRing", s, Studio + Vec3(0, -0.04f, 0), {9.6f, 0.1f, 9.6f}, FloorRing, Kit::Solid::None, 0,
               Kit::Shape::Cylinder);
    Kit::Block("Plinth", s, Studio + Vec3(0, 0.04f, 0), {7.4f, 0.08f, 7.4f}, Plinth, Kit::Solid::None, 0,
               Kit::Shape::Cylinder);

    // The wall: panels facing the middle with a light strip at every seam and a
    // cool band along the top, in twelve sectors with the outer floor under them:
    // each sector stays out of the preview's soft lights, which then cost nothing there.
    const int panels = 36, sectors = 12;
    const float radius = 17.f;
    for (int k = 0; k < sectors; ++k) {
        float mid = (float(k) + 0.5f) / sectors * 6.2831853f;
        GameObject* sector = GameObject::Create("WallSector", s);
        sector->transform()->SetPosition(Studio + Vec3(std::sin(mid), 0, std::cos(mid)) * radius);
        Transform* w = sector->transform();
        Kit::Block("OuterFloor", w, Studio + Vec3(std::sin(mid), 0, std::cos(mid)) * 15.2f + Vec3(0, -0.05f, 0),
                   {9.6f, 0.1f, 4.6f}, Floor, Kit::Solid::None, mid * 57.29578f);
        for (int j = 0; j < panels / sectors; ++j) {
            int i = k * (panels / sectors) + j;
            float a = (float(i) + 0.5f) / panels * 6.2831853f, yaw = a * 57.29578f;
            Vec3 dir(std::sin(a), 0, std::cos(a));
            Kit::Block("Panel", w, Studio + dir * radius + Vec3(0, 3.5f, 0), {3.f, 7.f, 0.3f}, i % 2 ? PanelA : PanelB,
                       Kit::Solid::None, yaw);
            float b = float(i) / panels * 6.2831853f;
            Vec3 seam(std::sin(b), 0, std::cos(b));
            Kit::Block("Strip", w, Studio + seam * (radius - 0.2f) + Vec3(0, 3.f, 0), {0.12f, 5.6f, 0.1f}, Strip,
                       Kit::Solid::None, b * 57.29578f);
            Kit::Block("Band", w, Studio + dir * (radius - 0.2f) + Vec3(0, 6.4f, 0), {3.f, 0.14f, 0.1f}, Band,
                       Kit::Solid::None, yaw);
            Kit::Block("Skirting", w, Studio + dir * (radius - 0.2f) + Vec3(0, 0.12f, 0), {3.f, 0.24f, 0.1f}, Band,
                       Kit::Solid::None, yaw);
        }
    }

    // Two softboxes on stands, either side of the turntable.
    for (int side = -1; side <= 1; side += 2) {
        Vec3 at = Studio + Vec3(5.2f * side, 0, -2.2f);
        float yaw = side * -60.f;
        Kit::Block("Stand", s, at + Vec3(0, 1.6f, 0), {0.1f, 3.2f, 0.1f}, Stand, Kit::Solid::None, 0, Kit::Shape::Cylinder);
        for (int leg = 0; leg < 3; ++leg) {
            float la = leg * 2.094f;
            Kit::Block("Leg", s, at + Vec3(std::sin(la) * 0.35f, 0.04f, std::cos(la) * 0.35f), {0.08f, 0.08f, 0.8f}, Stand,
                       Kit::Solid::None, la * 57.29578f);
        }
        Kit::Block("SoftboxBack", s, at + Vec3(0, 3.3f, 0), {1.9f, 1.4f, 0.3f}, Stand, Kit::Solid::None, yaw);
        Vec3 face(std::sin(yaw * 0.0174533f), 0, std::cos(yaw * 0.0174533f));
        Kit::Block("Softbox", s, at + face * 0.17f + Vec3(0, 3.3f, 0), {1.75f, 1.25f, 0.06f}, Softbox, Kit::Solid::None,
                   yaw);
    }

    // The turntable: its top is where the car stands; marks on the rim show it turning.
    GameObject* table = GameObject::Create("GarageTurntable");
    Vec3 top = Studio + Vec3(0, 0.3f, 0);
    table->transform()->SetPosition(top);
    Transform* t = table->transform();
    Kit::Block("Disc", t, top + Vec3(0, -0.11f, 0), {6.6f, 0.22f, 6.6f}, Disc, Kit::Solid::None, 0, Kit::Shape::Cylinder);
    for (int i = 0; i < 16; ++i) {
        float a = float(i) / 16.f * 6.2831853f;
        Kit::Block("Mark", t, top + Vec3(std::sin(a) * 3.05f, 0.005f, std::cos(a) * 3.05f), {0.12f, 0.01f, 0.42f},
                   DiscMark, Kit::Solid::None, a * 57.29578f);
    }
    auto* spin = table->AddComponent<Turntable>();
    spin->spinSpeed = 18.f;
}

} // namespace Tovrin
