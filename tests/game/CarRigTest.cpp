// The car rig's rules on a small catalogue of its own: one build per choice,
// clamped indices, a car without a steering wheel, and the head-room fit.
#include "tests/TestSupport.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "game/car/CarRig.h"
#include "game/car/DashDials.h"
#include "game/car/SisterCar.h"
#include "game/car/SisterPilot.h"
#include "game/sister/SisterAvatar.h"
#include "game/sister/ToonGirl.h"
#include <set>

using namespace Tovrin;
using eng::Vec3;

namespace {

eng::GameObject* Named(const std::string& name, eng::Transform* parent) {
    return eng::GameObject::Create(name, parent);
}

// The tests work from these numbers: the axles at 1.2 and -1.4 give a wheelbase of 2.6, and
// cabinTop 1.3 gives a head-room limit of 1.28. The car has no dial place, and without `steering`
// its steeringMesh stays empty.
CarDef TestCar(const std::string& id, bool steering) {
    CarDef d;
    d.id = id;
    d.displayName = id;
    d.bodyModel = [](eng::Transform* parent) { return Named("Test Body", parent); };
    d.seatPoint = {-0.4f, 0.5f, 0.f};
    d.wheelCenter = {-0.4f, 0.9f, 0.5f};
    d.passengerEye = {0.4f, 1.2f, 0.f};
    d.frontAxleZ = 1.2f;
    d.rearAxleZ = -1.4f;
    d.wheels = {{-0.8f, 0.3f, 1.2f}, {0.8f, 0.3f, 1.2f}, {-0.8f, 0.3f, -1.4f}, {0.8f, 0.3f, -1.4f}};
    d.wheelScale = 0.8f;
    if (steering) d.steeringMesh = eng::Primitives::GetMesh(eng::PrimitiveType::Cylinder);
    d.steeringPitch = -60.f;
    d.cabinTop = 1.3f;
    return d;
}

// A sister one model unit tall: a unit cube standing on the origin, with the body component.
GirlStyle TestGirl(const std::string& name, float height) {
    GirlStyle s;
    s.name = name;
    s.height = height;
    s.bodyModel = [](eng::Transform* parent) {
        eng::GameObject* root = Named("Test Girl", parent);
        root->AddComponent<ToonGirl>();
        eng::GameObject* box = Named("Box", root->transform());
        // The cube is centred on its own origin, so half a unit up puts its bottom at 0 and its
        // top at 1, which makes her scale equal to her height in metres.
        box->transform()->SetLocalPosition({0, 0.5f, 0});
        box->AddComponent<eng::MeshFilter>()->sharedMesh = eng::Primitives::GetMesh(eng::PrimitiveType::Cube);
        box->AddComponent<eng::MeshRenderer>();
        return root;
    };
    return s;
}

class CarRigTest : public EngineTest {
protected:
    CarCatalog cars;
    GirlCatalog girls;
    eng::GameObject* root = nullptr;
    CarRig* rig = nullptr;
    SisterCar* motion = nullptr;

    void SetUp() override {
        EngineTest::SetUp();
        cars.cars = {TestCar("first", true), TestCar("bare", false), TestCar("last", true)};
        cars.tyreMesh = eng::Primitives::GetMesh(eng::PrimitiveType::Cylinder);
        cars.tyreRadius = 0.4f;
        // Seated scale 1.7 x height: the short one is 0.34 m tall, the tall one 1.7 m.
        girls.girls = {TestGirl("Short", 0.2f), TestGirl("Tall", 1.f)};
        root = eng::GameObject::Create("Car");
        root->AddComponent<eng::Rigidbody>();
        motion = root->AddComponent<SisterCar>();
        root->AddComponent<SisterPilot>()->car = motion;
        // The rig is not handed the motion or the pilot. It has to find both on its own object,
        // which the tests check through motion->allWheels and the avatar's sister.
        rig = root->AddComponent<CarRig>();
        rig->cars = &cars;
        rig->girls = &girls;
        rig->lookTarget = Named("Look Target", root->transform())->transform();
    }

    // The highest point of the seated sister in the rig's space.
    float SisterTop() const {
        // Call this only after an Apply that seated a sister, since the box is used as soon as it
        // is looked up. Its top face is at local y 0.5; going through world space takes in her
        // scale, her seat and any drop.
        eng::Transform* box = root->transform()->Find("Sister/Box");
        return rig->transform()->InverseTransformPoint(box->TransformPoint({0, 0.5f, 0})).y;
    }
};

TEST_F(CarRigTest, BuildsOncePerChoiceAndClampsIndices) {
    rig->Apply(0, 1);
    rig->Apply(0, 1);
    EXPECT_EQ(rig->Builds(), 1) << "the same car and sister are not built again";
    ASSERT_TRUE(rig->model);
    EXPECT_EQ(rig->model->name, "Model");
    ASSERT_NE(rig->Avatar(), nullptr);
    EXPECT_EQ(rig->Avatar()->style, &girls.girls[1]);
    EXPECT_EQ(rig->Avatar()->lookAtWhileTalking.Get(), rig->lookTarget.Get());
    EXPECT_EQ(rig->Avatar()->sister.Get(), root->GetComponent<SisterPilot>());

    struct Case {
        int car, girl;
        const char* carId;
        const char* girlName;
    };
    // With three cars and two sisters, 7 and 9 clamp to 2 and 1, and negative indices clamp to 0.
    // Each row also differs from the choice before it, starting from (0, 1), so each Apply has to
    // add exactly one build.
    const Case cases[] = {{7, 9, "last", "Tall"}, {-3, -1, "first", "Short"}, {1, 0, "bare", "Short"}};
    int builds = rig->Builds();
    for (const Case& c : cases) {
        rig->Apply(c.car, c.girl);
        EXPECT_EQ(rig->Builds(), ++builds) << c.car;
        ASSERT_NE(rig->Car(), nullptr);
        EXPECT_EQ(rig->Car()->id, c.carId) << "car index " << c.car;
        EXPECT_EQ(rig->Girl()->name, c.girlName) << "sister index " << c.girl;
    }
    Frame(); // the old builds are destroyed at the end of the frame
    int models = 0, sisters = 0;
    for (eng::Transform* t : root->transform()->Children()) {
        models += t->gameObject()->name == "Model";
        sisters += t->gameObject()->name == "Sister";
    }
    EXPECT_EQ(models, 1);
    EXPECT_EQ(sisters, 1);
    EXPECT_NE(root->transform()->Find("Look Target"), nullptr) << "the look target survives rebuilding";
}

TEST_F(CarRigTest, TyresAndSteeringWheelGoToTheMotion) {
    rig->Apply(0, 0);
    ASSERT_TRUE(rig->model);
    ASSERT_EQ(motion->allWheels.size(), 4u);
    ASSERT_EQ(motion->frontWheels.size(), 2u);
    EXPECT_EQ(motion->frontWheels[0].Get(), rig->model->transform()->Find("Wheel_0"));
    EXPECT_EQ(motion->frontWheels[1].Get(), rig->model->transform()->Find("Wheel_1"));
    // The radius is the catalogue's tyre radius times the car's wheelScale, 0.32 here. The
    // wheelbase is the distance between the axles, 1.2 - (-1.4) = 2.6.
    EXPECT_NEAR(motion->wheelRadius, 0.4f * 0.8f, 1e-5f);
    EXPECT_NEAR(motion->wheelBase, 2.6f, 1e-5f);
    ASSERT_NE(rig->SteeringSpinner(), nullptr);
    EXPECT_EQ(motion->steeringSpinner.Get(), rig->SteeringSpinner());
    EXPECT_EQ(rig->Steering()->gameObject()->name, "SteeringPivot");
    EXPECT_NE(rig->SteeringSpinner()->Find("SteeringWheel"), nullptr);

    // Without a steering mesh there is no wheel, and the motion turns nothing but the tyres.
    rig->Apply(1, 0);
    EXPECT_EQ(rig->Steering(), nullptr);
    EXPECT_EQ(rig->SteeringSpinner(), nullptr);
    EXPECT_EQ(rig->model->transform()->Find("SteeringPivot"), nullptr);
    EXPECT_FALSE(motion->steeringSpinner);
    EXPECT_EQ(motion->allWheels.size(), 4u);
}

// The fit works on her top in the rig's space. The limit is cabinTop less 0.02, here 1.28; a top
// at 1.945 is 0.665 too high, so the rig lowers her by that much and keeps the amount in seatDrop.
// A top already under the limit gives a drop of exactly 0.
TEST_F(CarRigTest, TallSisterIsLoweredToTwoCentimetresUnderTheRoofAndShortOneStays) {
    rig->Apply(0, 1);
    ASSERT_NE(rig->Avatar(), nullptr);
    // Seated at seatPoint + offset x 1.7 her top would be at 0.5 - 0.255 + 1.7 = 1.945.
    EXPECT_NEAR(rig->seatDrop, 1.945f - 1.28f, 1e-3f);
    EXPECT_NEAR(SisterTop(), 1.3f - 0.02f, 1e-3f);

    rig->Apply(0, 0);
    // Her scale is 1.7 x 0.2 = 0.34, so her top is at 0.5 - 0.051 + 0.34 = 0.789, well under 1.28.
    EXPECT_EQ(rig->seatDrop, 0.f) << "a short sister is not raised";
    Vec3 want = Vec3(-0.4f, 0.5f, 0.f) + GirlFactory::SeatOffset * (1.7f * 0.2f);
    eng::Transform* sister = root->transform()->Find("Sister");
    ASSERT_NE(sister, nullptr);
    EXPECT_NEAR(glm::length(sister->localPosition() - want), 0.f, 1e-5f);
    EXPECT_NEAR(sister->localScale().x, 0.34f, 1e-5f);

    // With the fit switched off she keeps her seat whatever her size.
    cars.cars[2].cabinTop = 0.f;
    rig->Apply(2, 1);
    // A cabinTop of 0 means no limit. Taken as a real roof it would put the limit at -0.02 and
    // pull her far below her seat.
    EXPECT_EQ(rig->seatDrop, 0.f);
    EXPECT_NEAR(SisterTop(), 1.945f, 1e-3f);
}

TEST_F(CarRigTest, MissingCatalogueOrModelBuildsNothing) {
    CarRig* bare = eng::GameObject::Create("No Catalogue")->AddComponent<CarRig>();
    bare->Apply(0, 0);
    EXPECT_EQ(bare->Car(), nullptr);
    cars.cars[0].bodyModel = nullptr;
    rig->Apply(0, 0);
    EXPECT_EQ(rig->Car(), nullptr);
    EXPECT_FALSE(rig->model);
    // No sister catalogue: the car alone.
    rig->girls = nullptr;
    rig->Apply(2, 0);
    EXPECT_TRUE(rig->model);
    EXPECT_EQ(rig->Avatar(), nullptr);
    EXPECT_EQ(root->transform()->Find("Sister"), nullptr);
}

} // namespace

namespace {

// Build returns null when the car has no dial place, when there is no parent, and when the dials
// are there already. A null result therefore does not tell a caller that the car is without dials.
TEST_F(CarRigTest, SpeedometerOnlyWhereTheCarHasADialPlaceAndOnlyOnce) {
    rig->Apply(0, 0);
    EXPECT_EQ(DashDials::Build(rig->transform(), rig->Car(), motion->Body()), nullptr) << "no dial place";
    EXPECT_EQ(DashDials::Build(nullptr, rig->Car(), motion->Body()), nullptr);
    // The place is set after Apply and without a rebuild. Build sees it because rig->Car() points
    // at this very catalogue entry.
    cars.cars[0].dials = {-0.1f, 1.f, 0.6f};
    cars.cars[0].dialsTilt = 25.f;
    DashDials* d = DashDials::Build(rig->transform(), rig->Car(), motion->Body());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->gameObject()->name, DashDials::ObjectName);
    EXPECT_NEAR(glm::length(d->transform()->localPosition() - cars.cars[0].dials), 0.f, 1e-6f);
    EXPECT_EQ(DashDials::Build(rig->transform(), rig->Car(), motion->Body()), nullptr) << "already there";
    // The needle pivots at the dial's centre, its bar above the pivot.
    ASSERT_TRUE(d->needle);
    EXPECT_NEAR(d->needle->localPosition().y, 0.f, 1e-6f);
    EXPECT_GT(d->needle->GetChild(0)->localPosition().y, 0.f);

    // The needle falls from 125 degrees at rest to -125 at 35 m/s, so half that speed, 17.5 m/s,
    // stands at 0. Above 35 it stays at the stop: 60 m/s gives -125 too.
    const std::pair<float, float> angles[] = {{0.f, 125.f}, {17.5f, 0.f}, {35.f, -125.f}, {60.f, -125.f}};
    for (auto [speed, deg] : angles) EXPECT_NEAR(DashDials::NeedleAngle(speed), deg, 1e-4f) << speed << " m/s";

    // Rebuilding the car takes the dials away with it.
    rig->Apply(2, 0);
    Frame();
    EXPECT_EQ(rig->transform()->Find(DashDials::ObjectName), nullptr);
}

} // namespace

// The garage's own nine cars, with the tallest and the shortest sister at the wheel.
#include "content/cars/Cars.h"
#include "content/sister/Sisters.h"
#include "game/localization/ChineseLocalization.h"

namespace {

class GarageCarsTest : public EngineTest {};

TEST_F(GarageCarsTest, EveryCarIsCompleteAndSeatsEverySisterUnderItsRoof) {
    const CarCatalog& cat = CarsCatalog();
    const GirlCatalog& girls = SisterCatalog();
    ASSERT_EQ(cat.cars.size(), 9u);
    ASSERT_TRUE(cat.tyreMesh);
    // Both searches start from entry 0, so the sister catalogue needs at least one entry. The
    // strict comparisons keep the first of equal heights.
    int tall = 0, small = 0;
    for (size_t i = 0; i < girls.girls.size(); ++i) {
        if (girls.girls[i].height > girls.girls[size_t(tall)].height) tall = int(i);
        if (girls.girls[i].height < girls.girls[size_t(small)].height) small = int(i);
    }
    eng::GameObject* root = eng::GameObject::Create("Car");
    // This object gets only the rig, with no Rigidbody, SisterCar or SisterPilot, so Apply also
    // has to work with no motion to pass the wheels to.
    auto* rig = root->AddComponent<CarRig>();
    rig->cars = &cat;
    rig->girls = &girls;
    std::set<std::string> names;
    for (int c = 0; c < int(cat.cars.size()); ++c) {
        const CarDef& d = cat.cars[size_t(c)];
        names.insert(d.displayName);
        EXPECT_NE(ChineseLocalization::CarName(d.displayName), d.displayName) << d.displayName << " has a Chinese name";
        EXPECT_EQ(d.wheels.size(), 4u) << d.id;
        EXPECT_TRUE(d.steeringMesh) << d.id;
        EXPECT_GT(glm::length(d.dials), 0.f) << d.id;
        EXPECT_GT(d.passengerEye.x, 0.f) << d.id << ": the player sits on the right";
        EXPECT_LT(d.passengerEye.y, d.cabinTop) << d.id << ": the eye is under the roof";
        EXPECT_GT(d.frontAxleZ, d.rearAxleZ) << d.id;
        // Only the two extremes of height are seated in each car, 18 builds in all; the sisters
        // between them are taken to fit if these do.
        for (int g : {tall, small}) {
            rig->Apply(c, g);
            ASSERT_NE(rig->Avatar(), nullptr) << d.id;
            // Both start beyond any real height, so the first vertex replaces them. If no mesh
            // were found, top would stay at -1e9 and fail the check that she sits up.
            float top = -1e9f, feet = 1e9f;
            eng::Mat4 toRig = root->transform()->worldToLocalMatrix();
            for (eng::Renderer* r :
                 root->transform()->Find("Sister")->gameObject()->GetComponentsInChildren<eng::Renderer>()) {
                eng::Mat4 w(1.f);
                // The renderer gives the mesh it draws and, through w, the matrix that takes its
                // vertices to world space; toRig then brings them into the space cabinTop is
                // measured in. A renderer with no mesh is skipped.
                eng::Mesh* m = r->RenderMesh(w);
                if (!m) continue;
                for (const Vec3& v : m->vertices()) {
                    float y = (toRig * w * eng::Vec4(v, 1)).y;
                    top = std::max(top, y);
                    feet = std::min(feet, y);
                }
            }
            EXPECT_LE(top, d.cabinTop - 0.02f + 1e-3f) << d.id << " with " << girls.girls[size_t(g)].name;
            EXPECT_GT(top, d.seatPoint.y + 0.3f) << d.id << ": she sits up in her seat";
            EXPECT_GT(feet, -0.05f) << d.id << ": her feet stay above the road";
            // Ending the frame destroys the build this Apply replaced, so old models do not pile
            // up from pass to pass.
            Frame();
        }
    }
    EXPECT_EQ(names.size(), 9u) << "nine different cars";
}

} // namespace

#include "content/cars/CarShapes.h"

namespace {

// Seen from the passenger's seat the car's parts are drawn nearest first: each part's
// triangles reordered by distance from the eye, none lost, none turned round.
TEST(CarShapes, NearestFirstReordersEachPartKeepingEveryTriangleAndItsWinding) {
    auto mesh = std::make_shared<eng::Mesh>("Parts");
    // One triangle for each z, with three vertices of its own, so the indices tell which triangle
    // is which: z 3 has 0-2, z 1 has 3-5, z 2 has 6-8, z 5 has 9-11 and z 4 has 12-14.
    std::vector<eng::Vec3> v;
    for (float z : {3.f, 1.f, 2.f, 5.f, 4.f})
        for (eng::Vec3 o : {eng::Vec3(0, 0, 0), eng::Vec3(1, 0, 0), eng::Vec3(0, 1, 0)})
            v.push_back(o + eng::Vec3(0, 0, z));
    mesh->SetVertices(v);
    mesh->SetSubMeshCount(2);
    // Part 0: the triangles at z 3, 1, 2 (the middle one wound the other way); part 1: z 5, 4.
    mesh->SetTriangles({0, 1, 2, 4, 3, 5, 6, 7, 8}, 0);
    mesh->SetTriangles({9, 10, 11, 12, 13, 14}, 1);
    CarShapes::NearestFirst(*mesh, eng::Vec3(0, 0, 0));
    // From z 0 the order is z 1, 2, 3. The first triangle still reads 4, 3, 5: whole triples move,
    // and sorting the indices inside one would turn its face round.
    EXPECT_EQ(mesh->GetTriangles(0), (std::vector<uint32_t>{4, 3, 5, 6, 7, 8, 0, 1, 2}));
    EXPECT_EQ(mesh->GetTriangles(1), (std::vector<uint32_t>{12, 13, 14, 9, 10, 11}));
    // From the other end the order turns round.
    CarShapes::NearestFirst(*mesh, eng::Vec3(0, 0, 9));
    // The mesh was reordered in place, so this call starts from the earlier result. From z 9 the
    // distances of z 3, 2, 1 are about 6, 7, 8, which gives this order.
    EXPECT_EQ(mesh->GetTriangles(0), (std::vector<uint32_t>{0, 1, 2, 6, 7, 8, 4, 3, 5}));
}

} // namespace
