#pragma once
#include "engine/core/Object.h"
#include "engine/core/TypeCast.h"
#include "engine/scene/Transform.h"
#include <memory>
#include <string>
#include <vector>
#include <type_traits>
#include "engine/core/Routine.h"

namespace eng {

class GameObject;
class Transform;
class Collider;
struct Collision;

using RoutineId = int;

// Base of all behaviour. The scene calls the lifecycle in this order:
// Awake (when the object is first active), OnEnable, Start (before the first
// update), then FixedUpdate / Update / LateUpdate each frame, OnDisable, OnDestroy.
class Component : public Object {
public:
    Component() = default;
    virtual ~Component();

    GameObject* gameObject() const { return owner; }
    Transform* transform() const;
    const std::string& name() const;

    bool enabled() const { return enabledFlag; }
    void SetEnabled(bool e);
    bool isActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider*) {}
    virtual void OnTriggerStay(Collider*) {}
    virtual void OnTriggerExit(Collider*) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnApplicationFocus(bool) {}
    virtual void OnApplicationPause(bool) {}
    virtual void OnApplicationQuit() {}

    // Timed routines owned by this component: stepped once per frame after
    // Update, ended when the component is disabled or destroyed.
    RoutineId StartRoutine(Routine r);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();
    bool IsRoutineRunning(RoutineId id) const;
    int RunningRoutineCount() const;

    template <typename T> T* GetComponent() const;
    template <typename T> T* GetComponentInParent(bool includeInactive = false) const;
    template <typename T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    // False for components with no per-frame callbacks (renderers, colliders,
    // graphics): the frame loop skips them. Starting a routine turns it back on.
    bool WantsFrameCallbacks() const { return frameCallbacks; }

    // Which of FixedUpdate / Update / LateUpdate the component's own class
    // overrides (set by AddComponent): the frame loop calls only those.
    enum FramePhase : uint8_t { PhaseFixed = 1, PhaseUpdate = 2, PhaseLate = 4, AllPhases = 7 };
    uint8_t FramePhases() const { return framePhases; }
    bool HasRoutines() const { return !routines.empty(); }

    // Lifecycle bookkeeping (read by the scene).
    bool awoken = false;
    bool started = false;
    bool enableCalled = false; // OnEnable ran and OnDisable has not yet

protected:
    bool frameCallbacks = true;

private:
    friend class GameObject;
    friend class Scene;
    friend class SceneManager;
    friend class Engine;
    void StepRoutines();
    GameObject* owner = nullptr;
    bool enabledFlag = true;
    uint8_t framePhases = AllPhases;
    struct Running {
        RoutineId id;
        Routine routine;
    };
    std::vector<Running> routines;
    RoutineId nextRoutineId = 0;
    bool steppingRoutines = false;
};

// Destroys an object or component at the end of the frame.
void Destroy(Object* obj);
void Destroy(GameObject* obj);
void Destroy(Component* c);
void DestroyImmediate(GameObject* obj);
void DontDestroyOnLoad(GameObject* obj);

} // namespace eng

namespace eng::detail {
// True when T inherits Component's own (empty) callback: &T::F then still names
// a member of Component. Anything else (an override, a hidden or ambiguous
// name) counts as overridden.
#define TOVRIN_INHERITS_EMPTY(F)                                                                                       \
    requires { requires std::is_same_v<decltype(&T::F), void (Component::*)()>; }
template <typename T> constexpr uint8_t FramePhasesOf() {
    uint8_t m = 0;
    if constexpr (!TOVRIN_INHERITS_EMPTY(FixedUpdate)) m |= Component::PhaseFixed;
    if constexpr (!TOVRIN_INHERITS_EMPTY(Update)) m |= Component::PhaseUpdate;
    if constexpr (!TOVRIN_INHERITS_EMPTY(LateUpdate)) m |= Component::PhaseLate;
    return m;
}
#undef TOVRIN_INHERITS_EMPTY
} // namespace eng::detail

namespace eng {

class Scene;

class GameObject : public Object {
public:
    // Creates an object in the active scene (or under parent).
    static GameObject* Create(const std::string& name = "GameObject", Transform* parent = nullptr);
    // Finds an active object by name in the loaded scenes.
    static GameObject* Find(const std::string& name);

    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform* transform() const { return tf.get(); }
    bool activeSelf() const { return activeSelfFlag; }
    bool activeInHierarchy() const { return activeHier; }
    void SetActive(bool active);
    Scene* scene() const { return ownerScene; }

    template <typename T, typename... Args> T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        constexpr uint8_t phases = detail::FramePhasesOf<T>();
        static_cast<Component*>(raw)->framePhases = phases;
        if constexpr (phases == 0) static_cast<Component*>(raw)->frameCallbacks = false;
        Attach(std::move(c));
        return raw;
    }
    template <typename T> T* GetComponent() const {
        for (auto& c : components)
            if (!c->DestroyRequested())
                if (auto* t = TypeCast<T>(c.get())) return t;
        return nullptr;
    }
    template <typename T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components)
            if (!c->DestroyRequested())
                if (auto* t = TypeCast<T>(c.get())) out.push_back(t);
        return out;
    }
    template <typename T> T* GetOrAddComponent() {
        if (auto* t = GetComponent<T>()) return t;
        return AddComponent<T>();
    }
    template <typename T> T* GetComponentInParent(bool includeInactive = false) const {
        for (Transform* t = tf.get(); t; t = t->parent()) {
            GameObject* g = t->gameObject();
            if (!includeInactive && !g->activeInHierarchy()) continue;
            if (auto* c = g->GetComponent<T>()) return c;
        }
        return nullptr;
    }
    template <typename T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* c = GetComponent<T>()) return c;
        for (auto* ch : tf->Children())
            if (auto* c = ch->gameObject()->GetComponentInChildren<T>(includeInactive)) return c;
        return nullptr;
    }
    template <typename T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }

    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

    // Internal: scene bookkeeping.
    void OnParentChanged();
    void SetRootOrder(int index);

private:
    friend class Scene;
    friend class SceneManager;
    friend class Component;
    friend void Destroy(GameObject*);
    friend void DestroyImmediate(GameObject*);
    friend void Destroy(Component*);
    friend void DontDestroyOnLoad(GameObject*);
    GameObject() = default;
    template <typename T> void CollectInChildren(std::vector<T*>& out, bool inc) const {
        if (!inc && !activeInHierarchy()) return;
        for (auto& c : components)
            if (!c->DestroyRequested())
                if (auto* t = TypeCast<T>(c.get())) out.push_back(t);
        for (auto* ch : tf->Children()) ch->gameObject()->CollectInChildren<T>(out, inc);
    }
    void Attach(std::unique_ptr<Component> c);
    void UpdateActiveInHierarchy();
    void MarkDestroyRecursive();

    std::unique_ptr<Transform> tf;
    std::vector<std::unique_ptr<Component>> components;
    bool activeSelfFlag = true;
    bool activeHier = true;
    Scene* ownerScene = nullptr;
};

} // namespace eng

namespace eng {
template <typename T> T* Component::GetComponent() const { return owner ? owner->GetComponent<T>() : nullptr; }
template <typename T> T* Component::GetComponentInParent(bool inc) const {
    return owner ? owner->GetComponentInParent<T>(inc) : nullptr;
}
template <typename T> T* Component::GetComponentInChildren(bool inc) const {
    return owner ? owner->GetComponentInChildren<T>(inc) : nullptr;
}
template <typename T> std::vector<T*> Component::GetComponentsInChildren(bool inc) const {
    return owner ? owner->GetComponentsInChildren<T>(inc) : std::vector<T*>{};
}

// The component behind a handle to one of its interfaces (for its transform or
// its object); null once it is gone.
template <typename T> Component* ComponentOf(const Ref<T>& r) { return TypeCast<Component>(r.Target()); }
} // namespace eng
