/*
 * Holds the two scenes, the list of all components and the scene builders, and carries out
 * loading, unloading and destruction. A load tears down the active scene, runs the builder with
 * callbacks held back, then wakes the new components and tells systems and listeners. The
 * persistent scene survives loads. Dirty flags and generation counters let the frame loop skip
 * scans and notice when components were freed under it. Destruction has two stages: objects are
 * marked first, and FlushDestroyed then makes the last callbacks and frees them.
 */
#include "engine/scene/Scene.h"
#include "engine/core/Log.h"
#include "engine/scene/Engine.h"
#include "engine/scene/SceneSetting.h"
#include <algorithm>

namespace eng {

namespace {
struct SMState {
    std::map<std::string, SceneBuilder>& Builders() {
        static std::map<std::string, SceneBuilder> b;
        return b;
    }
    Scene active;
    Scene persistent;
    // Plain pointers in creation order; the components are owned by their game objects, so entries
    // must leave this list before the objects are freed.
    std::vector<Component*> comps;
    std::string pending;
    bool hasPending = false;
    bool loading = false;
    bool flushRequested = false;
    // Enabled components, rebuilt when any component is enabled, disabled, added or removed.
    std::vector<Component*> live;
    bool liveDirty = true;
    // Starts true so that the first frame scans for components waiting for Start.
    bool startsPending = true;
};
// Built on first use, so scenes can be registered from static initialisers in other source files,
// whatever order those run in.
SMState& S() {
    static SMState s;
    return s;
}
} // namespace

Event<const std::string&> SceneManager::sceneLoaded;
Event<const std::string&> SceneManager::sceneUnloading;

std::vector<GameObject*> Scene::RootObjects() const {
    std::vector<GameObject*> out;
    // Marked objects stay in rootOrder until the flush, so they are filtered out here.
    for (auto* g : rootOrder)
        if (!g->DestroyRequested()) out.push_back(g);
    return out;
}

void SceneManager::Register(const std::string& name, SceneBuilder builder) {
    S().Builders()[name] = std::move(builder);
}
bool SceneManager::HasScene(const std::string& name) { return S().Builders().count(name) > 0; }
std::vector<std::string> SceneManager::SceneNames() {
    std::vector<std::string> out;
    for (auto& [k, v] : S().Builders()) out.push_back(k);
    return out;
}

static void LogUnknownScene(const std::string& name) {
    Log::Error("[Scene] cannot load '" + name + "': no scene of that name is registered");
}

// Only records the request, so it can be called from a component callback; the load happens at the
// end of the frame. A second request before then replaces the first.
bool SceneManager::LoadScene(const std::string& name) {
    if (!HasScene(name)) {
        LogUnknownScene(name);
        return false;
    }
    S().pending = name;
    S().hasPending = true;
    return true;
}

bool SceneManager::HasPendingLoad() { return S().hasPending; }

void SceneManager::ProcessPendingLoad() {
    if (!S().hasPending) return;
    S().hasPending = false;
    LoadSceneNow(S().pending);
}

// On return the OnDisable and OnDestroy handlers have run and the objects are freed, which the
// load relies on before it resets settings and builds the next scene. Objects already marked in
// the other scene are freed too.
void SceneManager::UnloadScene(Scene& s) {
    for (auto& go : s.objects) go->MarkDestroyRecursive();
    S().flushRequested = true;
    FlushDestroyed();
}

static void AwakeAndEnableAll(size_t firstComponent) {
    // Components created while the builder ran get Awake and OnEnable now, in
    // creation order, so that the builder could set their fields first.
    auto& comps = S().comps;
    // The size is read each time round because Awake and OnEnable may add components. Those are
    // woken by Attach, as loading is over by now, and the flags below keep them from being woken
    // twice.
    for (size_t i = firstComponent; i < comps.size(); ++i) {
        Component* c = comps[i];
        if (c->DestroyRequested() || !c->gameObject()->activeInHierarchy()) continue;
        if (!c->awoken) {
            c->awoken = true;
            c->Awake();
        }
        // Tested again since Awake may have changed any of these.
        if (c->enabled() && !c->enableCalled && c->gameObject()->activeInHierarchy() && !c->DestroyRequested()) {
            c->enableCalled = true;
            SceneManager::NoteEnabledChanged();
            c->OnEnable();
        }
    }
}

bool SceneManager::LoadSceneNow(const std::string& name) {
    // Looked up before anything is torn down, so an unknown name leaves the current scene
    // untouched.
    auto it = S().Builders().find(name);
    if (it == S().Builders().end()) {
        LogUnknownScene(name);
        return false;
    }
    if (!S().active.name.empty()) sceneUnloading.Invoke(S().active.name);
    for (ISystem* sys : std::vector<ISystem*>(Engine::Systems())) sys->SceneUnloading();
    UnloadScene(S().active);
    // After the scene's own OnDestroy handlers, which may still assign them.
    detail::SceneSettingBase::ResetAll();
    S().active.name = name;
    // Taken after the unload, whose flush shortens the list. With 5 persistent components left,
    // first is 5, so only those made by the builder are woken.
    size_t first = S().comps.size();
    // While this is set, Attach, SetEnabled and UpdateActiveInHierarchy hold back Awake and
    // OnEnable.
    S().loading = true;
    SceneBuilder builder = it->second; // copy: a builder may register scenes
    builder();
    // Cleared before waking, otherwise components added inside an Awake would get no callbacks
    // from Attach.
    S().loading = false;
    AwakeAndEnableAll(first);
    for (ISystem* sys : std::vector<ISystem*>(Engine::Systems())) sys->SceneLoaded();
    sceneLoaded.Invoke(name);
    return true;
}

// Same teardown as a normal load but with no builder, so the name need not be registered. Objects
// added afterwards wake at once because loading is never set.
void SceneManager::LoadEmpty(const std::string& name) {
    if (!S().active.name.empty()) sceneUnloading.Invoke(S().active.name);
    for (ISystem* sys : std::vector<ISystem*>(Engine::Systems())) sys->SceneUnloading();
    UnloadScene(S().active);
    // After the scene's own OnDestroy handlers, which may still assign them.
    detail::SceneSettingBase::ResetAll();
    S().active.name = name;
    for (ISystem* sys : std::vector<ISystem*>(Engine::Systems())) sys->SceneLoaded();
    sceneLoaded.Invoke(name);
}

// Also clears the persistent scene and drops a queued load; registered builders remain.
void SceneManager::UnloadAll() {
    if (!S().active.name.empty()) sceneUnloading.Invoke(S().active.name);
    UnloadScene(S().active);
    UnloadScene(S().persistent);
    detail::SceneSettingBase::ResetAll();
    S().active.name.clear();
    S().hasPending = false;
}

const std::string& SceneManager::ActiveSceneName() { return S().active.name; }
Scene& SceneManager::Active() { return S().active; }
Scene& SceneManager::Persistent() { return S().persistent; }
bool SceneManager::IsLoading() { return S().loading; }
const std::vector<Component*>& SceneManager::AllComponents() { return S().comps; }

void SceneManager::RegisterObject(std::unique_ptr<GameObject> go) {
    go->ownerScene = &S().active;
    // The raw pointer must be stored before the move below, which leaves go empty.
    if (!go->transform()->parent()) S().active.rootOrder.push_back(go.get());
    S().active.objects.push_back(std::move(go));
}

// No start scan is requested here: Start needs OnEnable first, and that path goes through
// NoteEnabledChanged.
void SceneManager::RegisterComponent(Component* c) {
    S().comps.push_back(c);
    S().liveDirty = true;
    ++hierarchyGeneration;
}
void SceneManager::RequestFlush() {
    S().flushRequested = true;
    ++hierarchyGeneration; // something was just marked for destruction
}

// Must accompany each change of enableCalled; otherwise the frame loop would keep using an
// outdated live list or miss a component that needs Start.
void SceneManager::NoteEnabledChanged() {
    S().liveDirty = true;
    S().startsPending = true;
}

// Refills the same vector, so a reference held by a running pass sees new contents if this is
// called again after a change.
const std::vector<Component*>& SceneManager::LiveComponents() {
    auto& st = S();
    if (st.liveDirty) {
        st.liveDirty = false;
        st.live.clear();
        for (Component* c : st.comps)
            if (c->enableCalled && !c->DestroyRequested() && c->WantsFrameCallbacks()) st.live.push_back(c);
    }
    return st.live;
}

// The flag is cleared before the caller scans, so a component enabled during that scan raises it
// again for the next one.
bool SceneManager::TakePendingStarts() {
    bool p = S().startsPending;
    S().startsPending = false;
    return p;
}

void SceneManager::FlushDestroyed() {
    auto& st = S();
    // Nothing was destroyed since the last flush: skip the scan.
    if (!st.flushRequested) return;
    // Raised before anything is freed, so a frame pass that is under way stops instead of touching
    // its old pointers.
    ++flushGeneration;
    ++hierarchyGeneration;
    st.liveDirty = true;
    // Repeat: OnDestroy handlers may destroy more objects.
    for (int pass = 0; pass < 8; ++pass) {
        bool any = false;
        std::vector<Component*> dying;
        for (Component* c : st.comps)
            if (c->DestroyRequested()) dying.push_back(c);
        if (dying.empty() && !st.flushRequested) break;
        // Cleared before the handlers run, so a Destroy call inside one raises it again for the
        // next pass to see.
        st.flushRequested = false;
        // All OnDisable calls come before the first OnDestroy, and nothing in this batch is freed
        // until both loops are done, so its members can still reach one another.
        for (Component* c : dying) {
            if (c->enableCalled) {
                c->enableCalled = false;
                SceneManager::NoteEnabledChanged();
                c->OnDisable();
            }
        }
        for (Component* c : dying) {
            c->StopAllRoutines();
            // A component that never woke, for example on an object that was never active, gets no
            // OnDestroy.
            if (c->awoken) c->OnDestroy();
        }
        if (!dying.empty()) {
            any = true;
            // The shared list goes first because its test reads the components, which are freed
            // just below.
            st.comps.erase(
                std::remove_if(st.comps.begin(), st.comps.end(), [](Component* c) { return c->DestroyRequested(); }),
                st.comps.end());
            // Free the component objects themselves.
            for (Scene* s : {&st.active, &st.persistent})
                for (auto& go : s->objects) {
                    auto& v = go->components;
                    v.erase(std::remove_if(v.begin(), v.end(), [](auto& c) { return c->DestroyRequested(); }), v.end());
                }
        }
        for (Scene* s : {&st.active, &st.persistent}) {
            bool hasDead =
                std::any_of(s->objects.begin(), s->objects.end(), [](auto& g) { return g->DestroyRequested(); });
            if (!hasDead) continue;
            any = true;
            for (auto& go : s->objects) {
                if (!go->DestroyRequested()) continue;
                Transform* t = go->transform();
                // Only the top of a dead subtree has a living parent; it must leave that parent's
                // child list, or the parent would keep a dangling pointer.
                if (t->parent() && !t->parent()->gameObject()->DestroyRequested()) t->Detach();
                // Links inside the dead subtree are cut in both directions because the objects are
                // freed in list order, not parent before child.
                for (auto* ch : t->Children()) ch->parentPtr = nullptr;
                t->children.clear();
                t->parentPtr = nullptr;
            }
            // Must come before the objects are erased, since the test reads each root through its
            // pointer.
            s->rootOrder.erase(std::remove_if(s->rootOrder.begin(), s->rootOrder.end(),
                                              [](GameObject* g) { return g->DestroyRequested(); }),
                               s->rootOrder.end());
            s->objects.erase(
                std::remove_if(s->objects.begin(), s->objects.end(), [](auto& g) { return g->DestroyRequested(); }),
                s->objects.end());
        }
        if (!any) break;
    }
}

void DontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    // A child cannot live in another scene than its parent, so the request applies to the whole
    // tree: calling it on a grandchild moves the root and everything below it.
    Transform* root = go->transform()->root();
    GameObject* rootGo = root->gameObject();
    auto& st = S();
    if (rootGo->ownerScene == &st.persistent) return;
    // Move the whole subtree into the persistent scene.
    std::vector<GameObject*> subtree;
    std::function<void(Transform*)> collect = [&](Transform* t) {
        subtree.push_back(t->gameObject());
        for (auto* c : t->Children()) collect(c);
    };
    collect(root);
    for (GameObject* g : subtree) {
        auto& src = st.active.objects;
        auto it = std::find_if(src.begin(), src.end(), [g](auto& p) { return p.get() == g; });
        if (it == src.end()) continue;
        // Ownership moves but the object's address does not, so existing pointers to it stay
        // valid.
        st.persistent.objects.push_back(std::move(*it));
        src.erase(it);
        g->ownerScene = &st.persistent;
    }
    auto& ro = st.active.rootOrder;
    ro.erase(std::remove(ro.begin(), ro.end(), rootGo), ro.end());
    // Only the root is listed here; its descendants are reached through their transforms.
    st.persistent.rootOrder.push_back(rootGo);
}

} // namespace eng
