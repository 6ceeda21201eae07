// Handles that outlive what they point at: weak references to a component's
// interfaces, scene look-ups, and the engine switches a scene changes for itself.
#include "tests/TestSupport.h"
#include "engine/platform/Window.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneSetting.h"
#include "engine/ui/UiSystem.h"
#include <functional>
#include <iterator>

using namespace eng;

namespace {

struct IGreeter {
    virtual ~IGreeter() = default;
    virtual int Greet() = 0;
};

// The interface is not the first base: the interface pointer and the object's
// own address differ, as they do for the game's HUD.
struct Greeter : Component, IGreeter {
    int greetings = 0;
    int Greet() override { return ++greetings; }
};

// Not a scene object: a handle cannot tell when it goes, so it never holds it.
struct LooseGreeter : IGreeter {
    int Greet() override { return 1; }
};

struct EscapeTaker : Component {};

void BuildTakesEscape() {
    Window::escapeQuits = false;
    UiSystem::background = Color(0.1f, 0.1f, 0.1f, 1.f);
    GameObject::Create("Pause screen")->AddComponent<EscapeTaker>();
}
void BuildPlain() { GameObject::Create("Plain"); }
SceneRegistration takesEscape("handles: takes escape", &BuildTakesEscape);
SceneRegistration plain("handles: plain", &BuildPlain);

} // namespace

// Each way a component goes, the interface handle reads empty from the moment
// its destruction is asked for, and never hands out the dead pointer.
TEST_F(EngineTest, InterfaceRefsEmptyWhenTheirComponentGoes) {
    enum class Goes { Component, Object, Parent, SceneUnload };
    for (Goes how : {Goes::Component, Goes::Object, Goes::Parent, Goes::SceneUnload}) {
        SCOPED_TRACE(int(how));
        SceneManager::LoadEmpty("test");
        GameObject* parent = GameObject::Create("Parent");
        GameObject* go = GameObject::Create("Greeter", parent->transform());
        auto* g = go->AddComponent<Greeter>();
        Ref<IGreeter> ref = FindObjectOfType<IGreeter>();
        ASSERT_TRUE(ref);
        EXPECT_EQ(ref.Get(), static_cast<IGreeter*>(g));
        EXPECT_EQ(ComponentOf(ref), g) << "the component behind the interface";
        EXPECT_EQ(ref->Greet(), 1);

        switch (how) {
        case Goes::Component: Destroy(g); break;
        case Goes::Object: Destroy(go); break;
        case Goes::Parent: Destroy(parent); break;
        case Goes::SceneUnload: SceneManager::LoadEmpty("next"); break;
        }
        EXPECT_FALSE(ref) << "empty as soon as the destruction is pending";
        Frame();
        EXPECT_FALSE(ref);
        EXPECT_EQ(ref.Get(), nullptr);
        EXPECT_EQ(ComponentOf(ref), nullptr);
        EXPECT_EQ(ref.Target(), nullptr);
    }
}

TEST_F(EngineTest, InterfaceRefsConvertCompareAndKeepPersistentTargets) {
    GameObject* go = GameObject::Create("Kept");
    auto* g = go->AddComponent<Greeter>();
    DontDestroyOnLoad(go);
    Ref<Greeter> concrete(g);
    Ref<IGreeter> viaConcrete = concrete; // a handle to the class converts to one of its interfaces
    Ref<IGreeter> direct(static_cast<IGreeter*>(g));
    EXPECT_TRUE(viaConcrete == direct);
    EXPECT_EQ(ComponentOf(viaConcrete), g);

    ASSERT_TRUE(SceneManager::LoadSceneNow("handles: plain"));
    Frame();
    EXPECT_TRUE(direct) << "objects kept across loads stay held";
    EXPECT_EQ(direct->Greet(), 1);

    // Something that is not a scene object is never held.
    LooseGreeter loose;
    Ref<IGreeter> looseRef(&loose);
    EXPECT_FALSE(looseRef);
    direct = &loose; // reassigning drops the old target too
    EXPECT_FALSE(direct);
    EXPECT_TRUE(viaConcrete);
}

TEST_F(EngineTest, SceneLookupFindsAgainOnlyWhatTheSceneHas) {
    SceneLookup<IGreeter> lookup;
    EXPECT_EQ(lookup.Get(), nullptr) << "nothing in the scene yet";
    auto* first = GameObject::Create("First")->AddComponent<Greeter>();
    EXPECT_EQ(lookup.Get(), static_cast<IGreeter*>(first)) << "a newcomer is found";

    Destroy(first->gameObject());
    EXPECT_EQ(lookup.Get(), nullptr) << "not the one being destroyed";
    Frame();
    auto* second = GameObject::Create("Second")->AddComponent<Greeter>();
    EXPECT_EQ(lookup.Get(), static_cast<IGreeter*>(second));

    // An assigned one stands in for the search, and goes with its object too.
    auto* chosen = GameObject::Create("Chosen")->AddComponent<Greeter>();
    lookup = chosen;
    EXPECT_EQ(lookup.Get(), static_cast<IGreeter*>(chosen));
    SceneManager::LoadEmpty("next");
    EXPECT_EQ(lookup.Get(), nullptr) << "a scene unload takes every one with it";
    Frame();
    EXPECT_EQ(lookup.Get(), nullptr);
}

// A scene that takes Escape (and paints its own UI backdrop) hands both back
// when it unloads, whichever way the next scene comes.
TEST_F(EngineTest, SwitchesAScenePutsAsideComeBackWhenItUnloads) {
    const Color defaultBackground = UiSystem::background.Default();
    ASSERT_TRUE(Window::escapeQuits) << "Escape closes the window by default";

    const std::function<void()> unloads[] = {
        [] { SceneManager::LoadSceneNow("handles: plain"); },
        [] { SceneManager::LoadEmpty("empty"); },
        [] {
            SceneManager::LoadScene("handles: plain");
            Engine::Frame(1.f / 60.f); // loads at the end of the frame
        },
        [] { SceneManager::UnloadAll(); },
    };
    for (size_t i = 0; i < std::size(unloads); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(SceneManager::LoadSceneNow("handles: takes escape"));
        EXPECT_FALSE(Window::escapeQuits);
        EXPECT_EQ(UiSystem::background.Get().r, 0.1f);
        unloads[i]();
        EXPECT_TRUE(Window::escapeQuits) << "Escape quits again";
        EXPECT_EQ(UiSystem::background.Get().r, defaultBackground.r);
    }

    // Loading the same scene again: it takes Escape again.
    ASSERT_TRUE(SceneManager::LoadSceneNow("handles: takes escape"));
    ASSERT_TRUE(SceneManager::LoadSceneNow("handles: takes escape"));
    EXPECT_FALSE(Window::escapeQuits);
}

// An object kept across scenes holds Escape for as long as it lives.
TEST_F(EngineTest, APersistentHolderKeepsASwitchUntilItGoes) {
    GameObject* keeper = GameObject::Create("Game");
    auto* taker = keeper->AddComponent<EscapeTaker>();
    DontDestroyOnLoad(keeper);
    Window::escapeQuits.Hold(taker, false);
    EXPECT_FALSE(Window::escapeQuits);

    ASSERT_TRUE(SceneManager::LoadSceneNow("handles: plain"));
    EXPECT_FALSE(Window::escapeQuits) << "held across the load";
    ASSERT_TRUE(SceneManager::LoadSceneNow("handles: takes escape"));
    SceneManager::LoadEmpty("empty");
    EXPECT_FALSE(Window::escapeQuits) << "a scene's own value going does not end the hold";

    // A scene's value under a living hold is kept for when the hold ends.
    Window::escapeQuits = false;
    Destroy(keeper);
    EXPECT_FALSE(Window::escapeQuits) << "the scene's own value now";
    Frame();
    SceneManager::LoadEmpty("again");
    EXPECT_TRUE(Window::escapeQuits) << "the hold ended with its owner";

    // Released by hand, and held by an owner that is already going: neither holds.
    auto* other = GameObject::Create("Other")->AddComponent<EscapeTaker>();
    Window::escapeQuits.Hold(other, false);
    Window::escapeQuits.Release(other);
    EXPECT_TRUE(Window::escapeQuits);
    Destroy(other);
    Window::escapeQuits.Hold(other, false);
    EXPECT_TRUE(Window::escapeQuits);
}
