#pragma once
#include "engine/core/Math.h"
#include "engine/render/Texture.h"
#include <map>
#include <memory>
#include <string>

namespace eng {

// Render queues, as the usual engines number them.
namespace RenderQueue {
constexpr int Background = 1000;
constexpr int Geometry = 2000;
constexpr int AlphaTest = 2450;
constexpr int Transparent = 3000;
constexpr int Overlay = 4000;
} // namespace RenderQueue

// Which built-in program draws a material. Derived from the shader name.
enum class ShaderKind { Lit, Unlit, Sky, Toon };

// Shader names the renderer knows:
//   "Standard" (default; lit: _Color, _MainTex, _EmissionColor, _Glossiness)
//   "Unlit/Color", "Unlit/Texture", "Unlit/Transparent", "Sprites/Default",
//   "Particles/Standard Unlit", "Particles/Additive" (unlit; vertex colour x _Color x _MainTex)
//   "Skybox/Procedural" (_Tint, _Exposure, _SkyColor, _HorizonColor, _GroundColor, _SunSize)
//   "Toon" (lit in bands with a rim; _Color, _MainTex, _EmissionColor, _Outline: outline
//   width, 1 the usual, 0 none; _OutlineColor: the outline as a fraction of the colour)
// Any other name draws lit, except names containing "Unlit", "Sprite", "Particle" or "UI".
class Material {
public:
    explicit Material(std::string shaderName = "Standard");
    Material(const Material& o) = default;
    static std::shared_ptr<Material> Create(const std::string& shaderName = "Standard");
    // A copy with its own properties (what a renderer's material() hands out).
    std::shared_ptr<Material> Clone() const;

    std::string name;
    const std::string& shader() const { return shaderName; }
    void SetShader(const std::string& s);
    ShaderKind kind() const { return shaderKind; }
    // Lit by the sun and lights (the standard and the toon programs).
    bool lit() const { return shaderKind == ShaderKind::Lit || shaderKind == ShaderKind::Toon; }

    // _Color and _MainTex.
    Color color() const { return GetColor("_Color"); }
    void SetColor(const Color& c) { SetColor("_Color", c); }
    TexturePtr mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(TexturePtr t) { SetTexture("_MainTex", std::move(t)); }
    // Tiling and offset of _MainTex.
    Vec2 mainTextureScale{1, 1};
    Vec2 mainTextureOffset{0, 0};

    // Opaque below 2500, transparent (sorted back to front, blended) from 2500.
    int renderQueue = RenderQueue::Geometry;
    bool transparent() const { return renderQueue >= 2500; }
    // Alpha blending, or additive for fire, glows and sparks.
    enum class Blend { Alpha, Additive };
    Blend blend = Blend::Alpha;
    void SetTransparent(bool on, Blend mode = Blend::Alpha);
    // Both faces drawn (leaves, quads seen from behind, sprites).
    bool doubleSided = false;
    bool enableInstancing = true;
    // Receives fog (sky and UI-like overlays do not).
    bool fog = true;

    bool HasProperty(const std::string& prop) const;
    void SetColor(const std::string& prop, const Color& c);
    Color GetColor(const std::string& prop) const;
    void SetVector(const std::string& prop, const Vec4& v) { SetColor(prop, Color(v.x, v.y, v.z, v.w)); }
    Vec4 GetVector(const std::string& prop) const { return GetColor(prop).ToVec4(); }
    void SetFloat(const std::string& prop, float v);
    float GetFloat(const std::string& prop) const;
    void SetInt(const std::string& prop, int v) { SetFloat(prop, float(v)); }
    void SetTexture(const std::string& prop, TexturePtr t);
    TexturePtr GetTexture(const std::string& prop) const;
    // "_EMISSION" turns _EmissionColor on, as the usual standard shader does.
    void EnableKeyword(const std::string& k);
    void DisableKeyword(const std::string& k);
    bool IsKeywordEnabled(const std::string& k) const;

    // Bumped on every change (the renderer caches derived values).
    uint64_t version() const { return ver; }

    // Shared defaults: the lit grey-white of new primitives, the particle sprite, the sky.
    static const std::shared_ptr<Material>& Default();
    static const std::shared_ptr<Material>& DefaultParticle();
    static const std::shared_ptr<Material>& DefaultSkybox();

    // Renderer-owned: values derived from the properties, refreshed when version() changes.
    struct Derived {
        uint64_t version = 0;
        Vec4 color{1}, emission{0}, mainST{1, 1, 0, 0};
        Texture* mainTex = nullptr;
        float cutoff = 0, gloss = 0;
        // Toon outline: width factor (0 none) and colour factor.
        float outline = 0;
        Vec3 outlineColor{0};
    };
    mutable Derived derived;

private:
    void ApplyShaderDefaults();
    std::string shaderName;
    ShaderKind shaderKind = ShaderKind::Lit;
    std::map<std::string, Color> colors;
    std::map<std::string, float> floats;
    std::map<std::string, TexturePtr> textures;
    std::map<std::string, bool> keywords;
    uint64_t ver = 1;
};

using MaterialPtr = std::shared_ptr<Material>;

// Per-renderer overrides that leave the shared material alone (_Color, _EmissionColor,
// _MainTex, floats).
class MaterialPropertyBlock {
public:
    void SetColor(const std::string& prop, const Color& c) {
        colors[prop] = c;
        ++ver;
    }
    void SetFloat(const std::string& prop, float v) {
        floats[prop] = v;
        ++ver;
    }
    void SetTexture(const std::string& prop, TexturePtr t) {
        textures[prop] = std::move(t);
        ++ver;
    }
    bool HasColor(const std::string& prop) const { return colors.count(prop) > 0; }
    Color GetColor(const std::string& prop) const {
        auto it = colors.find(prop);
        return it == colors.end() ? Color::Black() : it->second;
    }
    bool HasFloat(const std::string& prop) const { return floats.count(prop) > 0; }
    float GetFloat(const std::string& prop) const {
        auto it = floats.find(prop);
        return it == floats.end() ? 0.f : it->second;
    }
    TexturePtr GetTexture(const std::string& prop) const {
        auto it = textures.find(prop);
        return it == textures.end() ? nullptr : it->second;
    }
    bool isEmpty() const { return colors.empty() && floats.empty() && textures.empty(); }
    void Clear() {
        colors.clear();
        floats.clear();
        textures.clear();
        ++ver;
    }
    uint64_t version() const { return ver; }

private:
    std::map<std::string, Color> colors;
    std::map<std::string, float> floats;
    std::map<std::string, TexturePtr> textures;
    uint64_t ver = 1;
};

} // namespace eng
