#pragma once
// Baked light maps: one top-down map over the town, sampled by the lit shader at each
// surface's world x/z. RGB is the baked light (the day's ambient dimmed by how much of the
// sky each spot sees, and at night the lamps' pools), stored sRGB-encoded at half strength
// so that dark nights keep their gradations and lamp light can reach twice the day's; it
// stands in for the real-time ambient, so that tinting the map re-lights the whole town.
// Alpha is the baked sun visibility, used where the real-time shadows have faded out.
#include "engine/core/Math.h"
#include "engine/render/Texture.h"
#include <string>
#include <vector>

namespace eng {

struct LightmapData {
    Texture2DPtr lightmapColor;
    Texture2DPtr lightmapDir; // carried, not sampled
    Texture2DPtr shadowMask;  // carried, not sampled
};

struct LightmapSettings {
    // The scene's maps; the renderer samples the first one's colour texture.
    static inline std::vector<LightmapData> lightmaps;
    // uv = (world x, world z) * xy + zw.
    static inline Vec4 worldToUV{0, 0, 0, 0};
    static bool Active() { return !lightmaps.empty() && lightmaps[0].lightmapColor; }
    static void Reset() {
        lightmaps.clear();
        worldToUV = Vec4(0);
    }
};

// Re-renders a light map through a named tint program into a render target and back
// into a texture. The only program so far is "Hidden/Tovrin/LightmapTint" (_Tint:
// rgb multiplies the light, alpha the baked sun visibility).
namespace LightmapTint {
constexpr const char* ShaderName = "Hidden/Tovrin/LightmapTint";
bool ShaderExists(const std::string& name);
// Draws source x Lifted(tint) into a linear target of the same size and reads it back into dest
// (which must have the source's size). Without a graphics device the same sum is done
// on the CPU, so that headless runs see the same result. False when sizes differ.
bool Render(const Texture2D& source, const Vec4& tint, Texture2D& dest);
// What the program multiplies by: the tint's colour, dark tints lifted part of the way
// back (so night is deep blue rather than black); alpha as given.
inline Vec4 Lifted(const Vec4& t) {
    float lum = 0.299f * t.x + 0.587f * t.y + 0.114f * t.z;
    return {t.x * (2.f - lum), t.y * (2.f - lum), t.z * (2.f - lum), t.w};
}
// The sRGB curve the maps are stored in (as the graphics device decodes it).
float Decode(uint8_t v);
uint8_t Encode(float linear);
// The sum the program does for one 8-bit channel (k from Lifted): colour channels are
// multiplied as light, alpha as a plain number.
uint8_t Channel(uint8_t v, float k, bool alpha);
} // namespace LightmapTint

} // namespace eng
