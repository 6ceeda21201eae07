#pragma once
// Built-in programs. Sources carry no version line: desktop prefixes "#version 330 core",
// phones "#version 300 es"; everything else stays within what both compile.

namespace eng::shaders {

inline const char* Common = R"(
precision highp float;
precision highp int;
vec3 ToLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
vec3 ToGamma(vec3 c) { return pow(max(c, vec3(0.0)), vec3(1.0 / 2.2)); }
uniform vec3 uCamPos;
uniform vec4 uFog;      // linear colour, density
uniform vec4 uFogMode;  // x: 0 off 1 linear 2 exp 3 exp2, y: start, z: end
float FogFactor(float d) {
    if (uFogMode.x < 0.5) return 1.0;
    if (uFogMode.x < 1.5) return clamp((uFogMode.z - d) / max(uFogMode.z - uFogMode.y, 1e-4), 0.0, 1.0);
    if (uFogMode.x < 2.5) return exp(-uFog.w * d);
    float k = uFog.w * d;
    return exp(-k * k);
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
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out vec4 vEmission;
out vec4 vShadow;
void main() {
    mat4 M = mat4(aM0, aM1, aM2, aM3);
    vec4 wp = M * vec4(aPos, 1.0);
    // Inverse-transpose of a rotation-and-scale matrix without the inverse.
    vec3 s = vec3(dot(aM0.xyz, aM0.xyz), dot(aM1.xyz, aM1.xyz), dot(aM2.xyz, aM2.xyz));
    vec3 n = normalize(mat3(M) * (aNormal / max(s, vec3(1e-12))));
    vNormal = n;
    vWorld = wp.xyz;
    vUV = aUV * uMainST.xy + uMainST.zw;
    vColor = aColor * aInstColor;
    vEmission = aInstEmission;
    vShadow = uShadowMat * vec4(wp.xyz + n * uShadowNormalOffset, 1.0);
    gl_Position = uViewProj * wp;
}
)";

inline const char* LitFS = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in vec4 vEmission;
in vec4 vShadow;
layout(location = 0) out vec4 fragColor;
uniform sampler2D uMainTex;
uniform highp sampler2DShadow uShadowMap;
uniform vec3 uSunDir;    // towards the sun
uniform vec3 uSunColor;  // linear, times intensity
uniform vec4 uShadow;    // on, strength, 1/size, fade start
uniform float uShadowFadeEnd;
uniform vec3 uAmbSky;
uniform vec3 uAmbEquator;
uniform vec3 uAmbGround;
uniform int uLightCount;
uniform vec4 uLightPos[8];   // xyz, 1/range^2
uniform vec4 uLightColor[8]; // linear colour x intensity, w: cos outer (-2 point)
uniform vec4 uLightDir[8];   // spot direction, w: cos inner
uniform float uCutoff;
uniform float uGloss;
float SunShadow(vec3 n) {
    if (uShadow.x < 0.5 || vEmission.a < 0.5) return 1.0;
    vec3 p = vShadow.xyz / vShadow.w;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float t = uShadow.z;
    // Four hardware-filtered taps: a soft 3x3 texel footprint.
    float s = texture(uShadowMap, vec3(p.xy + vec2(-0.75, -0.75) * t, p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2(0.75, -0.75) * t, p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2(-0.75, 0.75) * t, p.z));
    s += texture(uShadowMap, vec3(p.xy + vec2(0.75, 0.75) * t, p.z));
    s *= 0.25;
    float d = distance(vWorld, uCamPos);
    float fade = clamp((d - uShadow.w) / max(uShadowFadeEnd - uShadow.w, 1e-3), 0.0, 1.0);
    return mix(1.0 - uShadow.y * (1.0 - s), 1.0, fade);
}
void main() {
    vec4 tex = texture(uMainTex, vUV);
    float alpha = tex.a * vColor.a;
    if (alpha < uCutoff) discard;
    vec3 albedo = tex.rgb * ToLinear(vColor.rgb);
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = normalize(uCamPos - vWorld);
    float h = n.y;
    vec3 amb = h >= 0.0 ? mix(uAmbEquator, uAmbSky, h) : mix(uAmbEquator, uAmbGround, -h);
    float ndl = max(dot(n, uSunDir), 0.0);
    float sh = ndl > 0.0 ? SunShadow(n) : 1.0;
    vec3 diffuse = amb + uSunColor * (ndl * sh);
    vec3 hv = normalize(uSunDir + v);
    float specPow = exp2(uGloss * 10.0 + 1.0);
    vec3 highlight = uSunColor * (pow(max(dot(n, hv), 0.0), specPow) * uGloss * 0.35 * sh * step(0.0, ndl));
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
    vec3 color = albedo * diffuse + highlight + ToLinear(vEmission.rgb);
    float f = FogFactor(distance(vWorld, uCamPos));
    color = mix(uFog.rgb, color, f);
    fragColor = vec4(ToGamma(color), alpha);
}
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
    vec4 tex = texture(uMainTex, vUV);
    float alpha = tex.a * vColor.a;
    if (alpha < uCutoff || (uCutoff >= 0.0 && alpha <= 0.002)) discard;
    vec3 color = tex.rgb * ToLinear(vColor.rgb);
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

inline const char* SkyVS = R"(
layout(location = 0) in vec3 aPos;
out vec2 vNdc;
void main() {
    vNdc = aPos.xy;
    gl_Position = vec4(aPos.xy, 1.0, 1.0);
}
)";

inline const char* SkyFS = R"(
in vec2 vNdc;
layout(location = 0) out vec4 fragColor;
uniform mat4 uInvViewProj;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyColor;
uniform vec3 uHorizonColor;
uniform vec3 uGroundColor;
uniform vec3 uTint;
uniform float uExposure;
uniform float uSunSize;
uniform float uFogHorizon;
void main() {
    vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
    float y = dir.y;
    vec3 sky;
    if (y >= 0.0) sky = mix(uHorizonColor, uSkyColor, pow(y, 0.55));
    else sky = mix(uHorizonColor, uGroundColor, clamp(pow(-y, 0.35) * 1.2, 0.0, 1.0));
    float s = max(dot(dir, uSunDir), 0.0);
    float disk = smoothstep(cos(uSunSize), cos(uSunSize * 0.7), s);
    vec3 sun = uSunColor * (disk * 6.0 + pow(s, 48.0) * 0.35 + pow(s, 6.0) * 0.08);
    vec3 color = (sky + sun * step(0.0, y + 0.02)) * uTint * uExposure;
    float hz = pow(1.0 - abs(y), 6.0) * uFogHorizon;
    color = mix(color, uFog.rgb, clamp(hz, 0.0, 1.0));
    fragColor = vec4(ToGamma(color), 1.0);
}
)";

} // namespace eng::shaders
