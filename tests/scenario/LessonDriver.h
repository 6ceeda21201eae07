#pragma once
// Plays the lesson scene headless through the sister's phrases, the way a
// player watching the road would: say a phrase, wait for something to happen.
#include "tests/TestSupport.h"
#include "content/LessonPlans.h"
#include "engine/platform/Automation.h"
#include "game/car/SisterCar.h"
#include "game/car/SisterPilot.h"
#include "game/core/GameSettings.h"
#include "game/core/Hazard.h"
#include "game/core/LevelManager.h"
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace Tovrin::Testing {

class LessonTest : public EngineTest {
protected:
    LevelManager* lm = nullptr;
    SisterCar* car = nullptr;
    SisterPilot* pilot = nullptr;
    std::vector<std::string> heard; // the sister's lines since the lesson started
    int hits = 0;

    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(eng::SceneManager::LoadSceneNow("tovrin env"));
        lm = LevelManager::Instance;
        ASSERT_NE(lm, nullptr);
        car = lm->car;
        pilot = lm->sister;
        ASSERT_NE(car, nullptr);
        ASSERT_NE(pilot, nullptr);
        pilot->OnLine.Subscribe([this](const std::string&, const std::string& text) { heard.push_back(text); });
        car->OnHit.Subscribe([this](const eng::Collision&, float impact) {
            if (impact >= 3.f) ++hits;
        });
    }

    // Starts a lesson the way a script does.
    void StartLesson(int n) {
        std::ostringstream out;
        std::string error;
        ASSERT_TRUE(eng::Automation::RunLine("lesson " + std::to_string(n), out, error)) << error;
        heard.clear();
        hits = 0;
        Frame();
    }

    void Say(const std::string& phrase) { pilot->Hear(phrase); }

    // One frame with the key pressed (and released on the next).
    static void Press(eng::Key k) {
        eng::Input::BeginFrame();
        eng::Input::SetKey(k, true);
        eng::Engine::Frame(1.f / 60.f);
        eng::Input::BeginFrame();
        eng::Input::SetKey(k, false);
    }

    // Runs frames until pred holds; false after timeout seconds. Stops early
    // when the lesson ends, unless asked to wait through that.
    bool Until(const std::function<bool()>& pred, float timeout, bool stopWhenOver = true) {
        for (float t = 0; t < timeout; t += 1.f / 60.f) {
            if (pred()) return true;
            if (stopWhenOver && lm->State != LevelManager::GameState::Playing) return pred();
            Frame();
        }
        return pred();
    }
    void Wait(float seconds) {
        Until([] { return false; }, seconds);
    }

    eng::Vec3 Pos() const { return car->transform()->position(); }
    float Heading() const { return eng::math::Yaw(car->transform()->forward()); }
    bool Heard(const std::string& line) const {
        for (auto& h : heard)
            if (h == line) return true;
        return false;
    }
    bool Complete() const { return lm->State == LevelManager::GameState::Complete; }

    // Drives steps [from, to) of a plan: straights until the car passes
    // their end, turns at full lock until the heading is reached.
    void Follow(const Plans::Plan& plan, size_t from = 0, size_t to = 1000) {
        std::vector<Plans::Mark> marks;
        Plans::Trace(plan, 1.f, &marks);
        for (size_t i = from; i < plan.steps.size() && i < to; ++i) {
            if (lm->State != LevelManager::GameState::Playing) return;
            const Plans::Step& st = plan.steps[i];
            const Plans::Mark& end = marks[i + 1];
            if (st.kind == Plans::Step::Kind::Straight) {
                eng::Vec3 dir = Plans::Dir(end.heading);
                bool passed = Until([&] { return glm::dot(Pos() - end.at, dir) >= 0; }, 40.f);
                if (lm->State != LevelManager::GameState::Playing) return;
                ASSERT_TRUE(passed) << "step " << i << " never reached; car at " << Pos().x << "," << Pos().z;
            } else {
                Say(st.value > 0 ? "full right" : "full left");
                float sign = st.value > 0 ? 1.f : -1.f;
                // "straight" a degree early: the wheel centres on the next step.
                ASSERT_TRUE(Until([&] { return eng::math::DeltaAngle(Heading(), end.heading) * sign <= 1.f; }, 20.f))
                    << "turn " << i << " never finished; heading " << Heading();
                Say("straight");
            }
        }
    }

    // Obstacles of a kind the car touched in the current lesson.
    int Touched(Hazard::Kind kind) const {
        int n = 0;
        for (Hazard* h : lm->levels[size_t(lm->Current)].root->GetComponentsInChildren<Hazard>(true))
            if (h->kind == kind && h->struck) ++n;
        return n;
    }

    void ExpectCompleted(int lesson, int coinsBefore) {
        EXPECT_EQ(lm->State, LevelManager::GameState::Complete) << "fail reason: " << lm->FailReason;
        EXPECT_EQ(lm->Current, lesson);
        EXPECT_EQ(lm->CoinReward, 50 + 10 * lesson);
        EXPECT_EQ(GameSettings::Coins(), coinsBefore + 50 + 10 * lesson);
        if (lesson < 9) {
            EXPECT_TRUE(GameSettings::IsLevelUnlocked(lesson + 1));
        }
        EXPECT_EQ(lm->Strikes, 0) << "strikes on the way: the layout is not clean";
    }
};

} // namespace Tovrin::Testing
