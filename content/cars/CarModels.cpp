// The nine garage cars. Every car is one outline (length, width, heights of
// sill, belt line and roof, where the cabin starts and ends, how far the
// windscreen and rear window lean) plus a few pieces of its own (a wing, a
// load bed, round fenders, a spare wheel). The body and the glass are built
// once per car and shared by every instance.
#include "content/cars/CarOccluders.h"
#include "content/cars/CarShapes.h"
#include "content/cars/Cars.h"
#include "content/cars/CockpitCut.h"
#include "game/car/CockpitCamera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include <algorithm>
#include <chrono>
#include <future>
#include <memory>

namespace Tovrin {

using eng::Color;
using eng::Vec2;
using eng::Vec3;
namespace S = CarShapes;

namespace {

enum class Kind { Hatchback, Sedan, Sports, Beetle, Jeep, Van, Pickup, Mini, Racer };

struct Outline {
    const char* id;
    const char* name;
    Kind kind;
    Color paint, accent, seat;
    float length, width;
    float bottom, sill, belt, roof;  // heights: underside, door sill, window line, roof top
    float cabinBack, cabinFront;     // z of the glass at the belt line
    float topX, leanFront, leanBack; // cabin taper and window lean
    float rearTop;                   // height of the deck behind the cabin
    float radius;                    // body corner rounding
    float axle;                      // half the wheel base
    float wheelScale;
    int speed, handling;
};

// Names and colours follow the garage's table; the bodies are nine different toys.
// One car a row pair, so that a column reads down the table: kept out of the formatter.
// clang-format off
const Outline Outlines[] = {
    {"red_rocket", "Red Rocket", Kind::Hatchback, {0.86f, 0.1f, 0.12f}, {0.95f, 0.95f, 0.95f}, {0.25f, 0.25f, 0.3f},
     3.8f, 1.78f, 0.3f, 0.62f, 0.98f, 1.56f, -1.55f, 0.55f, 0.86f, 0.55f, 0.12f, 0.98f, 0.22f, 1.25f, 1.f, 2, 3},
    {"blue_wave", "Blue Wave", Kind::Sedan, {0.12f, 0.38f, 0.86f}, {0.85f, 0.88f, 0.92f}, {0.82f, 0.78f, 0.7f},
     4.4f, 1.82f, 0.3f, 0.62f, 0.98f, 1.52f, -1.05f, 0.72f, 0.84f, 0.6f, 0.45f, 1.02f, 0.2f, 1.42f, 1.f, 3, 3},
    {"golden_bolt", "Golden Bolt", Kind::Sports, {0.98f, 0.76f, 0.06f}, {0.1f, 0.1f, 0.12f}, {0.1f, 0.1f, 0.12f},
     4.35f, 1.96f, 0.22f, 0.5f, 0.8f, 1.3f, -0.95f, 0.55f, 0.78f, 0.55f, 0.35f, 0.86f, 0.18f, 1.38f, 1.f, 5, 4},
    {"pink_bubble", "Pink Bubble", Kind::Beetle, {0.98f, 0.5f, 0.72f}, {0.98f, 0.94f, 0.96f}, {0.98f, 0.94f, 0.9f},
     3.9f, 1.72f, 0.32f, 0.62f, 0.95f, 1.6f, -1.1f, 0.5f, 0.72f, 0.5f, 0.6f, 0.92f, 0.42f, 1.2f, 0.95f, 2, 4},
    {"neon_viper", "Neon Viper", Kind::Jeep, {0.45f, 0.92f, 0.18f}, {0.14f, 0.15f, 0.16f}, {0.2f, 0.22f, 0.2f},
     3.95f, 1.92f, 0.5f, 0.82f, 1.18f, 1.9f, -1.75f, 0.6f, 0.96f, 0.16f, 0.04f, 1.18f, 0.1f, 1.3f, 1.22f, 3, 3},
    {"purple_storm", "Purple Storm", Kind::Van, {0.52f, 0.24f, 0.78f}, {0.95f, 0.95f, 0.95f}, {0.3f, 0.3f, 0.35f},
     4.7f, 1.96f, 0.34f, 0.66f, 1.08f, 2.1f, -2.25f, 0.95f, 0.95f, 0.55f, 0.06f, 1.08f, 0.26f, 1.6f, 1.05f, 2, 2},
    {"aqua_flash", "Aqua Flash", Kind::Mini, {0.1f, 0.78f, 0.8f}, {0.98f, 0.98f, 0.98f}, {0.2f, 0.22f, 0.26f},
     3.25f, 1.66f, 0.28f, 0.6f, 0.94f, 1.5f, -1.25f, 0.45f, 0.9f, 0.36f, 0.1f, 0.94f, 0.24f, 1.05f, 0.9f, 3, 5},
    {"sunset_fire", "Sunset Fire", Kind::Pickup, {0.98f, 0.45f, 0.1f}, {0.2f, 0.2f, 0.22f}, {0.35f, 0.25f, 0.2f},
     4.85f, 1.96f, 0.45f, 0.8f, 1.12f, 1.84f, -0.45f, 0.88f, 0.94f, 0.45f, 0.03f, 1.12f, 0.16f, 1.65f, 1.15f, 3, 2},
    {"pearl_racer", "Pearl Racer", Kind::Racer, {0.95f, 0.94f, 0.9f}, {0.1f, 0.45f, 0.95f}, {0.1f, 0.3f, 0.75f},
     4.45f, 1.98f, 0.2f, 0.44f, 0.7f, 1.26f, -0.85f, 0.45f, 0.72f, 0.42f, 0.3f, 0.72f, 0.16f, 1.45f, 1.02f, 5, 5},
};
// clang-format on
constexpr int CarCount = int(std::size(Outlines));
constexpr float TyreRadius = 0.36f;

// Where people and the dashboard go in a car of this outline.
struct Cabin {
    float cushion;  // height of the seat cushion's top
    float seatZ;    // z of the front seats' hip point
    float dashZ;    // z of the dashboard's face towards the cabin
    float eyeY;     // the passenger's eye height
    float cabinTop; // inside of the roof
};

Cabin CabinOf(const Outline& o) {
    Cabin c;
    c.cushion = std::max(o.belt - 0.44f, o.bottom + 0.12f);
    c.dashZ = o.cabinFront - 0.14f;
    c.seatZ = c.dashZ - 0.78f;
    c.cabinTop = o.roof - 0.07f;
    c.eyeY = std::min(c.cushion + 0.74f, c.cabinTop - 0.12f);
    return c;
}

// Front and back x of the glass at the top, after the lean.
float TopFront(const Outline& o) { return o.cabinFront - o.leanFront; }
float TopBack(const Outline& o) { return o.cabinBack + o.leanBack; }

void Seat(S::Builder& b, const eng::MaterialPtr& m, Vec3 at, float width, float backHeight) {
    b.Use(m);
    b.RoundedBox(at + Vec3(0, -0.07f, 0.12f), {width, 0.16f, 0.5f}, 0.07f);
    // Backrest leaning back, and a head rest.
    S::Deform lean = [at](const Vec3& p) { return Vec3(p.x, p.y, p.z - (p.y - at.y) * 0.22f); };
    b.RoundedBox(at + Vec3(0, backHeight * 0.5f, -0.16f), {width, backHeight, 0.14f}, 0.06f, lean);
    if (backHeight > 0.4f)
        b.RoundedBox(at + Vec3(0, backHeight + 0.1f, -0.16f), {width * 0.6f, 0.16f, 0.12f}, 0.05f, lean);
}

// The speedometer face the dash needle turns over: white dial, dark ticks
// every 20 km/h, red past 100, a bezel. Built in dial space (face towards -Z).
void DialFace(S::Builder& b, const Outline& o, const eng::Mat4& place) {
    auto P = [&](Vec3 p) { return Vec3(place * eng::Vec4(p, 1)); };
    auto N = [&](Vec3 n) { return glm::normalize(Vec3(place * eng::Vec4(n, 0))); };
    const float r = 0.085f;
    b.Use(S::Matte("Dial Face", {0.97f, 0.96f, 0.92f}));
    b.Disc(P({0, 0, -0.003f}), N({0, 0, -1}), r);
    b.Use(S::Paint("Bezel " + std::string(o.id), o.accent, 0.9f));
    b.Ring(P({0, 0, -0.004f}), N({0, 0, -1}), r + 0.006f, 0.008f, 32, 6);
    for (int kmh = 0; kmh <= 120; kmh += 10) {
        float deg = 125.f - 250.f * std::min(kmh / 3.6f / 35.f, 1.f);
        float a = (deg + 90.f) * eng::Deg2Rad;
        Vec3 dir(std::cos(a), std::sin(a), 0);
        bool major = kmh % 20 == 0;
        b.Use(kmh > 100 ? S::Matte("Dial Red", {0.9f, 0.1f, 0.08f}) : S::Matte("Dial Tick", {0.08f, 0.08f, 0.1f}));
        float len = major ? 0.024f : 0.012f;
        b.Plate(P(dir * (r - 0.006f - len * 0.5f) + Vec3(0, 0, -0.005f)), N({0, 0, -1}), N(dir),
                major ? 0.006f : 0.004f, len);
    }
    b.Use(S::Matte("Dial Tick", {0.08f, 0.08f, 0.1f}));
    b.Disc(P({0, 0, -0.016f}), N({0, 0, -1}), 0.011f, 16);
}

struct BodyMeshes {
    eng::MeshPtr body, glass;
    std::vector<eng::MaterialPtr> bodyMats, glassMats;
};

// Where the passenger's eye sits in the car (the cockpit camera's seat).
Vec3 PassengerEye(const Cabin& c) { return {0.42f, c.eyeY, c.seatZ + 0.1f}; }

BodyMeshes BuildBody(const Outline& o) {
    const Cabin cab = CabinOf(o);
    S::Builder b;
    auto paint = S::Paint(std::string(o.name) + " Paint", o.paint, 0.85f);
    auto accent = S::Paint(std::string(o.name) + " Accent", o.accent, 0.7f);
    auto trim = S::Matte("Car Trim", {0.12f, 0.12f, 0.13f});
    auto inside = S::Matte("Car Inside", {0.24f, 0.24f, 0.27f});
    auto seat = S::Matte(std::string(o.name) + " Seat", o.seat);
    auto chrome = S::Paint("Car Chrome", {0.82f, 0.84f, 0.88f}, 0.95f);
    const float L = o.length, W = o.width, hz = L * 0.5f;
    const bool round = o.kind == Kind::Beetle;

    // Chassis: the whole length up to the door sills.
    b.Use(paint);
    b.RoundedBox({0, (o.bottom + o.sill) * 0.5f, 0}, {W, o.sill - o.bottom, L}, o.radius * 0.8f);
    // Rocker panels between the wheels, low enough to hide the sister's feet.
    {
        float low = std::max(o.bottom - 0.2f, 0.08f), reach = o.axle - 0.42f * o.wheelScale;
        b.Use(S::Paint(std::string(o.name) + " Lower", Color(o.paint.r * 0.55f, o.paint.g * 0.55f, o.paint.b * 0.55f),
                       0.4f));
        b.RoundedBox({0, (low + o.sill) * 0.5f, 0}, {W - 0.26f, o.sill - low, 2 * reach}, 0.06f);
        b.Use(paint);
    }
    // Nose (hood) in front of the cabin, up to the belt line, falling a little to the front.
    float noseBack = o.cabinFront - 0.2f;
    S::Deform noseDrop = [=](const Vec3& p) {
        float t = eng::math::Clamp01((p.z - noseBack) / std::max(hz - noseBack, 0.1f));
        float drop = (o.kind == Kind::Sports || o.kind == Kind::Racer ? 0.2f : round ? 0.22f : 0.08f) * t * t;
        return Vec3(p.x, p.y - drop * eng::math::Clamp01((p.y - o.sill + 0.1f) / 0.4f), p.z);
    };
    b.RoundedBox({0, (o.sill - 0.15f + o.belt) * 0.5f, (noseBack + hz) * 0.5f},
                 {W, o.belt - o.sill + 0.15f, hz - noseBack}, o.radius, noseDrop);
    // Tail behind the cabin (the pickup's bed is built below instead).
    float tailFront = o.cabinBack + 0.2f;
    if (o.kind != Kind::Pickup)
        b.RoundedBox({0, (o.sill - 0.15f + o.rearTop) * 0.5f, (tailFront - hz) * 0.5f},
                     {W, o.rearTop - o.sill + 0.15f, hz + tailFront}, o.radius);
    // Doors: the cabin's sides up to the belt line.
    for (float sx : {-1.f, 1.f})
        b.RoundedBox({sx * (W * 0.5f - 0.07f), (o.sill - 0.1f + o.belt) * 0.5f, (o.cabinBack + o.cabinFront) * 0.5f},
                     {0.14f, o.belt - o.sill + 0.1f, o.cabinFront - o.cabinBack + 0.1f}, 0.06f);
    // Roof, on the top of the glass.
    float topW = (W - 0.12f) * o.topX;
    if (round) // a domed roof
        b.RoundedBox({0, o.roof - 0.09f, (TopFront(o) + TopBack(o)) * 0.5f},
                     {topW + 0.1f, 0.2f, TopFront(o) - TopBack(o) + 0.2f}, 0.1f);
    else
        b.RoundedBox({0, o.roof - 0.035f, (TopFront(o) + TopBack(o)) * 0.5f},
                     {topW + 0.04f, 0.08f, TopFront(o) - TopBack(o) + 0.06f}, 0.04f);
    // Pillars along the glass corners.
    for (float sx : {-1.f, 1.f}) {
        float xb = sx * (W - 0.12f) * 0.5f, xt = sx * topW * 0.5f;
        b.Tube({xb, o.belt, o.cabinFront}, {xt, o.roof - 0.04f, TopFront(o)}, 0.04f);
        b.Tube({xb, o.belt, o.cabinBack}, {xt, o.roof - 0.04f, TopBack(o)}, 0.05f);
        if (o.cabinFront - o.cabinBack > 1.6f) {
            float zm = cab.seatZ - 0.35f;
            b.Tube({xb, o.belt, zm}, {xt, o.roof - 0.04f, zm}, 0.035f);
        }
    }

    // Bumpers, grille and lights.
    b.Use(o.kind == Kind::Racer || o.kind == Kind::Sports ? trim : chrome);
    for (float sz : {-1.f, 1.f})
        b.RoundedBox({0, o.bottom + 0.14f, sz * (hz - 0.02f)}, {W + 0.04f, 0.2f, 0.16f}, 0.08f);
    b.Use(trim);
    b.RoundedBox({0, o.sill - 0.02f, hz - 0.04f}, {W * 0.42f, 0.16f, 0.06f}, 0.03f);
    b.Use(S::Glow("Headlight", {1, 0.98f, 0.9f}, {0.7f, 0.68f, 0.55f}));
    for (float sx : {-1.f, 1.f}) {
        if (round) // bug eyes on the front fenders
            b.Disc({sx * (W * 0.5f - 0.1f), TyreRadius * o.wheelScale + 0.24f, o.axle + 0.495f}, {0, 0.25f, 1}, 0.13f);
        else if (o.kind == Kind::Sports || o.kind == Kind::Racer) // low in the sloping nose
            b.Disc({sx * (W * 0.5f - 0.34f), o.sill + 0.01f, hz + 0.012f}, {0, 0.2f, 1}, 0.1f);
        else b.Disc({sx * (W * 0.5f - 0.3f), o.sill + 0.04f, hz + 0.01f}, {0, 0, 1}, 0.12f);
    }
    b.Use(S::Glow("Tail Light", {0.9f, 0.1f, 0.1f}, {0.5f, 0.02f, 0.02f}));
    for (float sx : {-1.f, 1.f})
        b.Plate({sx * (W * 0.5f - 0.22f), o.sill + 0.08f, -hz - 0.01f}, {0, 0, -1}, {0, 1, 0}, 0.26f, 0.12f);
    // Door handles and mirrors.
    b.Use(accent);
    for (float sx : {-1.f, 1.f}) {
        b.RoundedBox({sx * (W * 0.5f + 0.07f), o.belt + 0.04f, o.cabinFront - 0.04f}, {0.12f, 0.08f, 0.05f}, 0.02f);
        b.RoundedBox({sx * (W * 0.5f + 0.005f), o.belt - 0.12f, o.cabinFront - 0.55f}, {0.03f, 0.04f, 0.16f}, 0.012f);
    }

    // Pieces of each kind.
    switch (o.kind) {
    case Kind::Sports:
        b.Use(trim);
        for (float sx : {-1.f, 1.f})
            b.RoundedBox({sx * (W * 0.5f + 0.005f), o.sill + 0.02f, o.cabinBack + 0.1f}, {0.04f, 0.16f, 0.5f}, 0.02f);
        b.Use(paint);
        b.RoundedBox({0, o.rearTop + 0.04f, -hz + 0.18f}, {W * 0.8f, 0.05f, 0.28f}, 0.02f);
        break;
    case Kind::Racer: {
        b.Use(accent);
        // Two racing stripes over nose, roof and tail, and the wing.
        for (float sx : {-0.22f, 0.22f}) {
            b.Plate({sx, o.belt + 0.006f - 0.08f, (noseBack + hz) * 0.5f + 0.1f}, {0, 1, 0}, {0, 0, 1}, 0.16f,
                    hz - noseBack - 0.3f);
            b.Plate({sx, o.roof + 0.006f, (TopFront(o) + TopBack(o)) * 0.5f}, {0, 1, 0}, {0, 0, 1}, 0.16f,
                    TopFront(o) - TopBack(o));
        }
        b.RoundedBox({0, o.rearTop + 0.34f, -hz + 0.2f}, {W * 0.95f, 0.05f, 0.34f}, 0.02f);
        b.Use(trim);
        for (float sx : {-0.6f, 0.6f}) b.RoundedBox({sx, o.rearTop + 0.16f, -hz + 0.22f}, {0.06f, 0.34f, 0.12f}, 0.02f);
        // Number roundels on the doors.
        for (float sx : {-1.f, 1.f}) {
            Vec3 at(sx * (W * 0.5f + 0.001f), (o.sill + o.belt) * 0.5f, 0.4f);
            b.Use(accent);
            b.Disc(at, {sx, 0, 0}, 0.17f);
            b.Use(S::Matte("Roundel", {0.98f, 0.98f, 0.98f}));
            b.Disc(at + Vec3(sx * 0.002f, 0, 0), {sx, 0, 0}, 0.12f);
            b.Use(trim);
            b.Plate(at + Vec3(sx * 0.004f, 0, 0), {sx, 0, 0}, {0, 1, 0}, 0.04f, 0.16f);
        }
        break;
    }
    case Kind::Beetle:
        // Round fenders over every wheel.
        b.Use(paint);
        for (float sx : {-1.f, 1.f})
            for (float az : {o.axle, -o.axle})
                b.RoundedBox({sx * (W * 0.5f - 0.1f), TyreRadius * o.wheelScale + 0.2f, az}, {0.42f, 0.42f, 0.98f},
                             0.19f);
        break;
    case Kind::Jeep:
        // Spare wheel on the tail, a snorkel-black grille, chunky fenders.
        b.Use(trim);
        b.Ring({0, o.rearTop - 0.12f, -hz - 0.14f}, {0, 0, 1}, 0.27f, 0.1f, 24, 8);
        b.Use(chrome);
        b.Disc({0, o.rearTop - 0.12f, -hz - 0.2f}, {0, 0, -1}, 0.19f);
        b.Use(trim);
        for (float sx : {-1.f, 1.f})
            for (float az : {o.axle, -o.axle})
                b.RoundedBox({sx * (W * 0.5f - 0.02f), TyreRadius * o.wheelScale + 0.36f, az}, {0.2f, 0.1f, 1.f},
                             0.04f);
        for (int i = 0; i < 5; ++i)
            b.Plate({-0.4f + 0.2f * float(i), o.sill + 0.08f, hz + 0.012f}, {0, 0, 1}, {0, 1, 0}, 0.06f, 0.24f);
        break;
    case Kind::Van: {
        // Solid load box behind the second row, under the same outline as the glass.
        b.Use(paint);
        float h = o.roof - o.belt, len = 1.15f;
        b.RoundedBox({0, o.belt + h * 0.5f - 0.04f, o.cabinBack + len * 0.5f - 0.03f}, {W - 0.06f, h + 0.02f, len},
                     0.1f, S::Greenhouse(o.belt, h, o.cabinFront, o.cabinBack, o.topX, o.leanFront, o.leanBack));
        // A side stripe along the whole van.
        b.Use(accent);
        for (float sx : {-1.f, 1.f})
            b.Plate({sx * (W * 0.5f + 0.002f), o.sill + 0.14f, -0.2f}, {sx, 0, 0}, {0, 0, 1}, 0.12f, L * 0.8f);
        break;
    }
    case Kind::Pickup: {
        // The load bed: floor and three walls.
        float bedFront = o.cabinBack + 0.05f, bedLen = hz + bedFront;
        float bedZ = (bedFront - hz) * 0.5f;
        b.Use(paint);
        for (float sx : {-1.f, 1.f})
            b.RoundedBox({sx * (W * 0.5f - 0.06f), (o.sill - 0.1f + o.rearTop) * 0.5f, bedZ},
                         {0.12f, o.rearTop - o.sill + 0.1f, bedLen}, 0.05f);
        b.RoundedBox({0, (o.sill - 0.1f + o.rearTop) * 0.5f, -hz + 0.08f}, {W, o.rearTop - o.sill + 0.1f, 0.16f},
                     0.06f);
        b.RoundedBox({0, (o.sill - 0.1f + o.rearTop) * 0.5f, bedFront - 0.05f}, {W, o.rearTop - o.sill + 0.1f, 0.1f},
                     0.04f);
        b.Use(trim);
        b.RoundedBox({0, o.sill + 0.02f, bedZ}, {W - 0.2f, 0.06f, bedLen - 0.2f}, 0.02f);
        break;
    }
    case Kind::Mini:
        // White roof and mirror caps.
        b.Use(accent);
        b.RoundedBox({0, o.roof + 0.005f, (TopFront(o) + TopBack(o)) * 0.5f},
                     {topW + 0.08f, 0.06f, TopFront(o) - TopBack(o) + 0.12f}, 0.03f);
        break;
    case Kind::Hatchback:
        b.Use(accent);
        for (float sx : {-1.f, 1.f})
            b.Plate({sx * (W * 0.5f + 0.002f), o.sill + 0.1f, 0.0f}, {sx, 0, 0}, {0, 0, 1}, 0.08f, L * 0.75f);
        b.Use(trim);
        b.RoundedBox({0, o.roof + 0.02f, TopBack(o) + 0.08f}, {topW * 0.9f, 0.05f, 0.18f}, 0.02f);
        break;
    case Kind::Sedan:
        b.Use(chrome);
        for (float sx : {-1.f, 1.f})
            b.Plate({sx * (W * 0.5f + 0.002f), o.belt - 0.05f, (o.cabinBack + o.cabinFront) * 0.5f}, {sx, 0, 0},
                    {0, 0, 1}, 0.04f, o.cabinFront - o.cabinBack);
        break;
    }

    // Inside: floor, dashboard, seats.
    b.Use(inside);
    b.RoundedBox({0, o.sill - 0.02f, (o.cabinBack + o.cabinFront) * 0.5f},
                 {W - 0.3f, 0.06f, o.cabinFront - o.cabinBack}, 0.02f);
    float dashTop = o.belt + 0.03f;
    b.Use(S::Matte(std::string(o.name) + " Dash", Color::Lerp(o.seat, {0.2f, 0.2f, 0.22f}, 0.6f)));
    b.RoundedBox({0, (o.sill + dashTop) * 0.5f, cab.dashZ + 0.22f}, {W - 0.22f, dashTop - o.sill, 0.44f}, 0.08f);
    b.Use(trim);
    b.RoundedBox({0, dashTop - 0.01f, cab.dashZ + 0.12f}, {W - 0.4f, 0.04f, 0.22f}, 0.02f);
    auto seatM = S::Matte(std::string(o.name) + " Seat", o.seat);
    for (float sx : {-1.f, 1.f}) Seat(b, seatM, {sx * 0.4f, cab.cushion, cab.seatZ}, 0.5f, 0.62f);
    if (o.kind != Kind::Sports && o.kind != Kind::Racer && o.kind != Kind::Pickup &&
        cab.seatZ - 0.9f > o.cabinBack + 0.15f)
        Seat(b, seatM, {0, cab.cushion, cab.seatZ - 0.95f}, W - 0.5f, 0.55f);

    // The speedometer on the dashboard's face, between the two front seats, tilted back.
    eng::Mat4 place = glm::translate(eng::Mat4(1), Vec3(-0.06f, o.belt + 0.01f, cab.dashZ - 0.005f)) *
                      glm::mat4_cast(eng::math::Euler(25.f, 0, 0));
    b.Use(trim);
    b.RoundedBox({0, 0, 0.03f}, {0.22f, 0.22f, 0.06f}, 0.05f,
                 [place](const Vec3& p) { return Vec3(place * eng::Vec4(p, 1)); });
    DialFace(b, o, place);

    BodyMeshes out;
    out.body = b.Finish(std::string(o.name) + " Body");
    S::NearestFirst(*out.body, PassengerEye(cab));
    out.bodyMats = b.Materials();

    // The glass: one tapered shell from the belt line to the roof, open underneath.
    S::Builder g;
    g.Use(S::Glass());
    float h = o.roof - o.belt;
    g.RoundedBox({0, o.belt + h * 0.5f - 0.02f, (o.cabinBack + o.cabinFront) * 0.5f},
                 {W - 0.12f, h, o.cabinFront - o.cabinBack}, 0.06f,
                 S::Greenhouse(o.belt, h, o.cabinFront, o.cabinBack, o.topX, o.leanFront, o.leanBack), 3, true);
    out.glass = g.Finish(std::string(o.name) + " Glass");
    out.glassMats = g.Materials();
    return out;
}

const BodyMeshes& BodyOf(int i) {
    static std::unique_ptr<BodyMeshes> built[CarCount];
    if (!built[i]) built[i] = std::make_unique<BodyMeshes>(BuildBody(Outlines[i]));
    return *built[i];
}

// A drum a little larger than a tyre at wheel, turned by steer degrees: where the tyre may be.
void TyreStandIn(std::vector<CockpitCut::Probe>& out, Vec3 wheel, float scale, float steer, int group) {
    const float r = TyreRadius * scale * 1.12f, w = 0.15f * scale * 1.2f;
    const eng::Quat turn = eng::math::Euler(0, steer, 0);
    auto at = [&](float x, float a) { return wheel + turn * Vec3(x, r * std::cos(a), r * std::sin(a)); };
    const int seg = 16;
    for (int i = 0; i < seg; ++i) {
        float a0 = 2 * 3.14159265f * float(i) / seg, a1 = 2 * 3.14159265f * float(i + 1) / seg;
        out.push_back({at(-w, a0), at(w, a0), at(w, a1), group});
        out.push_back({at(-w, a0), at(w, a1), at(-w, a1), group});
        for (float x : {-w, w}) out.push_back({wheel + turn * Vec3(x, 0, 0), at(x, a0), at(x, a1), group});
    }
}

// Which of the body's triangles and tyres show from the passenger's reaches (bit k: tyre k).
struct CockpitFound {
    std::vector<uint8_t> seen;
    uint32_t tyres = 0;
};

CockpitFound FindCockpit(const eng::Mesh& body, const std::vector<EyeReach>& reaches,
                         const std::vector<CockpitCut::Probe>& tyres) {
    CockpitFound out;
    for (const EyeReach& r : reaches) {
        CockpitCut::Settings st;
        st.clipReach = r.clip;
        CockpitCut::Result found = CockpitCut::Visible(body, r.eyes, tyres, st);
        if (out.seen.empty()) out.seen = found.seen;
        for (size_t t = 0; t < out.seen.size(); ++t) out.seen[t] |= found.seen[t];
        out.tyres |= found.probesSeen;
    }
    return out;
}

// Half a second of work a car: done on its own thread from the first ask, and kept. Until it
// is done the whole car is drawn.
const CockpitBody* CockpitOf(int i, const CarDef& d, bool wait) {
    struct Work {
        std::future<CockpitFound> job;
        std::unique_ptr<CockpitBody> done;
    };
    static Work work[CarCount];
    Work& w = work[i];
    if (w.done) return w.done.get();
    const BodyMeshes& m = BodyOf(i);
    if (!w.job.valid()) {
        std::vector<CockpitCut::Probe> tyres;
        for (size_t k = 0; k < d.wheels.size() && k < 32; ++k)
            for (float steer = -40.f; steer <= 40.f; steer += k < 2 ? 10.f : 100.f)
                TyreStandIn(tyres, d.wheels[k], d.wheelScale, steer, int(k));
        // The body mesh is built and never changed again: the job only reads it.
        w.job = std::async(std::launch::async, FindCockpit, std::cref(*m.body),
                           CockpitCamera::EyeReaches(d.passengerEye), std::move(tyres));
    }
    if (!wait && w.job.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return nullptr;
    CockpitFound found = w.job.get();
    auto c = std::make_unique<CockpitBody>();
    c->reaches = CockpitCamera::EyeReaches(d.passengerEye);
    c->mesh = CockpitCut::Keep(*m.body, found.seen, m.body->name + " (cockpit)");
    c->materials = m.bodyMats;
    for (size_t k = 0; k < d.wheels.size(); ++k) c->tyresSeen.push_back(k >= 32 || (found.tyres >> k) & 1u);
    w.done = std::move(c);
    return w.done.get();
}

eng::GameObject* Show(const std::string& name, eng::Transform* parent, const eng::MeshPtr& mesh,
                      const std::vector<eng::MaterialPtr>& mats) {
    eng::GameObject* go = eng::GameObject::Create(name, parent);
    go->AddComponent<eng::MeshFilter>()->sharedMesh = mesh;
    go->AddComponent<eng::MeshRenderer>()->SetSharedMaterials(mats);
    return go;
}

eng::GameObject* Body(int i, eng::Transform* parent) {
    const BodyMeshes& m = BodyOf(i);
    eng::GameObject* root = Show("Body", parent, m.body, m.bodyMats);
    const Outline& o = Outlines[i];
    AddBodyOccluders(root, {o.length, o.width, o.bottom, o.sill, o.belt, o.roof, o.cabinBack, o.cabinFront, o.topX,
                            o.leanFront, o.leanBack, o.rearTop, o.radius, CabinOf(o).dashZ,
                            o.kind == Kind::Sports || o.kind == Kind::Racer ? 0.2f
                            : o.kind == Kind::Beetle                        ? 0.22f
                                                                            : 0.08f,
                            o.kind == Kind::Beetle, o.kind != Kind::Pickup});
    eng::GameObject* glass = Show("Glass", root->transform(), m.glass, m.glassMats);
    glass->GetComponent<eng::MeshRenderer>()->shadowCastingMode = eng::ShadowCastingMode::Off;
    return root;
}

// The tyre: rounded rubber with a hub cap and five spokes on each face, so
// that the rolling shows. Axle along X, radius TyreRadius.
eng::MeshPtr BuildTyre(std::vector<eng::MaterialPtr>& mats) {
    S::Builder b;
    const float R = TyreRadius, w = 0.15f, rim = 0.23f;
    b.Use(S::Matte("Tyre Rubber", {0.1f, 0.1f, 0.11f}));
    b.Lathe({0, 0, 0},
            {{-w + 0.01f, rim},
             {-w, rim + 0.03f},
             {-w + 0.005f, R - 0.05f},
             {-w + 0.03f, R - 0.012f},
             {-w + 0.07f, R},
             {w - 0.07f, R},
             {w - 0.03f, R - 0.012f},
             {w - 0.005f, R - 0.05f},
             {w, rim + 0.03f},
             {w - 0.01f, rim}},
            24);
    b.Use(S::Paint("Wheel Rim", {0.86f, 0.87f, 0.9f}, 0.9f));
    for (float s : {-1.f, 1.f}) {
        // A shallow dish facing out on either side.
        std::vector<Vec2> dish =
            s < 0 ? std::vector<Vec2>{{-w + 0.03f, 0.f}, {-w + 0.02f, 0.08f}, {-w + 0.005f, rim + 0.005f}}
                  : std::vector<Vec2>{{w - 0.005f, rim + 0.005f}, {w - 0.02f, 0.08f}, {w - 0.03f, 0.f}};
        b.Lathe({0, 0, 0}, dish, 24);
    }
    b.Use(S::Matte("Wheel Spoke", {0.3f, 0.31f, 0.34f}));
    for (float s : {-1.f, 1.f})
        for (int k = 0; k < 5; ++k) {
            float a = 2 * 3.14159265f * float(k) / 5.f;
            Vec3 dir(0, std::cos(a), std::sin(a));
            float x = s * (w - 0.01f);
            b.Tube(Vec3(x, 0, 0) + dir * 0.05f, Vec3(x - s * 0.01f, 0, 0) + dir * 0.2f, 0.022f, 5, 1);
        }
    b.Use(S::Paint("Wheel Cap", {0.2f, 0.2f, 0.22f}, 0.8f));
    for (float s : {-1.f, 1.f}) b.Disc({s * (w - 0.015f), 0, 0}, {s, 0, 0}, 0.055f, 16);
    eng::MeshPtr mesh = b.Finish("Tyre");
    mats = b.Materials();
    return mesh;
}

eng::MeshPtr BuildSteering(std::vector<eng::MaterialPtr>& mats) {
    S::Builder b;
    // Lying in the XZ plane, the driver on +Y: rim, three spokes, a hub with a badge.
    b.Use(S::Matte("Steering Rubber", {0.13f, 0.13f, 0.15f}));
    b.Ring({0, 0, 0}, {0, 1, 0}, 0.17f, 0.022f, 36, 10);
    for (float deg : {90.f, 210.f, 330.f}) {
        float a = deg * eng::Deg2Rad;
        b.Tube({0.04f * std::cos(a), 0.015f, 0.04f * std::sin(a)}, {0.16f * std::cos(a), 0.f, 0.16f * std::sin(a)},
               0.014f, 6);
    }
    b.RoundedBox({0, 0.02f, 0}, {0.1f, 0.05f, 0.1f}, 0.024f);
    b.Use(S::Paint("Steering Badge", {0.95f, 0.75f, 0.1f}, 0.9f));
    b.Disc({0, 0.046f, 0}, {0, 1, 0}, 0.022f, 16);
    eng::MeshPtr mesh = b.Finish("Steering Wheel");
    mats = b.Materials();
    return mesh;
}

CarCatalog MakeCatalog() {
    CarCatalog cat;
    cat.tyreMesh = BuildTyre(cat.tyreMaterials);
    cat.tyreRadius = TyreRadius;
    cat.lamboIndex = 2;
    cat.trafficTints = {{0.9f, 0.9f, 0.92f}, {0.2f, 0.5f, 0.85f}, {0.85f, 0.25f, 0.2f}, {0.3f, 0.7f, 0.4f}};
    for (int i = 0; i < CarCount; ++i) {
        const Outline& o = Outlines[i];
        const Cabin c = CabinOf(o);
        CarDef d;
        d.id = o.id;
        d.displayName = o.name;
        d.bodyModel = [i](eng::Transform* parent) { return Body(i, parent); };
        d.seatPoint = {-0.4f, c.cushion, c.seatZ};
        d.passengerEye = PassengerEye(c);
        d.cockpitBody = [i](bool wait) { return CockpitOf(i, CarsCatalog().cars[size_t(i)], wait); };
        d.wheelCenter = {-0.4f, c.cushion + 0.4f, c.seatZ + 0.48f};
        d.steeringPitch = -60.f;
        d.steeringMesh = SteeringWheelMesh();
        d.steeringMaterials = SteeringWheelMaterials();
        // Low cars seat a slightly smaller sister, so that less of her has to sink under the roof.
        d.avatarScale = o.kind == Kind::Sports || o.kind == Kind::Racer ? 0.82f : 1.f;
        d.frontAxleZ = o.axle;
        d.rearAxleZ = -o.axle;
        d.wheelScale = o.wheelScale;
        float y = TyreRadius * o.wheelScale, x = o.width * 0.5f - 0.12f;
        d.trackX = x;
        d.wheels = {{-x, y, o.axle}, {x, y, o.axle}, {-x, y, -o.axle}, {x, y, -o.axle}};
        d.cabinTop = c.cabinTop;
        d.cabinLight = (o.kind == Kind::Van || o.kind == Kind::Jeep) ? 1.f : 0.f;
        d.dials = {-0.06f, o.belt + 0.01f, c.dashZ - 0.005f};
        d.dialsTilt = 25.f;
        d.speed = o.speed;
        d.handling = o.handling;
        d.size = {o.width, o.roof, o.length};
        d.exhaust = {0.5f, o.bottom + 0.1f, -o.length * 0.5f};
        d.hornHeight = o.sill;
        cat.cars.push_back(std::move(d));
    }
    return cat;
}

} // namespace

namespace {
struct SteeringModel {
    std::vector<eng::MaterialPtr> mats;
    eng::MeshPtr mesh = BuildSteering(mats);
};
const SteeringModel& Steering() {
    static const SteeringModel m;
    return m;
}
} // namespace

eng::MeshPtr SteeringWheelMesh() { return Steering().mesh; }
std::vector<eng::MaterialPtr> SteeringWheelMaterials() { return Steering().mats; }

const CarCatalog& CarsCatalog() {
    static const CarCatalog cat = MakeCatalog();
    return cat;
}

eng::GameObject* CarProp(int index, eng::Transform* parent) {
    const CarCatalog& cat = CarsCatalog();
    const CarDef* d = cat.Get(index);
    if (!d) return nullptr;
    eng::GameObject* body = d->bodyModel(parent);
    for (size_t i = 0; i < d->wheels.size(); ++i) {
        eng::GameObject* w = Show("Wheel_" + std::to_string(i), body->transform(), cat.tyreMesh, cat.tyreMaterials);
        w->transform()->SetLocalPosition(d->wheels[i]);
        w->transform()->SetLocalScale(Vec3(d->wheelScale));
    }
    return body;
}

} // namespace Tovrin
