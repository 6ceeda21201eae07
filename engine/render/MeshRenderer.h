#pragma once
#include "engine/render/Renderer.h"
#include "engine/render/MeshFilter.h"

namespace eng {

// Draws the MeshFilter's mesh of the same object with its materials.
class MeshRenderer : public Renderer {
public:
    Mesh* RenderMesh(Mat4& localToWorld) override;

private:
    Ref<MeshFilter> filter;
};

} // namespace eng
