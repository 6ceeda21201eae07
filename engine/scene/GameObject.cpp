/*
 * Creates game objects, attaches components to them and keeps each object's effective active state
 * in step with its ancestors. Objects are owned by a scene and components by their object, while
 * the scene manager keeps plain pointers to the components. A change of parent or active flag goes
 * down the tree through UpdateActiveInHierarchy, which makes the lifecycle calls. Destroying only
 * marks things; the memory is released later by the scene manager's flush.
 */
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/core/Log.h"
#include <algorithm>
#include <functional>

namespace eng {

GameObject* GameObject::Create(const std::string& name, Transform* parent) {
    auto go = std::unique_ptr<GameObject>(new GameObject());
    go->name = name;
    go->tf = std::make_unique<Transform>(go.get());
    GameObject* raw = go.get();
    SceneManager::RegisterObject(std::move(go));
    if (parent) {
        Scene* ps = parent->gameObject()->ownerScene;
        if (ps != raw->ownerScene) {
            // Children live in their parent's scene.
            auto& src = SceneManager::Active().objects;
            // Only the owning pointer moves between the lists, so raw stays valid.
            auto it = std::find_if(src.begin(), src.end(), [raw](auto& p) { return p.get() == raw; });
            ps->objects.push_back(std::move(*it));
            src.erase(it);
            raw->ownerScene = ps;
        }
        // RegisterObject listed the object as a root of the active scene because it had no parent
        // yet, so that entry goes even when the object now lives elsewhere.
        auto& ro = SceneManager::Active().rootOrder;
        ro.erase(std::remove(ro.begin(), ro.end(), raw), ro.end());
        raw->tf->SetParent(parent, false);
    }
    // A new object counts as active by default; this corrects it when the parent is inactive.
    raw->UpdateActiveInHierarchy();
    return raw;
}

// Cleared explicitly so component destructors run while the object's name and transform still
// exist.
GameObject::~GameObject() { components.clear(); }

// Searches the active scene before the persistent one and returns the first match, so with
// duplicate names the earlier list entry wins.
GameObject* GameObject::Find(const std::string& name) {
    for (Scene* s : {&SceneManager::Active(), &SceneManager::Persistent()})
        for (auto& g : s->Objects())
            if (g->name == name && g->activeInHierarchy() && !g->DestroyRequested()) return g.get();
    return nullptr;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner = this;
    components.push_back(std::move(c));
    SceneManager::RegisterComponent(raw);
    if (SceneManager::IsLoading()) return; // the loader wakes it after the builder
    // Awake is put off until UpdateActiveInHierarchy first finds the object active.
    if (!activeHier) return;
    raw->awoken = true;
    raw->Awake();
    // Everything is tested again because Awake may have disabled, deactivated or destroyed the
    // component, or already triggered OnEnable by toggling it.
    if (raw->enabled() && !raw->enableCalled && activeHier && !raw->DestroyRequested()) {
        raw->enableCalled = true;
        SceneManager::NoteEnabledChanged();
        raw->OnEnable();
    }
}

void GameObject::SetActive(bool active) {
    if (activeSelfFlag == active) return;
    activeSelfFlag = active;
    UpdateActiveInHierarchy();
}

void GameObject::OnParentChanged() {
    SceneManager::NoteHierarchyChanged();
    Scene* s = ownerScene;
    if (s) {
        auto& ro = s->rootOrder;
        bool isRoot = tf->parent() == nullptr;
        auto it = std::find(ro.begin(), ro.end(), this);
        // A new root goes to the end, while an object that was already a root keeps its place.
        if (isRoot && it == ro.end()) ro.push_back(this);
        if (!isRoot && it != ro.end()) ro.erase(it);
    }
    UpdateActiveInHierarchy();
}

void GameObject::SetRootOrder(int index) {
    if (!ownerScene) return;
    auto& ro = ownerScene->rootOrder;
    ro.erase(std::remove(ro.begin(), ro.end(), this), ro.end());
    // Clamped after the removal, so the largest index means last: with roots A, B, C, moving A to
    // 5 leaves B, C, clamps to 2 and gives B, C, A.
    index = std::clamp(index, 0, int(ro.size()));
    ro.insert(ro.begin() + index, this);
}

void GameObject::UpdateActiveInHierarchy() {
    // Reads the parent's stored state, so a parent must be updated before its children; the
    // recursion at the end keeps that order.
    bool parentActive = !tf->parent() || tf->parent()->gameObject()->activeInHierarchy();
    bool now = activeSelfFlag && parentActive;
    if (now != activeHier) {
        activeHier = now;
        SceneManager::NoteHierarchyChanged();
        bool loading = SceneManager::IsLoading();
        // Copy: handlers may add components.
        std::vector<Component*> list;
        for (auto& c : components) list.push_back(c.get());
        for (Component* c : list) {
            if (c->DestroyRequested()) continue;
            if (now) {
                if (loading) continue;
                if (!c->awoken) {
                    c->awoken = true;
                    c->Awake();
                }
                // The active state is read again because Awake may have deactivated this object.
                if (c->enabled() && !c->enableCalled && activeHier) {
                    c->enableCalled = true;
                    SceneManager::NoteEnabledChanged();
                    c->OnEnable();
                }
            } else if (c->enableCalled) {
                c->enableCalled = false;
                SceneManager::NoteEnabledChanged();
                c->StopAllRoutines();
                c->OnDisable();
            }
        }
    }
    // Copied because the callbacks run for a child may change the parent's child list.
    std::vector<Transform*> kids = tf->Children();
    for (auto* ch : kids) ch->gameObject()->UpdateActiveInHierarchy();
}

// Marks the whole subtree at once, so lookups skip it right away while pointers to it stay valid
// until the flush.
void GameObject::MarkDestroyRecursive() {
    destroyRequested = true;
    tf->destroyRequested = true;
    for (auto& c : components) c->destroyRequested = true;
    for (auto* ch : tf->Children()) ch->gameObject()->MarkDestroyRecursive();
}

void Destroy(GameObject* go) {
    if (!go || go->DestroyRequested()) return;
    go->MarkDestroyRecursive();
    // Without this request FlushDestroyed returns early and the marked objects stay allocated.
    SceneManager::RequestFlush();
}

// The flush frees everything marked so far, not just this object, and ends any component pass of
// the frame that is under way.
void DestroyImmediate(GameObject* go) {
    if (!go) return;
    Destroy(go);
    SceneManager::FlushDestroyed();
}

void Destroy(Component* c) {
    if (!c || c->DestroyRequested()) return;
    c->MarkDestroyRequested();
    SceneManager::RequestFlush();
}

void Destroy(Object* obj) {
    // Null and objects of other types match neither cast and are ignored.
    if (auto* g = dynamic_cast<GameObject*>(obj)) Destroy(g);
    else if (auto* c = dynamic_cast<Component*>(obj)) Destroy(c);
}

} // namespace eng
