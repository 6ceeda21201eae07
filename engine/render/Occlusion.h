#pragma once
#include "engine/core/Math.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"
#include <array>
#include <cstdint>
#include <vector>

namespace eng {

// A coarse depth picture of the biggest boxes in view, drawn on the CPU each frame, that
// tells which objects stand wholly behind them. In a street of buildings most of the town is
// hidden; not sending it to a software rasteriser is the cheapest frame there is.
//
// Conservative: occluders are rasterised at pixel centres only where all three corners lie
// in front of the near plane, objects are tested over their screen rectangle grown by one
// cell, and anything that reaches the near plane counts as visible.
class OcclusionBuffer {
public:
    static constexpr int Width = 128, Height = 72;

    // Starts a frame for this view-projection and eye position (clears the buffer).
    void Begin(const Mat4& viewProj, const Vec3& eye);
    // Draws a box given as a unit cube (-0.5..0.5) under a local-to-world matrix.
    void AddBox(const Mat4& localToWorld);
    // Draws a one-sided square, -0.5..0.5 in local x and z and seen from local +y, under a
    // local-to-world matrix (a ground plane); from behind it hides nothing.
    void AddSquare(const Mat4& localToWorld);
    // True when every point of the world box lies behind what has been drawn.
    bool Hidden(const Bounds& worldBounds) const;
    // True when something has been drawn all over this rectangle of the picture (device
    // coordinates, -1..1): whatever stands at the far plane there cannot be seen.
    bool Covers(float x0, float y0, float x1, float y1) const;
    int occluders() const { return boxes; }

private:
    void Triangle(const Vec4& a, const Vec4& b, const Vec4& c);
    // A flat convex quad (clip-space corners in order): its depth, and the cells it fills.
    void Face(const std::array<Vec4, 4>& corners);
    // Marks the cells wholly inside the quad, clipped to the near and far planes.
    void Solid(const std::array<Vec4, 4>& corners);
    Mat4 vp{1.f};
    Vec3 camPos{0};
    std::vector<float> depth;   // normalised device depth, 1 = nothing drawn
    std::vector<uint8_t> solid; // 1: the whole cell lies inside something drawn
    int boxes = 0, solids = 0;
};

// A box, in the object's own space, that its look fills solid (a house's walls under its
// windows and roof, a car's doors under its window line): drawn into the occlusion buffer
// where the object's renderer stands this frame, so it may ride on a mover. It must lie
// wholly inside what is drawn solid, seen from anywhere, or what shows past it goes missing.
// Plain cubes occlude on their own; this is for merged meshes, which the buffer cannot see
// into. An object may carry several.
class OccluderBox : public Component {
public:
    Bounds box;

    ~OccluderBox() override;
    void OnEnable() override;
    void OnDisable() override;
    static const std::vector<OccluderBox*>& All();

private:
    int registryIndex = -1;
};

} // namespace eng
