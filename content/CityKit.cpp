#include "content/CityKit.h"
#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSettings.h"
#include <algorithm>
#include <map>

namespace Tovrin::Kit {

namespace {

// Across (m) above which a merged batch gets no levels of detail.
constexpr float MaxLodSize = 40.f;

// One shape placed in its batch's space.
struct Piece {
    eng::Mat4 local;
    Shape shape;
};
struct Geometry {
    eng::MaterialPtr material;
    std::vector<Piece> pieces;
};
// Pieces waiting to be merged, per parent, then per paint (in first-use order).
struct Batch {
    eng::Ref<eng::Transform> target;
    std::vector<Geometry> parts;
};

std::map<std::string, eng::MaterialPtr>& Materials() {
    static std::map<std::string, eng::MaterialPtr> m;
    return m;
}
std::vector<Batch>& Batches() {
    static std::vector<Batch> b;
    return b;
}
std::map<const eng::Transform*, size_t>& BatchIndex() {
    static std::map<const eng::Transform*, size_t> m;
    return m;
}

eng::PrimitiveType TypeOf(Shape s) {
    switch (s) {
    case Shape::Cylinder: return eng::PrimitiveType::Cylinder;
    case Shape::Sphere: return eng::PrimitiveType::Sphere;
    case Shape::Capsule: return eng::PrimitiveType::Capsule;
    case Shape::Sheet: return eng::PrimitiveType::Quad;
    case Shape::Cube: break;
    }
    return eng::PrimitiveType::Cube;
}

// Cylinders and capsules are 2 m tall meshes: scale so that size is the real size.
eng::Vec3 ScaleFor(Shape s, eng::Vec3 size) {
    if (s == Shape::Cylinder || s == Shape::Capsule) size.y *= 0.5f;
    // The quad lies in its x and y; TurnOf turns it up.
    if (s == Shape::Sheet) size = {size.x, size.z, 1.f};
    return size;
}

// Adds a shape, placed by `local` in the target's space, to the target's batch.
void Merge(eng::Transform* target, const eng::Mat4& local, Shape shape, const Paint& paint) {
    auto [it, fresh] = BatchIndex().try_emplace(target, Batches().size());
    if (fresh) Batches().push_back({target, {}});
    Batch& b = Batches()[it->second];
    eng::MaterialPtr mat = MaterialOf(paint);
    Geometry* g = nullptr;
    for (auto& p : b.parts)
        if (p.material == mat) g = &p;
    if (!g) {
        b.parts.push_back({mat, {}});
        g = &b.parts.back();
    }
    g->pieces.push_back({local, shape});
}

// The batch's mesh with each piece drawn from the mesh `pick` gives for it.
template <class Pick> eng::MeshPtr BuildMesh(const std::string& name, const Batch& b, Pick pick) {
    auto mesh = std::make_shared<eng::Mesh>(name);
    std::vector<eng::Vec3> vertices, normals;
    std::vector<eng::Vec2> uvs;
    std::vector<std::vector<uint32_t>> subs;
    for (const Geometry& g : b.parts) {
        auto& indices = subs.emplace_back();
        for (const Piece& piece : g.pieces) {
            const eng::Mesh* shape = pick(piece);
            glm::mat3 normalM = glm::transpose(glm::inverse(glm::mat3(piece.local)));
            uint32_t base = uint32_t(vertices.size());
            const auto& v = shape->vertices();
            const auto& n = shape->normals();
            const auto& uv = shape->uv();
            for (size_t i = 0; i < v.size(); ++i) {
                vertices.push_back(eng::Vec3(piece.local * eng::Vec4(v[i], 1)));
                normals.push_back(i < n.size() ? glm::normalize(normalM * n[i]) : eng::Vec3(0, 1, 0));
                uvs.push_back(i < uv.size() ? uv[i] : eng::Vec2(0));
            }
            for (uint32_t idx : shape->triangles()) indices.push_back(base + idx);
        }
    }
    mesh->SetVertices(std::move(vertices));
    mesh->SetNormals(std::move(normals));
    mesh->SetUVs(std::move(uvs));
    mesh->SetSubMeshCount(int(subs.size()));
    for (size_t i = 0; i < subs.size(); ++i) mesh->SetTriangles(std::move(subs[i]), int(i));
    return mesh;
}

// Levels of detail for a batch with round pieces. Level k is drawn below the round
// primitives' own k-th screen fraction of the whole; a piece smaller than the whole is then
// smaller still on screen, so it takes the coarsest of its own stand-ins it would pick alone
// at that size. Boxes stay as they are. A batch the size of a street block is never that small
// on screen and gets none.
void AddLods(eng::Mesh& mesh, const Batch& b) {
    const float whole = 2.f * glm::length(mesh.bounds().extents);
    const auto& steps = eng::Primitives::GetMesh(eng::PrimitiveType::Sphere)->lods;
    bool round = false;
    for (const Geometry& g : b.parts)
        for (const Piece& p : g.pieces) round = round || (p.shape != Shape::Cube && p.shape != Shape::Sheet);
    if (!round || whole <= 0.f || whole > MaxLodSize) return;
    for (size_t k = 0; k < steps.size(); ++k) {
        auto lod = BuildMesh(mesh.name + " LOD" + std::to_string(k + 1), b, [&](const Piece& p) {
            const eng::Mesh* full = eng::Primitives::GetMesh(TypeOf(p.shape)).get();
            if (full->lods.empty()) return full;
            const float part = 2.f * glm::length(full->bounds().Transformed(p.local).extents) / whole;
            size_t j = k;
            while (j + 1 < full->lods.size() && full->lods[j + 1].screenHeight >= steps[k].screenHeight * part) ++j;
            return static_cast<const eng::Mesh*>(full->lods[j].mesh.get());
        });
        mesh.lods.push_back({steps[k].screenHeight, std::move(lod)});
    }
    // Its shadow stays cast from the full mesh: a crown's shadow lies on the road next to the
    // car however small the tree is on screen, and the still shadow map that holds it is drawn
    // once, not every frame.
    mesh.shadowScreenHeight = 1.f;
}

eng::Transform* gInto = nullptr;

eng::Mat4 Trs(eng::Vec3 pos, eng::Quat rot, eng::Vec3 scale) {
    return glm::translate(eng::Mat4(1), pos) * glm::mat4_cast(rot) * glm::scale(eng::Mat4(1), scale);
}

// A shape's turn in its parent: a sheet's quad faces -z and is turned to face up.
eng::Quat TurnOf(Shape s, eng::Quat rot) { return s == Shape::Sheet ? rot * eng::math::Euler(90, 0, 0) : rot; }

} // namespace

void BeginScene() {
    Materials().clear();
    Batches().clear();
    BatchIndex().clear();
}

void FinishScene() {
    for (Batch& b : Batches()) {
        if (!b.target) continue;
        eng::GameObject* go = b.target->gameObject();
        auto mesh = BuildMesh(go->name + " Mesh", b, [](const Piece& p) {
            return static_cast<const eng::Mesh*>(eng::Primitives::GetMesh(TypeOf(p.shape)).get());
        });
        AddLods(*mesh, b);
        std::vector<eng::MaterialPtr> materials;
        for (const Geometry& g : b.parts) materials.push_back(g.material);
        go->GetOrAddComponent<eng::MeshFilter>()->SetMesh(mesh);
        go->GetOrAddComponent<eng::MeshRenderer>()->SetSharedMaterials(std::move(materials));
    }
    Batches().clear();
    BatchIndex().clear();
}

eng::MaterialPtr MaterialOf(const Paint& paint) {
    auto& m = Materials()[paint.name];
    if (!m) {
        m = eng::Material::Create("Standard");
        m->name = paint.name;
        m->SetColor(paint.color);
        // The ground lies under the roads, pavements and everything else: drawn after the
        // rest of the opaque world, it is shaded only where it shows.
        if (paint.name == Paints::Base.name) m->renderQueue = eng::RenderQueue::Geometry + 1;
    }
    return m;
}

eng::Camera* MainCamera(float nearClip, float farClip) {
    eng::GameObject* go = eng::GameObject::Create("Main Camera");
    go->tag = "MainCamera";
    auto* cam = go->AddComponent<eng::Camera>();
    cam->nearClipPlane = nearClip;
    cam->farClipPlane = farClip;
    return cam;
}

eng::Light* Sun(eng::Vec3 euler, eng::Color color, float intensity, eng::LightShadows shadows, float shadowStrength) {
    eng::GameObject* go = eng::GameObject::Create("Sun");
    go->transform()->SetRotation(eng::math::Euler(euler.x, euler.y, euler.z));
    auto* light = go->AddComponent<eng::Light>();
    light->type = eng::LightType::Directional;
    light->color = color;
    light->intensity = intensity;
    light->shadows = shadows;
    light->shadowStrength = shadowStrength;
    eng::RenderSettings::sun = light;
    return light;
}

eng::GameObject* Node(const std::string& name, eng::Transform* parent, eng::Vec3 pos, float yaw) {
    eng::GameObject* go = eng::GameObject::Create(name, parent);
    go->transform()->SetPositionAndRotation(pos, eng::math::Euler(0, yaw, 0));
    return go;
}

eng::GameObject* Block(const std::string& name, eng::Transform* parent, eng::Vec3 pos, eng::Vec3 size,
                       const Paint& paint, Solid solid, float yaw, Shape shape, float mass) {
    eng::Quat rot = eng::math::Euler(0, yaw, 0);
    if (parent) {
        eng::Mat4 local = parent->worldToLocalMatrix() * Trs(pos, TurnOf(shape, rot), ScaleFor(shape, size));
        Merge(parent, local, shape, paint);
    }
    if (solid == Solid::None) return nullptr;
    eng::GameObject* go = Node(name, parent, pos, yaw);
    eng::Collider* col = nullptr;
    if (shape == Shape::Sphere) {
        auto* c = go->AddComponent<eng::SphereCollider>();
        c->radius = 0.5f * std::max({size.x, size.y, size.z});
        col = c;
    } else if (shape == Shape::Capsule) {
        auto* c = go->AddComponent<eng::CapsuleCollider>();
        c->radius = 0.5f * std::max(size.x, size.z);
        c->height = size.y;
        col = c;
    } else {
        col = go->AddComponent<eng::BoxCollider>();
        static_cast<eng::BoxCollider*>(col)->size = size;
    }
    col->isTrigger = solid == Solid::Trigger;
    col->Refresh();
    if (solid == Solid::Kinematic || solid == Solid::Dynamic) {
        auto* rb = go->AddComponent<eng::Rigidbody>();
        rb->isKinematic = solid == Solid::Kinematic;
        rb->useGravity = solid == Solid::Dynamic;
        rb->mass = mass;
        rb->ApplySettings();
    }
    return go;
}

MergeInto::MergeInto(eng::Transform* into) : previous(gInto) { gInto = into; }
MergeInto::~MergeInto() { gInto = previous; }

void Part(const std::string&, eng::Transform* parent, eng::Vec3 localPos, eng::Vec3 size, const Paint& paint,
          Shape shape, eng::Vec3 localEuler) {
    if (!parent) return;
    eng::Mat4 local = Trs(localPos, TurnOf(shape, eng::math::Euler(localEuler)), ScaleFor(shape, size));
    if (gInto && parent != gInto && parent->IsChildOf(gInto)) {
        Merge(gInto, gInto->worldToLocalMatrix() * parent->localToWorldMatrix() * local, shape, paint);
        return;
    }
    Merge(parent, local, shape, paint);
}

std::vector<Area> Uncovered(const Area& all, const std::vector<Area>& covers, float margin) {
    // The covers' edges cut the area into a grid of cells, each wholly covered or not; the
    // open cells are joined into runs along x, and runs of the same span into rectangles
    // along z.
    std::vector<Area> shrunk;
    std::vector<float> xs{all.x0, all.x1}, zs{all.z0, all.z1};
    for (const Area& c : covers) {
        Area s{std::max(c.x0 + margin, all.x0), std::min(c.x1 - margin, all.x1), std::max(c.z0 + margin, all.z0),
               std::min(c.z1 - margin, all.z1)};
        if (s.x0 >= s.x1 || s.z0 >= s.z1) continue;
        shrunk.push_back(s);
        xs.insert(xs.end(), {s.x0, s.x1});
        zs.insert(zs.end(), {s.z0, s.z1});
    }
    for (auto* v : {&xs, &zs}) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
    }
    const size_t nx = xs.size() - 1, nz = zs.size() - 1;
    std::vector<uint8_t> covered(nx * nz, 0);
    auto index = [](const std::vector<float>& v, float at) {
        return size_t(std::lower_bound(v.begin(), v.end(), at) - v.begin());
    };
    for (const Area& s : shrunk)
        for (size_t j = index(zs, s.z0); j < index(zs, s.z1); ++j)
            for (size_t i = index(xs, s.x0); i < index(xs, s.x1); ++i) covered[j * nx + i] = 1;
    std::vector<Area> out;
    // Rectangles still growing along z: their x span, keyed by its cell indices.
    struct Open {
        size_t i0, i1, firstRow;
    };
    std::vector<Open> open, next;
    auto close = [&](const Open& o, size_t row) { out.push_back({xs[o.i0], xs[o.i1], zs[o.firstRow], zs[row]}); };
    for (size_t j = 0; j <= nz; ++j) {
        next.clear();
        if (j < nz)
            for (size_t i = 0; i < nx;) {
                if (covered[j * nx + i]) {
                    ++i;
                    continue;
                }
                size_t e = i;
                while (e < nx && !covered[j * nx + e]) ++e;
                next.push_back({i, e, j});
                i = e;
            }
        // A run with the same span as one of the row below carries it on.
        for (Open& n : next)
            for (const Open& o : open)
                if (o.i0 == n.i0 && o.i1 == n.i1) n.firstRow = o.firstRow;
        for (const Open& o : open) {
            bool goesOn = false;
            for (const Open& n : next) goesOn |= n.i0 == o.i0 && n.i1 == o.i1;
            if (!goesOn) close(o, j);
        }
        std::swap(open, next);
    }
    return out;
}

eng::GameObject* OwnPart(const std::string& name, eng::Transform* parent, eng::Vec3 localPos, eng::Vec3 size,
                         const Paint& paint, Shape shape) {
    eng::GameObject* go = eng::GameObject::Create(name, parent);
    go->transform()->SetLocalPosition(localPos);
    go->transform()->SetLocalScale(ScaleFor(shape, size));
    go->AddComponent<eng::MeshFilter>()->sharedMesh = eng::Primitives::GetMesh(TypeOf(shape));
    go->AddComponent<eng::MeshRenderer>()->SetSharedMaterial(MaterialOf(paint));
    return go;
}

} // namespace Tovrin::Kit
