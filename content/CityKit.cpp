#include "content/CityKit.h"
#include "engine/physics/Physics.h"

namespace Tovrin::Kit {

void BeginScene() {}

void Draw(eng::GameObject*, Shape, const Paint&) {}

eng::GameObject* Node(const std::string& name, eng::Transform* parent, eng::Vec3 pos, float yaw) {
    eng::GameObject* go = eng::GameObject::Create(name, parent);
    go->transform()->SetPositionAndRotation(pos, eng::math::Euler(0, yaw, 0));
    return go;
}

eng::GameObject* Block(const std::string& name, eng::Transform* parent, eng::Vec3 pos, eng::Vec3 size,
                       const Paint& paint, Solid solid, float yaw, Shape shape, float mass) {
    eng::GameObject* go = Node(name, parent, pos, yaw);
    go->transform()->SetLocalScale(size);
    Draw(go, shape, paint);
    if (solid == Solid::None) return go;
    eng::Collider* col = nullptr;
    if (shape == Shape::Sphere) {
        col = go->AddComponent<eng::SphereCollider>();
    } else if (shape == Shape::Capsule) {
        auto* c = go->AddComponent<eng::CapsuleCollider>();
        c->height = 1.f;
        col = c;
    } else {
        col = go->AddComponent<eng::BoxCollider>();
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
    go->transform()->SetLocalScale(size);
    Draw(go, shape, paint);
    return go;
}

} // namespace Tovrin::Kit
