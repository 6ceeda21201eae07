#pragma once
#include <memory>
#include <string>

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

// Weak handle to a scene object. Empty after the target is destroyed
// (including when destruction is pending at the end of the frame).
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { Set(p); }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : ptr(o.ptr), life(o.life) {}

    Ref& operator=(T* p) {
        Set(p);
        return *this;
    }

    T* Get() const { return (ptr && life && life->alive && !static_cast<const Object*>(ptr)->DestroyRequested()) ? ptr : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    operator T*() const { return Get(); }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    void Reset() {
        ptr = nullptr;
        life.reset();
    }

private:
    template <typename U>
    friend class Ref;
    void Set(T* p) {
        ptr = p;
        life = p ? static_cast<const Object*>(p)->Life() : nullptr;
    }
    T* ptr = nullptr;
    std::shared_ptr<ObjectLife> life;
};

} // namespace eng
