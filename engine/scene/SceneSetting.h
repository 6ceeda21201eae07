#pragma once
// An engine switch that a scene may change for itself: whether Escape closes the
// window, the colour behind the UI. It reads and assigns like the plain value it
// holds. What a scene assigns lasts until that scene unloads, then the switch is
// back at its default, as the render settings are: the next scene starts from
// the engine's defaults, whatever the last one set.
//
// An object that outlives scenes (DontDestroyOnLoad) holds the switch instead:
// its value stays in force across scene changes for as long as the object lives,
// and ends by itself when the object is destroyed.
#include "engine/core/Object.h"
#include <vector>

namespace eng {

namespace detail {
class SceneSettingBase {
public:
    SceneSettingBase(const SceneSettingBase&) = delete;
    SceneSettingBase& operator=(const SceneSettingBase&) = delete;
    // Every switch back to its default (the scene manager calls this on unload).
    static void ResetAll();

protected:
    SceneSettingBase();
    virtual ~SceneSettingBase();
    virtual void ResetSceneValue() = 0;
};
} // namespace detail

template <typename T> class SceneSetting : public detail::SceneSettingBase {
public:
    explicit SceneSetting(T engineDefault) : fallback(engineDefault), sceneValue(std::move(engineDefault)) {}

    // The value in force: the latest living holder's, else the scene's.
    const T& Get() const {
        for (auto it = holds.rbegin(); it != holds.rend(); ++it)
            if (it->owner) return it->value;
        return sceneValue;
    }
    operator const T&() const { return Get(); }
    const T& Default() const { return fallback; }

    // The active scene sets the switch until it unloads.
    SceneSetting& operator=(const T& value) {
        sceneValue = value;
        return *this;
    }
    // owner sets the switch for as long as it lives; a second hold by the same
    // owner replaces its first.
    void Hold(const Object* owner, const T& value) {
        Release(owner);
        if (owner && owner->IsAlive()) holds.push_back({Ref<const Object>(owner), value});
    }
    void Release(const Object* owner) {
        std::erase_if(holds, [owner](const Held& h) { return !h.owner || h.owner.Get() == owner; });
    }

private:
    void ResetSceneValue() override {
        sceneValue = fallback;
        std::erase_if(holds, [](const Held& h) { return !h.owner; });
    }
    struct Held {
        Ref<const Object> owner;
        T value;
    };
    T fallback;
    T sceneValue;
    std::vector<Held> holds;
};

} // namespace eng
