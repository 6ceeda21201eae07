// The offline lesson game played headless through its own buttons and keys.
#include "tests/TestSupport.h"
#include "engine/platform/Automation.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Window.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/offline/OfflineDriveCar.h"
#include "game/offline/OfflineRebuildBootstrap.h"
#include "game/offline/OfflineTrafficCar.h"
#include <sstream>

using namespace eng;
using namespace Tovrin;
using Game = OfflineRebuildBootstrap;

namespace {

// Starts each test with an empty store and offers helpers that act as a player: button clicks by
// name, key and touch input, and a simple driver that steers by holding keys. The helpers only set
// input; time moves on through Frame and Run.
class OfflineScenario : public EngineTest {
protected:
    // Saves after deleting so that the copy on disk is empty too; a test that reopens the store
    // would otherwise read old values. Tests that need stored values set them after this and
    // before Load.
    void SetUp() override {
        EngineTest::SetUp();
        PlayerPrefs::DeleteAll();
        PlayerPrefs::Save();
    }
    // A failed ASSERT leaves a test at once, possibly with the throttle key still down, so the
    // keys are let go here and not only at the end of the drives.
    void TearDown() override {
        ReleaseKeys();
        EngineTest::TearDown();
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The result may
    // therefore be null, and the pointer is not owned by the caller.
    Game* Load() {
        EXPECT_TRUE(SceneManager::LoadSceneNow("offline"));
        Frame();
        return Game::Instance();
    }

    // A failed ASSERT in here ends only this helper; the calling test carries on. Tests that look
    // at the screen afterwards run a frame first.
    static void Click(const std::string& name) {
        std::ostringstream out;
        std::string error;
        ASSERT_TRUE(Automation::RunLine("click " + name, out, error)) << name << ": " << error;
    }

    // One frame whose input is fed after the frame's edges were cleared, so
    // presses and touches that begin now are seen as beginning.
    template <typename F> static void FrameWith(F feed) {
        // The order matters: clearing the edges after feeding would wipe out the press that has
        // just been fed.
        Input::BeginFrame();
        feed();
        Engine::Frame(1.f / 60.f);
    }
    // Takes two frames, one with the key down and one with it up, so that both the press and the
    // release are seen and a second call counts as a new press.
    static void PressKey(Key k) {
        FrameWith([k] { Input::SetKey(k, true); });
        FrameWith([k] { Input::SetKey(k, false); });
    }

    // A null root gives an empty list, so HasText simply answers false for a panel that is not
    // there.
    static std::vector<std::string> TextsUnder(GameObject* root) {
        std::vector<std::string> out;
        if (root)
            for (auto* t : root->GetComponentsInChildren<Text>()) out.push_back(t->text);
        return out;
    }
    // Compares whole strings, so line breaks, double spaces and bullets in the expected text must
    // match exactly.
    static bool HasText(GameObject* root, const std::string& s) {
        auto all = TextsUnder(root);
        return std::find(all.begin(), all.end(), s) != all.end();
    }

    // Covers the four keys that SteerTowards holds as well as Space and Escape.
    static void ReleaseKeys() {
        for (Key k : {Key::W, Key::A, Key::S, Key::D, Key::Space, Key::Escape}) Input::SetKey(k, false);
    }

    // Holds the keys a careful driver would to head for a point: slow right
    // down for sharp turns (the car slides), wait for traffic crossing ahead.
    static void SteerTowards(Game* g, const Vec3& target, float cruise, bool yield = true) {
        // Only sets keys for the coming frame, so it has to be called again before each one.
        // Without a car it returns early and leaves the keys as they were.
        OfflineDriveCar* car = g->player.Get();
        if (!car) return;
        Vec3 p = car->transform()->position();
        Vec3 fwd = car->transform()->forward();
        Vec3 to = target - p;
        // Drops the height difference so that the heading and the distances to traffic are
        // measured on the ground plane.
        to.y = 0;
        // A signed angle in degrees. Above 3 holds D, below -3 holds A, and in between both are
        // released so the car does not weave around the right heading.
        float delta = math::DeltaAngle(math::Yaw(fwd), math::Yaw(to));
        Input::SetKey(Key::D, delta > 3.f);
        Input::SetKey(Key::A, delta < -3.f);
        // Speeds from here on are in metres per second: a cruise of 9 is 32.4 km/h, and the 1.8
        // used for turns above 20 degrees is about 6.5 km/h.
        float speed = car->SpeedKmh() / 3.6f;
        float want = std::fabs(delta) > 20.f ? 1.8f : cruise;
        if (yield)
            for (auto& t : g->traffic) {
                // A traffic reference can be empty, so it is checked before use.
                if (!t) continue;
                Vec3 d = t->transform()->position() - p;
                d.y = 0;
                // A dot product above 0.5 means within 60 degrees of straight ahead. A car 8 m in
                // front stops the driver, while one 8 m behind or directly beside is ignored.
                if (glm::length(d) < 10.f && glm::dot(glm::normalize(d), fwd) > 0.5f) want = 0.f;
            }
        // Between the wanted speed and 0.5 above it neither key is held and the car coasts, which
        // avoids switching between throttle and brake on each frame. Wanting 9, a speed of 8 holds
        // W, 9.3 holds nothing and 9.6 holds S.
        Input::SetKey(Key::W, speed < want);
        Input::SetKey(Key::S, speed > want + 0.5f);
    }

    // Drives the first lesson's four gates along a fixed line of points: a gate
    // met head-on is driven through before turning off, one met side-on is
    // touched on the city-centre side of its circle, clear of its posts.
    // Returns once the result shows or the time is up.
    static void DriveFirstLesson(Game* g, float maxSeconds) {
        // A point and the gate count that moves on from it (-1: being near it).
        struct Point {
            Vec3 at;
            int passedGates;
        };
        // The entries with -1 lie beyond the gate before them on the same straight. The other
        // counts rise from 1 to 4, matching the lesson's four gates, and the last one ends the
        // drive.
        const Point line[] = {{{0, 0, 20}, 1},   {{0, 0, 28}, -1},   {{20, 0, 20}, 2},
                              {{23, 0, -20}, 3}, {{23, 0, -28}, -1}, {{-20, 0, -20}, 4}};
        size_t next = 0;
        // The time limit is turned into frames at 60 a second, so 100 s allows 6000 passes. The
        // player is checked each time because the car may be gone once the screen changes.
        for (int f = 0; f < int(maxSeconds * 60) && !g->ResultShown() && g->player && next < std::size(line); ++f) {
            Vec3 p = g->player->transform()->position();
            p.y = 0;
            float d = glm::distance(p, line[next].at);
            // Using >= means that a gate already passed on the way counts as done, so the driver
            // does not turn back for it.
            bool reached = line[next].passedGates < 0 ? d < 3.f : g->currentCheckpoint >= line[next].passedGates;
            if (reached) {
                // Moving to the next point uses up a pass of the loop without running a frame,
                // which costs at most six passes over the whole table.
                ++next;
                continue;
            }
            // Slows from 9 to 4 m/s within 10 m of the point, so the car does not overshoot the
            // turn that follows.
            SteerTowards(g, line[next].at, d < 10.f ? 4.f : 9.f);
            Frame();
        }
        ReleaseKeys();
        Run(0.1f);
    }

    // Steers at a point until a strike is counted (or time is up).
    static bool RamUntilStrike(Game* g, const Vec3& target, float maxSeconds) {
        // Remembers the count at the start, so it works for the first, second or third strike. A
        // bump into traffic on the way counts as well, since only the number is watched.
        int before = g->strikes;
        for (int f = 0; f < int(maxSeconds * 60) && g->strikes == before; ++f) {
            // Aims for 14 m/s, about 50 km/h, and does not yield, because waiting for traffic
            // could use up the time before the impact.
            SteerTowards(g, target, 14.f, false);
            Frame();
        }
        ReleaseKeys();
        return g->strikes > before;
    }
};

} // namespace

TEST_F(OfflineScenario, LessonThroughAllGatesPaysItsRewardAndStoresIt) {
    Game* g = Load();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->screen, Game::Screen::Menu);
    EXPECT_TRUE(HasText(g->menuRoot.Get(), "STARTING OUT"));
    Click("start");
    Frame();
    ASSERT_EQ(g->screen, Game::Screen::Drive);
    ASSERT_TRUE(g->player);
    EXPECT_EQ(g->GateCount(), 4);
    EXPECT_EQ(g->timerText->text, "110 s");
    EXPECT_EQ(g->progressText->text, "GATES  0 / 4     STRIKES  0 / 3");
    // rfind with position 0 tests for a prefix; the rest of the status line is left open.
    EXPECT_EQ(g->statusText->text.rfind("NEXT GATE  ", 0), 0u);

    // The limit is shorter than the lesson's 110 s, so a driver that gets stuck fails on the next
    // check with its gate and strike counts instead of running into the lesson's own timeout.
    DriveFirstLesson(g, 100.f);
    ASSERT_TRUE(g->ResultShown()) << "gates passed " << g->currentCheckpoint << ", strikes " << g->strikes;
    EXPECT_EQ(g->resultTitle, "LESSON COMPLETE");
    EXPECT_TRUE(HasText(g->resultPanel.Get(), "+35 coins\nAisha is proud of your driving."));
    EXPECT_LT(g->strikes, 3);
    EXPECT_EQ(g->coins, 35);
    EXPECT_TRUE(g->paused);
    // Paid into the store on disk at once.
    PlayerPrefs::Reopen();
    // The defaults differ from the expected values, so a key that was never written cannot pass as
    // 35 or 1.
    EXPECT_EQ(PlayerPrefs::GetInt("offline_coins", -1), 35);
    EXPECT_EQ(PlayerPrefs::GetInt("offline_level_0", 0), 1);
    // This is a copy of the state at this moment, not a live view; the strike check below relies
    // on that.
    auto state = Automation::State()["offline"];
    EXPECT_EQ(state["result"], "LESSON COMPLETE");
    EXPECT_EQ(state["gates"]["passed"], 4);
    EXPECT_EQ(state["coins"], 35);

    // The screen is frozen: time runs out nowhere and crashes do not count.
    float timer = g->levelTimer;
    g->RegisterCrash();
    Run(1.f);
    EXPECT_EQ(g->levelTimer, timer);
    // Compares the count copied before the crash with the live one, so they match only if
    // RegisterCrash was ignored.
    EXPECT_EQ(state["strikes"], g->strikes);

    Click("next");
    Frame();
    EXPECT_EQ(g->selectedLevel, 1);
    EXPECT_EQ(g->GateCount(), 5);
    EXPECT_FALSE(g->resultPanel);
    EXPECT_EQ(g->levelText->text, "LESSON 02");
    // Moving on also stores the new choice, so a restart would open at lesson index 1, shown as
    // LESSON 02.
    EXPECT_EQ(PlayerPrefs::GetInt("offline_level", -1), 1);
}

TEST_F(OfflineScenario, TheThirdCrashFailsTheLesson) {
    Game* g = Load();
    Click("start");
    Frame();
    const Vec3 building(32, 2, -32); // the nearest block, south-east of the start
    for (int hit = 1; hit <= 3; ++hit) {
        // ASSERT stops the test at the first hit that does not happen within 12 s; the later
        // checks would have no meaning without it.
        ASSERT_TRUE(RamUntilStrike(g, building, 12.f)) << "hit " << hit;
        Frame();
        EXPECT_EQ(g->strikes, hit);
        EXPECT_EQ(g->sisterText->text, "Aisha: Let's reset and try that corner again.");
        if (hit < 3) {
            EXPECT_FALSE(g->resultPanel) << "hit " << hit;
            // Puts the car back at its start and lets it settle for half a second, so each attempt
            // has the same run-up and does not begin against the wall. After the third hit this is
            // skipped because the result is already up.
            g->player->ResetToSpawn();
            Run(0.5f);
        }
    }
    ASSERT_TRUE(g->ResultShown());
    EXPECT_EQ(g->resultTitle, "TRY AGAIN");
    EXPECT_TRUE(
        HasText(g->resultPanel.Get(), "Too many bumps. The lesson needs a reset.\nYour local progress is safe."));
    EXPECT_EQ(g->coins, 0);
    // Asks whether the key exists instead of reading its value: a failed lesson must leave no
    // entry at all, not even a zero.
    EXPECT_FALSE(PlayerPrefs::HasKey("offline_level_0"));
    EXPECT_EQ(GameObject::Find("next"), nullptr);
    Click("retry");
    Frame();
    EXPECT_FALSE(g->freeDrive);
    EXPECT_EQ(g->strikes, 0);
    EXPECT_FALSE(g->resultPanel);
    EXPECT_EQ(g->GateCount(), 4);
}

TEST_F(OfflineScenario, TheTimerRunsOut) {
    Game* g = Load();
    Click("start");
    Frame();
    EXPECT_EQ(g->timerText->text, "110 s");
    // Together with the frame above this leaves roughly 0.6 s on the clock, which still reads "1
    // s". The next second runs past the end. No key is held, so the car is not driven into
    // anything meanwhile.
    Run(109.4f);
    EXPECT_EQ(g->timerText->text, "1 s");
    EXPECT_FALSE(g->resultPanel);
    Run(1.f);
    ASSERT_TRUE(g->ResultShown());
    EXPECT_EQ(g->resultTitle, "TRY AGAIN");
    EXPECT_TRUE(HasText(g->resultPanel.Get(), "Time ran out. Try a calmer route.\nYour local progress is safe."));
    EXPECT_EQ(g->timerText->text, "1 s") << "the screen froze with the result";
    Click("menu");
    Frame();
    EXPECT_EQ(g->screen, Game::Screen::Menu);
    // Going back to the menu must take down the world and the car, not merely hide them.
    EXPECT_FALSE(g->worldRoot);
    EXPECT_EQ(GameObject::Find("Player Car"), nullptr);
}

TEST_F(OfflineScenario, FreeDriveNeverCompletesButThreeCrashesEndIt) {
    Game* g = Load();
    Click("free");
    Frame();
    ASSERT_TRUE(g->freeDrive);
    EXPECT_EQ(g->GateCount(), 0);
    EXPECT_EQ(GameObject::Find("Route Gate"), nullptr);
    EXPECT_EQ(g->objectiveText->text, "FREE DRIVE  •  Explore the city");
    EXPECT_EQ(g->levelText->text, "FREE DRIVE");
    EXPECT_EQ(g->timerText->text, "∞");
    EXPECT_EQ(g->progressText->text, "Explore freely");
    EXPECT_EQ(g->statusText->text, "");

    // Laps of the centre and through every lesson gate position: nothing completes.
    for (const Vec3& p : Game::RouteFor(6)) {
        // Gives each point at most 8 s and moves on within 4 m of it. Missing one is no failure,
        // since the test only needs the car to roam where gates would be.
        for (int f = 0; f < 60 * 8 && glm::distance(g->player->transform()->position(), p) > 4.f; ++f) {
            SteerTowards(g, p, 8.f);
            Frame();
        }
    }
    ReleaseKeys();
    Run(20.f);
    EXPECT_FALSE(g->ResultShown());
    EXPECT_EQ(g->currentCheckpoint, 0);
    EXPECT_EQ(g->coins, 0);
    // The clock behind the "∞" sign is still a finite number, only so large that the drive above
    // hardly touches it.
    EXPECT_GT(g->levelTimer, 99000.f);

    // The laps may have cost a strike or two. Starting from zero makes the three calls below
    // exactly the three that end the drive.
    g->strikes = 0;
    for (int i = 0; i < 3; ++i) g->RegisterCrash();
    ASSERT_TRUE(g->ResultShown());
    EXPECT_EQ(g->resultTitle, "TRY AGAIN");
    Click("retry");
    Frame();
    EXPECT_TRUE(g->freeDrive);
    EXPECT_EQ(g->strikes, 0);
    EXPECT_EQ(g->timerText->text, "∞");
}

TEST_F(OfflineScenario, PauseFreezesTheLessonButNotTheCars) {
    Game* g = Load();
    Click("start");
    Frame();
    // W stays down through the click on pause and the four seconds after it, so the car has every
    // chance to earn a gate while the lesson is frozen.
    Input::SetKey(Key::W, true);
    Run(1.f);
    Click("pause");
    Frame();
    ASSERT_TRUE(g->PauseShown());
    EXPECT_TRUE(Automation::State()["offline"]["paused"].get<bool>());
    // The pause screen uses the same panel field as the result, so a non-null panel does not tell
    // which one is up; PauseShown and ResultShown do.
    EXPECT_TRUE(HasText(g->resultPanel.Get(), "PAUSED"));

    const float timer = g->levelTimer;
    const std::string progress = g->progressText->text;
    GameObject* traffic = g->traffic.front().Get();
    const Vec3 trafficAt = traffic->transform()->position();
    const Vec3 carAt = g->player->transform()->position();
    // Full throttle through the first gate while paused: the car and traffic
    // move, the gate, the clock and crash counting do not.
    Run(4.f);
    // Exact equality is meant here: while paused the clock must not be touched at all, so no
    // rounding can creep in.
    EXPECT_EQ(g->levelTimer, timer);
    EXPECT_EQ(g->currentCheckpoint, 0);
    // The first gate stands at z = 20, so passing 25 shows that the car really went through it
    // while the gate count stayed at 0.
    EXPECT_GT(g->player->transform()->position().z, 25.f) << "the car drove on past the gate";
    EXPECT_GT(glm::distance(traffic->transform()->position(), trafficAt), 10.f);
    EXPECT_GT(glm::distance(g->player->transform()->position(), carAt), 20.f);
    g->RegisterCrash();
    EXPECT_EQ(g->strikes, 0);
    EXPECT_EQ(g->progressText->text, progress);
    Input::SetKey(Key::W, false);

    Click("resume");
    Frame();
    EXPECT_FALSE(g->paused);
    EXPECT_FALSE(g->resultPanel);
    Run(1.f);
    // The frame after the click and the one second of Run both count down: from 108.5 the clock
    // should reach about 107.48. The tolerance equals three frames.
    EXPECT_NEAR(g->levelTimer, timer - 1.f - 1.f / 60, 0.05f);

    // Escape pauses and resumes too.
    PressKey(Key::Escape);
    EXPECT_TRUE(g->PauseShown());
    PressKey(Key::Escape);
    EXPECT_FALSE(g->paused);
    EXPECT_FALSE(g->resultPanel);
    Click("pause");
    Frame();
    Click("quit");
    Frame();
    EXPECT_EQ(g->screen, Game::Screen::Menu);
}

// Tells two kinds of pause apart: one made by losing focus ends by itself when focus returns, one
// asked for by the player does not.
TEST_F(OfflineScenario, LosingTheWindowPausesTheDriveUntilItComesBack) {
    Game* g = Load();
    Window::pauseOnFocusLoss = true; // played by hand
    Engine::SetFocus(false);         // in the garage: nothing to pause
    EXPECT_FALSE(g->paused);
    Engine::SetFocus(true);
    Click("start");
    Frame();
    Engine::SetFocus(false);
    // No frame runs between the focus change and this check, so the pause has to happen inside the
    // SetFocus call.
    EXPECT_TRUE(g->PauseShown());
    const float timer = g->levelTimer;
    Run(1.f);
    EXPECT_EQ(g->levelTimer, timer);
    Engine::SetFocus(true);
    EXPECT_FALSE(g->paused);
    EXPECT_FALSE(g->resultPanel);
    // The player's own pause outlasts a trip to another window.
    Click("pause");
    Frame();
    Engine::SetFocus(false);
    Engine::SetFocus(true);
    EXPECT_TRUE(g->PauseShown());
    // The flag is static and outlives this test, so it is switched back off for the ones that
    // follow.
    Window::pauseOnFocusLoss = false;
}

// Each value lies outside its range: car 99 becomes 4, sister -4 becomes 0, level 12 becomes 9 and
// coins -5 become 0. The audio value 2 is not clamped to 1 but reads as off.
TEST_F(OfflineScenario, StoredValuesAreClampedOnLoad) {
    PlayerPrefs::SetInt("offline_car", 99);
    PlayerPrefs::SetInt("offline_sister", -4);
    PlayerPrefs::SetInt("offline_level", 12);
    PlayerPrefs::SetInt("offline_coins", -5);
    PlayerPrefs::SetInt("offline_audio", 2);
    PlayerPrefs::Save();
    Game* g = Load();
    EXPECT_EQ(g->selectedCar, 4);
    EXPECT_EQ(g->selectedSister, 0);
    EXPECT_EQ(g->selectedLevel, 9);
    EXPECT_EQ(g->coins, 0);
    EXPECT_FALSE(g->audioEnabled);
    GameObject* menu = g->menuRoot.Get();
    EXPECT_TRUE(HasText(menu, "GOLD TAXI"));
    EXPECT_TRUE(HasText(menu, "LOCAL SAVE  •  0 coins  •  No network services"));
    EXPECT_TRUE(HasText(menu, "LESSON 10"));
    EXPECT_TRUE(HasText(menu, "DRIVING TEST"));
    ASSERT_NE(GameObject::Find("SOUND OFF"), nullptr);

    Click("SOUND OFF");
    Frame();
    EXPECT_TRUE(g->audioEnabled);
    // Toggling the sound writes the other settings along with it, which is how the clamped car and
    // coins checked below reach the store.
    EXPECT_EQ(PlayerPrefs::GetInt("offline_audio", 0), 1);
    EXPECT_NE(GameObject::Find("SOUND ON"), nullptr);
    // Stored values go back clamped.
    EXPECT_EQ(PlayerPrefs::GetInt("offline_car", 0), 4);
    EXPECT_EQ(PlayerPrefs::GetInt("offline_coins", -1), 0);
}

TEST_F(OfflineScenario, GarageButtonsWrapAroundTheirTables) {
    Game* g = Load();
    struct Case {
        const char* button;
        // A pointer to a member lets one loop check whichever selection the row's button changes.
        int Game::*field;
        int expected;
        const char* shown;
        const char* key;
    };
    // The rows depend on their order, each starting from what the one before left. For lessons,
    // prev goes 0 to 9, next goes 9 back to 0, and another next goes to 1.
    const Case cases[] = {
        {"prevSister", &Game::selectedSister, 9, "Zara", "offline_sister"},
        {"nextSister", &Game::selectedSister, 0, "Aisha", "offline_sister"},
        {"prevCar", &Game::selectedCar, 4, "GOLD TAXI", "offline_car"},
        {"nextCar", &Game::selectedCar, 0, "CITY HATCH", "offline_car"},
        {"prevLevel", &Game::selectedLevel, 9, "LESSON 10", "offline_level"},
        {"nextLevel", &Game::selectedLevel, 0, "LESSON 01", "offline_level"},
        {"nextLevel", &Game::selectedLevel, 1, "LEFT AND RIGHT", "offline_level"},
    };
    for (const Case& c : cases) {
        Click(c.button);
        Frame();
        EXPECT_EQ(g->*c.field, c.expected) << c.button;
        EXPECT_TRUE(HasText(g->menuRoot.Get(), c.shown)) << c.button;
        EXPECT_EQ(PlayerPrefs::GetInt(c.key, -1), c.expected) << c.button;
    }
    // The car rows ended on index 0, so these are the figures of CITY HATCH.
    EXPECT_TRUE(HasText(g->menuRoot.Get(), "Top speed  192 km/h\nAcceleration  19\nPaint  mint green"));
    // The chosen car and passenger are the ones that drive.
    Click("nextCar");
    Click("nextSister");
    Frame();
    Click("free");
    Frame();
    // One step on from index 0 selects the second car and Emma. The speed, the passenger object
    // and the spoken line show that the choice reached the drive and not only the menu.
    EXPECT_FLOAT_EQ(g->player->topSpeed, 28.f);
    EXPECT_EQ(g->player->sister, "Emma");
    EXPECT_NE(g->player->transform()->Find("Emma passenger"), nullptr);
    EXPECT_EQ(g->sisterText->text, "Emma: Easy on the accelerator, please.");
}

TEST_F(OfflineScenario, CanvasAndEventSystemOutliveScreensAndASecondCopyRemovesItself) {
    // Registers a scene that already holds an event system next to the game, to check that the
    // game does not add another.
    SceneManager::Register("offline-with-events", [] {
        GameObject* es = GameObject::Create("Scene EventSystem");
        es->AddComponent<EventSystem>();
        es->AddComponent<StandaloneInputModule>();
        GameObject::Create("Offline Lesson Game")->AddComponent<Game>();
    });
    ASSERT_TRUE(SceneManager::LoadSceneNow("offline-with-events"));
    Frame();
    Game* g = Game::Instance();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(FindObjectsOfType<EventSystem>().size(), 1u) << "the scene's own event system is used";
    // A Ref turns false once its object is destroyed. Taking both before the screens change proves
    // that the same objects survive, where a fresh search could find replacements.
    Ref<GameObject> canvas = g->canvas;
    Ref<GameObject> events = FindObjectOfType<EventSystem>()->gameObject();
    Click("start");
    Frame();
    Click("pause");
    Frame();
    Click("quit");
    Frame();
    Click("free");
    Frame();
    EXPECT_TRUE(canvas);
    EXPECT_TRUE(events);
    // Checked after start, pause, quit and a second drive, so objects left behind by an earlier
    // screen would raise the number above three.
    EXPECT_EQ(g->runtimeObjects.size(), 3u) << "canvas, city and camera";

    // Loading the scene again: the live game stays, the newcomer goes.
    ASSERT_TRUE(SceneManager::LoadSceneNow("offline"));
    Frame();
    // Compares with the pointer from before the load: it has to be the same game, not a new one in
    // its place.
    EXPECT_EQ(Game::Instance(), g);
    EXPECT_EQ(FindObjectsOfType<Game>().size(), 1u);
    EXPECT_TRUE(canvas);
    EXPECT_FALSE(Window::escapeQuits) << "the game takes Escape while it runs";

    // Removing the game takes its canvas with it and hands Escape back.
    Game::ThrottleHeld = true;
    // ThrottleHeld is static and would outlive the object, so the game has to clear it on its way
    // out. The frame after Destroy lets the removal finish before the checks.
    Destroy(g->gameObject());
    Frame();
    EXPECT_EQ(Game::Instance(), nullptr);
    EXPECT_FALSE(canvas);
    EXPECT_FALSE(Game::ThrottleHeld);
    EXPECT_TRUE(Window::escapeQuits);
    // Counts the key instead of reading it, because reading a missing key from a non-const json
    // would create it.
    EXPECT_EQ(Automation::State().count("offline"), 0u);
}

TEST_F(OfflineScenario, HoldButtonsDriveWithMouseAndTouch) {
    Game* g = Load();
    Click("start");
    Frame();
    // Finds a button's middle from its current rectangle, so the test holds no fixed positions. A
    // missing button is reported and gives (0, 0) instead of a null access.
    auto centre = [](const char* name) {
        GameObject* go = GameObject::Find(name);
        EXPECT_NE(go, nullptr) << name;
        return go ? go->GetComponent<RectTransform>()->WorldRect().center() : Vec2(0);
    };
    // Mouse: hold GO, the car moves off; slide off the button and it lets go.
    const Vec2 go = centre("hold_Throttle");
    FrameWith([&] {
        Input::SetMousePosition(go);
        Input::SetMouseButton(0, true);
    });
    EXPECT_TRUE(Game::ThrottleHeld);
    // No input is fed during this time, so the hold has to last from the single press above.
    Run(1.5f);
    EXPECT_TRUE(Game::ThrottleHeld) << "held as long as the button is";
    EXPECT_GT(g->player->SpeedKmh(), 15.f);
    // The mouse button is still down here; leaving the rectangle alone must release the throttle.
    // The button itself is let go in the next frame.
    FrameWith([] { Input::SetMousePosition(Vec2(640, 600)); });
    EXPECT_FALSE(Game::ThrottleHeld) << "sliding off releases";
    FrameWith([] { Input::SetMouseButton(0, false); });
    // Press and release in place.
    FrameWith([&] {
        Input::SetMousePosition(centre("hold_Left"));
        Input::SetMouseButton(0, true);
    });
    EXPECT_TRUE(Game::LeftHeld);
    FrameWith([] { Input::SetMouseButton(0, false); });
    EXPECT_FALSE(Game::LeftHeld);
    FrameWith([] { Input::SetMousePosition(Vec2(-10, -10)); });

    // Touch: a finger on BRAKE, lifted again.
    Touch t;
    t.fingerId = 3;
    t.position = centre("hold_Brake");
    t.phase = TouchPhase::Began;
    FrameWith([&] { Input::SetTouches({t}); });
    EXPECT_TRUE(Game::BrakeHeld);
    Run(1.f);
    EXPECT_TRUE(Game::BrakeHeld);
    // The car was rolling at more than 15 km/h before, so the brake must really slow it and not
    // only set its flag.
    EXPECT_LT(g->player->SpeedKmh(), 10.f);
    t.phase = TouchPhase::Ended;
    FrameWith([&] { Input::SetTouches({t}); });
    EXPECT_FALSE(Game::BrakeHeld);
    Frame();
    // Two fingers: steering and throttle at once; the steering finger slides off.
    Touch steer, gas;
    steer.fingerId = 1;
    steer.position = centre("hold_Left");
    gas.fingerId = 2;
    gas.position = centre("hold_Throttle");
    // Both fingers begin in the same frame under different ids, so each button has to follow its
    // own finger.
    FrameWith([&] { Input::SetTouches({steer, gas}); });
    EXPECT_TRUE(Game::LeftHeld);
    EXPECT_TRUE(Game::ThrottleHeld);
    steer.phase = TouchPhase::Moved;
    steer.position = Vec2(640, 400);
    // The gas finger does not move but is still listed. That way the check shows that one finger
    // leaving releases its own button and not the other's.
    gas.phase = TouchPhase::Stationary;
    FrameWith([&] { Input::SetTouches({steer, gas}); });
    EXPECT_FALSE(Game::LeftHeld) << "a finger sliding off releases its button";
    EXPECT_TRUE(Game::ThrottleHeld);
    steer.phase = gas.phase = TouchPhase::Ended;
    FrameWith([&] { Input::SetTouches({steer, gas}); });
    EXPECT_FALSE(Game::ThrottleHeld);
    Frame();

    // Leaving the screen lets go of anything held.
    Game::LeftHeld = true;
    // LeftHeld was set directly above, with no finger or mouse behind it, so no release event will
    // ever come. Only the change of screen can clear it.
    Click("pause");
    Frame();
    Click("quit");
    Frame();
    EXPECT_FALSE(Game::LeftHeld);
}

// Places the car in the gates instead of driving, which leaves the rules of gate order, colour and
// reward to be checked frame by frame.
TEST_F(OfflineScenario, GatesLightUpInTurnAndTheLastLessonOffersRetry) {
    struct Case {
        int level;
        const char* button;
        int reward;
    };
    // Covers a lesson with a successor and the last one, index 9, which has none. Starting from 7
    // coins, the totals must be 42 and 157, which shows that the reward is added and does not
    // replace the sum.
    for (Case c : {Case{0, "next", 35}, Case{9, "retry", 150}}) {
        // SetUp clears the store only once per test, so the second pass has to remove what the
        // first one stored.
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetInt("offline_level", c.level);
        PlayerPrefs::SetInt("offline_coins", 7);
        Game* g = Load();
        Click("start");
        Frame();
        const int gates = g->GateCount();
        EXPECT_EQ(gates, Game::Levels[c.level].checkpoints);
        // Reads the colour from the marker's material at the time of the call, so the same lambda
        // shows the change after each gate.
        auto colour = [&](int i) {
            return g->routeMarkers[i]->GetComponentInChildren<MeshRenderer>()->sharedMaterial()->color();
        };
        EXPECT_EQ(colour(0), Game::ActiveGateColor);
        EXPECT_EQ(colour(1), Game::IdleGateColor);
        // Put the car in each gate in turn.
        for (int i = 0; i < gates; ++i) {
            OfflineDriveCar* car = g->player.Get();
            car->body->SetPosition(g->route[i]);
            // Moves both the physics body and the transform so that the two agree before the frame
            // runs. Zeroing the speed keeps the car from sliding on to another gate.
            car->transform()->SetPosition(g->route[i]);
            car->body->SetVelocity(Vec3(0));
            Frame();
            EXPECT_EQ(g->currentCheckpoint, i + 1) << c.level;
            // For i = 0, gate 1 must now be lit and gate 2 still idle. The bounds keep the last
            // two gates from looking up markers that do not exist.
            if (i + 1 < gates) {
                EXPECT_EQ(colour(i + 1), Game::ActiveGateColor);
                EXPECT_EQ(colour(i), Game::ActiveGateColor) << "passed gates keep their colour";
                EXPECT_EQ(g->sisterText->text, "Aisha: " + Game::RouteLine(i + 1));
                if (i + 2 < gates) {
                    EXPECT_EQ(colour(i + 2), Game::IdleGateColor);
                }
            }
        }
        ASSERT_TRUE(g->ResultShown()) << c.level;
        EXPECT_EQ(g->resultTitle, "LESSON COMPLETE");
        EXPECT_EQ(g->coins, 7 + c.reward);
        EXPECT_EQ(PlayerPrefs::GetInt("offline_coins", 0), 7 + c.reward);
        EXPECT_EQ(PlayerPrefs::GetInt("offline_level_" + std::to_string(c.level), 0), 1);
        EXPECT_NE(GameObject::Find(c.button), nullptr) << c.level;
        // The two buttons exclude each other: lesson index 9 must not offer "next", and the first
        // lesson must not offer "retry" after a success.
        EXPECT_EQ(GameObject::Find(c.level == 9 ? "next" : "retry"), nullptr) << c.level;
        Click("menu");
        Frame();
        EXPECT_TRUE(HasText(g->menuRoot.Get(),
                            "LOCAL SAVE  •  " + std::to_string(7 + c.reward) + " coins  •  No network services"));
        // Clears the engine between the passes. A game still alive would make the copy in the next
        // Load remove itself, and the new stored level would not be read. Headless mode is then
        // set again before that load.
        Engine::ResetForTests();
        Engine::SetHeadless(true);
    }
}
