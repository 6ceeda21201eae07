// Each lesson of "tovrin env" played headless to the finish through phrases only.
#include "tests/scenario/LessonDriver.h"
#include "tests/ScriptRunner.h"
#include "content/LessonPlans.h"
#include "engine/physics/Physics.h"
#include "game/core/FoamZone.h"
#include "game/core/Goal.h"
#include "game/core/Hazard.h"
#include "game/core/Mine.h"
#include "game/world/Twist.h"
#include "content/TovrinEnv.h"
#include "engine/render/Renderer.h"
#include "game/world/CityLane.h"
#include <set>
#include <nlohmann/json.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

using namespace Tovrin;
using namespace Tovrin::Testing;
using eng::Vec3;

namespace {

// Drives each lesson to its end with spoken phrases, then checks the reward, the strikes and which
// obstacles were touched. A typical run notes the coins, starts the lesson, follows a planned
// course or waits for positions and warnings, and ends in ExpectCompleted. Later tests cover
// failing, restarting, free drive, pausing and doubling the reward, followed by the layout and
// names that other tests depend on. The last group runs the real program on a script and reads the
// states it prints.
class LessonScenario : public LessonTest {};

TEST_F(LessonScenario, FirstDriveNeedsBeltAndEngineThenReachesTheGate) {
    // Read before the drive, because ExpectCompleted checks the coins gained and not a fixed
    // total.
    int coins = GameSettings::Coins();
    StartLesson(0);
    EXPECT_FALSE(car->engineOn);
    EXPECT_FALSE(car->seatbelt);
    Say("belt");
    Say("start");
    // Lets the level manager see the belt and the engine, so that its toast is up to date for the
    // check.
    Frame();
    EXPECT_EQ(lm->Toast, LevelManager::ReadyToast);
    Say("go");
    EXPECT_TRUE(Until([&] { return Complete(); }, 15.f));
    ExpectCompleted(0, coins);
}

TEST_F(LessonScenario, SCourseWeavesBetweenTheCones) {
    int coins = GameSettings::Coins();
    StartLesson(1);
    // Follow only steers, so a phrase has to set the car going first. The slow pace also keeps the
    // full-lock turns tight enough for the cones.
    Say("slow");
    Follow(Plans::SCourse());
    EXPECT_TRUE(Until([&] { return Complete(); }, 10.f));
    ExpectCompleted(1, coins);
    // Counts cones marked as struck, which is a separate test from the strike count in
    // ExpectCompleted.
    EXPECT_EQ(Touched(Hazard::Kind::Cone), 0);
}

TEST_F(LessonScenario, MineFieldPathLeadsToTheGate) {
    int coins = GameSettings::Coins();
    StartLesson(2);
    Say("slow");
    Follow(Plans::MineCourse());
    EXPECT_TRUE(Until([&] { return Complete(); }, 10.f));
    ExpectCompleted(2, coins);
}

TEST_F(LessonScenario, ParkingStopsInTheGreenBayBesideTheLamborghini) {
    int coins = GameSettings::Coins();
    StartLesson(3);
    Say("go");
    ASSERT_TRUE(Until([&] { return Pos().z >= 54; }, 20.f));
    // Slows ten units before the stop so that the car rolls to rest within the bay. The stop is
    // spoken at z 64.3, a little early, since the car still moves while braking.
    Say("slow");
    ASSERT_TRUE(Until([&] { return Pos().z >= 64.3f; }, 20.f));
    Say("stop");
    EXPECT_TRUE(Until([&] { return Complete(); }, 5.f));
    ExpectCompleted(3, coins);
    EXPECT_EQ(Touched(Hazard::Kind::Lamborghini), 0);
    EXPECT_EQ(Touched(Hazard::Kind::Wall), 0);
}

TEST_F(LessonScenario, CityRoadGoesRoundTheBendAndTurnsRightThroughTraffic) {
    int coins = GameSettings::Coins();
    StartLesson(4);
    Say("go");
    Follow(Plans::CityRoad());
    EXPECT_TRUE(Until([&] { return Complete(); }, 10.f));
    ExpectCompleted(4, coins);
    // Two different measures: Touched reads the struck mark on traffic, while hits counts
    // collisions of any sort with an impact of 3 or more.
    EXPECT_EQ(Touched(Hazard::Kind::Traffic), 0);
    EXPECT_EQ(hits, 0);
}

TEST_F(LessonScenario, DuckCrossingStopsForTheDucks) {
    int coins = GameSettings::Coins();
    StartLesson(5);
    Say("go");
    ASSERT_TRUE(Until([&] { return Heard("鸭子!停车停车停车!"); }, 10.f));
    Say("stop");
    // Wait until the whole family is across the right-hand lane.
    auto* ducks = eng::GameObject::Find("Ducks Crossing")->GetComponent<Twist>();
    ASSERT_TRUE(Until(
        [&] {
            // A single duck still beyond x 40.5 keeps the car waiting; one at 41 is not yet
            // across.
            for (auto& d : ducks->movers)
                if (d->position().x > 40.5f) return false;
            return true;
        },
        20.f));
    // Shows that the car really stood still for the ducks and did not creep past them.
    EXPECT_LT(car->Speed(), 0.2f);
    Say("go");
    EXPECT_TRUE(Until([&] { return Complete(); }, 15.f));
    ExpectCompleted(5, coins);
    EXPECT_EQ(Touched(Hazard::Kind::Animal), 0);
    EXPECT_EQ(hits, 0);
}

TEST_F(LessonScenario, GasStationWaitsForTheReversingCarAndStopsAtThePump) {
    int coins = GameSettings::Coins();
    StartLesson(6);
    Say("go");
    Plans::Plan plan = Plans::GasStation();
    ASSERT_TRUE(Until([&] { return Heard("小心,那辆车在倒车!"); }, 10.f));
    Say("stop");
    auto* backing = eng::GameObject::Find("Car Backing Out")->GetComponent<Twist>();
    // The backing car has to reach x 37.6 or less before the way is clear to drive on.
    ASSERT_TRUE(Until([&] { return backing->movers[0]->position().x <= 37.6f; }, 20.f));
    Say("go");
    // Drives steps 0 to 3; the upper limit is not included. The rest is driven by position,
    // because the car must stop at the pump and not pass the end of a step.
    Follow(plan, 0, 4);
    ASSERT_TRUE(Until([&] { return Pos().x >= 52; }, 10.f));
    Say("slow");
    ASSERT_TRUE(Until([&] { return Pos().x >= 57.4f; }, 10.f));
    Say("stop");
    EXPECT_TRUE(Until([&] { return Complete(); }, 5.f));
    ExpectCompleted(6, coins);
    EXPECT_EQ(Touched(Hazard::Kind::ParkedCar), 0);
    EXPECT_EQ(hits, 0);
}

TEST_F(LessonScenario, CarWashTurnsRightTwiceAndDrivesSlowlyThrough) {
    int coins = GameSettings::Coins();
    StartLesson(7);
    Say("go");
    Plans::Plan plan = Plans::CarWash();
    // The first four steps go at normal pace; from step 4 on the car is slow for the wash.
    Follow(plan, 0, 4);
    Say("slow");
    Follow(plan, 4);
    EXPECT_TRUE(Until([&] { return Complete(); }, 15.f));
    ExpectCompleted(7, coins);
    EXPECT_EQ(hits, 0);
    // The foam hangs on the car as a child, so finding it shows that the drive went through the
    // foam zone.
    EXPECT_NE(car->transform()->Find(FoamZone::FoamName), nullptr);
}

TEST_F(LessonScenario, CowRoadSteersRoundTheCow) {
    int coins = GameSettings::Coins();
    StartLesson(8);
    Say("go");
    Plans::Plan plan = Plans::CowRoad();
    // Follows the first step alone so that the warning can be checked before the car steers round
    // the cow.
    Follow(plan, 0, 1);
    EXPECT_TRUE(Heard("牛!牛有优先通行权吧."));
    // Starts from step 0 again. A straight whose end is already behind the car finishes at once,
    // since Until tests its condition before it runs a frame.
    Follow(plan);
    EXPECT_TRUE(Until([&] { return Complete(); }, 15.f));
    ExpectCompleted(8, coins);
    EXPECT_EQ(Touched(Hazard::Kind::Animal), 0);
    EXPECT_EQ(hits, 0);
}

TEST_F(LessonScenario, DrivingTestDoesEverythingAndParks) {
    int coins = GameSettings::Coins();
    StartLesson(9);
    // The driving test begins with the checklist, so belt and engine come before the first
    // movement.
    Say("belt");
    Say("start");
    Say("slow");
    Plans::Plan plan = Plans::Slalom();
    // Leaves out the last step of the plan; from there the surprises and the parking are timed by
    // warnings and position.
    Follow(plan, 0, plan.steps.size() - 1);
    Say("go");
    // The order matters, because each warning is awaited before the next one. The stop lasts a
    // fixed 4.5 seconds instead of watching the ball or the dog.
    for (const char* warning : {"球!路上有个球!", "狗!别撞到狗!"}) {
        ASSERT_TRUE(Until([&] { return Heard(warning); }, 20.f)) << warning;
        Say("stop");
        Wait(4.5f);
        Say("go");
    }
    ASSERT_TRUE(Until([&] { return Pos().z >= 104; }, 20.f));
    // As in the parking lesson, the car slows about ten units ahead and is told to stop just
    // before it is in place.
    Say("slow");
    ASSERT_TRUE(Until([&] { return Pos().z >= 114.4f; }, 20.f));
    Say("stop");
    EXPECT_TRUE(Until([&] { return Complete(); }, 5.f));
    ExpectCompleted(9, coins);
    EXPECT_EQ(Touched(Hazard::Kind::Cone), 0);
    EXPECT_EQ(Touched(Hazard::Kind::Animal), 0);
    EXPECT_EQ(hits, 0);
}

// --- failing, restarting, free drive, pause and the reward -----------------------------

TEST_F(LessonScenario, ThreeHardHitsOnTheWallFailTheLesson) {
    StartLesson(3);
    Say("go");
    for (int strike = 1; strike <= 3; ++strike) {
        // Passing false keeps the wait running when the lesson is over, so that it ends on the
        // strike count alone.
        ASSERT_TRUE(Until([&] { return lm->Strikes == strike; }, 10.f, false)) << "strike " << strike;
        EXPECT_EQ(lm->Toast, LevelManager::HitReason);
        // The third strike fails the lesson, so there is no further run-up. After the first two
        // the car backs off for two seconds to gather speed for another hard hit.
        if (strike == 3) break;
        Say("back");
        Wait(2.f);
        Say("go");
    }
    EXPECT_EQ(lm->State, LevelManager::GameState::Failed);
    EXPECT_EQ(lm->FailReason, LevelManager::TooManyReason);
    EXPECT_TRUE(Heard(LevelManager::TooManyLine));
    // The car halts and a further crash changes nothing.
    Say("back");
    Wait(1.5f);
    Say("go");
    Wait(3.f);
    EXPECT_EQ(lm->Strikes, 3);
    EXPECT_EQ(lm->State, LevelManager::GameState::Failed);
}

TEST_F(LessonScenario, DrivingStraightIntoTheMineFieldExplodesAMine) {
    StartLesson(2);
    Say("go");
    ASSERT_TRUE(Until([&] { return lm->State == LevelManager::GameState::Failed; }, 20.f));
    EXPECT_EQ(lm->FailReason, LevelManager::MineReason);
    EXPECT_TRUE(Heard(LevelManager::MineLine));
    int exploded = 0;
    for (Mine* m : eng::FindObjectsOfType<Mine>())
        if (m->exploded) ++exploded;
    // One mine is enough to fail the lesson; how many go off is left open.
    EXPECT_GE(exploded, 1);
}

TEST_F(LessonScenario, RestartRearmsMinesGoalAndMovedBodies) {
    // Knock the cones of the S course about, then blow up a mine next door.
    StartLesson(1);
    // Pairs each cone's body with its starting position, taken before the car moves. These
    // positions are the reference for the restart below.
    std::vector<std::pair<eng::Rigidbody*, Vec3>> cones;
    for (Hazard* h : lm->levels[1].root->GetComponentsInChildren<Hazard>())
        if (h->kind == Hazard::Kind::Cone)
            cones.push_back({h->GetComponent<eng::Rigidbody>(), h->transform()->position()});
    ASSERT_FALSE(cones.empty());
    Say("go");
    Wait(1.f);
    Say("full left");
    Wait(4.f);
    int moved = 0;
    // A cone counts as moved beyond 0.3, well above the 0.05 allowed after the restart, so a cone
    // counted here cannot pass later without being put back.
    for (auto& [rb, start] : cones)
        if (glm::length(rb->transform()->position() - start) > 0.3f) ++moved;
    // If no cone had moved, the restart check would pass without testing anything.
    ASSERT_GT(moved, 0) << "the car should have scattered some cones";

    Say("restart");
    Frame();
    EXPECT_EQ(lm->State, LevelManager::GameState::Playing);
    EXPECT_EQ(lm->Strikes, 0);
    for (auto& [rb, start] : cones) {
        EXPECT_LT(glm::length(rb->transform()->position() - start), 0.05f);
        // A cone put back in place but still carrying its speed would slide away again, so its
        // velocity has to be gone too.
        EXPECT_LT(glm::length(rb->velocity()), 0.01f);
    }

    StartLesson(2);
    Say("go");
    ASSERT_TRUE(Until([&] { return lm->State == LevelManager::GameState::Failed; }, 20.f));
    // Keeps a pointer to one exploded mine. The same object is examined after the restart, so the
    // restart has to reset it in place.
    Mine* boom = nullptr;
    for (Mine* m : eng::FindObjectsOfType<Mine>())
        if (m->exploded) boom = m;
    ASSERT_NE(boom, nullptr);
    // An exploded mine has its collider switched off, and the restart must turn it on again or the
    // mine could not be hit.
    EXPECT_FALSE(boom->GetComponent<eng::Collider>()->enabled());
    lm->levels[2].goal->done = true; // as if the gate had fired too
    // Restarts by a direct call this time; the cones above were restarted by the spoken phrase.
    lm->RestartLevel();
    Frame();
    EXPECT_FALSE(boom->exploded);
    EXPECT_TRUE(boom->GetComponent<eng::Collider>()->enabled());
    EXPECT_FALSE(lm->levels[2].goal->done);
    // The car has to be back at the spawn point, or the second drive would not repeat the first.
    EXPECT_LT(glm::length(Pos() - lm->levels[2].spawn->position()), 0.1f);
    // Armed again: the same drive fails the same way.
    Say("go");
    // The wait also ends when the lesson fails, and then tests the mine one last time before
    // returning.
    EXPECT_TRUE(Until([&] { return boom->exploded; }, 20.f));
}

TEST_F(LessonScenario, FreeDrivePaysFiveCoinsPerHundredMetresAndNeverCompletes) {
    // The mode is set before the lesson starts, because it decides which level opens: lesson 0 is
    // asked for, but free drive uses level 4.
    GameSettings::SetMode(1);
    StartLesson(0);
    EXPECT_EQ(lm->Current, lm->FreeLevel());
    EXPECT_EQ(lm->Current, 4);
    EXPECT_EQ(lm->Objective(), LevelManager::FreeObjective);
    int coins = GameSettings::Coins();
    Say("go");
    Plans::Plan plan = Plans::CityRoad();
    // Leaves out the last step so that the drive past the finish can be judged by position.
    Follow(plan, 0, plan.steps.size() - 1);
    // Through the arch and on up the street: free drive ignores the finish.
    ASSERT_TRUE(Until([&] { return Pos().x > 62; }, 10.f));
    EXPECT_EQ(lm->State, LevelManager::GameState::Playing);
    EXPECT_EQ(lm->CoinReward, 0);
    int metres = lm->FreeMeters();
    EXPECT_GT(metres, 100);
    // Whole hundreds count and the remainder is dropped: 250 metres give freePaid 2 and 10 coins.
    EXPECT_EQ(lm->freePaid, metres / 100);
    EXPECT_EQ(GameSettings::Coins(), coins + 5 * (metres / 100));
    // Puts the normal mode back, since the setting is not part of the scene and would carry over
    // to later tests.
    GameSettings::SetMode(0);
}

TEST_F(LessonScenario, PauseFreezesTheCarAndEscapeResumes) {
    StartLesson(0);
    Say("go");
    Wait(2.f);
    Vec3 before = Pos();
    float lessonTime = lm->LevelTime;
    // The same key pauses and resumes, depending on the state it finds.
    Press(eng::Key::Escape);
    EXPECT_EQ(lm->State, LevelManager::GameState::Paused);
    EXPECT_EQ(eng::Time::timeScale(), 0.f);
    Wait(2.f);
    EXPECT_LT(glm::length(Pos() - before), 0.2f);
    EXPECT_NEAR(lm->LevelTime, lessonTime, 0.05f);
    Press(eng::Key::Escape);
    EXPECT_EQ(lm->State, LevelManager::GameState::Playing);
    EXPECT_EQ(eng::Time::timeScale(), 1.f);
    Wait(1.f);
    // The distance is measured from where the car was paused, so passing 3 units shows that it
    // drives on after resuming.
    EXPECT_GT(glm::length(Pos() - before), 3.f);
}

TEST_F(LessonScenario, DoublingTheRewardPaysOnce) {
    StartLesson(0);
    Say("belt");
    Say("start");
    Say("go");
    ASSERT_TRUE(Until([&] { return Complete(); }, 15.f));
    // Read after completion, so the first 50 coins are already included. Doubling adds another 50
    // and brings the lesson's reward to 100; the second call must add nothing.
    int coins = GameSettings::Coins();
    lm->DoubleReward();
    lm->DoubleReward();
    EXPECT_EQ(GameSettings::Coins(), coins + 50);
    EXPECT_EQ(lm->CoinReward, 100);
    EXPECT_TRUE(lm->RewardDoubled);
    EXPECT_EQ(lm->Toast, LevelManager::DoubledToast);
    // Next lesson: a fresh run that can double again.
    int session = lm->RewardSession;
    lm->NextLevel();
    EXPECT_EQ(lm->Current, 1);
    // The session number rises by one with the new lesson, and the doubled mark is cleared, so its
    // reward can be doubled afresh.
    EXPECT_EQ(lm->RewardSession, session + 1);
    EXPECT_FALSE(lm->RewardDoubled);
}

// --- the layout promises later looks rely on ----------------------------------------------

TEST_F(LessonScenario, LessonsStayInsideTheLessonAreaAndTheCityKeepsItsNames) {
    // The limits of the area in which lessons are laid out: x below 78.5 and z between 15 and 138,
    // with no lower limit on x. The jungle map has to keep its planting out of the lesson area, so
    // a lesson object outside these limits could end up among trees.
    auto inside = [](Vec3 p) { return p.x < 78.5f && p.z > 15.f && p.z < 138.f; };
    for (size_t i = 0; i < lm->levels.size(); ++i) {
        const LevelDef& l = lm->levels[i];
        // Stops here if a lesson lacks its root, spawn or goal, because the lines below use them
        // directly.
        ASSERT_TRUE(l.root && l.spawn && l.goal) << i;
        EXPECT_TRUE(inside(l.spawn->position())) << i;
        for (eng::Collider* c : l.root->GetComponentsInChildren<eng::Collider>(true))
            EXPECT_TRUE(inside(c->transform()->position())) << c->gameObject()->name << " of lesson " << i;
        // Lane points are stored in the lane's own space and have to be turned into world
        // positions before they are compared.
        for (CityLane* lane : l.root->GetComponentsInChildren<CityLane>(true))
            for (Vec3 p : lane->points)
                EXPECT_TRUE(inside(lane->transform()->TransformPoint(p))) << lane->gameObject()->name;
    }
    // Other tests here count on these scene values: three strikes to fail, and level 4 for free
    // drive.
    EXPECT_EQ(lm->maxStrikes, 3);
    EXPECT_EQ(lm->FreeLevel(), 4);
    // The first and last lessons use the checklist, which is why their tests speak the belt and
    // start phrases themselves.
    EXPECT_TRUE(lm->levels[0].checklist);
    EXPECT_TRUE(lm->levels[9].checklist);

    auto* map = eng::FindObjectOfType<CityMap>();
    ASSERT_NE(map, nullptr);
    eng::Transform* city = map->city;
    ASSERT_NE(city, nullptr);
    // The jungle tests look up "parkings", "Roads" and "base" by these exact names, so renaming
    // one in the scene breaks them.
    EXPECT_NE(city->Find("parkings"), nullptr);
    EXPECT_GT(map->buildings.size(), 20u);
    std::set<std::string> materials;
    for (eng::Renderer* r : city->gameObject()->GetComponentsInChildren<eng::Renderer>(true))
        for (auto& m : r->sharedMaterials()) materials.insert(m->name);
    EXPECT_TRUE(materials.count("Roads"));
    EXPECT_TRUE(materials.count("base"));
    // Streets: straight down from above a lane, a collider named "Street...".
    for (Vec3 p : {Vec3(42.5f, 0, 60), Vec3(20, 0, 17.5f), Vec3(-40, 0, 60), Vec3(74.5f, 0, 100)}) {
        // The ray starts 3 above the ground point and reaches 6 down. The first collider it meets
        // must have a name that begins with "Street", so anything lying over the road there would
        // fail the test.
        eng::RaycastHit hit;
        ASSERT_TRUE(eng::Physics::Raycast(p + Vec3(0, 3, 0), {0, -1, 0}, hit, 6.f));
        EXPECT_EQ(hit.collider->gameObject()->name.rfind("Street", 0), 0u) << hit.collider->gameObject()->name;
    }
}

// --- the real executable, headless, on a script -------------------------------------------

ScriptRun RunTovrin(const std::string& args, const std::string& script) {
    return RunTovrinScript("lesson-script", args, script);
}

TEST(LessonScript, TheLessonSceneStartsLessonZeroAndPlaysOnPhrases) {
    // Each "state" line adds one entry to r.states, in script order: before the drive, after it,
    // and after lesson 3 has started.
    ScriptRun r = RunTovrin("--scene 'tovrin env'", "state\n"
                                                    "hear belt\n"
                                                    "hear start\n"
                                                    "hear go\n"
                                                    "wait 9\n"
                                                    "state\n"
                                                    "lesson 3\n"
                                                    "state\n");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    ASSERT_EQ(r.states.size(), 3u);
    const auto& start = r.states[0]["lesson"];
    EXPECT_EQ(start["state"], "Playing");
    EXPECT_EQ(start["current"], 0);
    // Belt and engine are still off at this point, so the checklist toast is showing.
    EXPECT_EQ(start["toast"], LevelManager::ChecklistToast);
    EXPECT_EQ(r.states[0]["car"]["engineOn"], false);
    const auto& done = r.states[1]["lesson"];
    EXPECT_EQ(done["state"], "Complete");
    EXPECT_EQ(done["coinReward"], 50);
    EXPECT_EQ(done["strikes"], 0);
    EXPECT_GT(done["time"].get<float>(), 3.f);
    // Compared with the first state, since the program may start with coins already saved.
    EXPECT_EQ(r.states[1]["coins"], r.states[0]["coins"].get<int>() + 50);
    EXPECT_EQ(r.states[2]["lesson"]["current"], 3);
    EXPECT_EQ(r.states[2]["lesson"]["state"], "Playing");
}

TEST(LessonScript, LessonCommandOutsideTheLessonSceneIsAnError) {
    ScriptRun r = RunTovrin("--scene sandbox", "lesson 2\n");
    // The command fails with exit code 2 and a message, where the other scripts end with 0.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.errors.find("no lesson controller"), std::string::npos) << r.errors;
}

TEST(LessonScript, HudCardsAndLessonKeysDriveAndPauseTheLesson) {
    // Belt and go are clicked on the HUD, while E starts the engine. Escape pauses after two
    // seconds and, pressed again, resumes for the eight seconds that finish the lesson; N then
    // opens the next one.
    ScriptRun r = RunTovrin("--scene 'tovrin env'", "click ctl_belt\n"
                                                    "press e\n"
                                                    "click ctl_go\n"
                                                    "wait 2\n"
                                                    "press escape\n"
                                                    "wait 1\n"
                                                    "state\n"
                                                    "press escape\n"
                                                    "wait 8\n"
                                                    "state\n"
                                                    "press n\n"
                                                    "state\n");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    // The three states are taken while paused, after the finish and in the next lesson.
    ASSERT_EQ(r.states.size(), 3u);
    EXPECT_EQ(r.states[0]["lesson"]["state"], "Paused");
    EXPECT_EQ(r.states[0]["car"]["seatbelt"], true);
    EXPECT_EQ(r.states[0]["car"]["engineOn"], true);
    EXPECT_EQ(r.states[1]["lesson"]["state"], "Complete");
    EXPECT_EQ(r.states[2]["lesson"]["current"], 1);
    EXPECT_EQ(r.states[2]["lesson"]["state"], "Playing");
}

} // namespace
