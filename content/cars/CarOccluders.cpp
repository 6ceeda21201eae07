#include "content/cars/CarOccluders.h"
#include "engine/render/Occlusion.h"
#include "engine/scene/GameObject.h"
#include <algorithm>

namespace Tovrin {

using eng::Bounds;
using eng::Vec3;

namespace {

// A few millimetres inside, against the tessellation's rounding.
constexpr float Inset = 0.005f;

// The inner boxes of a rounded box: it holds the box shrunk by its corner radius on two axes
// and whole along the third (its flat faces are exact, the rounding lies between them).
// `axes` says along which axes (bit 0 = x, 1 = y, 2 = z) a box is kept whole.
void Inner(std::vector<Bounds>& out, Vec3 centre, Vec3 size, float radius, int axes, float topDrop = 0.f) {
    radius = std::min(radius, 0.5f * std::min({size.x, size.y, size.z}));
    for (int axis = 0; axis < 3; ++axis) {
        if (!(axes >> axis & 1)) continue;
        Vec3 s = size - Vec3(2.f * radius + 2.f * Inset);
        s[axis] = size[axis] - 2.f * Inset;
        Vec3 c = centre;
        // A top that falls towards the front: only what stays under its lowest point.
        s.y -= topDrop;
        c.y -= 0.5f * topDrop;
        if (s.x > 0.02f && s.y > 0.02f && s.z > 0.02f) out.push_back(Bounds(c, s));
    }
}

constexpr int X = 1, Y = 2, Z = 4;

} // namespace

std::vector<Bounds> BodyOccluderBoxes(const BodyMeasures& o) {
    std::vector<Bounds> out;
    const float W = o.width, hz = o.length * 0.5f;
    // The chassis up to the door sills, under the floor (and the tyres inside it).
    Inner(out, {0, (o.bottom + o.sill) * 0.5f, 0}, {W, o.sill - o.bottom, o.length}, o.radius * 0.8f, X | Y);
    // The doors up to the window line.
    for (float sx : {-1.f, 1.f})
        Inner(out, {sx * (W * 0.5f - 0.07f), (o.sill - 0.1f + o.belt) * 0.5f, (o.cabinBack + o.cabinFront) * 0.5f},
              {0.14f, o.belt - o.sill + 0.1f, o.cabinFront - o.cabinBack + 0.1f}, 0.06f, X);
    // The dashboard under the windscreen.
    const float dashTop = o.belt + 0.03f;
    Inner(out, {0, (o.sill + dashTop) * 0.5f, o.dashZ + 0.22f}, {W - 0.22f, dashTop - o.sill, 0.44f}, 0.08f, Y | Z);
    // The hood, up to where it has fallen at the front.
    const float noseBack = o.cabinFront - 0.2f;
    Inner(out, {0, (o.sill - 0.15f + o.belt) * 0.5f, (noseBack + hz) * 0.5f},
          {W, o.belt - o.sill + 0.15f, hz - noseBack}, o.radius, Y, o.noseDrop);
    if (o.tail) {
        const float tailFront = o.cabinBack + 0.2f;
        Inner(out, {0, (o.sill - 0.15f + o.rearTop) * 0.5f, (tailFront - hz) * 0.5f},
              {W, o.rearTop - o.sill + 0.15f, hz + tailFront}, o.radius, Y);
    }
    // The roof panel on top of the glass.
    const float topW = (W - 0.12f) * o.topX, front = o.cabinFront - o.leanFront, back = o.cabinBack + o.leanBack;
    if (o.domedRoof)
        Inner(out, {0, o.roof - 0.09f, (front + back) * 0.5f}, {topW + 0.1f, 0.2f, front - back + 0.2f}, 0.1f, Y);
    else Inner(out, {0, o.roof - 0.035f, (front + back) * 0.5f}, {topW + 0.04f, 0.08f, front - back + 0.06f}, 0.04f, Y);
    return out;
}

void AddBodyOccluders(eng::GameObject* body, const BodyMeasures& m) {
    for (const Bounds& b : BodyOccluderBoxes(m)) body->AddComponent<eng::OccluderBox>()->box = b;
}

} // namespace Tovrin
