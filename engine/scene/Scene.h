#pragma once
#include "engine/scene/GameObject.h"
#include "engine/core/Event.h"
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace eng {

// A set of objects. There is the active scene and one persistent scene that
// holds DontDestroyOnLoad objects.
class Scene {
public:
    std::string name;
    std::vector<GameObject*> RootObjects() const;
    const std::vector<std::unique_ptr<GameObject>>& Objects() const { return objects; }

private:
    friend class SceneManager;
    friend class GameObject;
    friend class Engine;
    friend void DontDestroyOnLoad(GameObject*);
    std::vector<std::unique_ptr<GameObject>> objects; // every object, children included
    std::vector<GameObject*> rootOrder;
};

using SceneBuilder = std::function<void()>;

class SceneManager {
public:
    // Scene builders register by name (usually from a static initialiser in content/).
    static void Register(const std::string& name, SceneBuilder builder);
    static bool HasScene(const std::string& name);
    static std::vector<std::string> SceneNames();

    // Replaces the active scene at the end of the current frame. An unknown
    // name logs an error, changes nothing and gives false.
    static bool LoadScene(const std::string& name);
    // Replaces the active scene now (start-up, tests). False for an unknown name.
    static bool LoadSceneNow(const std::string& name);
    // An empty active scene, for tests that build objects by hand.
    static void LoadEmpty(const std::string& name = "empty");
    // Unloads everything, the persistent objects too.
    static void UnloadAll();

    static const std::string& ActiveSceneName();
    static Scene& Active();
    static Scene& Persistent();
    static bool IsLoading();
    static bool HasPendingLoad();
    static void ProcessPendingLoad();

    static Event<const std::string&> sceneLoaded;
    static Event<const std::string&> sceneUnloading;

    // All live components of both scenes, in creation order.
    static const std::vector<Component*>& AllComponents();

    // Internal bookkeeping used by GameObject / Engine.
    static void RegisterObject(std::unique_ptr<GameObject> go);
    static void RegisterComponent(Component* c);
    static void FlushDestroyed();
    static void RequestFlush();
    // The frame loop walks only enabled components.
    static void NoteEnabledChanged();
    static const std::vector<Component*>& LiveComponents();
    static bool TakePendingStarts();
    static uint64_t FlushGeneration() { return flushGeneration; }
    // Changes whenever a component is added or marked for destruction, or an
    // object moves to another parent or turns active or inactive: lets callers
    // keep what they found by walking the hierarchy (or FindObjectOfType) until then.
    static uint64_t HierarchyGeneration() { return hierarchyGeneration; }
    static void NoteHierarchyChanged() { ++hierarchyGeneration; }

private:
    static void UnloadScene(Scene& s);
    // Read in the frame loop for every component: kept out of the state accessor.
    static inline uint64_t flushGeneration = 0;
    static inline uint64_t hierarchyGeneration = 0;
};

template <typename T> T* FindObjectOfType(bool includeInactive = false) {
    for (Component* c : SceneManager::AllComponents()) {
        if (c->DestroyRequested()) continue;
        if (!includeInactive && !c->gameObject()->activeInHierarchy()) continue;
        if (auto* t = TypeCast<T>(c)) return t;
    }
    return nullptr;
}

template <typename T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    for (Component* c : SceneManager::AllComponents()) {
        if (c->DestroyRequested()) continue;
        if (!includeInactive && !c->gameObject()->activeInHierarchy()) continue;
        if (auto* t = TypeCast<T>(c)) out.push_back(t);
    }
    return out;
}

// A collaborator looked up in the scene while it is missing. Once found it is
// kept as a Ref, so it reads empty when destroyed; while missing, the scene is
// searched again only after its hierarchy changed, so asking every frame costs
// next to nothing. Assigning one (a scene builder, a test) stands in for the search.
template <typename T> class SceneLookup {
public:
    SceneLookup() = default;
    SceneLookup(T* p) : ref(p) {}
    SceneLookup& operator=(T* p) {
        ref = p;
        return *this;
    }
    T* Get() const {
        const uint64_t generation = SceneManager::HierarchyGeneration();
        if (!ref && searched != generation) {
            searched = generation;
            ref = FindObjectOfType<T>();
        }
        return ref.Get();
    }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    mutable Ref<T> ref;
    mutable uint64_t searched = UINT64_MAX;
};

// Registers a scene builder at static-initialisation time:
//   static eng::SceneRegistration reg("sandbox", &BuildSandbox);
struct SceneRegistration {
    SceneRegistration(const std::string& name, SceneBuilder builder) {
        SceneManager::Register(name, std::move(builder));
    }
};

} // namespace eng
