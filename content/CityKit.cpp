#include "content/CityKit.h"
#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include <map>

namespace Tovrin::Kit {

namespace {
// One material per paint name for the scene being built.
std::map<std::string, eng::MaterialPtr>& Materials() {
    static std::map<std::string, eng::MaterialPtr> m;
    return m;
}

eng::PrimitiveType TypeOf(Shape s) {
    switch (s) {
    case Shape::Cylinder: return eng::PrimitiveType::Cylinder;
    case Shape::Sphere: return eng::PrimitiveType::Sphere;
    case Shape::Capsule: return eng::PrimitiveType::Capsule;
    case Shape::Cube: break;
    }
    return eng::PrimitiveType::Cube;
}

// Cylinders and capsules are 2 m tall meshes: scale so that size is the real size.
eng::Vec3 ScaleFor(Shape s, eng::Vec3 size) {
    if (s == Shape::Cylinder || s == Shape::Capsule) size.y *= 0.5f;
    return size;
}
} // namespace

void BeginScene() { Materials().clear(); }

eng::MaterialPtr MaterialOf(const Paint& paint) {
    auto& m = Materials()[paint.name];
    if (!m) {
        m = eng::Material::Create("Standard");
        m->name = paint.name;
        m->SetColor(paint.color);
    }
    return m;
}

void Draw(eng::GameObject* go, Shape shape, const Paint& paint) {
    go->AddComponent<eng::MeshFilter>()->sharedMesh = eng::Primitives::GetMesh(TypeOf(shape));
    go->AddComponent<eng::MeshRenderer>()->SetSharedMaterial(MaterialOf(paint));
}

eng::GameObject* Node(const std::string& name, eng::Transform* parent, eng::Vec3 pos, float yaw) {
    eng::GameObject* go = eng::GameObject::Create(name, parent);
    go->transform()->SetPositionAndRotation(pos, eng::math::Euler(0, yaw, 0));
    return go;
}

eng::GameObject* Block(const std::string& name, eng::Transform* parent, eng::Vec3 pos, eng::Vec3 size,
                       const Paint& paint, Solid solid, float yaw, Shape shape, float mass) {
    eng::GameObject* go = Node(name, parent, pos, yaw);
    go->transform()->SetLocalScale(ScaleFor(shape, size));
    Draw(go, shape, paint);
    if (solid == Solid::None) return go;
    eng::Collider* col = nullptr;
    if (shape == Shape::Sphere) {
        col = go->AddComponent<eng::SphereCollider>();
    } else if (shape == Shape::Capsule) {
        col = go->AddComponent<eng::CapsuleCollider>(); // r 0.5, h 2: the mesh's own size
    } else {
        auto* box = go->AddComponent<eng::BoxCollider>();
        if (shape == Shape::Cylinder) {
            box->size = {1, 2, 1};
            box->Refresh();
        }
        col = box;
    }
    if (solid == Solid::Trigger) {
        col->isTrigger = true;
        col->Refresh();
    }
    if (solid == Solid::Kinematic || solid == Solid::Dynamic) {
        auto* rb = go->AddComponent<eng::Rigidbody>();
        rb->isKinematic = solid == Solid::Kinematic;
        rb->useGravity = solid == Solid::Dynamic;
        rb->mass = mass;
        rb->ApplySettings();
    }
    return go;
}

eng::GameObject* Part(const std::string& name, eng::Transform* parent, eng::Vec3 localPos, eng::Vec3 size,
                      const Paint& paint, Shape shape, eng::Vec3 localEuler) {
    eng::GameObject* go = eng::GameObject::Create(name, parent);
    go->transform()->SetLocalPositionAndRotation(localPos, eng::math::Euler(localEuler));
    go->transform()->SetLocalScale(ScaleFor(shape, size));
    Draw(go, shape, paint);
    return go;
}

} // namespace Tovrin::Kit
