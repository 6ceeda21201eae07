// The lesson scene with the stored car and sister: the rig builds them at the
// scene's start, the camera sits at the car's passenger eye, and while she
// drives through the sister's commands the tyres roll and steer, the steering
// wheel turns, the needle shows the speed and her face follows the lesson.
#include "tests/TestSupport.h"
#include "content/cars/Cars.h"
#include "content/sister/Sisters.h"
#include "engine/platform/Automation.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Occlusion.h"
#include "game/car/CarRig.h"
#include "game/car/CockpitCamera.h"
#include "game/car/DashDials.h"
#include "game/car/SisterCar.h"
#include "game/car/SisterPilot.h"
#include "game/core/GameSettings.h"
#include "game/core/LevelManager.h"
#include "game/sister/SisterAvatar.h"
#include <sstream>

using namespace Tovrin;
using eng::Vec3;

namespace {

class CarRigScenarioTest : public EngineTest {
protected:
    LevelManager* lm = nullptr;
    CarRig* rig = nullptr;
    SisterCar* car = nullptr;

    void SetUp() override {
        EngineTest::SetUp();
        GameSettings::SetSelectedCar(4);
        GameSettings::SetSelectedGirl(3);
        GameSettings::RequestedLevel = 1;
        ASSERT_TRUE(eng::SceneManager::LoadSceneNow("tovrin env"));
        lm = LevelManager::Instance;
        ASSERT_NE(lm, nullptr);
        rig = lm->rig;
        car = lm->car;
        ASSERT_NE(rig, nullptr);
        ASSERT_NE(car, nullptr);
    }
    void TearDown() override {
        GameSettings::SetSelectedCar(0);
        GameSettings::SetSelectedGirl(0);
        GameSettings::RequestedLevel = 0;
        EngineTest::TearDown();
    }
    nlohmann::json State() {
        std::ostringstream out;
        std::string error;
        EXPECT_TRUE(eng::Automation::RunLine("state", out, error)) << error;
        return nlohmann::json::parse(out.str());
    }
    bool Until(const std::function<bool()>& pred, float timeout) {
        for (float t = 0; t < timeout; t += 1.f / 60.f) {
            if (pred()) return true;
            Frame();
        }
        return pred();
    }
    // Angle in degrees between a transform's local rotation and a reference.
    static float Turned(eng::Transform* t, const eng::Quat& from) {
        return glm::degrees(glm::angle(glm::normalize(glm::inverse(from) * t->localRotation())));
    }
};

TEST_F(CarRigScenarioTest, TheStoredCarAndSisterDriveTheLesson) {
    const CarDef& def = CarsCatalog().cars[4];
    ASSERT_EQ(rig->Car(), &def);
    ASSERT_EQ(rig->Girl(), SisterCatalog().Get(3));
    ASSERT_NE(rig->Avatar(), nullptr);
    EXPECT_EQ(lm->avatar.Get(), rig->Avatar());
    auto* cam = eng::FindObjectOfType<CockpitCamera>();
    ASSERT_NE(cam, nullptr);
    EXPECT_NEAR(glm::length(cam->seatOffset - def.passengerEye), 0.f, 1e-5f) << "the camera sits at the passenger eye";
    // The sister sits under the roof.
    EXPECT_GE(rig->seatDrop, 0.f);

    Run(0.2f);
    nlohmann::json s = State();
    ASSERT_TRUE(s.contains("rig"));
    EXPECT_EQ(s["rig"]["car"], 4);
    EXPECT_EQ(s["rig"]["carName"], def.displayName);
    EXPECT_EQ(s["rig"]["girl"], 3);
    EXPECT_EQ(s["rig"]["girlName"], SisterCatalog().Get(3)->ShownName());
    EXPECT_TRUE(s["rig"]["talking"].get<bool>()) << "she says the lesson's opening line";

    eng::Transform* dials = rig->transform()->Find(DashDials::ObjectName);
    ASSERT_NE(dials, nullptr) << "the lesson start adds the speedometer";
    auto* dash = dials->gameObject()->GetComponent<DashDials>();
    ASSERT_TRUE(dash && dash->needle);
    float rest = glm::length(car->Body()->velocity());
    EXPECT_NEAR(dash->needle->localRotation().z, eng::math::Euler(0, 0, DashDials::NeedleAngle(rest)).z, 2e-3f);
    EXPECT_GT(DashDials::NeedleAngle(rest), 120.f) << "at rest the needle lies at the left end";

    eng::Transform* model = rig->model->transform();
    eng::Transform* rear = model->Find("Wheel_2");
    eng::Transform* front = model->Find("Wheel_0");
    ASSERT_TRUE(rear && front && rig->SteeringSpinner());
    eng::Quat rearRest = rear->localRotation();
    eng::Quat spinRest = rig->SteeringSpinner()->localRotation();

    car->SetGear(Gear::Forward);
    car->engineOn = true;
    car->seatbelt = true;
    car->GetComponent<SisterPilot>()->Hear("go");
    ASSERT_TRUE(Until([&] { return car->Speed() > 4.f; }, 6.f));
    Run(0.3f);
    // The needle shows the speed of the body.
    float speed = glm::length(car->Body()->velocity());
    EXPECT_NEAR(dash->needle->localRotation().z, eng::math::Euler(0, 0, DashDials::NeedleAngle(speed)).z, 2e-3f);
    EXPECT_LT(DashDials::NeedleAngle(speed), 100.f);
    // The tyres roll: a rear tyre turns about its axle and does not steer.
    EXPECT_GT(Turned(rear, rearRest), 1.f);
    Vec3 axle = rear->localRotation() * Vec3(1, 0, 0);
    EXPECT_NEAR(axle.x, 1.f, 1e-3f);

    car->GetComponent<SisterPilot>()->Hear("left");
    ASSERT_TRUE(Until([&] { return car->Wheel() < -0.3f; }, 3.f));
    // The steering wheel turns with the car's wheel, the front tyres steer.
    EXPECT_GT(Turned(rig->SteeringSpinner(), spinRest), 15.f);
    Vec3 frontAxle = front->localRotation() * Vec3(1, 0, 0);
    EXPECT_GT(std::fabs(frontAxle.z), 0.1f) << "the front tyre points into the turn";

    // A strike makes her cross; completing makes her smile.
    lm->AddStrike(LevelManager::HitReason);
    EXPECT_STREQ(rig->Avatar()->CurrentExpression(), "frown");
    EXPECT_EQ(State()["rig"]["expression"], "frown");
    car->Halt(true);
    Run(2.7f);
    EXPECT_STREQ(rig->Avatar()->CurrentExpression(), "neutral");
    lm->CompleteLevel();
    EXPECT_STREQ(rig->Avatar()->CurrentExpression(), "smile");
}

TEST_F(CarRigScenarioTest, RestartingLessonsKeepsOneCarAndOneSpeedometer) {
    int builds = rig->Builds();
    lm->StartLevel(2);
    lm->StartLevel(3);
    Frame();
    EXPECT_EQ(rig->Builds(), builds) << "the rig is built once per scene";
    int dials = 0;
    for (eng::Transform* t : rig->transform()->Children()) dials += t->gameObject()->name == DashDials::ObjectName;
    EXPECT_EQ(dials, 1);
}

} // namespace

namespace {

TEST_F(CarRigScenarioTest, TheCockpitViewDrawsTheCutBodyAndEveryOtherViewTheWholeCar) {
    const CarDef& def = *rig->Car();
    const CockpitBody* cut = def.cockpitBody(true);
    ASSERT_NE(cut, nullptr);
    auto* cam = eng::FindObjectOfType<CockpitCamera>();
    ASSERT_NE(cam, nullptr);
    Run(0.2f);
    auto* whole = rig->model->GetComponent<eng::MeshRenderer>();
    eng::MeshRenderer* inside = nullptr;
    for (auto* r : rig->model->GetComponentsInChildren<eng::MeshRenderer>(true))
        if (r->gameObject()->name == "Cockpit Body") inside = r;
    ASSERT_NE(inside, nullptr);
    std::vector<eng::MeshRenderer*> tyres;
    for (size_t i = 0; i < def.wheels.size(); ++i)
        for (auto* r : rig->model->GetComponentsInChildren<eng::MeshRenderer>(true))
            if (r->gameObject()->name == "Wheel_" + std::to_string(i)) tyres.push_back(r);
    ASSERT_EQ(tyres.size(), cut->tyresSeen.size());
    auto expectCut = [&](bool on, const char* when) {
        EXPECT_EQ(rig->CockpitShown(), on) << when;
        EXPECT_EQ(inside->gameObject()->activeSelf(), on) << when;
        EXPECT_EQ(whole->shadowCastingMode, on ? eng::ShadowCastingMode::ShadowsOnly : eng::ShadowCastingMode::On)
            << when << ": the whole body always casts the shadow";
        for (size_t i = 0; i < tyres.size(); ++i)
            EXPECT_EQ(tyres[i]->shadowCastingMode,
                      on && !cut->tyresSeen[i] ? eng::ShadowCastingMode::ShadowsOnly : eng::ShadowCastingMode::On)
                << when << ", tyre " << i;
    };
    EXPECT_EQ(inside->shadowCastingMode, eng::ShadowCastingMode::Off);
    // The occlusion buffer skips boxes on a body that only casts its shadow: the cut carries
    // the body's solid boxes, so the town behind the dashboard stays hidden while it shows.
    const auto boxes = rig->model->GetComponents<eng::OccluderBox>();
    ASSERT_FALSE(boxes.empty());
    const auto cutBoxes = inside->gameObject()->GetComponents<eng::OccluderBox>();
    ASSERT_EQ(cutBoxes.size(), boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(cutBoxes[i]->box.center, boxes[i]->box.center) << "box " << i;
        EXPECT_EQ(cutBoxes[i]->box.extents, boxes[i]->box.extents) << "box " << i;
    }
    expectCut(true, "on the passenger seat");
    cam->Shake(1.f);
    cam->AddLookDegrees(-90.f, 0.f);
    Run(0.1f);
    expectCut(true, "shaken, looking at her");
    cam->TogglePerspective();
    Run(0.2f);
    expectCut(false, "chase view");
    cam->TogglePerspective();
    Run(0.2f);
    expectCut(true, "back inside");
    // An eye outside the reaches, or a near plane that cuts deeper than they allow: whole.
    const Vec3 eye = cam->transform()->position();
    rig->ShowCockpit(true, eye + Vec3(0, 3, 0), 0.f);
    expectCut(false, "an eye on the roof");
    rig->ShowCockpit(true, eye, 5.f);
    expectCut(false, "a deep near plane");
    rig->ShowCockpit(true, eye, 0.f);
    expectCut(true, "the seat again");
    cam->SetEnabled(false);
    expectCut(false, "the lesson camera off");
}

} // namespace
