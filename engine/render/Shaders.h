#pragma once
// Built-in programs. Sources carry no version line: desktop prefixes "#version 330 core",
// phones "#version 300 es"; everything else stays within what both compile.
// The mesh programs come in two builds: with ALPHA_TEST 1 for cut-out and blended materials,
// and without any discard for plain opaque ones, so that software rasterisers can test and
// write depth before shading.

#include <string>

namespace eng::shaders {

// Everything here is written for software rasterisers first: per-pixel work is what costs,
// so whatever can be worked out per vertex (linear colours, ambient light) is, and the
// per-pixel maths avoids pow().

// Software rasterisers run both sides of every branch, masked, so features a frame does not
// use are left out when the program is built rather than skipped at run time.
struct Features {
    bool alphaTest = false; // discard below the cut-off (cut-out and blended materials)
    bool lights = false;    // point and spot lights
    int shadows = 0;        // 0 none, 1 the sun's shadow map
    int fog = 0;            // 0 off, 1 linear, 2 exponential, 3 exponential squared
    bool texture = true;    // samples the main texture (off for the plain white one)
    bool specular = true;   // sun highlight (off for matte materials)
    bool toon = false;      // light in bands with a rim (the characters' look)
    bool lightmap = false;  // the baked town light map (Lightmap.h); not with toon
    // The light map read per vertex rather than per pixel: for small things drawn large
    // (the car's inside around the camera), whose vertices lie much closer together than
    // the map's texels, so that the picture is the same and the pixels skip a look-up.
    bool vertexLightmap = false;
};

// "#version" and the build's defines, then Common, then the stage's own source.
inline std::string Header(bool gles, const Features& f = {}) {
    auto def = [](const char* name, int v) { return std::string("#define ") + name + " " + std::to_string(v) + "\n"; };
    return std::string(gles ? "#version 300 es\n" : "#version 330 core\n") + def("ALPHA_TEST", f.alphaTest) +
           def("LIGHTS", f.lights) + def("SHADOWS", f.shadows) + def("FOG_MODE", f.fog) + def("TEXTURED", f.texture) +
           def("SPECULAR", f.specular) + def("TOON", f.toon) +
           def("LIGHTMAP", f.lightmap && !f.toon ? (f.vertexLightmap ? 2 : 1) : 0);
}

inline const char* Common = R"(
precision highp float;
precision highp int;
vec3 ToLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
// c^(1/2.2) to within about 1% from three square roots: much cheaper than pow per pixel.
vec3 ToGamma(vec3 c) {
    vec3 s1 = sqrt(max(c, vec3(0.0)));
    vec3 s2 = sqrt(s1);
    vec3 s3 = sqrt(s2);
    return max(0.585122381 * s1 + 0.783140355 * s2 - 0.368262736 * s3, vec3(0.0));
}
uniform vec3 uCamPos;
uniform vec4 uFog;      // linear colour, density
uniform vec4 uFogMode;  // x: mode as FOG_MODE, y: start, z: end
float FogFactor(float d) {
#if FOG_MODE == 1
    return clamp((uFogMode.z - d) / max(uFogMode.z - uFogMode.y, 1e-4), 0.0, 1.0);
#elif FOG_MODE == 2
    return exp2(-1.442695 * uFog.w * d);
#elif FOG_MODE == 3
    float k = uFog.w * d;
    return exp2(-1.442695 * k * k);
#else
    return 1.0;
#endif
}
)";

inline const char* MeshVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aM0;
layout(location = 5) in vec4 aM1;
layout(location = 6) in vec4 aM2;
layout(location = 7) in vec4 aM3;
layout(location = 8) in vec4 aInstColor;
layout(location = 9) in vec4 aInstEmission;
uniform mat4 uViewProj;
uniform vec4 uMainST;
uniform mat4 uShadowMat;
uniform float uShadowNormalOffset;
uniform vec3 uAmbSky;
uniform vec3 uAmbEquator;
uniform vec3 uAmbGround;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;    // linear rgb, alpha
out vec4 vEmission; // linear rgb, w: receives shadows
out vec3 vAmbient;
out vec4 vShadow;
#if LIGHTMAP == 2
uniform sampler2D uLightmap;
uniform vec4 uLightmapST; // world x/z to uv
out vec4 vLightmap;       // rgb: the light as the pixels would add it up, a: baked sun
#endif
void main() {
    mat4 M = mat4(aM0, aM1, aM2, aM3);
    vec4 wp = M * vec4(aPos, 1.0);
    // Inverse-transpose of a rotation-and-scale matrix without the inverse.
    vec3 s = vec3(dot(aM0.xyz, aM0.xyz), dot(aM1.xyz, aM1.xyz), dot(aM2.xyz, aM2.xyz));
    vec3 n = normalize(mat3(M) * (aNormal / max(s, vec3(1e-12))));
    vNormal = n;
    vWorld = wp.xyz;
    vUV = aUV * uMainST.xy + uMainST.zw;
    // Instance colours arrive linear; vertex colours are squared (gamma 2) to stay cheap.
    vColor = vec4(aColor.rgb * aColor.rgb, aColor.a) * aInstColor;
    vEmission = aInstEmission;
    float h = n.y;
    vAmbient = h >= 0.0 ? mix(uAmbEquator, uAmbSky, h) : mix(uAmbEquator, uAmbGround, -h);
    vShadow = uShadowMat * vec4(wp.xyz + n * uShadowNormalOffset, 1.0);
#if LIGHTMAP == 2
    // As LitFS reads it per pixel (see there).
    vLightmap = textureLod(uLightmap, (wp.xz + n.xz * 0.6) * uLightmapST.xy + uLightmapST.zw, 0.0);
    vLightmap.rgb *= 1.6 + 0.4 * abs(n.y);
#endif
    gl_Position = uViewProj * wp;
}
)";

inline const char* LitFS = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in vec4 vEmission;
in vec3 vAmbient;
in vec4 vShadow;
layout(location = 0) out vec4 fragColor;
uniform sampler2D uMainTex;
uniform highp sampler2DShadow uShadowMap;
uniform vec3 uSunDir;    // towards the sun
uniform vec3 uSunColor;  // linear, times intensity
uniform vec4 uShadow;    // on, strength, unused, fade start
uniform float uShadowFadeEnd;
uniform int uLightCount;
uniform vec4 uLightPos[8];   // xyz, 1/range^2
uniform vec4 uLightColor[8]; // linear colour x intensity, w: cos outer (-2 point)
uniform vec4 uLightDir[8];   // spot direction, w: cos inner
uniform float uCutoff;
uniform float uSpecPow;
uniform float uSpecScale;
#if LIGHTMAP == 1
uniform sampler2D uLightmap;
uniform vec4 uLightmapST; // world x/z to uv
#elif LIGHTMAP == 2
in vec4 vLightmap;
#endif
float SunShadow(float dist) {
#if SHADOWS
    float fade = clamp((dist - uShadow.w) / max(uShadowFadeEnd - uShadow.w, 1e-3), 0.0, 1.0);
    vec3 p = vShadow.xyz; // orthographic: w is 1
    // Outside the map, or on a renderer that does not receive shadows: lit.
    if (vEmission.a < 0.5 || p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) fade = 1.0;
    // One hardware-filtered tap (a 2x2 texel footprint): each more costs a software
    // rasteriser about a tenth of the frame.
    float s = texture(uShadowMap, p);
    return mix(1.0 - uShadow.y * (1.0 - s), 1.0, fade);
#else
    return 1.0;
#endif
}
void main() {
#if TEXTURED
    vec4 tex = texture(uMainTex, vUV);
#else
    vec4 tex = vec4(1.0);
#endif
    float alpha = tex.a * vColor.a;
#if ALPHA_TEST
    if (alpha < uCutoff) discard;
#endif
    vec3 albedo = tex.rgb * vColor.rgb;
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 toCam = uCamPos - vWorld;
    float dist = length(toCam);
    float ndl = max(dot(n, uSunDir), 0.0);
    float sh = SunShadow(dist);
#if TOON
    // Two soft-edged steps over the shade; the shade keeps the colour's hue (lifted
    // ambient, a touch warmer) so that skin never goes grey.
    float lit = ndl * sh;
    float ramp = 0.55 * smoothstep(0.02, 0.07, lit) + 0.45 * smoothstep(0.36, 0.44, lit);
    // The lit band shows the colour as it is under bright light: sky and sun together,
    // brought down to white at most; the shade is a fixed share of it.
    vec3 full = vAmbient + uSunColor;
    full /= max(1.0, max(max(full.r, full.g), full.b));
    vec3 diffuse = full * (0.64 + 0.36 * ramp) + vec3(0.03, 0.012, 0.0) * (1.0 - ramp);
    float lum = dot(albedo, vec3(0.3, 0.5, 0.2));
    albedo = mix(albedo, albedo * albedo / max(lum, 1e-3), 0.22 * (1.0 - ramp));
#elif LIGHTMAP
    // Walls read the ground just in front of them and see a little less sky; the map is
    // sRGB (decoded by the sampler) at half strength.
#if LIGHTMAP == 2
    vec4 lm = vLightmap;
#else
    vec4 lm = texture(uLightmap, (vWorld.xz + n.xz * 0.6) * uLightmapST.xy + uLightmapST.zw);
    lm.rgb *= 1.6 + 0.4 * abs(n.y); // stored at half
#endif
    sh = min(sh, mix(1.0, lm.a, clamp((dist - uShadow.w) / max(uShadowFadeEnd - uShadow.w, 1e-3), 0.0, 1.0)));
    vec3 diffuse = lm.rgb + uSunColor * (ndl * sh);
#else
    vec3 diffuse = vAmbient + uSunColor * (ndl * sh);
#endif
#if SPECULAR
    vec3 hv = normalize(uSunDir + toCam / max(dist, 1e-4));
    // exp(p (x - 1)) stands in for x^p near the peak, where it matters; uSpecPow carries
    // p log2(e).
    float ndh = max(dot(n, hv), 0.0);
    vec3 highlight = uSunColor * (exp2(uSpecPow * (ndh - 1.0)) * uSpecScale * sh * step(0.0001, ndl));
#else
    vec3 highlight = vec3(0.0);
#endif
#if LIGHTS
    for (int i = 0; i < 8; ++i) {
        if (i >= uLightCount) break;
        vec3 d = uLightPos[i].xyz - vWorld;
        float dd = dot(d, d);
        vec3 l = d * inversesqrt(max(dd, 1e-8));
        float q = dd * uLightPos[i].w;
        // Smooth falloff that reaches zero at the range.
        float att = clamp(1.0 - q * q, 0.0, 1.0);
        att = att * att / (1.0 + 25.0 * q);
        if (uLightColor[i].w > -1.5) {
            float c = dot(-l, uLightDir[i].xyz);
            att *= smoothstep(uLightColor[i].w, uLightDir[i].w, c);
        }
        diffuse += uLightColor[i].rgb * (max(dot(n, l), 0.0) * att);
    }
#endif
    vec3 color = albedo * diffuse + highlight + vEmission.rgb;
#if TOON
    // Soft rim: the edges facing away from the camera catch the sky and the sun.
    float facing = max(dot(n, toCam / max(dist, 1e-4)), 0.0);
    float rim = smoothstep(0.62, 0.92, 1.0 - facing);
    color += albedo * rim * (0.28 * vAmbient + 0.22 * uSunColor);
#endif
    color = mix(uFog.rgb, color, FogFactor(dist));
    fragColor = vec4(ToGamma(color), alpha);
}
)";

// Outlines by the inverted hull: the back faces drawn again, pushed out along the
// normal by a width that grows with distance (so it stays about a pixel or two on
// screen, up to a cap), in a darker shade of the surface's colour.
inline const char* OutlineVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 4) in vec4 aM0;
layout(location = 5) in vec4 aM1;
layout(location = 6) in vec4 aM2;
layout(location = 7) in vec4 aM3;
layout(location = 8) in vec4 aInstColor;
uniform mat4 uViewProj;
uniform vec4 uOutline; // rgb: colour factor, w: width factor
flat out vec4 vColor;
void main() {
    mat4 M = mat4(aM0, aM1, aM2, aM3);
    vec4 wp = M * vec4(aPos, 1.0);
    vec3 s = vec3(dot(aM0.xyz, aM0.xyz), dot(aM1.xyz, aM1.xyz), dot(aM2.xyz, aM2.xyz));
    vec3 n = normalize(mat3(M) * (aNormal / max(s, vec3(1e-12))));
    float d = distance(wp.xyz, uCamPos);
    wp.xyz += n * (uOutline.w * min(0.0017 * d, 0.014));
    // One colour a triangle, fog and gamma included: over a line a pixel or two wide it
    // looks the same as worked out per pixel, and the pixels are left a plain copy.
    vec3 color = mix(uFog.rgb, aInstColor.rgb * uOutline.rgb, FogFactor(d));
    vColor = vec4(ToGamma(color), 1.0);
    gl_Position = uViewProj * wp;
}
)";

inline const char* OutlineFS = R"(
flat in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vColor; }
)";

inline const char* UnlitFS = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in vec4 vEmission;
in vec4 vShadow;
layout(location = 0) out vec4 fragColor;
uniform sampler2D uMainTex;
uniform float uCutoff;
uniform float uAdditive;
uniform float uUseFog;
void main() {
#if TEXTURED
    vec4 tex = texture(uMainTex, vUV);
#else
    vec4 tex = vec4(1.0);
#endif
    float alpha = tex.a * vColor.a;
#if ALPHA_TEST
    if (alpha < uCutoff || (uCutoff >= 0.0 && alpha <= 0.002)) discard;
#endif
    vec3 color = tex.rgb * vColor.rgb;
    if (uUseFog > 0.5) {
        float f = FogFactor(distance(vWorld, uCamPos));
        // Additive light fades out in fog instead of taking its colour.
        color = uAdditive > 0.5 ? color * f : mix(uFog.rgb, color, f);
    }
    fragColor = vec4(ToGamma(color), alpha);
}
)";

inline const char* ShadowVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 4) in vec4 aM0;
layout(location = 5) in vec4 aM1;
layout(location = 6) in vec4 aM2;
layout(location = 7) in vec4 aM3;
uniform mat4 uViewProj;
void main() {
    gl_Position = uViewProj * (mat4(aM0, aM1, aM2, aM3) * vec4(aPos, 1.0));
}
)";

inline const char* ShadowFS = R"(
void main() {}
)";

// The sky is a grid over the screen: the gradient, glow and horizon haze are smooth, so
// they are worked out per vertex; only the sun's disc is per pixel.
inline const char* SkyVS = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uInvViewProj;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyColor;
uniform vec3 uHorizonColor;
uniform vec3 uGroundColor;
uniform vec3 uTint;
uniform float uExposure;
uniform float uFogHorizon;
out vec3 vDir;
out vec4 vSky; // gradient in gamma space; a: how much of the sun's disc shows through the haze
void main() {
    vec4 a = uInvViewProj * vec4(aPos.xy, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(aPos.xy, 1.0, 1.0);
    vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
    vDir = dir;
    float y = dir.y;
    vec3 sky;
    if (y >= 0.0) sky = mix(uHorizonColor, uSkyColor, pow(max(y, 0.0), 0.55));
    else sky = mix(uHorizonColor, uGroundColor, clamp(pow(-y, 0.35) * 1.2, 0.0, 1.0));
    float s = max(dot(dir, uSunDir), 0.0);
    float above = step(0.0, y + 0.02);
    vec3 glow = uSunColor * (pow(s, 48.0) * 0.35 + pow(s, 6.0) * 0.08);
    vec3 color = (sky + glow * above) * uTint * uExposure;
    float hz = clamp(pow(1.0 - abs(y), 6.0) * uFogHorizon, 0.0, 1.0);
    vSky = vec4(ToGamma(mix(color, uFog.rgb, hz)), above * (1.0 - hz));
    gl_Position = vec4(aPos.xy, 1.0, 1.0);
}
)";

inline const char* SkyFS = R"(
in vec3 vDir;
in vec4 vSky;
layout(location = 0) out vec4 fragColor;
uniform vec3 uSunDir;
uniform vec2 uSunDisc;      // cosines of the disc's outer and inner edge
uniform vec3 uSunDiscColor; // gamma space
void main() {
    float disk = smoothstep(uSunDisc.x, uSunDisc.y, dot(normalize(vDir), uSunDir)) * vSky.a;
    fragColor = vec4(mix(vSky.rgb, uSunDiscColor, disk), 1.0);
}
)";

// The cells the sun's disc cannot reach: the gradient alone, the same pixels for less.
inline const char* SkyPlainFS = R"(
in vec4 vSky;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(vSky.rgb, 1.0); }
)";

// The world's picture put onto the window: a rectangle of two triangles sampling the scene
// target and nothing more.
inline const char* PresentVS = R"(
out vec2 vUV;
void main() {
    const vec2 corner[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(1.0, 1.0),
                                   vec2(0.0, 0.0), vec2(1.0, 1.0), vec2(0.0, 1.0));
    vUV = corner[gl_VertexID];
    gl_Position = vec4(vUV * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline const char* PresentFS = R"(
in vec2 vUV;
uniform sampler2D uMainTex;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = texture(uMainTex, vUV); }
)";

} // namespace eng::shaders
