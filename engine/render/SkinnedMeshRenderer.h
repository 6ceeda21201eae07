#pragma once
#include "engine/render/Renderer.h"
#include <vector>

namespace eng {

// A mesh deformed by bones (bind poses in the mesh) and by weighted blend shapes.
// Skinning runs on the CPU, so it works headless and BakeMesh is exact.
class SkinnedMeshRenderer : public Renderer {
public:
    MeshPtr sharedMesh;
    // One transform per bind pose; missing bones leave their vertices in the bind pose.
    std::vector<Ref<Transform>> bones;
    Ref<Transform> rootBone;

    // Weights run 0..100 and are clamped there. Out-of-range indices are ignored.
    void SetBlendShapeWeight(int index, float weight);
    float GetBlendShapeWeight(int index) const;
    // -1 when the mesh has no shape of that name.
    int GetBlendShapeIndex(const std::string& name) const;

    // Writes the deformed mesh, in this renderer's local space, into mesh.
    void BakeMesh(Mesh& mesh);

    Mesh* RenderMesh(Mat4& localToWorld) override;

    // Vertices deformed by every renderer since start-up (the benches count a frame's).
    static inline int64_t skinnedVertices = 0;

private:
    // Deformed vertices in world space (or local when there are no bones).
    bool Deform(std::vector<Vec3>& pos, std::vector<Vec3>& nrm, bool& worldSpace);
    uint64_t StateKey() const;
    std::vector<float> weights;
    MeshPtr deformed;
    uint64_t deformedKey = 0;
    const Mesh* deformedSource = nullptr;
    bool deformedWorld = false;
    struct BoneRows {
        float x[4] = {}, y[4] = {}, z[4] = {};
    };
    std::vector<BoneRows> skin; // this frame's bone matrices, kept for their room
};

} // namespace eng
