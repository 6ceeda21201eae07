// The traces a prank leaves on the sister, made from her own model at run time:
// the hair parts and "TKGHair" meshes are tousled and settle back, a red mark
// shows on the slapped cheek and fades, and two tears run down while she sobs.
// The cheek and tear places come from a ray test against the baked face. Every
// object and material made here is recorded on Pranks, so cancelling a prank
// removes them all at once.
#include "engine/core/Time.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "game/audio/Sfx.h"
#include "game/core/LevelManager.h"
#include "game/sister/Pranks.h"
#include "game/sister/SisterAvatar.h"
#include <algorithm>
#include <cctype>
#include <cmath>

namespace Tovrin {

using eng::Quat;
using eng::Vec3;

const std::set<std::string> Pranks::HairParts = {"HairCap",   "SideHair", "BobBack",  "BobSide", "Bun",     "Curl",
                                                 "CurlsBack", "Braid",    "LongBack", "LongLow", "Pigtail", "Tail",
                                                 "TailTip",   "Fringe",   "Strand",   "Tuft"};

namespace {

float Now() { return eng::Time::time(); }

Vec3 NormalOrZero(const Vec3& v) {
    float l = glm::length(v);
    return l > 0.00001f ? v / l : Vec3(0.f);
}

bool StartsWithIgnoringCase(const std::string& s, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= s.size() || std::tolower((unsigned char)s[i]) != std::tolower((unsigned char)prefix[i])) return false;
    return true;
}

// Our sisters are cartoons seated at 1.7 times and more: the traces keep to the size
// of her head (1 for a head at its natural size).
float HeadSize(eng::Transform* head) { return std::max(std::fabs(head->lossyScale().y), 0.0001f); }

Vec3 LocalVector(eng::Transform* t, const Vec3& v) { return Vec3(t->worldToLocalMatrix() * eng::Vec4(v, 0.f)); }

void CollectHair(eng::Transform* t, std::vector<eng::Transform*>& out) {
    for (auto* c : t->Children()) {
        if (Pranks::HairParts.count(c->gameObject()->name) && c->gameObject()->activeInHierarchy()) out.push_back(c);
        CollectHair(c, out);
    }
}

} // namespace

// --- the face --------------------------------------------------------------------------

eng::Transform* Pranks::Head(SisterAvatar* av) {
    if (!av) return nullptr;
    if (av->rig && av->rig->headAnchor) return av->rig->headAnchor.Get();
    return av->head.Get();
}

Quat Pranks::FaceFrame(SisterAvatar* av) {
    if (av->rig && av->rig->head) return av->rig->head->rotation() * av->rig->faceCorrection;
    if (av->head) return av->head->rotation();
    return av->transform()->rotation();
}

void Pranks::FaceBox(SisterAvatar* av, Vec3& centre, Vec3& extents) {
    if (av->rig && av->rig->face) {
        eng::Bounds b = av->rig->face->bounds();
        centre = b.center;
        extents = b.extents;
        return;
    }
    eng::Transform* h = Head(av);
    centre = h ? h->position() : av->transform()->position();
    extents = Vec3(0.075f);
}

void Pranks::Surface(SisterAvatar* av, const Vec3& aim, Vec3& outward, Vec3& point) {
    point = aim;
    eng::SkinnedMeshRenderer* face = av && av->rig ? av->rig->face.Get() : nullptr;
    if (!face || !face->sharedMesh) return;
    // The face as it looks now (expression and pose), in world space.
    eng::Mesh baked;
    face->BakeMesh(baked);
    const eng::Mat4& toWorld = face->transform()->localToWorldMatrix();
    std::vector<Vec3> v(baked.vertices().size());
    for (size_t i = 0; i < v.size(); ++i) v[i] = Vec3(toWorld * eng::Vec4(baked.vertices()[i], 1.f));
    const std::vector<uint32_t> tris = baked.triangles();
    const Vec3 O = aim + outward * 2.f, D = -outward;
    float best = INFINITY;
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        if (tris[i] >= v.size() || tris[i + 1] >= v.size() || tris[i + 2] >= v.size()) continue;
        const Vec3 &A = v[tris[i]], &B = v[tris[i + 1]], &C = v[tris[i + 2]];
        Vec3 e1 = B - A, e2 = C - A, p = glm::cross(D, e2);
        float det = glm::dot(e1, p);
        if (std::fabs(det) < 1e-8f) continue;
        Vec3 s = O - A;
        float u = glm::dot(s, p) / det;
        if (u < 0.f || u > 1.f) continue;
        Vec3 q = glm::cross(s, e1);
        float w = glm::dot(D, q) / det;
        if (w < 0.f || u + w > 1.f) continue;
        float t = glm::dot(e2, q) / det;
        if (t < 0.f || t >= best) continue;
        best = t;
        point = O + D * t;
        Vec3 n = NormalOrZero(glm::cross(e1, e2));
        if (glm::dot(n, outward) < 0.f) n = -n;
        outward = n;
    }
}

void Pranks::Cheek(SisterAvatar* av, Vec3& point, Vec3& normal) const {
    const Quat R = FaceFrame(av);
    const Vec3 right = R * Vec3(1, 0, 0), up = R * Vec3(0, 1, 0), forward = R * Vec3(0, 0, 1);
    Vec3 c, e;
    FaceBox(av, c, e);
    Vec3 viewer = c + right;
    if (eng::Component* cam = game ? eng::ComponentOf(game->cockpitCamera) : nullptr)
        viewer = cam->transform()->position();
    const float side = glm::dot(right, viewer - c) >= 0.f ? 1.f : -1.f;
    normal = NormalOrZero(right * side + forward * 0.35f);
    const Vec3 aim = c - up * (2.f * e.y * 0.12f) + forward * (2.f * e.z * 0.15f);
    Surface(av, aim, normal, point);
}

// --- created objects ---------------------------------------------------------------------

eng::MaterialPtr Pranks::EffectMaterial(const eng::Color& color) { return EffectMaterial(color, nullptr); }

eng::MaterialPtr Pranks::EffectMaterial(const eng::Color& color, const eng::TexturePtr& texture) {
    auto m = eng::Material::Create("Sprites/Default");
    m->SetColor(color);
    if (texture) m->SetMainTexture(texture);
    m->SetTransparent(true);
    m->doubleSided = true;
    effectMaterials.push_back(m);
    return m;
}

eng::GameObject* Pranks::Sprite(const std::string& name, eng::Transform* parent, const Vec3& localPosition,
                                const Quat& rotation, const eng::MaterialPtr& material) {
    // A shared quad without a collider: a trace must never touch the car.
    eng::GameObject* go = eng::GameObject::Create(name, parent);
    go->transform()->SetLocalPosition(localPosition);
    go->transform()->SetRotation(rotation);
    go->AddComponent<eng::MeshFilter>()->sharedMesh = eng::Primitives::GetMesh(eng::PrimitiveType::Quad);
    auto* r = go->AddComponent<eng::MeshRenderer>();
    r->SetSharedMaterial(material);
    r->shadowCastingMode = eng::ShadowCastingMode::Off;
    r->receiveShadows = false;
    effects.push_back(go);
    return go;
}

void Pranks::RemoveEffect(eng::GameObject* go) {
    if (!go) return;
    effects.erase(std::remove_if(effects.begin(), effects.end(), [&](auto& e) { return !e || e.Get() == go; }),
                  effects.end());
    eng::Destroy(go);
}

void Pranks::RemoveMaterial(const eng::MaterialPtr& m) {
    effectMaterials.erase(std::remove(effectMaterials.begin(), effectMaterials.end(), m), effectMaterials.end());
}

void Pranks::WorldScale(eng::Transform* t, const Vec3& size) {
    Vec3 ps = t->parent() ? t->parent()->lossyScale() : Vec3(1.f);
    t->SetLocalScale({size.x / std::max(std::fabs(ps.x), 0.0001f), size.y / std::max(std::fabs(ps.y), 0.0001f),
                      size.z / std::max(std::fabs(ps.z), 0.0001f)});
}

// --- slap mark and tears -----------------------------------------------------------------

eng::Routine Pranks::RedCheek(eng::Ref<SisterAvatar> av, float seconds) {
    eng::Transform* head = Head(av.Get());
    if (!head) co_return;
    const eng::Color red(0.95f, 0.12f, 0.16f, 0.5f);
    eng::MaterialPtr mat = EffectMaterial(red, SlapMarkTexture());
    Vec3 p, n;
    Cheek(av.Get(), p, n);
    const Vec3 faceUp = FaceFrame(av.Get()) * Vec3(0, 1, 0);
    const float size = HeadSize(head);
    // A flat picture on a round cheek: lifted by how far the cheek falls away under its
    // rim, so that the rim does not sink into the face.
    eng::Ref<eng::GameObject> mark = Sprite("SlapMark", head, head->InverseTransformPoint(p + n * (MarkLift * size)),
                                            eng::math::LookRotation(n, faceUp), mat);
    WorldScale(mark->transform(), Vec3(0.04f, 0.045f, 0.003f) * (size * TraceScale));
    for (float t = 0.f; t < seconds && mark; t += eng::Time::deltaTime()) {
        // Steady for most of its life, fading out over the last 1.2 s.
        mat->SetColor(eng::Color(red.r, red.g, red.b, eng::math::Clamp01((seconds - t) / 1.2f) * 0.5f));
        co_await eng::NextFrame{};
    }
    RemoveEffect(mark.Get());
    RemoveMaterial(mat);
}

eng::Routine Pranks::Sobbing(eng::Ref<SisterAvatar> av, float wait, float seconds) {
    co_await eng::Seconds{wait};
    eng::Ref<eng::Transform> head = Head(av.Get());
    if (!av || !head) co_return;
    av->Cry(seconds);
    Sfx::Play("Cry", 0.9f, 1.f);
    onImpact.Invoke("呜呜呜!", head->position());
    eng::MaterialPtr mat = EffectMaterial(eng::Color(0.25f, 0.7f, 1.f, 0.8f), TearTexture());
    const Quat R = FaceFrame(av.Get());
    const Vec3 right = R * Vec3(1, 0, 0), up = R * Vec3(0, 1, 0), forward = R * Vec3(0, 0, 1);
    Vec3 c, e;
    FaceBox(av.Get(), c, e);
    eng::Ref<eng::GameObject> tears[2];
    Vec3 start[2];
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.f : 1.f;
        // Our sisters' eyes are big: the tears start at the lower lid, under the eye's middle.
        Vec3 aim = c + right * (2.f * e.x * side * 0.18f) - up * (2.f * e.y * 0.15f);
        Vec3 n = forward, p;
        Surface(av.Get(), aim, n, p);
        start[i] = head->InverseTransformPoint(p + n * 0.002f);
        tears[i] = Sprite("Prank tear", head.Get(), start[i], eng::math::LookRotation(n, up), mat);
        WorldScale(tears[i]->transform(), Vec3(0.006f, 0.016f, 0.003f) * (HeadSize(head.Get()) * TraceScale));
    }
    const Vec3 fall = LocalVector(head.Get(), -up * (0.025f * HeadSize(head.Get())));
    const float end = Now() + seconds;
    while (Now() < end && av && head) {
        // Each tear runs 2.5 cm down and starts again, 1.6 times a second, out of step.
        for (int i = 0; i < 2; ++i) {
            if (!tears[i]) continue;
            float f = 0.2f * float(i) + 1.6f * Now();
            tears[i]->transform()->SetLocalPosition(start[i] + fall * eng::math::Clamp01(f - std::floor(f)));
        }
        co_await eng::NextFrame{};
    }
    for (auto& t : tears) RemoveEffect(t.Get());
    RemoveMaterial(mat);
}

// --- hair ----------------------------------------------------------------------------------

void Pranks::ReplaceHair(eng::Transform* head, float scrub, float stay) {
    if (hairRoutine >= 0) StopRoutine(hairRoutine);
    hairRoutine = -1;
    RestoreHair();
    hairRoutine = Run(Tousle(head, scrub, stay));
}

void Pranks::RestoreHair() {
    for (auto& h : hairRest) {
        if (!h.part) continue;
        h.part->SetLocalRotation(h.rotation);
        h.part->SetLocalScale(h.scale);
    }
    for (auto& m : hairMeshes)
        if (m.renderer) m.renderer->sharedMesh = m.original;
    hairRest.clear();
    hairMeshes.clear();
}

namespace {

// 0..1 from a tuft's number and the scrub's step, the same every time.
float TuftHash(int tuft, int step) {
    uint32_t h = uint32_t(tuft) * 747796405u + uint32_t(step) * 2891336453u + 12345u;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return float(h & 0xffffff) / float(0x1000000);
}

} // namespace

void Pranks::Scruff(HairMeshState& s, float phi) {
    if (!s.renderer || !s.original || !s.working) return;
    const eng::Bounds& b = s.original->bounds();
    const Vec3 c = b.center, size = b.extents * 2.f, m = c - b.extents;
    const float h0 = std::max(size.y, 0.0001f);
    // Around the head the hair falls into tufts, each pushed out its own way into a point at
    // its middle, and every few a strand lifted up off the head; which way each goes changes
    // as the hands rub (every four phase units), so the last rub is what stays.
    const float radius = (size.x + size.y + size.z) / 6.f;
    const int step = int(std::floor(phi / 4.f));
    for (size_t i = 0; i < s.rest.size(); ++i) {
        const Vec3& p = s.rest[i];
        // The crown and the sides move, the ends (the lowest eighth) stay.
        float t = eng::math::Clamp01(((p.y - m.y) / h0 - 0.125f) / 0.625f);
        float w = t * t * (3.f - 2.f * t);
        if (w <= 0.f) {
            s.deformed[i] = p;
            continue;
        }
        const Vec3 d = p - c;
        float around = (std::atan2(d.x, d.z) / (360.f * eng::Deg2Rad) + 0.5f) * float(Tufts);
        const float whole = std::floor(around);
        const int tuft = int(whole) % Tufts;
        const float f = around - whole, edge = 1.f - std::fabs(2.f * f - 1.f), peak = edge * edge;
        const float hash = TuftHash(tuft, step);
        const float flat = std::sqrt(d.x * d.x + d.z * d.z);
        const Vec3 outward = flat > 1e-6f ? Vec3(d.x / flat, 0.f, d.z / flat) : Vec3(0.f);
        const float lift = hash > LiftedShare ? (hash - LiftedShare) / (1.f - LiftedShare) * peak : 0.f;
        float seed = 29.f * p.x + 17.f * p.y + 23.f * p.z;
        Vec3 off = d * Puff + outward * (radius * TuftReach * (0.25f + 0.75f * hash) * peak) +
                   Vec3(0.f, size.y * LiftReach * lift, 0.f) +
                   Vec3(size.x * 0.06f * std::sin(seed + phi), size.y * 0.08f * std::cos(0.7f * seed + phi),
                        size.z * 0.06f * std::sin(1.3f * seed - phi));
        s.deformed[i] = p + off * w;
    }
    s.working->SetVertices(s.deformed);
    s.working->RecalculateBounds();
    s.working->RecalculateNormals();
}

void Pranks::Settle(HairMeshState& s, float k) {
    if (!s.renderer || !s.working) return;
    k = eng::math::Clamp01(k);
    // Weighted both ways, so that k 1 is the rest pose to the bit.
    for (size_t i = 0; i < s.rest.size(); ++i) s.deformed[i] = s.messy[i] * (1.f - k) + s.rest[i] * k;
    s.working->SetVertices(s.deformed);
    s.working->RecalculateBounds();
    s.working->RecalculateNormals();
}

eng::Routine Pranks::Tousle(eng::Ref<eng::Transform> head, float scrub, float stay) {
    if (!head) co_return;
    // Our character kit hangs the hair pieces on the head bone, next to the head's
    // anchor: search from the bone when we were handed the anchor.
    eng::Transform* searchFrom = head.Get();
    if (SisterAvatar* av = activeAvatar.Get())
        if (av->head && av->rig && av->rig->headAnchor.Get() == head.Get()) searchFrom = av->head.Get();
    std::vector<eng::Transform*> parts;
    CollectHair(searchFrom, parts);
    for (auto* p : parts) hairRest.push_back({p, p->localRotation(), p->localScale(), p->localRotation()});
    if (SisterAvatar* av = Avatar()) {
        for (auto* r : av->GetComponentsInChildren<eng::SkinnedMeshRenderer>(false)) {
            if (!r->enabled() || !r->sharedMesh || !StartsWithIgnoringCase(r->gameObject()->name, HairMeshPrefix))
                continue;
            HairMeshState s;
            s.renderer = r;
            s.original = r->sharedMesh;
            s.working = std::make_shared<eng::Mesh>(*s.original);
            s.working->name = "Prank tousled hair";
            s.rest = s.original->vertices();
            s.deformed.resize(s.rest.size());
            r->sharedMesh = s.working;
            hairMeshes.push_back(std::move(s));
        }
    }
    const float start = Now();
    while (head && Now() - start < scrub) {
        for (auto& h : hairRest)
            if (h.part)
                h.part->SetLocalRotation(h.rotation * eng::math::Euler(rng.Range(-18.f, 18.f), rng.Range(-14.f, 14.f),
                                                                       rng.Range(-20.f, 20.f)));
        for (auto& m : hairMeshes) Scruff(m, 18.f * Now());
        co_await eng::Seconds{0.05f};
    }
    for (auto& h : hairRest)
        if (h.part) {
            h.messy = h.part->localRotation();
            h.part->SetLocalScale(h.scale * 1.12f);
        }
    for (auto& m : hairMeshes) m.messy = m.deformed;
    co_await eng::Seconds{stay};
    float k = 0.f;
    do {
        const float kc = eng::math::Clamp01(k);
        for (auto& h : hairRest)
            if (h.part) {
                h.part->SetLocalRotation(glm::slerp(h.messy, h.rotation, kc));
                h.part->SetLocalScale(h.scale * 1.12f + (h.scale - h.scale * 1.12f) * kc);
            }
        for (auto& m : hairMeshes) Settle(m, kc);
        co_await eng::NextFrame{};
        k += 2.f * eng::Time::deltaTime();
    } while (k < 1.f);
    RestoreHair();
    hairRoutine = -1;
}

} // namespace Tovrin
