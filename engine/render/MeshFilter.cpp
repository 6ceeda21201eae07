/*
 * Copies the shared mesh on first request; later calls return that copy until sharedMesh is
 * pointed elsewhere.
 */
#include "engine/render/MeshFilter.h"

namespace eng {

MeshPtr MeshFilter::mesh() {
    if (!sharedMesh) sharedMesh = std::make_shared<Mesh>();
    if (owned != sharedMesh) {
        auto copy = std::make_shared<Mesh>(*sharedMesh);
        copy->name = sharedMesh->name + " Instance";
        sharedMesh = copy;
        owned = copy;
    }
    return sharedMesh;
}

} // namespace eng
