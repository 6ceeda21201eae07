/*
 * Small probe components are run through the scene core, and what they recorded is compared with
 * the expected calls, counts and times. Lifecycle callbacks go into one shared log, while
 * per-frame callbacks are only counted, so the log's last entry stays meaningful. Simulated time
 * moves in frames of 1/60 s, which makes the counts exact: 0.1 s is six updates. The remaining
 * tests check transform maths and an event whose listener removes itself while being called.
 */
#include "tests/TestSupport.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"

using namespace eng;

namespace {
// Shared by all probes and kept between tests, so a test that reads it clears it first.
std::vector<std::string> gCalls;

// The tag is read when a callback runs, so a log entry also shows whether the tag had been set by
// then.
struct Probe : Component {
    std::string tag;
    void Awake() override { gCalls.push_back(tag + ":Awake"); }
    void OnEnable() override { gCalls.push_back(tag + ":OnEnable"); }
    void Start() override { gCalls.push_back(tag + ":Start"); }
    void Update() override { ++updates; }
    void FixedUpdate() override { ++fixedUpdates; }
    void OnDisable() override { gCalls.push_back(tag + ":OnDisable"); }
    void OnDestroy() override { gCalls.push_back(tag + ":OnDestroy"); }
    int updates = 0, fixedUpdates = 0;
};

// Passes through a timed wait, a condition, and a nested routine, leaving a mark after each. A
// full run adds five marks: start, after 0.5 s, gate open, the child's -1, and the end.
struct Sequencer : Component {
    std::vector<float> marks;
    bool gate = false;
    Routine Run() {
        marks.push_back(Time::time());
        co_await Seconds{0.5f};
        marks.push_back(Time::time());
        // The condition reads the member through this, so a test can open the gate while the
        // routine is waiting.
        co_await Until{[this] { return gate; }};
        marks.push_back(Time::time());
        // The child runs to its end before this routine goes on, so its mark comes before the last
        // one.
        co_await Child();
        marks.push_back(Time::time());
    }
    Routine Child() {
        co_await NextFrame{};
        // Not a time: a negative value tells the child's mark apart from the game times around it.
        marks.push_back(-1.f);
    }
};
} // namespace

TEST_F(EngineTest, LifecycleOrderAndDeferredDestroy) {
    gCalls.clear();
    GameObject* go = GameObject::Create("probe");
    auto* p = go->AddComponent<Probe>();
    p->tag = "p";
    EXPECT_EQ(gCalls, (std::vector<std::string>{":Awake", ":OnEnable"})); // runtime add wakes at once
    Run(0.1f);
    // Start waits for the first frame, unlike Awake, so it already sees the tag.
    EXPECT_EQ(gCalls.back(), "p:Start");
    EXPECT_EQ(p->updates, 6);
    EXPECT_EQ(p->fixedUpdates, 5); // 0.1 s of 0.02 s fixed steps

    Ref<Probe> ref(p);
    Ref<GameObject> goRef(go);
    go->SetActive(false);
    EXPECT_EQ(gCalls.back(), "p:OnDisable");
    Run(0.1f);
    EXPECT_EQ(p->updates, 6) << "inactive objects get no updates";
    go->SetActive(true);
    // The object is only marked here: the references empty at once, but OnDestroy is not expected
    // in the log until a frame has run.
    Destroy(go);
    EXPECT_FALSE(ref) << "a destroyed target reads empty at once";
    EXPECT_FALSE(goRef);
    Frame();
    EXPECT_EQ(gCalls.back(), "p:OnDestroy");
    // Passing true includes inactive objects, so null means the probe is really gone and not just
    // hidden.
    EXPECT_EQ(FindObjectOfType<Probe>(true), nullptr);
}

TEST_F(EngineTest, SceneBuilderSetsFieldsBeforeAwakeAndChildrenFollowParentActivity) {
    gCalls.clear();
    SceneManager::Register("unit-scene", [] {
        GameObject* root = GameObject::Create("root");
        GameObject* child = GameObject::Create("child", root->transform());
        auto* p = child->AddComponent<Probe>();
        p->tag = "built"; // set before Awake, as a scene file would
        GameObject* off = GameObject::Create("off");
        // Switched off before the component is added, so this probe never wakes and the log below
        // holds nothing from it.
        off->SetActive(false);
        off->AddComponent<Probe>()->tag = "off";
    });
    ASSERT_TRUE(SceneManager::LoadSceneNow("unit-scene"));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"built:Awake", "built:OnEnable"}));
    EXPECT_EQ(FindObjectsOfType<Probe>().size(), 1u);
    EXPECT_EQ(FindObjectsOfType<Probe>(true).size(), 2u);
    GameObject* root = GameObject::Find("root");
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->transform()->Find("child"), nullptr);
    // Only the root is switched off, yet the child's probe gets OnDisable, because activity
    // follows the parent chain.
    root->SetActive(false);
    EXPECT_FALSE(GameObject::Find("root") == root);
    EXPECT_EQ(gCalls.back(), "built:OnDisable");

    // Persistent objects survive a scene change; the rest is destroyed.
    GameObject* keep = GameObject::Create("keep");
    DontDestroyOnLoad(keep);
    SceneManager::LoadEmpty("next");
    EXPECT_EQ(GameObject::Find("keep"), keep);
    EXPECT_EQ(GameObject::Find("root"), nullptr);
}

TEST_F(EngineTest, RoutinesFollowGameTimeAndEndWithTheirOwner) {
    GameObject* go = GameObject::Create("seq");
    auto* s = go->AddComponent<Sequencer>();
    // The routine runs up to its first wait inside StartRoutine, so the first mark is there before
    // any frame.
    RoutineId id = s->StartRoutine(s->Run());
    ASSERT_EQ(s->marks.size(), 1u);
    Run(0.45f);
    EXPECT_EQ(s->marks.size(), 1u);
    Run(0.1f);
    ASSERT_EQ(s->marks.size(), 2u);
    // A wait can only end on a frame, so it may overshoot by up to one frame of 1/60 s.
    EXPECT_NEAR(s->marks[1], 0.5f, 1.f / 60.f + 1e-4f);

    // Time scale 0 freezes scaled waits and game time.
    Time::SetTimeScale(0.f);
    float frozen = Time::time();
    s->gate = true;
    Frame();
    EXPECT_EQ(Time::time(), frozen);
    Time::SetTimeScale(1.f);
    // Six frames leave room for the gate check, the child's one-frame wait and the final mark.
    Run(0.1f);
    ASSERT_EQ(s->marks.size(), 5u); // gate mark, child mark, final mark
    EXPECT_EQ(s->marks[3], -1.f);
    EXPECT_FALSE(s->IsRoutineRunning(id));

    // Closed again so that the second run could not slip past its condition.
    s->gate = false;
    id = s->StartRoutine(s->Run());
    EXPECT_TRUE(s->IsRoutineRunning(id));
    s->SetEnabled(false);
    EXPECT_FALSE(s->IsRoutineRunning(id)) << "disabling the owner ends its routines";
}

namespace {
struct LateOnly : Component {
    void LateUpdate() override { ++late; }
    int late = 0;
};
struct Mover : Component {
    void Update() override { ++updates; }
    int updates = 0;
};
// An inherited override has to count like one of the class's own.
struct QuietMover : Mover {}; // inherits Mover's Update
struct Idle : Component {
    int ticks = 0;
    Routine Tick() {
        for (;;) {
            ++ticks;
            // Even a wait of zero seconds gives control back until the next frame. Without it this
            // loop would never return.
            co_await Seconds{0.f};
        }
    }
};
} // namespace

// The frame loop calls only the callbacks a component's class overrides.
TEST_F(EngineTest, FrameLoopCallsWhatEachClassOverrides) {
    GameObject* go = GameObject::Create("phases");
    auto* late = go->AddComponent<LateOnly>();
    auto* quiet = go->AddComponent<QuietMover>();
    auto* idle = go->AddComponent<Idle>();
    EXPECT_EQ(late->FramePhases(), Component::PhaseLate);
    EXPECT_EQ(quiet->FramePhases(), Component::PhaseUpdate);
    EXPECT_EQ(idle->FramePhases(), 0);
    EXPECT_FALSE(idle->WantsFrameCallbacks());
    // Awake, OnEnable and Start are not frame phases, so only the probe's two repeating callbacks
    // show in the mask.
    EXPECT_EQ(go->AddComponent<Probe>()->FramePhases(), Component::PhaseFixed | Component::PhaseUpdate);
    Run(0.1f);
    EXPECT_EQ(late->late, 6);
    EXPECT_EQ(quiet->updates, 6);
    // A routine brings an otherwise idle component into the loop.
    idle->StartRoutine(idle->Tick());
    EXPECT_EQ(idle->ticks, 1);
    Run(0.1f);
    // One tick came from StartRoutine itself and six from the frames.
    EXPECT_EQ(idle->ticks, 7);
}

TEST_F(EngineTest, TransformHierarchyMathsAndAxes) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child", parent->transform());
    parent->transform()->SetPosition({10, 0, 0});
    parent->transform()->SetEulerAngles({0, 90, 0});
    child->transform()->SetLocalPosition({0, 0, 2});
    // A positive turn about Y turns Z toward X.
    Vec3 p = child->transform()->position();
    // The parent's quarter turn carries the child's local +Z onto world +X, so its offset of 2
    // adds to the parent's 10.
    EXPECT_NEAR(p.x, 12.f, 1e-4f);
    EXPECT_NEAR(p.z, 0.f, 1e-4f);
    Vec3 f = parent->transform()->forward();
    EXPECT_NEAR(f.x, 1.f, 1e-5f);
    EXPECT_NEAR(glm::length(parent->transform()->InverseTransformPoint(p) - Vec3(0, 0, 2)), 0.f, 1e-4f);

    // Euler angles compose as Ry * Rx * Rz and read back.
    Quat q = math::Euler(20, 30, 40);
    // The rightmost factor acts first: 40 degrees about Z, then 20 about X, then 30 about Y.
    Quat manual = math::AngleAxis(30, {0, 1, 0}) * math::AngleAxis(20, {1, 0, 0}) * math::AngleAxis(40, {0, 0, 1});
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // ignored.
    EXPECT_NEAR(std::fabs(glm::dot(q, manual)), 1.f, 1e-5f);
    Vec3 e = math::EulerAngles(q);
    EXPECT_NEAR(e.x, 20.f, 1e-3f);
    EXPECT_NEAR(e.y, 30.f, 1e-3f);
    EXPECT_NEAR(e.z, 40.f, 1e-3f);

    // Re-parenting keeps the world pose.
    child->transform()->SetParent(nullptr, true);
    EXPECT_NEAR(glm::length(child->transform()->position() - p), 0.f, 1e-4f);
}

TEST(EventTest, UnsubscribeDuringInvokeIsSafe) {
    Event<int> ev;
    int a = 0, b = 0;
    // Declared ahead and captured by reference, because the listener needs the token that
    // Subscribe returns only afterwards.
    Event<int>::Token ta = 0;
    ta = ev.Subscribe([&](int v) {
        a += v;
        ev.Unsubscribe(ta);
    });
    ev.Subscribe([&](int v) { b += v; });
    // The first listener removes itself during this call, and the second must still be reached: a
    // stays 2 while b becomes 2, then 2 + 3 = 5.
    ev.Invoke(2);
    ev.Invoke(3);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 5);
    EXPECT_EQ(ev.Count(), 1u);
}
