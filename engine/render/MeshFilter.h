#pragma once
#include "engine/scene/Component.h"
#include "engine/render/Mesh.h"

namespace eng {

// Holds the mesh a MeshRenderer on the same object draws.
class MeshFilter : public Component {
public:
    MeshFilter() { frameCallbacks = false; }
    MeshPtr sharedMesh;
    // This object's own copy of the mesh, made on first use (editing it leaves the
    // shared mesh and every other user alone).
    MeshPtr mesh();
    void SetMesh(MeshPtr m) {
        sharedMesh = std::move(m);
        owned = sharedMesh;
    }

private:
    MeshPtr owned;
};

} // namespace eng
