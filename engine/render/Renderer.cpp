/*
 * Keeps a list of the enabled renderers and the materials each one draws with. A renderer stores
 * its own place in the list, so enabling and disabling take constant time but do not preserve
 * order. Beside each material is a flag telling whether it is this renderer's private clone, and
 * the two arrays must stay the same length.
 */
#include "engine/render/Renderer.h"

namespace eng {

namespace {
std::vector<Renderer*>& Registry() {
    static std::vector<Renderer*> v;
    return v;
}
} // namespace

Renderer::Renderer() {
    frameCallbacks = false;
    mats.push_back(Material::Default());
    ownMats.push_back(false);
}

Renderer::~Renderer() {
    // Takes a still enabled renderer off the list, which would otherwise keep a dangling pointer.
    if (registryIndex >= 0) OnDisable();
}

const std::vector<Renderer*>& Renderer::All() { return Registry(); }

void Renderer::OnEnable() {
    if (registryIndex >= 0) return;
    registryIndex = int(Registry().size());
    Registry().push_back(this);
}

void Renderer::OnDisable() {
    auto& r = Registry();
    if (registryIndex < 0 || registryIndex >= int(r.size()) || r[size_t(registryIndex)] != this) {
        registryIndex = -1;
        return;
    }
    Renderer* last = r.back();
    // The last entry fills the gap: removing index 1 of 5 moves entry 4 to 1. When this is itself
    // the last, the final reset of its index still holds.
    r[size_t(registryIndex)] = last;
    last->registryIndex = registryIndex;
    r.pop_back();
    registryIndex = -1;
    isVisible = false;
}

void Renderer::SetSharedMaterial(MaterialPtr m) {
    if (mats.empty()) {
        mats.push_back(nullptr);
        ownMats.push_back(false);
    }
    mats[0] = std::move(m);
    ownMats[0] = false;
}

void Renderer::SetSharedMaterials(std::vector<MaterialPtr> m) {
    mats = std::move(m);
    ownMats.assign(mats.size(), false);
}

MaterialPtr Renderer::material() {
    if (mats.empty()) SetSharedMaterial(Material::Default());
    if (!ownMats[0]) {
        // Cloned on first access, so edits affect this renderer alone; later calls return the same
        // clone.
        mats[0] = (mats[0] ? mats[0] : Material::Default())->Clone();
        ownMats[0] = true;
    }
    return mats[0];
}

std::vector<MaterialPtr> Renderer::materials() {
    for (size_t i = 0; i < mats.size(); ++i)
        if (!ownMats[i]) {
            mats[i] = (mats[i] ? mats[i] : Material::Default())->Clone();
            ownMats[i] = true;
        }
    return mats;
}

MaterialPtr Renderer::MaterialFor(int subMesh) const {
    if (mats.empty()) return Material::Default();
    // Parts beyond the list use the last material: with two materials, part 5 gets the second.
    const MaterialPtr& m = mats[size_t(std::min<int>(subMesh, int(mats.size()) - 1))];
    return m ? m : Material::Default();
}

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block) { props = block; }

Bounds Renderer::bounds() {
    Mat4 m;
    Mesh* mesh = RenderMesh(m);
    if (!mesh) return Bounds(transform()->position(), Vec3(0));
    return mesh->bounds().Transformed(m);
}

} // namespace eng
