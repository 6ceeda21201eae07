/*
 * Stores a material as named colours, floats, textures and keywords, plus drawing state derived
 * from its shader's name. The name is sorted into a kind, and the kind decides which defaults are
 * filled in and, for some kinds, the queue, fog, blending and sidedness. The setters count ver up,
 * so a reader that kept the old number can tell that something changed. The shared default
 * materials at the end are built the same way, on first use.
 */
#include "engine/render/Material.h"

namespace eng {

namespace {
// The first match wins, and case matters. Skybox and Toon must start the name, while the unlit
// words may stand anywhere in it: "Toon/Unlit" is Toon, "Particles/Standard Unlit" is Unlit, and
// "Standard" matches nothing and is Lit.
ShaderKind KindOf(const std::string& s) {
    if (s.rfind("Skybox", 0) == 0) return ShaderKind::Sky;
    if (s.rfind("Toon", 0) == 0) return ShaderKind::Toon;
    for (const char* k : {"Unlit", "Sprite", "Particle", "UI"})
        if (s.find(k) != std::string::npos) return ShaderKind::Unlit;
    return ShaderKind::Lit;
}
} // namespace

Material::Material(std::string s) : shaderName(std::move(s)) {
    shaderKind = KindOf(shaderName);
    ApplyShaderDefaults();
}

std::shared_ptr<Material> Material::Create(const std::string& s) { return std::make_shared<Material>(s); }

// The copy starts its own change count at 1, whatever the source had reached, so version numbers
// of the two materials cannot be compared.
std::shared_ptr<Material> Material::Clone() const {
    auto m = std::make_shared<Material>(*this);
    m->name = name + " (Instance)";
    m->ver = 1;
    return m;
}

void Material::SetShader(const std::string& s) {
    shaderName = s;
    shaderKind = KindOf(s);
    ApplyShaderDefaults();
    ++ver;
}

// Fills in only the properties that are absent, so values survive a change of shader. A Lit
// material switched to Toon keeps its _Glossiness of 0.25 instead of taking Toon's 0, but gains
// _OutlineColor and _Outline.
void Material::ApplyShaderDefaults() {
    auto def = [&](const char* k, Color c) {
        if (!colors.count(k)) colors[k] = c;
    };
    auto deff = [&](const char* k, float v) {
        if (!floats.count(k)) floats[k] = v;
    };
    switch (shaderKind) {
    case ShaderKind::Lit:
        def("_Color", Color::White());
        def("_EmissionColor", Color::Black());
        deff("_Glossiness", 0.25f);
        deff("_Cutoff", 0.f);
        break;
    case ShaderKind::Toon:
        def("_Color", Color::White());
        def("_EmissionColor", Color::Black());
        def("_OutlineColor", Color(0.32f, 0.22f, 0.24f));
        deff("_Glossiness", 0.f);
        deff("_Cutoff", 0.f);
        deff("_Outline", 1.f);
        break;
    case ShaderKind::Unlit:
        def("_Color", Color::White());
        deff("_Cutoff", 0.f);
        fog = shaderName.find("UI") == std::string::npos;
        // Decided by the name alone: "Particles/Additive" is drawn in the transparent queue,
        // double-sided, and the next test also makes it additive.
        if (shaderName.find("Sprite") != std::string::npos || shaderName.find("Particle") != std::string::npos ||
            shaderName.find("Transparent") != std::string::npos) {
            renderQueue = RenderQueue::Transparent;
            doubleSided = true;
        }
        if (shaderName.find("Additive") != std::string::npos) blend = Blend::Additive;
        break;
    case ShaderKind::Sky:
        def("_Tint", Color::White());
        deff("_Exposure", 1.f);
        def("_SkyColor", Color(0.28f, 0.52f, 0.90f));
        def("_HorizonColor", Color(0.80f, 0.88f, 0.96f));
        def("_GroundColor", Color(0.46f, 0.46f, 0.44f));
        deff("_SunSize", 0.04f);
        renderQueue = RenderQueue::Background;
        fog = false;
        break;
    }
}

// The blend mode is stored in both cases; turning transparency off returns the material to the
// Geometry queue, whatever queue it was in before.
void Material::SetTransparent(bool on, Blend mode) {
    renderQueue = on ? RenderQueue::Transparent : RenderQueue::Geometry;
    blend = mode;
    ++ver;
}

// Looks the name up among colours, floats and textures; keywords do not count.
bool Material::HasProperty(const std::string& p) const {
    return colors.count(p) || floats.count(p) || textures.count(p);
}

void Material::SetColor(const std::string& p, const Color& c) {
    colors[p] = c;
    ++ver;
}
// An unset name reads as black, as unset floats read as 0 and unset textures as null; use
// HasProperty to tell unset from set. Reading adds no entry.
Color Material::GetColor(const std::string& p) const {
    auto it = colors.find(p);
    return it == colors.end() ? Color::Black() : it->second;
}
void Material::SetFloat(const std::string& p, float v) {
    floats[p] = v;
    ++ver;
}
float Material::GetFloat(const std::string& p) const {
    auto it = floats.find(p);
    return it == floats.end() ? 0.f : it->second;
}
void Material::SetTexture(const std::string& p, TexturePtr t) {
    textures[p] = std::move(t);
    ++ver;
}
TexturePtr Material::GetTexture(const std::string& p) const {
    auto it = textures.find(p);
    return it == textures.end() ? nullptr : it->second;
}

void Material::EnableKeyword(const std::string& k) {
    keywords[k] = true;
    ++ver;
}
// Erases the entry instead of storing false, because IsKeywordEnabled tests only whether the key
// is present.
void Material::DisableKeyword(const std::string& k) {
    keywords.erase(k);
    ++ver;
}
bool Material::IsKeywordEnabled(const std::string& k) const { return keywords.count(k) > 0; }

// Every caller gets the same object, so a change to it shows wherever it is used; take a Clone
// before editing.
const std::shared_ptr<Material>& Material::Default() {
    static auto m = [] {
        auto d = Create("Standard");
        d->name = "Default-Material";
        return d;
    }();
    return m;
}

const std::shared_ptr<Material>& Material::DefaultParticle() {
    static auto m = [] {
        auto d = Create("Particles/Standard Unlit");
        d->name = "Default-Particle";
        d->SetMainTexture(Texture2D::SoftDot());
        return d;
    }();
    return m;
}

const std::shared_ptr<Material>& Material::DefaultSkybox() {
    static auto m = [] {
        auto d = Create("Skybox/Procedural");
        d->name = "Default-Skybox";
        return d;
    }();
    return m;
}

} // namespace eng
