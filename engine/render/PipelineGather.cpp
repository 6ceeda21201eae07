// What a camera sees: the lights of the frame, the renderers that pass the frustum and the
// occlusion buffer, the shadow casters, the particles; into the lists the draw files use.
#include "engine/render/detail/Pipeline.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Lightmap.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Primitives.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "engine/platform/Input.h"
#include <epoxy/gl.h>
#include <algorithm>
#include <cmath>

namespace eng::pipeline {

void Pipeline::SetupLights(const Frustum& fr, const Vec3& camPos) {
    sun = RenderSettings::sun.Get();
    if (sun && !sun->isActiveAndEnabled()) sun = nullptr;
    struct Cand {
        Light* l;
        float score;
    };
    std::vector<Cand> cands;
    for (Light* l : Light::All()) {
        if (l->DestroyRequested() || !l->isActiveAndEnabled() || l->intensity <= 0) continue;
        if (l->type == LightType::Directional) {
            if (!sun ||
                (sun->shadows == LightShadows::None && l->shadows != LightShadows::None && !RenderSettings::sun.Get()))
                sun = l;
            continue;
        }
        Vec3 p = l->transform()->position();
        if (!fr.Intersects(p, l->range)) continue;
        cands.push_back({l, glm::distance(p, camPos) - l->range});
    }
    std::sort(cands.begin(), cands.end(), [](const Cand& a, const Cand& b) { return a.score < b.score; });
    lightCount = std::min<int>(int(cands.size()), Graphics::MaxLights);
    for (int i = 0; i < lightCount; ++i) {
        Light* l = cands[size_t(i)].l;
        float r = std::max(l->range, 1e-3f);
        lightPos[i] = Vec4(l->transform()->position(), 1.f / (r * r));
        Vec3 c = LinearRGB(l->color) * l->intensity;
        float cosOuter = -2.f, cosInner = 1.f;
        if (l->type == LightType::Spot) {
            float half = math::Clamp(l->spotAngle, 1.f, 179.f) * 0.5f * Deg2Rad;
            cosOuter = std::cos(half);
            cosInner = std::cos(half * 0.8f);
        }
        lightColor[i] = Vec4(c, cosOuter);
        lightDir[i] = Vec4(l->transform()->forward(), cosInner);
    }
    if (sun) {
        sunDir = -sun->transform()->forward();
        sunColor = LinearRGB(sun->color) * sun->intensity;
    } else {
        sunDir = Vec3(0, 1, 0);
        sunColor = Vec3(0);
    }
}

// The camera clears to the procedural sky (drawn after the opaque world).
bool DrawsSky(const Camera* cam) {
    return cam->clearFlags == CameraClearFlags::Skybox && RenderSettings::skybox &&
           RenderSettings::skybox->kind() == ShaderKind::Sky;
}

// Fills the opaque, transparent and caster lists for one camera.
void Pipeline::Gather(Camera* cam, const Frustum& fr, const Mat4& vp, const Vec3& camPos, const Vec3& camFwd,
                      bool shadows, const Mat4& lightView, float lightRadius, float lodDetail) {
    opaque.clear();
    transparent.clear();
    casters.clear();
    movingCasters.clear();
    scratch.clear();
    casterScratch.clear();
    movingScratch.clear();
    casterSignature = 0;
    int mask = cam->cullingMask;
    const float moverTexel =
        2.f * lightRadius / float(MoversResolution(std::clamp(Graphics::shadowResolution, 256, 8192)));
    // Screen height at distance 1 (for picking levels of detail).
    const float lodScale = cam->orthographic ? 1e6f : 2.f * std::tan(cam->fieldOfView * 0.5f * Deg2Rad);
    bool occlusionOn = Graphics::occlusionCulling && !cam->orthographic;
    const Bounds* room = nullptr; // the smallest room around the camera (RoomSize)
    if (occlusionOn) DrawOccluders(cam, fr, vp, camPos, camFwd, lodScale);
    auto push = [&](const Mesh* mesh, Material* mat, Texture* tex, int sub, const InstanceData& d, float dist,
                    bool mirrored, int sortingOrder, bool pastShadows, bool pastLights) {
        Item it{mesh, mat,      tex,         sub,       mat->renderQueue, sortingOrder, dist, uint32_t(scratch.size()),
                1,    mirrored, pastShadows, pastLights};
        scratch.push_back(d);
        (mat->transparent() ? transparent : opaque).push_back(it);
    };
    for (Renderer* r : Renderer::All()) {
        if (r->DestroyRequested()) continue;
        GameObject* go = r->gameObject();
        if (!((mask >> (go->layer & 31)) & 1)) continue;
        Mat4 M;
        Mesh* mesh = r->RenderMesh(M);
        r->isVisible = false;
        if (!mesh || mesh->vertexCount() == 0) continue;
        auto& c = r->cache;
        uint64_t tv = r->transform()->version();
        if (c.tfVersion != tv || c.mesh != mesh || c.meshVersion != mesh->version() || mesh->dynamic) {
            // A renderer seen for the first time counts as still; later changes make it a mover.
            if (c.mesh) {
                c.movedFrame = frameNo;
                c.moved = true;
            }
            c.tfVersion = tv;
            c.mesh = mesh;
            c.meshVersion = mesh->version();
            c.world = M;
            c.worldBounds = mesh->bounds().Transformed(M);
            c.mirrored = glm::determinant(glm::mat3(M)) < 0;
        }
        bool castShadow = shadows && r->shadowCastingMode != ShadowCastingMode::Off;
        if (castShadow) {
            // Inside the light's box (around the camera's shadow range).
            Vec3 lc = Vec3(lightView * Vec4(c.worldBounds.center, 1));
            float rad = glm::length(c.worldBounds.extents);
            if (std::fabs(lc.x) <= lightRadius + rad && std::fabs(lc.y) <= lightRadius + rad) {
                const Mesh* coarse = mesh->ShadowMesh();
                bool moving = mesh->dynamic || (c.moved && frameNo - c.movedFrame < Graphics::shadowSettleFrames);
                // Movers are drawn every frame: only those whose shadow can fall within the
                // shadow distance (a shadow reaches about three times the caster's size).
                bool useful =
                    !moving || glm::distance(c.worldBounds.center, camPos) <= Graphics::shadowDistance + 3.f * rad;
                // Nor those under half a texel of the movers' map across (a finger): what they
                // would leave there is a speck the filter blurs away, at the cost of all their
                // triangles every frame.
                const Vec3& e = c.worldBounds.extents;
                if (moving && 4.f * std::max({e.x, e.y, e.z}) < moverTexel) useful = false;
                auto& list = moving ? movingCasters : casters;
                auto& data = moving ? movingScratch : casterScratch;
                // An open surface drawn from both sides casts from both; a closed one's faces
                // away from the light lie behind its faces towards it and add nothing.
                auto twoSided = [&](int sub) {
                    if (r->shadowCastingMode == ShadowCastingMode::TwoSided) return true;
                    if (sub >= 0) return r->MaterialFor(sub)->doubleSided;
                    for (int s = 0; s < coarse->subMeshCount(); ++s)
                        if (r->MaterialFor(s)->doubleSided) return true;
                    return false;
                };
                auto cast = [&](int sub) {
                    list.push_back({coarse, nullptr, nullptr, sub, 0, 0, 0, uint32_t(data.size()), 1, c.mirrored});
                    list.back().twoSided = twoSided(sub);
                    data.push_back({c.world, Vec4(1), Vec4(0)});
                    if (moving) return;
                    // Order-free fingerprint of the still casters: which renderer, which mesh.
                    uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(r)) * 0x9E3779B97F4A7C15ull;
                    h ^= uint64_t(reinterpret_cast<uintptr_t>(coarse)) + uint64_t(sub) * 0x632BE59BD9B4E019ull +
                         c.tfVersion * 0xD6E8FEB86659FD93ull;
                    h ^= h >> 29;
                    casterSignature += h * 0xBF58476D1CE4E5B9ull;
                };
                auto casts = [&](int sub) {
                    Material* mat = r->MaterialFor(sub).get();
                    return !mat->transparent() && mat->kind() != ShaderKind::Sky;
                };
                if (useful) {
                    // Depth alone needs no materials: a mesh whose parts all cast goes in whole
                    // (sub -1), one draw instead of one per part.
                    int parts = coarse->subMeshCount(), casting = 0;
                    for (int sub = 0; sub < parts; ++sub) casting += casts(sub);
                    if (parts > 1 && casting == parts) cast(-1);
                    else
                        for (int sub = 0; sub < parts; ++sub)
                            if (casts(sub)) cast(sub);
                }
            }
        }
        if (r->shadowCastingMode == ShadowCastingMode::ShadowsOnly) continue;
        if (!fr.Intersects(c.worldBounds)) {
            ++stats.culledRenderers;
            continue;
        }
        if (occlusionOn && occlusion.Hidden(c.worldBounds)) {
            ++stats.culledRenderers;
            ++stats.occludedRenderers;
            continue;
        }
        r->isVisible = true;
        ++stats.visibleRenderers;
        float dist = glm::dot(c.worldBounds.center - camPos, camFwd), order = dist;
        // Around the camera the centre's distance says little: the room it sits in (a car's
        // inside) is ordered once everything is gathered (see below); what is bigger still
        // (the town's ground, its centre far behind) goes after what is near.
        const Vec3 beyond = glm::abs(camPos - c.worldBounds.center) - c.worldBounds.extents;
        if (beyond.x < 0.f && beyond.y < 0.f && beyond.z < 0.f) {
            const float span = 2.f * glm::length(c.worldBounds.extents);
            if (span > RoomSize) order = std::max(dist, RoomSize);
            // (Its glass, which blends, is no room.)
            else if ((!room || span < 2.f * glm::length(room->extents)) && !r->MaterialFor(0)->transparent())
                room = &c.worldBounds;
        }
        const Mesh* drawn = mesh;
        if (!mesh->lods.empty()) {
            float size = 2.f * glm::length(c.worldBounds.extents);
            drawn = mesh->ForScreenHeight(size / (std::max(dist, 0.01f) * lodScale) * lodDetail);
        }
        const MaterialPropertyBlock* pb = r->HasPropertyBlock() ? &r->propertyBlock() : nullptr;
        bool pastShadows = shadows && glm::distance(c.worldBounds.center, camPos) - glm::length(c.worldBounds.extents) >
                                          Graphics::shadowDistance;
        bool pastLights = lightCount > 0;
        for (int i = 0; i < lightCount && pastLights; ++i) {
            float reach = 1.f / std::sqrt(std::max(lightPos[i].w, 1e-12f));
            Vec3 out = glm::max(glm::abs(Vec3(lightPos[i]) - c.worldBounds.center) - c.worldBounds.extents, Vec3(0.f));
            pastLights = glm::dot(out, out) > reach * reach;
        }
        // The light map read per vertex: for things within a few of its texels (about 1.4 m
        // in the town), drawn over several pixels to each of their vertices.
        bool vertexLight = false;
        if (Graphics::vertexLightmaps && LightmapSettings::Active() && !cam->orthographic) {
            float across = 2.f * glm::length(c.worldBounds.extents);
            float pixels = across / (std::max(dist, 0.01f) * lodScale) * float(Screen::height()) * lodDetail;
            vertexLight = across <= VertexLightmapSize && pixels * pixels > 4.f * float(drawn->vertexCount());
        }
        for (int s = 0; s < drawn->subMeshCount(); ++s) {
            Material* mat = r->MaterialFor(s).get();
            if (mat->kind() == ShaderKind::Sky) continue;
            PrepareMaterial(mat);
            InstanceData d{c.world, mat->derived.color, mat->derived.emission};
            Texture* tex = mat->derived.mainTex;
            if (pb) {
                if (pb->HasColor("_Color")) d.color = Linear(pb->GetColor("_Color"));
                if (pb->HasColor("_EmissionColor")) d.emission = Vec4(LinearRGB(pb->GetColor("_EmissionColor")), 1);
                if (auto t = pb->GetTexture("_MainTex")) tex = t.get();
            }
            d.emission.w = r->receiveShadows ? 1.f : 0.f;
            push(drawn, mat, tex, s, d, order, c.mirrored, r->sortingOrder, pastShadows, pastLights);
            (mat->transparent() ? transparent : opaque).back().vertexLight = vertexLight;
            (mat->transparent() ? transparent : opaque).back().bounds = c.worldBounds;
        }
    }
    for (auto& q : queued) {
        if (!q.mesh || !q.mat || q.mat->kind() == ShaderKind::Sky) continue;
        Material* mat = q.mat.get();
        PrepareMaterial(mat);
        const Bounds& lb = q.mesh->bounds();
        for (const Mat4& m : q.matrices) {
            Bounds wb = lb.Transformed(m);
            if (shadows && !mat->transparent()) {
                // Drawn by hand each frame: nothing says they stand still.
                Item it{q.mesh.get(),
                        mat,
                        nullptr,
                        q.sub,
                        0,
                        0,
                        0,
                        uint32_t(movingScratch.size()),
                        1,
                        glm::determinant(glm::mat3(m)) < 0};
                it.twoSided = mat->doubleSided;
                movingScratch.push_back({m, Vec4(1), Vec4(0)});
                movingCasters.push_back(it);
            }
            if (!fr.Intersects(wb)) continue;
            InstanceData d{m, mat->derived.color, mat->derived.emission};
            push(q.mesh.get(), mat, mat->derived.mainTex, q.sub, d, glm::dot(wb.center - camPos, camFwd),
                 glm::determinant(glm::mat3(m)) < 0, 0, false, false);
        }
    }
    if (room) {
        // The room goes after what stands wholly inside it (the sister, the wheel, the arms),
        // which it would otherwise be shaded under, and before everything else, which it
        // mostly hides (the tyres under its floor included).
        const Vec3 lo = room->center - room->extents - 0.05f, hi = room->center + room->extents + 0.05f;
        for (Item& it : opaque) {
            if (it.bounds.extents == Vec3(0)) continue; // drawn by hand: no box kept
            const Vec3 a = it.bounds.center - it.bounds.extents, b = it.bounds.center + it.bounds.extents;
            // Its own parts in a fixed order, not that of their materials' addresses: last
            // built first (a car builds its paint first and its inside, nearest the seat, after).
            if (it.bounds.center == room->center && it.bounds.extents == room->extents)
                it.dist = -RoomSize - float(std::max(it.sub, 0));
            else if (glm::all(glm::greaterThanEqual(a, lo)) && glm::all(glm::lessThanEqual(b, hi)))
                it.dist -= 2.f * RoomSize;
        }
    }
    GatherParticles(cam, camPos, camFwd);
}

// The biggest boxes on screen go into the occlusion buffer. Plain cubes use their cached
// matrices only where the transform has not changed since, so nothing hides behind where a
// box was last frame; occluder boxes are placed where their object stands now.
void Pipeline::DrawOccluders(Camera* cam, const Frustum& fr, const Mat4& vp, const Vec3& camPos, const Vec3& camFwd,
                             float lodScale) {
    occlusion.Begin(vp, camPos);
    occluderPicks.clear();
    const Mesh* cube = Primitives::GetMesh(PrimitiveType::Cube).get();
    const Mesh* plane = Primitives::GetMesh(PrimitiveType::Plane).get();
    for (Renderer* r : Renderer::All()) {
        const auto& c = r->cache;
        if ((c.mesh != cube && c.mesh != plane) || r->DestroyRequested() ||
            r->shadowCastingMode == ShadowCastingMode::ShadowsOnly)
            continue;
        if (!((cam->cullingMask >> (r->gameObject()->layer & 31)) & 1)) continue;
        if (c.tfVersion != r->transform()->version()) continue;
        Material* mat = r->MaterialFor(0).get();
        if (mat->transparent() || mat->kind() == ShaderKind::Sky || !fr.Intersects(c.worldBounds)) continue;
        // A cut-out material (a fence, a sign with holes) lets what is behind show through.
        PrepareMaterial(mat);
        if (mat->derived.cutoff > 0.f) continue;
        if (c.mesh == plane) {
            // The ground: a one-sided square (the plane is 10 x 10), seen from above only.
            occlusion.AddSquare(c.world * glm::scale(Mat4(1.f), Vec3(10.f, 1.f, 10.f)));
            continue;
        }
        float dist = std::max(glm::dot(c.worldBounds.center - camPos, camFwd), 0.1f);
        float size = 2.f * glm::length(c.worldBounds.extents) / (dist * lodScale);
        if (size > 0.05f) occluderPicks.push_back({size, c.world});
    }
    // Merged meshes (the town's houses) say which box of them is solid.
    for (OccluderBox* o : OccluderBox::All()) {
        auto* r = o->gameObject()->GetComponent<Renderer>();
        if (!r || !r->isActiveAndEnabled() || r->DestroyRequested() ||
            r->shadowCastingMode == ShadowCastingMode::ShadowsOnly)
            continue;
        if (!((cam->cullingMask >> (r->gameObject()->layer & 31)) & 1)) continue;
        // Where the object stands now, not where the renderer's cache last saw it: a box that
        // rides on a mover (the car around the camera) hides only what it hides this frame.
        Mat4 now;
        if (!r->RenderMesh(now)) continue;
        const Mat4 world = now * glm::scale(glm::translate(Mat4(1.f), o->box.center), o->box.size());
        const Bounds wb = Bounds(Vec3(0), Vec3(1)).Transformed(world);
        if (!fr.Intersects(wb)) continue;
        float dist = std::max(glm::dot(wb.center - camPos, camFwd), 0.1f);
        float size = 2.f * glm::length(wb.extents) / (dist * lodScale);
        if (size > 0.05f) occluderPicks.push_back({size, world});
    }
    const size_t most = 128;
    if (occluderPicks.size() > most) {
        std::nth_element(occluderPicks.begin(), occluderPicks.begin() + most, occluderPicks.end(),
                         [](const OccluderPick& a, const OccluderPick& b) { return a.score > b.score; });
        occluderPicks.resize(most);
    }
    for (const auto& o : occluderPicks) occlusion.AddBox(o.world);
    stats.occluders = occlusion.occluders();
}

// A sprite drawn as a thin strip along the particle's motion, turned to face the camera.
static Mat4 StretchedSprite(const ParticleSystem& ps, const ParticleSystem::Particle& p, const Vec3& at,
                            const Vec3& camPos, float size) {
    Vec3 v = p.velocity;
    if (ps.velocityOverLifetime.enabled)
        v += Vec3(ps.velocityOverLifetime.x.constant(), ps.velocityOverLifetime.y.constant(),
                  ps.velocityOverLifetime.z.constant());
    if (ps.main.simulationSpace == ParticleSystemSimulationSpace::Local ||
        ps.velocityOverLifetime.space == ParticleSystemSimulationSpace::Local)
        v = ps.transform()->rotation() * v;
    float speed = glm::length(v);
    Vec3 along = speed > 1e-4f ? v / speed : Vec3(0, 1, 0);
    Vec3 view = glm::normalize(camPos - at);
    Vec3 side = glm::cross(along, view);
    if (glm::dot(side, side) < 1e-8f) side = glm::cross(along, Vec3(1, 0, 0));
    side = glm::normalize(side);
    float len = size + speed * ps.renderer.velocityScale;
    Mat4 m(1.f);
    m[0] = Vec4(side * size, 0);
    m[1] = Vec4(along * len, 0);
    m[2] = Vec4(glm::cross(side, along), 0);
    m[3] = Vec4(at, 1);
    return m;
}

void Pipeline::GatherParticles(Camera* cam, const Vec3& camPos, const Vec3& camFwd) {
    Transform* ct = cam->transform();
    glm::mat3 billboard(ct->right(), ct->up(), ct->forward());
    const Mesh* quad = Primitives::GetMesh(PrimitiveType::Quad).get();
    for (ParticleSystem* ps : ParticleSystem::All()) {
        if (ps->DestroyRequested() || ps->particleCount() == 0) continue;
        if (!((cam->cullingMask >> (ps->gameObject()->layer & 31)) & 1)) continue;
        Material* mat = ps->material ? ps->material.get() : Material::DefaultParticle().get();
        PrepareMaterial(mat);
        const auto& parts = ps->Particles();
        particleOrder.resize(parts.size());
        std::vector<float> depth(parts.size());
        std::vector<Vec3> world(parts.size());
        for (size_t i = 0; i < parts.size(); ++i) {
            particleOrder[i] = uint32_t(i);
            world[i] = ps->WorldPosition(parts[i]);
            depth[i] = glm::dot(world[i] - camPos, camFwd);
        }
        // Far to near so that blending is right.
        std::sort(particleOrder.begin(), particleOrder.end(),
                  [&](uint32_t a, uint32_t b) { return depth[a] > depth[b]; });
        uint32_t first = uint32_t(scratch.size());
        float scaleK = ps->transform()->lossyScale().x;
        if (ps->main.simulationSpace == ParticleSystemSimulationSpace::World) scaleK = 1.f;
        uint32_t n = 0;
        float sum = 0;
        for (uint32_t i : particleOrder) {
            const auto& p = parts[i];
            if (depth[i] < cam->nearClipPlane * 0.5f) continue;
            float life = p.age / p.lifetime;
            Color col = p.color;
            float size = p.size * scaleK;
            if (ps->colorOverLifetime.enabled)
                col = col * Color::Lerp(ps->colorOverLifetime.start, ps->colorOverLifetime.end, life);
            if (ps->sizeOverLifetime.enabled)
                size *= math::LerpUnclamped(ps->sizeOverLifetime.start, ps->sizeOverLifetime.end, life);
            Mat4 m = glm::translate(Mat4(1.f), world[i]) * Mat4(billboard) * glm::scale(Mat4(1.f), Vec3(size));
            if (ps->renderer.velocityScale > 0) m = StretchedSprite(*ps, p, world[i], camPos, size);
            scratch.push_back({m, mat->derived.color * Linear(col), Vec4(0, 0, 0, 1)});
            sum += depth[i];
            ++n;
        }
        if (n == 0) continue;
        Item it{quad,
                mat,
                mat->derived.mainTex,
                0,
                std::max(mat->renderQueue, RenderQueue::Transparent),
                0,
                sum / float(n),
                first,
                n,
                false};
        transparent.push_back(it);
    }
}

} // namespace eng::pipeline
