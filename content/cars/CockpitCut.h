#pragma once
// The car as its passenger sees it: of a car's own solid body, only the triangles an eye
// somewhere in a box around the passenger seat can ever see, whichever way it looks. The
// rest (the outer shell's far faces, the panels behind the dashboard, the chassis under
// the floor) costs vertex and fill work every frame and never shows from the seat.
//
// A triangle is kept when it faces some corner of the box (exact for a box: the side of a
// plane is linear in the eye) and when it shows in a cube of views from one of many eye
// points spread through the box. Nearer than clipReach nothing counts as hiding, because
// the camera's near plane may cut it away; what is seen is grown by its neighbours.
// The mesh is taken as one-sided and opaque: it hides what is behind its front faces.
#include "engine/core/Math.h"
#include "engine/render/Mesh.h"
#include <cstdint>
#include <vector>

namespace Tovrin::CockpitCut {

// A triangle that is only looked for, never hides anything (a tyre, where it may turn).
struct Probe {
    eng::Vec3 a, b, c;
    int group = 0; // which thing it belongs to (0..31): each is found or not on its own
};

struct Settings {
    float spacing = 0.12f;   // at most this far between eye points, along each side of the box
    int faceSize = 192;      // pixels along each side of a cube face
    float clipReach = 0.56f; // nearer than this a surface may be cut by the near plane
    int grow = 1;            // rings of neighbours added around what was seen
};

struct Result {
    // One flag per triangle, in the order of mesh.triangles() (sub-meshes one after another).
    std::vector<uint8_t> seen;
    uint32_t probesSeen = 0; // bit g: some probe of group g shows
    int kept = 0;
};

// Which triangles of mesh an eye in eyes (model space) can see, and which probes' groups show.
Result Visible(const eng::Mesh& mesh, const eng::Bounds& eyes, const std::vector<Probe>& probes = {},
               const Settings& settings = {});

// A copy of mesh with only the seen triangles, each sub-mesh keeping its order.
eng::MeshPtr Keep(const eng::Mesh& mesh, const std::vector<uint8_t>& seen, const std::string& name);

} // namespace Tovrin::CockpitCut
