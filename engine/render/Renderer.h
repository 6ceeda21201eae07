#pragma once
#include "engine/scene/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include <vector>

namespace eng {

enum class ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };

// Base of everything drawn from a mesh with materials (one per sub-mesh).
class Renderer : public Component {
public:
    Renderer();
    ~Renderer() override;

    MaterialPtr sharedMaterial() const { return mats.empty() ? nullptr : mats[0]; }
    void SetSharedMaterial(MaterialPtr m);
    const std::vector<MaterialPtr>& sharedMaterials() const { return mats; }
    void SetSharedMaterials(std::vector<MaterialPtr> m);
    // This renderer's own copy of its first material, made on first use.
    MaterialPtr material();
    // Own copies of every material.
    std::vector<MaterialPtr> materials();
    void SetMaterial(MaterialPtr m) { SetSharedMaterial(std::move(m)); }
    // The material drawn for a sub-mesh (the last one repeats when there are fewer).
    MaterialPtr MaterialFor(int subMesh) const;

    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;
    // Transparent renderers with a higher order draw later.
    int sortingOrder = 0;

    // Per-renderer overrides (_Color, _EmissionColor, _MainTex) that leave the shared material alone.
    void SetPropertyBlock(const MaterialPropertyBlock& block);
    void GetPropertyBlock(MaterialPropertyBlock& block) const { block = props; }
    bool HasPropertyBlock() const { return !props.isEmpty(); }
    const MaterialPropertyBlock& propertyBlock() const { return props; }

    // World-space bounds of what is drawn.
    Bounds bounds();
    // Seen by some camera in the last rendered frame.
    bool isVisible = false;

    // What to draw: the mesh and its local-to-world matrix (null when nothing).
    virtual Mesh* RenderMesh(Mat4& localToWorld) = 0;

    void OnEnable() override;
    void OnDisable() override;

    static const std::vector<Renderer*>& All();

    // Renderer-side caches keyed by transform and mesh versions.
    struct Cache {
        uint64_t tfVersion = 0, meshVersion = 0;
        const Mesh* mesh = nullptr;
        Mat4 world{1.f};
        Bounds worldBounds;
        bool mirrored = false;
        uint64_t movedFrame = 0; // renderer frame of the last transform or mesh change
        bool moved = false;
    };
    Cache cache;

private:
    std::vector<MaterialPtr> mats;
    std::vector<bool> ownMats;
    MaterialPropertyBlock props;
    int registryIndex = -1;
};

} // namespace eng
