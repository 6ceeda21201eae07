#pragma once
#include <memory>
#include <string>
#include <type_traits>

namespace eng {

// Liveness record shared by an object and every Ref to it.
struct ObjectLife {
    bool alive = true;
};

// Base of everything a scene owns (game objects, components). Refs to an
// Object read as empty once it has been destroyed.
class Object {
public:
    Object() : life(std::make_shared<ObjectLife>()) {}
    virtual ~Object() { life->alive = false; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::shared_ptr<ObjectLife>& Life() const { return life; }
    bool IsAlive() const { return life->alive && !destroyRequested; }
    bool DestroyRequested() const { return destroyRequested; }
    // Internal: the scene marks objects whose destruction is pending.
    void MarkDestroyRequested() { destroyRequested = true; }

protected:
    friend class Scene;
    friend class SceneManager;
    friend class GameObject;
    std::shared_ptr<ObjectLife> life;
    bool destroyRequested = false;
};

// Weak handle to a scene object, or to an interface that a scene object
// implements (Ref<ILevelHud> to a component that is also an ILevelHud): one
// field says both "which collaborator" and "is it still there". Empty after the
// object is destroyed (including when destruction is pending at the end of the
// frame). An interface whose object is not an eng::Object cannot be watched and
// is never held: the handle stays empty.
template <typename T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { Set(p); }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : ptr(o.ptr), obj(o.obj), life(o.life) {}

    Ref& operator=(T* p) {
        Set(p);
        return *this;
    }

    T* Get() const { return (life && life->alive && !obj->DestroyRequested()) ? ptr : nullptr; }
    // The object being watched (for an interface, the component behind it); null once gone.
    Object* Target() const { return Get() ? const_cast<Object*>(obj) : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    operator T*() const { return Get(); }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    void Reset() {
        ptr = nullptr;
        obj = nullptr;
        life.reset();
    }

private:
    template <typename U> friend class Ref;
    void Set(T* p) {
        Reset();
        if (!p) return;
        if constexpr (std::is_base_of_v<Object, T>) {
            obj = static_cast<const Object*>(p);
        } else {
            static_assert(std::is_polymorphic_v<T>, "a Ref to an interface needs a virtual destructor");
            obj = dynamic_cast<const Object*>(p);
            if (!obj) return;
        }
        ptr = p;
        life = obj->Life();
    }
    T* ptr = nullptr;
    const Object* obj = nullptr;
    std::shared_ptr<ObjectLife> life;
};

} // namespace eng
