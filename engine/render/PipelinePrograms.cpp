// The pipeline's shader programs: one per feature set of the mesh shaders, built on first
// use, and the fixed ones (shadow depth, sky, present, outline); each pass's uniforms.
#include "engine/render/detail/Pipeline.h"
#include "engine/render/Light.h"
#include "engine/render/Lightmap.h"
#include <epoxy/gl.h>
#include <string>

namespace eng::pipeline {

namespace {
// One program from the shared header and common code plus each stage's own source.
bool Build(Program& prog, const char* vs, const char* fs, const char* what, const shaders::Features& feat = {}) {
    // The same header, made from feat, leads both stages, so the vertex and fragment source agree
    // on which features are on.
    const std::string head = shaders::Header(false, feat);
    prog.id = gl::BuildProgram(head + shaders::Common + vs, head + shaders::Common + fs, "[Render]", what);
    // A failed build leaves id at zero and skips the lookups, so callers test the result or the id
    // before using the program.
    if (!prog.id) return false;
    prog.Locate();
    return true;
}
} // namespace

// Locations belong to one linked program, so this runs after id is set and again after a rebuild.
// One list serves all the programs: a uniform that a program lacks gets a negative location, which
// GL ignores when set and which SetPassUniforms tests for the lightmap.
void Program::Locate() {
    auto u = [&](const char* n) { return gl::UniformLocation(id, n); };
    viewProj = u("uViewProj");
    mainST = u("uMainST");
    shadowMat = u("uShadowMat");
    shadowNormalOffset = u("uShadowNormalOffset");
    camPos = u("uCamPos");
    fog = u("uFog");
    fogMode = u("uFogMode");
    mainTex = u("uMainTex");
    shadowMap = u("uShadowMap");
    sunDir = u("uSunDir");
    sunColor = u("uSunColor");
    shadow = u("uShadow");
    shadowFadeEnd = u("uShadowFadeEnd");
    ambSky = u("uAmbSky");
    ambEquator = u("uAmbEquator");
    ambGround = u("uAmbGround");
    lightCount = u("uLightCount");
    lightPos = u("uLightPos");
    lightColor = u("uLightColor");
    lightDir = u("uLightDir");
    cutoff = u("uCutoff");
    specPow = u("uSpecPow");
    specScale = u("uSpecScale");
    additive = u("uAdditive");
    invViewProj = u("uInvViewProj");
    skyColor = u("uSkyColor");
    horizonColor = u("uHorizonColor");
    groundColor = u("uGroundColor");
    tint = u("uTint");
    exposure = u("uExposure");
    sunDisc = u("uSunDisc");
    sunDiscColor = u("uSunDiscColor");
    fogHorizon = u("uFogHorizon");
    outline = u("uOutline");
    lightmap = u("uLightmap");
    lightmapST = u("uLightmapST");
}

// Packs the features into a bit key and builds a program the first time its key is asked for. The
// reference points into meshPrograms, so it must not be kept across the clear in EnsureInit.
Program& Pipeline::MeshProgram(bool lit, const shaders::Features& f) {
    // shadows and fog take two bits each (3-4 and 5-6), so their values must stay within 0 to 3 or
    // two feature sets would share a key. Lit with shadows 1, fog 1 and a texture gives 1 + 8 + 32
    // + 128 = 169. A new feature needs a free bit here.
    int key = (lit ? 1 : 0) | (f.alphaTest ? 2 : 0) | (f.lights ? 4 : 0) | (f.shadows << 3) | (f.fog << 5) |
              (f.texture ? 128 : 0) | (f.specular ? 256 : 0) | (f.toon ? 512 : 0) | (f.lightmap ? 1024 : 0) |
              (f.vertexLightmap ? 2048 : 0);
    auto it = meshPrograms.find(key);
    if (it != meshPrograms.end()) return it->second;
    Program& p = meshPrograms[key];
    std::string name = std::string(lit ? "Standard" : "Unlit") + " #" + std::to_string(key);
    // A failure stays in the map with id zero, so the same broken source isn't compiled again on
    // later calls.
    if (!Build(p, shaders::MeshVS, lit ? shaders::LitFS : shaders::UnlitFS, name.c_str(), f)) p.id = 0;
    p.lit = lit;
    return p;
}

// Does its work once per GL generation and otherwise returns the stored result, failures included.
// A new generation has its programs, buffers and shadow state set up from scratch.
bool Pipeline::EnsureInit() {
    if (!gl::Available()) return false;
    int g = gl::Generation();
    if (g == generation) return ok;
    generation = g;
    meshPrograms.clear();
    // The chain stops at the first failure, leaving the later programs unbuilt. The two plain mesh
    // programs are built here so that a broken mesh shader shows at start.
    ok = MeshProgram(true, {}).id && MeshProgram(false, {}).id &&
         Build(shadowProg, shaders::ShadowVS, shaders::ShadowFS, "Shadow") &&
         Build(sky, shaders::SkyVS, shaders::SkyFS, "Skybox") &&
         Build(skyPlain, shaders::SkyVS, shaders::SkyPlainFS, "Skybox plain") &&
         Build(present, shaders::PresentVS, shaders::PresentFS, "Present") &&
         Build(outlineProg, shaders::OutlineVS, shaders::OutlineFS, "Outline");
    glGenVertexArrays(1, &emptyVao);
    glGenBuffers(1, &instVbo);
    glGenBuffers(1, &shadowInstVbo);
    glGenVertexArrays(1, &skyVao);
    glGenBuffers(1, &skyVbo);
    glGenBuffers(1, &skyIbo);
    glBindVertexArray(skyVao);
    glBindBuffer(GL_ARRAY_BUFFER, skyVbo);
    std::vector<float> grid;
    for (int y = 0; y < SkyRows; ++y)
        for (int x = 0; x < SkyColumns; ++x) {
            // Cells cover the clip square from -1 to 1. With 4 columns, cell 1 would span -0.5 to
            // 0. A cell's right edge uses the same formula as its neighbour's left edge, so no gap
            // opens between them.
            float x0 = -1.f + 2.f * x / SkyColumns, x1 = -1.f + 2.f * (x + 1) / SkyColumns;
            float y0 = -1.f + 2.f * y / SkyRows, y1 = -1.f + 2.f * (y + 1) / SkyRows;
            for (float v : {x0, y0, 0.f, x1, y0, 0.f, x1, y1, 0.f, x0, y0, 0.f, x1, y1, 0.f, x0, y1, 0.f})
                grid.push_back(v);
        }
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(grid.size() * sizeof(float)), grid.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Three floats a vertex, 12 bytes. The call ties the bound skyVbo to skyVao, so both must be
    // bound by now.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    glBindVertexArray(0);
    // Empty targets make EnsureShadowTarget create new textures and framebuffers at the next draw.
    staticShadow[0] = staticShadow[1] = combinedShadow = ShadowTarget();
    combinedValid = false;
    moverTexels.clear();
    // -1 means that no band-by-band build of the still map is under way.
    buildBand = -1;
    scenes[0] = scenes[1] = SceneTarget();
    sceneCur = 0;
    sceneLatest = -1;
    DropDeferred();
    sceneFailed = false;
    // Makes UpdateShadowMaps draw the whole still map at once instead of in bands.
    staticValid = false;
    return ok;
}

// Sends what stays the same for a whole pass. The light, shadow and sun values come from the
// pipeline's members, so those must be current first.
void Pipeline::SetPassUniforms(Program& p, const Mat4& vp, const Vec3& camPos) {
    // The glUniform calls below act on the program in use, so this comes first.
    glUseProgram(p.id);
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, glm::value_ptr(vp));
    glUniform3fv(p.camPos, 1, glm::value_ptr(camPos));
    Vec3 fogC = LinearRGB(RenderSettings::fogColor);
    glUniform4f(p.fog, fogC.x, fogC.y, fogC.z, RenderSettings::fogDensity);
    float mode = !RenderSettings::fog                              ? 0.f
                 : RenderSettings::fogMode == FogMode::Linear      ? 1.f
                 : RenderSettings::fogMode == FogMode::Exponential ? 2.f
                                                                   : 3.f;
    glUniform4f(p.fogMode, mode, RenderSettings::fogStartDistance, RenderSettings::fogEndDistance, 0);
    glUniform1i(p.mainTex, 0);
    // Records the pass these uniforms were set for, to compare with passCounter.
    p.passStamp = passCounter;
    if (p.lit) {
        glUniform1i(p.shadowMap, 1);
        // UpdateShadowMaps has already folded in the shift from -1..1 to 0..1, so the result
        // serves directly as texture coordinates and depth.
        glUniformMatrix4fv(p.shadowMat, 1, GL_FALSE, glm::value_ptr(shadowMatrix));
        glUniform1f(p.shadowNormalOffset, shadowNormalOffset);
        glUniform3fv(p.sunDir, 1, glm::value_ptr(sunDir));
        glUniform3fv(p.sunColor, 1, glm::value_ptr(sunColor));
        float strength = sun ? math::Clamp01(sun->shadowStrength) : 0.f;
        float dist = Graphics::shadowDistance;
        // The last value is where the fade starts and shadowFadeEnd where it ends: a
        // shadowDistance of 50 gives 40 and 50.
        glUniform4f(p.shadow, shadowsOn ? 1.f : 0.f, strength, 0.f, dist * 0.8f);
        glUniform1f(p.shadowFadeEnd, dist);
        float k = RenderSettings::ambientIntensity;
        bool flat = RenderSettings::ambientMode == AmbientMode::Flat;
        Vec3 s = LinearRGB(RenderSettings::ambientSkyColor) * k;
        // Flat mode sends the sky colour three times, so the shader needs no separate case.
        Vec3 e = flat ? s : LinearRGB(RenderSettings::ambientEquatorColor) * k;
        Vec3 g = flat ? s : LinearRGB(RenderSettings::ambientGroundColor) * k;
        glUniform3fv(p.ambSky, 1, glm::value_ptr(s));
        glUniform3fv(p.ambEquator, 1, glm::value_ptr(e));
        glUniform3fv(p.ambGround, 1, glm::value_ptr(g));
        if (p.lightmap >= 0) {
            glUniform1i(p.lightmap, 3);
            glUniform4fv(p.lightmapST, 1, glm::value_ptr(LightmapSettings::worldToUV));
        }
        // Sent even at zero, since a program keeps its old uniforms and would go on using the last
        // pass's lights.
        glUniform1i(p.lightCount, lightCount);
        if (lightCount > 0) {
            glUniform4fv(p.lightPos, lightCount, glm::value_ptr(lightPos[0]));
            glUniform4fv(p.lightColor, lightCount, glm::value_ptr(lightColor[0]));
            glUniform4fv(p.lightDir, lightCount, glm::value_ptr(lightDir[0]));
        }
    }
}

} // namespace eng::pipeline
