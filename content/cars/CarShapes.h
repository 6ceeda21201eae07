#pragma once
// Smooth shapes the car models are built from: rounded boxes that can be
// tapered and slanted (bodies, cabins, seats), tubes and rings (pillars,
// steering wheels), lathed profiles (tyres, hubs) and flat discs (dials).
// Everything is gathered per material into one mesh with one sub-mesh each.
#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include <functional>
#include <vector>

namespace Tovrin::CarShapes {

// Maps a point of the undeformed shape to where it ends up (model space).
using Deform = std::function<eng::Vec3(const eng::Vec3&)>;

// A shape of a car whose top is narrower and whose front and back lean in:
// at the top (y = y0 + height) x is scaled by topX, the front edge moves back
// by leanFront and the back edge forward by leanBack. Points below y0 stay.
Deform Greenhouse(float y0, float height, float zFront, float zBack, float topX, float leanFront, float leanBack);

class Builder {
public:
    // Starts (or continues) the sub-mesh drawn with mat.
    Builder& Use(const eng::MaterialPtr& mat);

    // A box of size around center whose edges are rounded by radius (clamped to
    // half the smallest side); seg rows per rounded edge.
    void RoundedBox(eng::Vec3 center, eng::Vec3 size, float radius, const Deform& deform = {}, int seg = 3,
                    bool open = false);
    // open: without the bottom face (a cabin's glass has no floor).
    // A closed tube of radius r from a to b with round ends (rings rows each).
    void Tube(eng::Vec3 a, eng::Vec3 b, float r, int sides = 10, int rings = 4);
    // A ring (torus) around axis through center: ring radius R, tube radius r.
    void Ring(eng::Vec3 center, eng::Vec3 axis, float R, float r, int seg = 32, int sides = 10);
    // A surface of revolution about the X axis through center: profile points
    // are (x offset, radius), from one side to the other.
    void Lathe(eng::Vec3 center, const std::vector<eng::Vec2>& profile, int seg = 28);
    // A flat disc of radius r at center, facing `facing` (its normal).
    void Disc(eng::Vec3 center, eng::Vec3 facing, float r, int seg = 28);
    // A thin flat rectangle (w x h) at center facing `facing`, `up` its long side's direction.
    void Plate(eng::Vec3 center, eng::Vec3 facing, eng::Vec3 up, float w, float h);

    // The mesh. Plain opaque colours go into the vertex colours and share two
    // materials (matte and glossy), so that a whole car draws in a few calls.
    eng::MeshPtr Finish(const std::string& name);
    // The finished mesh's materials, one per sub-mesh.
    std::vector<eng::MaterialPtr> Materials() const { return finished; }
    bool Empty() const;

private:
    struct Sub {
        eng::MaterialPtr mat;
        std::vector<uint32_t> idx;
    };
    uint32_t Add(eng::Vec3 p, eng::Vec3 n, eng::Vec2 uv = eng::Vec2(0));
    // Triangles face the way their vertex normals point (the engine's winding).
    void Tri(uint32_t a, uint32_t b, uint32_t c);
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        Tri(a, b, c);
        Tri(a, c, d);
    }
    std::vector<eng::Vec3> v, n;
    std::vector<eng::Vec2> uv;
    std::vector<eng::Color> col;
    std::vector<Sub> subs;
    std::vector<eng::MaterialPtr> finished;
    size_t current = 0;
};

// Each part's triangles reordered nearest the eye first (winding kept): seen from there,
// what stands in front is drawn before what it hides, which the rasteriser then skips.
void NearestFirst(eng::Mesh& mesh, const eng::Vec3& eye);

// Shared materials of the cars: glossy paint, tinted glass (see-through, both
// faces), and the matte trims.
eng::MaterialPtr Paint(const std::string& name, eng::Color c, float gloss = 0.85f);
eng::MaterialPtr Glass();
eng::MaterialPtr Matte(const std::string& name, eng::Color c);
eng::MaterialPtr Glow(const std::string& name, eng::Color c, eng::Color emission);

} // namespace Tovrin::CarShapes
