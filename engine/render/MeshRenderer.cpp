/*
 * Looks up the filter until one is found, leaving localToWorld unwritten when there is no mesh.
 */
#include "engine/render/MeshRenderer.h"

namespace eng {

Mesh* MeshRenderer::RenderMesh(Mat4& localToWorld) {
    if (!filter) filter = GetComponent<MeshFilter>();
    if (!filter || !filter->sharedMesh) return nullptr;
    localToWorld = transform()->localToWorldMatrix();
    return filter->sharedMesh.get();
}

} // namespace eng
