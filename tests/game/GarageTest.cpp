// The garage's pieces in-process: the camera and preview given back exactly,
// re-opening on the other list, the turntable's return to a heading, the
// sister's showroom place, the wardrobe's clamping and shared parts, and the
// studio's baked light.
#include "tests/TestSupport.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/car/CarRig.h"
#include "game/core/GameSettings.h"
#include "game/menu/MainMenuUI.h"
#include "game/menu/Turntable.h"
#include "game/sister/SisterAvatar.h"
#include "game/sister/Wardrobe.h"
#include <cmath>
#include <map>

using namespace eng;
using namespace Tovrin;

// Opens the garage twice before closing it once. The state to give back must come from the first
// opening: remembering again on the switch would store the studio's own plain background and
// turntable place, and the checks after CloseGarage would then fail.
TEST_F(EngineTest, GarageGivesTheCameraAndPreviewBackAsTheyWereAndReopeningKeepsThem) {
    PlayerPrefs::DeleteAll();
    ASSERT_TRUE(SceneManager::LoadSceneNow("MainMenu"));
    Frame();
    MainMenuUI* ui = MainMenuUI::Instance;
    ASSERT_NE(ui, nullptr);
    Camera* cam = Camera::main();
    ASSERT_TRUE(cam && ui->preview && ui->turntable);
    // Skybox and a colour with four different channels are set so that restored values cannot be
    // confused with what the garage uses, and a channel that is lost or swapped shows up.
    cam->clearFlags = CameraClearFlags::Skybox;
    cam->backgroundColor = Color(0.1f, 0.2f, 0.3f, 0.4f);
    const Vec3 camPos = cam->transform()->position(), carPos = ui->preview->transform()->position();
    const Quat camRot = cam->transform()->rotation(), carRot = ui->preview->transform()->rotation();

    Light* sun = nullptr;
    // If several directional lights exist, the last one listed is kept. The assertion below needs
    // its shadows on at the start; otherwise finding None in the garage would prove nothing.
    for (Light* l : Light::All())
        if (l->type == LightType::Directional) sun = l;
    ASSERT_TRUE(sun && sun->shadows != LightShadows::None);
    const LightShadows sunShadows = sun->shadows;

    // True opens the car list and false the sister list. The turntable spins for the first only.
    ui->OpenGarage(true);
    EXPECT_EQ(cam->clearFlags, CameraClearFlags::SolidColor);
    EXPECT_EQ(sun->shadows, LightShadows::None) << "the studio has nothing to take the sun's shadows";
    EXPECT_LT(glm::length(ui->preview->transform()->position() - ui->turntable->transform()->position()), 1e-4f);
    EXPECT_TRUE(ui->turntable->spinning);
    for (int i = 0; i < 5; ++i) Frame(); // the preview turns and the camera is the garage's
    // There is no CloseGarage between the two calls, so this is a switch inside an open garage and
    // the sun's shadows must stay off throughout.
    ui->OpenGarage(false);               // switching shop: what was remembered stays
    EXPECT_FALSE(ui->turntable->spinning) << "the sister list stands still";
    auto* look = ui->preview->GetComponent<GarageLook>();
    ASSERT_NE(look, nullptr);
    ASSERT_TRUE(look->lights);
    EXPECT_TRUE(look->lights->activeSelf());
    EXPECT_EQ(look->lights->GetComponentsInChildren<Light>().size(), 2u);
    SisterAvatar* av = ui->preview->Avatar();
    ASSERT_NE(av, nullptr);
    EXPECT_TRUE(av->showroom) << "in the sister list she stands beside the car";
    // Climbs from the avatar to the object directly below the preview, because the avatar may sit
    // several levels down and the foot shadow hangs from that top object. The climb also ends if a
    // parent is missing, and the lookup below then decides.
    Transform* body = av->transform();
    while (body->parent() && body->parent() != ui->preview->transform()) body = body->parent();
    Transform* feet = body->Find("FootShadow");
    ASSERT_NE(feet, nullptr);
    EXPECT_TRUE(feet->gameObject()->activeInHierarchy()) << "standing: a soft shadow under her feet";

    EXPECT_EQ(sun->shadows, LightShadows::None);
    ui->CloseGarage();
    EXPECT_EQ(cam->clearFlags, CameraClearFlags::Skybox);
    EXPECT_EQ(sun->shadows, sunShadows) << "the menu's car throws its shadow again";
    EXPECT_EQ(cam->backgroundColor, Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_LT(glm::length(cam->transform()->position() - camPos), 1e-4f);
    // A quaternion and its negative are the same rotation, hence the absolute value. The dot
    // product is the cosine of half the angle between the two, so 0.99999 allows about half a
    // degree.
    EXPECT_GT(std::fabs(glm::dot(cam->transform()->rotation(), camRot)), 0.99999f);
    EXPECT_LT(glm::length(ui->preview->transform()->position() - carPos), 1e-4f);
    EXPECT_GT(std::fabs(glm::dot(ui->preview->transform()->rotation(), carRot)), 0.99999f);
    // Closing switches the lights off but leaves the look and its lights in place, so the pointers
    // taken while the garage was open are still used here.
    EXPECT_FALSE(look->lights->activeSelf());
    EXPECT_FALSE(av->showroom) << "back in her seat";
    // Here activeSelf is asked, not activeInHierarchy as above: the patch itself must be off, not
    // merely hidden by a parent.
    EXPECT_FALSE(feet->gameObject()->activeSelf()) << "and no shadow patch in the car";
    EXPECT_EQ(ui->OpenPage(), "main");
}

// Step is called by hand with no Frame between, so each expected angle is simply speed times the
// time passed in.
TEST_F(EngineTest, TurntableEasesBackToItsHeadingTheShortWayAndArrivesExactly) {
    auto* t = GameObject::Create("Table")->AddComponent<Turntable>();
    t->spinSpeed = 90.f;
    t->transform()->SetRotation(math::AngleAxis(170.f, Vec3(0, 1, 0)));
    t->Face(-170.f, false); // 20 degrees away across the wrap
    // Heading in degrees about the Y axis: 0 along +Z and growing towards +X, in the range -180 to
    // 180.
    auto yaw = [&] {
        Vec3 f = t->transform()->forward();
        return std::atan2(f.x, f.z) * Rad2Deg;
    };
    t->Step(0.1f); // 9 degrees
    // The remainder folds the difference into -180 to 180, so 179 and -181 count as the same
    // heading. Going the long way round would give 170 - 9 = 161 and fail.
    EXPECT_NEAR(std::remainder(yaw() - 179.f, 360.f), 0.f, 1e-3f) << "turns through 180, not back round";
    // One second allows 90 degrees but only 11 are left, so the step has to be cut short at the
    // target instead of overshooting.
    t->Step(1.f); // more than the rest: lands exactly
    EXPECT_NEAR(std::remainder(yaw() + 170.f, 360.f), 0.f, 1e-3f);
    t->Spin();
    // Half a second at 90 degrees a second adds 45 to -170, giving -125.
    t->Step(0.5f);
    EXPECT_NEAR(std::remainder(yaw() + 125.f, 360.f), 0.f, 1e-3f);
}

// Both dresses list the same skirt. A change that put on the new item's parts and then took off
// the old item's would leave the skirt hidden, so shared parts have to survive the switch in both
// directions.
TEST_F(EngineTest, WardrobeClampsTheIndexAndKeepsPartsTwoItemsShare) {
    auto* w = GameObject::Create("Girl")->AddComponent<Wardrobe>();
    GameObject *shared = GameObject::Create("Skirt"), *a = GameObject::Create("TopA"), *b = GameObject::Create("TopB");
    w->dresses = {WearItem{"A", {shared, a}, {}, {}, {}}, WearItem{"B", {shared, b}, {}, {}, {}}};
    // Two dresses make 0 and 1 the valid indexes, so 5 becomes 1 here and -3 becomes 0 below.
    w->Wear(WearSlot::Dress, 5);
    EXPECT_TRUE(shared->activeSelf() && b->activeSelf() && !a->activeSelf()) << "past the end: the last item";
    w->Wear(WearSlot::Dress, -3);
    EXPECT_TRUE(shared->activeSelf() && a->activeSelf() && !b->activeSelf()) << "negative: item 0";
    w->Wear(WearSlot::Shoes, 1); // an empty slot changes nothing
    EXPECT_TRUE(a->activeSelf());
}

// The studio keeps its light in its vertex colours and is drawn unlit, out of the
// real-time lights and shadows (which only the car and the sister need); the disc
// turns, so what it keeps must look the same at every heading.
TEST_F(EngineTest, ShowroomSetIsBakedUnlitAndTheTurningDiscLooksTheSameAtEveryHeading) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("MainMenu"));
    Frame();
    int renderers = 0;
    const Mesh* disc = nullptr;
    for (const char* root : {"GarageShowroom", "GarageTurntable"}) {
        GameObject* go = GameObject::Find(root);
        ASSERT_NE(go, nullptr) << root;
        // Passing true takes in inactive children too, so a hidden piece of the set must follow
        // the same rules.
        for (auto* r : go->GetComponentsInChildren<MeshRenderer>(true)) {
            ++renderers;
            SCOPED_TRACE(r->gameObject()->name);
            EXPECT_FALSE(r->sharedMaterial()->lit());
            EXPECT_EQ(r->shadowCastingMode, ShadowCastingMode::Off);
            const Mesh* m = r->GetComponent<MeshFilter>()->sharedMesh.get();
            ASSERT_TRUE(m);
            // Baked light needs one colour for each vertex; a mesh without colours fails here
            // before the ring comparison reads them by index.
            EXPECT_EQ(m->colors().size(), m->vertices().size());
            if (r->gameObject()->name == "Disc") disc = m;
        }
    }
    // Guards against the loop passing because it found next to nothing to check.
    EXPECT_GE(renderers, 4);
    ASSERT_NE(disc, nullptr);
    // Vertices of the top (marks aside) at the same radius carry the same colour.
    std::map<int, Color> ring;
    int compared = 0;
    for (size_t i = 0; i < disc->vertices().size(); ++i) {
        Vec3 p = disc->vertices()[i];
        // Takes only vertices at the height of the top face whose normals point nearly straight
        // up, within about 26 degrees; this drops the side wall's vertices even where they share
        // the rim's height.
        if (std::fabs(p.y - 0.3f) > 1e-4f || disc->normals()[i].y < 0.9f) continue;
        // The radius in thousandths, rounded, is the key: 1.2344 becomes 1234. Tiny float
        // differences around a ring then mostly fall together, and the ordered map runs from the
        // centre outwards.
        int key = int(std::lround(std::sqrt(p.x * p.x + p.z * p.z) * 1000.f));
        const Color c = disc->colors()[i];
        // The first vertex seen at a radius sets the reference colour, and later ones at that
        // radius are compared with it, not with each other.
        auto [it, fresh] = ring.try_emplace(key, c);
        if (fresh) continue;
        ++compared;
        // Allows two steps of an 8-bit colour channel for rounding.
        EXPECT_NEAR(c.r, it->second.r, 2.f / 255.f) << "radius " << key;
        EXPECT_NEAR(c.g, it->second.g, 2.f / 255.f) << "radius " << key;
    }
    // Without enough repeated radii the ring check would pass with hardly any comparisons made.
    EXPECT_GT(compared, 100);
    // A disc left plain white would also look the same at every heading, so the outermost ring
    // must be below full white.
    EXPECT_LT(ring.rbegin()->second.r, 0.99f);
    EXPECT_LT(ring.begin()->second.r, ring.rbegin()->second.r) << "darker under the car than at the rim";
}

// The "showroom" scene is where the garage's look is tuned: its car carries the same two
// soft lights as the garage's preview, from the garage's own builder.
TEST_F(EngineTest, ShowroomSceneLightsTheCarWithTheGaragesOwnSoftLights) {
    PlayerPrefs::DeleteAll();
    ASSERT_TRUE(SceneManager::LoadSceneNow("MainMenu"));
    Frame();
    MainMenuUI* ui = MainMenuUI::Instance;
    ASSERT_TRUE(ui && ui->preview);
    ui->OpenGarage(true);
    auto* garage = ui->preview->GetComponent<GarageLook>();
    ASSERT_TRUE(garage && garage->lights);
    // Plain copies of the light settings, so the comparison does not reach back to the menu's
    // objects once the next scene has loaded.
    struct Soft {
        Vec3 at;
        Color color;
        float range, intensity;
        LightType type;
    };
    auto lightsOf = [](GarageLook* look) {
        std::vector<Soft> out;
        // Positions are local to the lights' parent, so where the car stands in either scene makes
        // no difference.
        for (Light* l : look->lights->GetComponentsInChildren<Light>(true))
            out.push_back({l->transform()->localPosition(), l->color, l->range, l->intensity, l->type});
        return out;
    };
    const std::vector<Soft> want = lightsOf(garage);
    ASSERT_EQ(want.size(), 2u);

    ASSERT_TRUE(SceneManager::LoadSceneNow("showroom"));
    Frame();
    auto* rig = FindObjectOfType<CarRig>();
    ASSERT_NE(rig, nullptr);
    auto* look = rig->GetComponent<GarageLook>();
    ASSERT_TRUE(look && look->lights);
    EXPECT_TRUE(look->lights->activeInHierarchy());
    EXPECT_EQ(rig->transform()->Find(CarRig::ShowroomLights), look->lights->transform()) << "one set, not two";
    const std::vector<Soft> got = lightsOf(look);
    ASSERT_EQ(got.size(), want.size());
    // Lights are matched by index, so both sets must come in the same order. Position gets a small
    // tolerance; the other values must be equal to the bit.
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_LT(glm::length(got[i].at - want[i].at), 1e-5f) << i;
        EXPECT_EQ(got[i].color, want[i].color) << i;
        EXPECT_EQ(got[i].range, want[i].range) << i;
        EXPECT_EQ(got[i].intensity, want[i].intensity) << i;
        EXPECT_EQ(got[i].type, want[i].type) << i;
    }
}
