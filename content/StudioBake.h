#pragma once
// The garage studio's light, worked out once when the set is built and kept in its
// vertex colours: the set is drawn unlit (no light loop, no shadow taps per pixel),
// so only the car and the sister on the turntable pay for real-time light.
#include "engine/core/Math.h"
#include <functional>
#include <string>
#include <vector>

namespace eng {
class GameObject;
class Transform;
} // namespace eng

namespace Tovrin::Studio {

// A light of the studio, in the studio's own space (floor at y = 0, the turntable's axis
// through the origin). Its light falls off as 1 / (1 + (d / reach)^2); a light with a
// facing only shines into the half space in front of it, softly.
struct Lamp {
    eng::Vec3 at;
    eng::Vec3 color; // linear, times intensity
    float reach = 4.f;
    eng::Vec3 facing{0.f};
};

struct Rig {
    eng::Vec3 ambient{0.05f, 0.055f, 0.07f};
    eng::Vec3 sky{0.03f, 0.035f, 0.05f}; // extra on surfaces facing up
    std::vector<Lamp> lamps;
    // The soft lights that go round with the turntable, as the floor sees them on
    // average: a pool of light about the axis.
    eng::Vec3 poolColor{0.f};
    float poolRadius = 9.f;

    // The light reaching a point with the given normal (linear).
    eng::Vec3 At(const eng::Vec3& p, const eng::Vec3& n) const;
    // The same averaged over a turn about the axis: what a part that turns with the
    // turntable may keep without showing where it stood when it was baked.
    eng::Vec3 Around(const eng::Vec3& p, const eng::Vec3& n) const;
};

// A paint given as the colour seen in full light (gamma-encoded, as the kit's paints).
eng::Vec3 Albedo(const eng::Color& paint);

// Geometry with baked colours, in the studio's space, made into one unlit renderer.
class Mesher {
public:
    // What each vertex gets: the light at (point, normal), or a fixed glow when set.
    using LightFn = std::function<eng::Vec3(const eng::Vec3& p, const eng::Vec3& n)>;
    explicit Mesher(LightFn light) : light(std::move(light)) {}

    // A quad a-b-c-d (counter-clockwise seen from its front) split into cols x rows cells.
    void Quad(eng::Vec3 a, eng::Vec3 b, eng::Vec3 c, eng::Vec3 d, const eng::Color& paint, int cols = 1, int rows = 1);
    // A glowing quad: the paint as seen, not lit (light strips, softbox faces).
    void Glow(eng::Vec3 a, eng::Vec3 b, eng::Vec3 c, eng::Vec3 d, const eng::Color& paint);
    // A box of the given size at a point, turned by yaw degrees about the vertical; the
    // bottom face is left out (nothing in the studio is seen from below).
    void Box(eng::Vec3 centre, eng::Vec3 size, float yaw, const eng::Color& paint);
    // An upright cylinder's side and top (centre of its foot, radius, height).
    void Post(eng::Vec3 foot, float radius, float height, const eng::Color& paint, int segments = 10);
    // A flat ring facing up at height y between two radii, `paint(r)` giving the paint
    // at a radius; rings of vertices at the given radii (sorted, two close radii make
    // a crisp edge).
    void Annulus(float y, const std::vector<float>& radii, int segments,
                 const std::function<eng::Color(float r)>& paint);
    // The outward side of an upright cylinder band between two heights (glowing: the
    // paint as seen, not lit).
    void Band(float radius, float y0, float y1, int segments, const eng::Color& paint, bool glow = false);
    // Per vertex darkening (1 = none) applied after the light: contact shadows.
    std::function<float(const eng::Vec3& p)> occlusion;

    int Triangles() const { return int(indices.size() / 3); }
    // The renderer: an object under parent at the studio's origin (world position
    // origin), drawn unlit, without fog, casting and receiving no shadows.
    eng::GameObject* Build(const std::string& name, eng::Transform* parent, const eng::Vec3& origin);

private:
    void Vertex(const eng::Vec3& p, const eng::Vec3& n, const eng::Vec3& albedo, bool glow);
    LightFn light;
    std::vector<eng::Vec3> vertices, normals;
    std::vector<eng::Color> colors;
    std::vector<uint32_t> indices;
};

} // namespace Tovrin::Studio
