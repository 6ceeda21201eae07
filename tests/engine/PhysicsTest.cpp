/*
 * Runs small physics scenes and compares where bodies end up, which callbacks fire and what
 * queries return with values worked out by hand. Helpers build boxes, bodies and a ground whose
 * top is at y = 0; small components record callbacks or drive bodies from inside the fixed step. A
 * typical test builds its objects, calls Run to simulate some seconds, then reads transforms, the
 * recorded log or a raycast. Where a change must show at once, no Run stands between the change
 * and the check. Fixed steps last 0.02 s, so 50 make a second.
 */
#include "tests/TestSupport.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Component.h"
#include <functional>
#include <tuple>
#include <string>

using namespace eng;

namespace {

// Logs every trigger and collision callback the object receives.
struct Recorder : Component {
    // Entries name the other side by the object its collider sits on, so a child collider appears
    // under the child's name and not its body's.
    std::vector<std::string> log;
    // Copies, so contacts and velocities can be examined after the callback has returned.
    std::vector<Collision> enters;
    int stays = 0;
    // Fifty stays with one object become one entry, but stays that alternate between two objects
    // are still logged one by one.
    void Note(const std::string& s) {
        // Runs of stays collapse to one entry so sequences read plainly.
        if (s.rfind("Stay", 0) != 0 || log.empty() || log.back() != s) log.push_back(s);
    }
    void OnTriggerEnter(Collider* c) override { Note("TriggerEnter:" + c->name()); }
    void OnTriggerStay(Collider* c) override {
        ++stays;
        Note("StayTrigger:" + c->name());
    }
    void OnTriggerExit(Collider* c) override { Note("TriggerExit:" + c->name()); }
    void OnCollisionEnter(const Collision& c) override {
        Note("CollisionEnter:" + c.gameObject->name);
        enters.push_back(c);
    }
    void OnCollisionStay(const Collision& c) override {
        ++stays;
        Note("StayCollision:" + c.gameObject->name);
    }
    void OnCollisionExit(const Collision& c) override { Note("CollisionExit:" + c.gameObject->name); }
    // Finds the first enter with that name, or null. The pointer leads into the vector, so a later
    // enter may invalidate it: fetch it after the last Run.
    const Collision* EnterWith(const std::string& name) const {
        for (auto& c : enters)
            if (c.gameObject && c.gameObject->name == name) return &c;
        return nullptr;
    }
    // Counts exact matches. For stay entries that is the number of runs, not of steps; use stays
    // for steps.
    int Count(const std::string& entry) const { return int(std::count(log.begin(), log.end(), entry)); }
};

// Drives its body like the car does: sets the forward velocity every fixed step.
struct Driver : Component {
    float speed = 0;
    void FixedUpdate() override {
        auto* rb = GetComponent<Rigidbody>();
        Vec3 v = rb->velocity();
        // The vertical speed is passed through, so gravity and ground contact keep working;
        // sideways speed is wiped at each step.
        rb->SetVelocity(Vec3(0, v.y, speed));
    }
};

struct Pusher : Component {
    // Metres per fixed step, not per second: 0.04 here is 2 m/s.
    Vec3 step{0};
    void FixedUpdate() override {
        auto* rb = GetComponent<Rigidbody>();
        // The target is built from the body's own position rather than the transform's, which may
        // show a smoothed pose.
        rb->MovePosition(rb->position() + step);
    }
};

// Destroys whatever it first collides with, from inside the callback.
struct Wrecker : Component {
    bool immediate = false;
    void OnCollisionEnter(const Collision& c) override {
        // Static colliders have no body and are left alone.
        if (!c.rigidbody) return;
        if (immediate) DestroyImmediate(c.rigidbody->gameObject());
        else Destroy(c.rigidbody->gameObject());
    }
};

class PhysicsTest : public EngineTest {
protected:
    // The position is in world space even when a parent is given. Without a Rigidbody on it or
    // above it, the box is static.
    static GameObject* Box(const std::string& name, const Vec3& pos, const Vec3& size, Transform* parent = nullptr) {
        auto* go = GameObject::Create(name, parent);
        go->transform()->SetPosition(pos);
        go->AddComponent<BoxCollider>()->size = size;
        return go;
    }
    // Centre -0.5 plus half the height puts the surface at y = 0, so a box of height h rests with
    // its centre at h / 2.
    static GameObject* Ground() { return Box("Ground", Vec3(0, -0.5f, 0), Vec3(60, 1, 60)); }
    static Rigidbody* Body(GameObject* go, float mass = 1) {
        auto* rb = go->AddComponent<Rigidbody>();
        rb->mass = mass;
        return rb;
    }
};

TEST_F(PhysicsTest, FallingBoxLandsAndRestsOnGround) {
    auto* ground = Ground();
    auto* groundLog = ground->AddComponent<Recorder>();
    auto* box = Box("Crate", Vec3(0, 3, 0), Vec3(1));
    auto* rb = Body(box);
    auto* boxLog = box->AddComponent<Recorder>();
    Run(3.f);
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.03f);
    EXPECT_LT(glm::length(rb->velocity()), 0.05f);
    EXPECT_GT(box->transform()->up().y, 0.999f);

    // Dropped from 2.5 m above the ground: about 7 m/s at impact, seen from both sides.
    const Collision* hit = boxLog->EnterWith("Ground");
    ASSERT_NE(hit, nullptr);
    ASSERT_GT(hit->contactCount(), 0);
    EXPECT_GT(hit->GetContact(0).normal.y, 0.99f);
    EXPECT_EQ(hit->GetContact(0).thisCollider, box->GetComponent<Collider>());
    EXPECT_EQ(hit->rigidbody, nullptr);
    // The bottom falls from 2.5 m: sqrt(2 x 9.81 x 2.5) = 7.0 m/s. The normal points from the
    // other object towards this one, so a negative product means they were closing.
    EXPECT_NEAR(glm::dot(hit->relativeVelocity, hit->GetContact(0).normal), -7.0f, 0.4f);
    const Collision* seen = groundLog->EnterWith("Crate");
    ASSERT_NE(seen, nullptr);
    EXPECT_LT(seen->GetContact(0).normal.y, -0.99f);
    EXPECT_EQ(seen->rigidbody, rb);
    // relativeVelocity is the receiver's velocity minus the other's: 0 - (-7) for the ground, and
    // -7 for the crate.
    EXPECT_NEAR(seen->relativeVelocity.y, 7.0f, 0.4f);
    EXPECT_EQ(boxLog->Count("CollisionEnter:Ground"), 1);
    // The fall takes about 0.7 s, which leaves over 100 steps of contact in the 3 s.
    EXPECT_GT(boxLog->stays, 50);
    EXPECT_EQ(boxLog->Count("CollisionExit:Ground"), 0);
}

TEST_F(PhysicsTest, DrivingIntoWallReportsNormalAndRelativeVelocity) {
    for (float speed : {3.f, 1.4f}) {
        SCOPED_TRACE(speed);
        // A fresh scene for the second speed, or the first wall and car would still stand in the
        // same place.
        SceneManager::LoadEmpty("wall");
        Ground();
        auto* wall = Box("Wall", Vec3(0, 1, 6), Vec3(8, 2, 0.5f));
        auto* wallLog = wall->AddComponent<Recorder>();
        auto* car = GameObject::Create("Car");
        car->transform()->SetPosition(Vec3(0, 0.02f, 0));
        // Half the height is 0.7, so the hull starts 0.02 above the ground.
        auto* body = Box("Body", Vec3(0, 0.72f, 0), Vec3(1.8f, 1.4f, 4.f), car->transform());
        auto* rb = Body(car, 1200);
        rb->interpolation = RigidbodyInterpolation::Interpolate;
        // Yaw stays free, which gives the later check on the forward direction something to catch.
        rb->constraints = FreezeRotationX | FreezeRotationZ;
        rb->collisionDetectionMode = CollisionDetectionMode::ContinuousDynamic;
        rb->drag = 0.05f;
        rb->angularDrag = 2;
        car->AddComponent<Driver>()->speed = speed;
        auto* carLog = car->AddComponent<Recorder>();
        // The nose has 3.75 m to go: 1.25 s at 3 m/s and about 2.7 s at 1.4 m/s, so both speeds
        // reach the wall in time.
        Run(3.f);

        const Collision* hit = carLog->EnterWith("Wall");
        ASSERT_NE(hit, nullptr);
        ASSERT_GT(hit->contactCount(), 0);
        Vec3 n = hit->GetContact(0).normal;
        EXPECT_LT(n.z, -0.99f); // from the wall back at the car
        EXPECT_NEAR(std::fabs(glm::dot(hit->relativeVelocity, n)), speed, 0.05f);
        EXPECT_EQ(hit->GetContact(0).thisCollider, body->GetComponent<Collider>());
        const Collision* seen = wallLog->EnterWith("Body");
        ASSERT_NE(seen, nullptr);
        EXPECT_GT(seen->GetContact(0).normal.z, 0.99f);
        EXPECT_EQ(seen->rigidbody, rb);
        // The collision is found under the hull's name, yet its transform is that of the car,
        // which carries the body.
        EXPECT_EQ(seen->transform, car->transform());
        EXPECT_NEAR(std::fabs(glm::dot(seen->relativeVelocity, seen->GetContact(0).normal)), speed, 0.05f);
        // Resting on the ground, the ground pushes up; the car stays upright at the wall.
        const Collision* ground = carLog->EnterWith("Ground");
        ASSERT_NE(ground, nullptr);
        EXPECT_GT(ground->GetContact(0).normal.y, 0.99f);
        EXPECT_GT(car->transform()->up().y, 0.999f);
        EXPECT_GT(car->transform()->forward().z, 0.9999f); // pushed along the ground, it does not turn
        EXPECT_NEAR(car->transform()->position().x, 0.f, 0.01f);
        // Wall centre, less half its thickness, less half the car's length: 3.75.
        EXPECT_NEAR(car->transform()->position().z, 6 - 0.25f - 2.f, 0.1f);
        // The driver keeps pushing against the wall; steady contact must count as one enter.
        EXPECT_EQ(carLog->Count("CollisionEnter:Wall"), 1);
    }
}

TEST_F(PhysicsTest, TriggerReportsEnterStayExitInOrderAndExitOnDisable) {
    // The zone covers z 4 to 6, so a sphere of radius 0.5 overlaps it while its centre is between
    // 3.5 and 6.5.
    auto* zone = Box("Zone", Vec3(0, 0, 5), Vec3(4, 4, 2));
    zone->GetComponent<Collider>()->isTrigger = true;
    auto* zoneLog = zone->AddComponent<Recorder>();
    // The collider sits on a child: the body's object hears the trigger too.
    auto* mover = GameObject::Create("Mover");
    auto* shell = GameObject::Create("Shell", mover->transform());
    shell->AddComponent<SphereCollider>()->radius = 0.5f;
    auto* rb = Body(mover);
    rb->useGravity = false;
    auto* moverLog = mover->AddComponent<Recorder>();
    auto* shellLog = shell->AddComponent<Recorder>();
    rb->SetVelocity(Vec3(0, 0, 5));
    Run(2.f);
    EXPECT_GT(mover->transform()->position().z, 9.f); // passed through: no response
    // The zone hears the name of the collider's object, Shell, and not that of the body, Mover.
    EXPECT_EQ(zoneLog->log, (std::vector<std::string>{"TriggerEnter:Shell", "StayTrigger:Shell", "TriggerExit:Shell"}));
    EXPECT_EQ(moverLog->log, (std::vector<std::string>{"TriggerEnter:Zone", "StayTrigger:Zone", "TriggerExit:Zone"}));
    // The child with the collider and the object with the body receive the same sequence.
    EXPECT_EQ(shellLog->log, moverLog->log);
    // 3 m of travel at 5 m/s inside: about 30 steps of stay.
    EXPECT_NEAR(zoneLog->stays, 30, 3);

    // Back inside, then switched off while overlapping: exit once, at once.
    rb->SetVelocity(Vec3(0));
    rb->SetPosition(Vec3(0, 0, 5));
    Run(0.1f);
    // The count includes the enter from the first pass.
    EXPECT_EQ(zoneLog->Count("TriggerEnter:Shell"), 2);
    shell->SetActive(false);
    // No step has run since SetActive, so the exit must be sent from within that call.
    EXPECT_EQ(zoneLog->Count("TriggerExit:Shell"), 2);
    EXPECT_EQ(zoneLog->log.back(), "TriggerExit:Shell");
    Run(0.2f);
    EXPECT_EQ(zoneLog->log.back(), "TriggerExit:Shell");

    // Two static colliders never report to each other.
    auto* post = Box("Post", Vec3(0, 0, 5), Vec3(0.5f));
    (void)post;
    // The shell is still inactive, so the post is the one thing left overlapping the zone.
    Run(0.2f);
    EXPECT_EQ(zoneLog->Count("TriggerEnter:Post"), 0);
}

TEST_F(PhysicsTest, RaycastAndOverlapSphereRespectLayersAndTriggers) {
    // Along +x the near faces lie at 2.5 (Near), 4.5 (Sensor) and 7.5 (Far); the expected hits and
    // distances below follow from these.
    auto* near = Box("Near", Vec3(3, 0, 0), Vec3(1));
    near->layer = 1;
    auto* sensor = Box("Sensor", Vec3(5, 0, 0), Vec3(1));
    sensor->GetComponent<Collider>()->isTrigger = true;
    auto* far = Box("Far", Vec3(8, 0, 0), Vec3(1));
    far->layer = 2;
    // A body whose collider sits on a child, offset from the body's origin.
    auto* cart = GameObject::Create("Cart");
    cart->transform()->SetPosition(Vec3(0, 0, 6));
    // World z 7 puts the hull 1 m ahead of the cart's origin, with its near face at 6.5.
    auto* hull = Box("Hull", Vec3(0, 0, 7), Vec3(1), cart->transform());
    auto* rb = Body(cart);
    rb->useGravity = false;

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(0), Vec3(1, 0, 0), hit));
    EXPECT_EQ(hit.collider, near->GetComponent<Collider>());
    EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
    EXPECT_NEAR(hit.point.x, 2.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1.f, 1e-3f);
    EXPECT_EQ(hit.rigidbody, nullptr);

    // The mask has one bit per layer; ~(1 << 1) lets through everything except layer 1, and with
    // it Near.
    ASSERT_TRUE(Physics::Raycast(Ray{Vec3(0), Vec3(1, 0, 0)}, hit, 1e6f, ~(1 << 1)));
    EXPECT_EQ(hit.collider, far->GetComponent<Collider>()); // the trigger is skipped
    // The last argument lets triggers count, so the sensor at 4.5 now comes before Far.
    ASSERT_TRUE(Physics::Raycast(Vec3(0), Vec3(1, 0, 0), hit, 1e6f, ~(1 << 1), true));
    EXPECT_EQ(hit.collider, sensor->GetComponent<Collider>());
    // The range ends 0.1 m short of the nearest face.
    EXPECT_FALSE(Physics::Raycast(Vec3(0), Vec3(1, 0, 0), hit, 2.4f));
    EXPECT_FALSE(Physics::Raycast(Vec3(0), Vec3(1, 0, 0), 1e6f, 1 << 3));

    auto all = Physics::RaycastAll(Vec3(0), Vec3(1, 0, 0));
    ASSERT_EQ(all.size(), 2u);
    // Hits must come sorted by distance, and triggers are left out here as well unless asked for.
    EXPECT_EQ(all[0].collider, near->GetComponent<Collider>());
    EXPECT_EQ(all[1].collider, far->GetComponent<Collider>());
    EXPECT_NEAR(all[1].distance, 7.5f, 1e-3f);

    ASSERT_TRUE(Physics::Raycast(Vec3(0, 0, 0.5f), Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.collider, hull->GetComponent<Collider>());
    EXPECT_EQ(hit.rigidbody, rb);
    // The collider is the child's, but the hit's transform is that of the body's object.
    EXPECT_EQ(hit.transform, cart->transform());
    EXPECT_NEAR(hit.distance, 6.f, 1e-3f);

    // The centre is 0.5 m from the faces of both Near (3.5) and Sensor (4.5). Unlike a raycast,
    // this query includes triggers by default.
    auto inSphere = Physics::OverlapSphere(Vec3(4, 0, 0), 1.2f);
    ASSERT_EQ(inSphere.size(), 2u); // Near and the trigger, not Far
    EXPECT_NE(std::find(inSphere.begin(), inSphere.end(), near->GetComponent<Collider>()), inSphere.end());
    EXPECT_NE(std::find(inSphere.begin(), inSphere.end(), sensor->GetComponent<Collider>()), inSphere.end());
    // The mask removes Near and the false removes the trigger, which leaves nothing.
    EXPECT_EQ(Physics::OverlapSphere(Vec3(4, 0, 0), 1.2f, ~(1 << 1), false).size(), 0u);
    EXPECT_EQ(Physics::OverlapSphere(Vec3(4, 0, 0), 0.4f).size(), 0u);
    auto onCart = Physics::OverlapSphere(Vec3(0, 0, 7), 0.1f);
    ASSERT_EQ(onCart.size(), 1u);
    EXPECT_EQ(onCart[0]->attachedRigidbody(), rb);

    // Moved by code and then queried: the query sees the new place.
    near->transform()->SetPosition(Vec3(3, 5, 0));
    // -1 has every layer bit set. Near would be hit first at 2.5 if the query still used its old
    // place.
    ASSERT_TRUE(Physics::Raycast(Vec3(0), Vec3(1, 0, 0), hit, 1e6f, -1, true));
    EXPECT_EQ(hit.collider, sensor->GetComponent<Collider>());

    auto* c = far->GetComponent<Collider>();
    EXPECT_NEAR(c->boundsMin().x, 7.5f, 1e-3f);
    EXPECT_NEAR(c->boundsMax().y, 0.5f, 1e-3f);
    // A point outside is clamped to the box axis by axis: x from 0 up to 7.5, y from 3 down to
    // 0.5.
    Vec3 cp = c->ClosestPoint(Vec3(0, 3, 0));
    EXPECT_NEAR(cp.x, 7.5f, 1e-4f);
    EXPECT_NEAR(cp.y, 0.5f, 1e-4f);
}

TEST_F(PhysicsTest, FrozenRotationKeepsBodyUpright) {
    Ground();
    GameObject* boxes[2];
    for (int i = 0; i < 2; ++i) {
        // The unfrozen box is the control: it shows that the shove is strong enough to topple one.
        boxes[i] = Box(i ? "Frozen" : "Free", Vec3(i * 4.f, 1.0f, 0), Vec3(1, 2, 1));
        auto* rb = Body(boxes[i]);
        if (i) rb->constraints = FreezeRotationX | FreezeRotationZ;
    }
    // Lets both settle on the ground before they are pushed.
    Run(0.5f);
    for (auto* b : boxes) {
        auto* rb = b->GetComponent<Rigidbody>();
        // A shove high on the side, then a yaw kick: only yaw may survive.
        rb->AddForceAtPosition(Vec3(6, 0, 0), b->transform()->position() + Vec3(0, 0.9f, 0), ForceMode::Impulse);
        rb->AddTorque(Vec3(0, 2, 0), ForceMode::VelocityChange);
    }
    Run(3.f);
    // An up.y below 0.5 means a tilt of more than 60 degrees.
    EXPECT_LT(boxes[0]->transform()->up().y, 0.5f); // the free one falls over
    EXPECT_GT(boxes[1]->transform()->up().y, 0.9999f);
    EXPECT_GT(std::fabs(math::EulerAngles(boxes[1]->transform()->rotation()).y), 1.f);
}

TEST_F(PhysicsTest, KinematicMovePositionPushesDynamicBody) {
    Ground();
    auto* plow = Box("Plow", Vec3(-2, 0.6f, 0), Vec3(1, 1, 3));
    auto* krb = Body(plow);
    krb->isKinematic = true;
    // 2 m/s times the 0.02 s step.
    plow->AddComponent<Pusher>()->step = Vec3(2.f * 0.02f, 0, 0);
    auto* crate = Box("Crate", Vec3(0, 0.5f, 0), Vec3(1));
    Body(crate);
    auto* log = crate->AddComponent<Recorder>();
    Run(2.f);
    // The plow went 4 m and the crate stayed ahead of it.
    EXPECT_NEAR(plow->transform()->position().x, 2.f, 0.05f);
    // The plow's front face ends at 2.5 and the crate is half a metre deep, so its centre should
    // be near 3; the bound leaves some slack.
    EXPECT_GT(crate->transform()->position().x, 2.7f);
    const Collision* hit = log->EnterWith("Plow");
    ASSERT_NE(hit, nullptr);
    // Receiver minus other: the crate at rest minus the plow's 2 m/s.
    EXPECT_NEAR(hit->relativeVelocity.x, -2.f, 0.1f);
    EXPECT_EQ(hit->rigidbody, krb);
}

TEST_F(PhysicsTest, DragAndTeleportBehaveLikeTheUsualEngines) {
    auto* puck = GameObject::Create("Puck");
    puck->AddComponent<SphereCollider>();
    auto* rb = Body(puck);
    rb->useGravity = false;
    rb->drag = 1;
    rb->SetVelocity(Vec3(10, 0, 0));
    Run(1.f);
    // v *= 1 / (1 + drag dt) each of 50 steps.
    EXPECT_NEAR(rb->velocity().x, 10.f * std::pow(1.f / 1.02f, 50.f), 0.02f);
    // Moved by code: the body follows, velocity kept.
    puck->transform()->SetPosition(Vec3(0, 10, 0));
    Run(0.02f);
    EXPECT_NEAR(puck->transform()->position().y, 10.f, 1e-3f);
    // Two centimetres of time cost just one more step of drag, so anything above 3 shows that the
    // move did not reset the velocity.
    EXPECT_GT(rb->velocity().x, 3.f);
    // Scale applies to shapes.
    auto* big = Box("Big", Vec3(0, 20, 0), Vec3(1));
    big->transform()->SetLocalScale(Vec3(4));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(0, 30, 0), Vec3(0, -1, 0), hit));
    // A size of 1 scaled by 4 reaches 2 m above the centre at 20.
    EXPECT_NEAR(hit.point.y, 22.f, 1e-3f);
}

TEST_F(PhysicsTest, SetPositionAndRotationTeleportsAtOnceAndDropsPendingMoves) {
    // Under a turned parent, with the collider off the body's origin.
    auto* holder = GameObject::Create("Holder");
    // Turned and shifted, so that local and world poses differ and a mix-up between them would
    // show.
    holder->transform()->SetPositionAndRotation(Vec3(5, 0, 0), math::Euler(Vec3(0, 90, 0)));
    auto* walker = GameObject::Create("Walker", holder->transform());
    auto* shape = GameObject::Create("Shape", walker->transform());
    shape->transform()->SetLocalPosition(Vec3(0, 0, 2));
    shape->AddComponent<BoxCollider>()->size = Vec3(1, 1, 1);
    auto* rb = Body(walker);
    rb->isKinematic = true;
    Run(0.1f);

    rb->MovePosition(Vec3(50, 0, 0)); // overtaken by the teleport below
    const Vec3 to(0, 3, 10);
    const Quat turn = math::Euler(Vec3(0, -90, 0)); // the shape now sits 2 m to the -x side
    rb->SetPositionAndRotation(to, turn);
    EXPECT_NEAR(glm::distance(walker->transform()->position(), to), 0.f, 1e-4f);
    EXPECT_NEAR(glm::distance(rb->position(), to), 0.f, 1e-4f);
    // A quaternion and its negative are the same rotation, so the sign of the product is ignored.
    EXPECT_GT(std::fabs(glm::dot(rb->rotation(), turn)), 0.9999f);
    RaycastHit hit;
    // Turning by -90 degrees about y takes the shape's offset (0, 0, 2) to (-2, 0, 0). It stands
    // at (-2, 3, 10) with its top at 3.5, right under this ray.
    ASSERT_TRUE(Physics::Raycast(Vec3(-2, 10, 10), Vec3(0, -1, 0), hit)) << "the world sees the new pose at once";
    EXPECT_EQ(hit.collider->gameObject(), shape);
    EXPECT_NEAR(hit.point.y, 3.5f, 1e-3f);
    // Had the earlier MovePosition survived, these steps would carry the body off towards x = 50.
    Run(0.1f);
    EXPECT_NEAR(glm::distance(walker->transform()->position(), to), 0.f, 1e-4f) << "no pending move left";
}

TEST_F(PhysicsTest, DisablingAndDestroyingMidContactIsSafe) {
    auto* ground = Ground();
    auto* groundLog = ground->AddComponent<Recorder>();
    auto* a = Box("A", Vec3(0, 0.5f, 0), Vec3(1));
    Body(a);
    auto* b = Box("B", Vec3(3, 0.5f, 0), Vec3(1));
    Body(b);
    Run(0.5f);
    EXPECT_EQ(groundLog->Count("CollisionEnter:A"), 1);
    EXPECT_EQ(groundLog->Count("CollisionEnter:B"), 1);
    Destroy(a);
    // Destroy is deferred, so the exit is looked for after some frames have run.
    Run(0.1f);
    EXPECT_EQ(groundLog->Count("CollisionExit:A"), 1);
    // The ground goes away under B: B falls.
    ground->GetComponent<Collider>()->SetEnabled(false);
    // Disabling a collider reports the exit within the call, before another step.
    EXPECT_EQ(groundLog->Count("CollisionExit:B"), 1);
    Run(0.5f);
    // Half a second of free fall is about 1.2 m, from 0.5 down to roughly -0.7.
    EXPECT_LT(b->transform()->position().y, -0.5f);
    // The ground is needed again for box C below.
    ground->GetComponent<Collider>()->SetEnabled(true);

    // Destroyed from inside a collision callback, deferred and immediate.
    for (bool immediate : {false, true}) {
        // The wrecker is static with its top at y = 1. The victim's bottom starts at 2, so they
        // meet after about 0.45 s, well within the run.
        auto* wrecker = Box("Wrecker", Vec3(10, 0.5f, 0), Vec3(1));
        wrecker->AddComponent<Wrecker>()->immediate = immediate;
        auto* victim = Box("Victim", Vec3(10, 2.5f, 0), Vec3(1));
        Body(victim);
        // Gives the victim a callback of its own for the contact in which it is destroyed.
        victim->AddComponent<Recorder>();
        Run(1.f);
        EXPECT_EQ(GameObject::Find("Victim"), nullptr);
        // Clears the spot, and the name, for the second pass.
        Destroy(wrecker);
        Run(0.1f);
    }
    // Scene unload with bodies in contact.
    auto* c = Box("C", Vec3(0, 0.5f, 0), Vec3(1));
    Body(c);
    Run(0.3f);
    // Contacts are still live here; the test passes if unloading and the steps after it run
    // through.
    SceneManager::LoadEmpty("next");
    Run(0.1f);
}

TEST_F(PhysicsTest, BodyAddedAfterCollidersTakesThemOver) {
    Ground();
    auto* crate = Box("Crate", Vec3(0, 3, 0), Vec3(1));
    // The lid's bottom, 3.75 - 0.25, sits exactly on the crate's top at 3.5.
    auto* lid = Box("Lid", Vec3(0, 3.75f, 0), Vec3(1, 0.5f, 1), crate->transform());
    Run(0.2f);
    EXPECT_EQ(crate->GetComponent<Collider>()->attachedRigidbody(), nullptr);
    EXPECT_NEAR(crate->transform()->position().y, 3.f, 1e-4f); // static so far
    auto* rb = Body(crate);
    Run(3.f);
    // A body takes over the colliders on its own object and on its children, even those that
    // existed before it.
    EXPECT_EQ(lid->GetComponent<Collider>()->attachedRigidbody(), rb);
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.03f);
    // The lid keeps its offset of 0.75 above the crate's centre, so the two fell as one piece.
    EXPECT_NEAR(lid->transform()->position().y, 1.25f, 0.03f);
    // Without the body the colliders are static again and stay put.
    rb->SetEnabled(false);
    crate->transform()->SetPosition(Vec3(0, 5, 0));
    Run(0.5f);
    EXPECT_NEAR(crate->transform()->position().y, 5.f, 1e-4f);
    EXPECT_EQ(crate->GetComponent<Collider>()->attachedRigidbody(), nullptr);
}

} // namespace

namespace {

// One way to build a collider, and the height at which it should come to rest when its object is
// scaled by 2.
struct ShapeCase {
    const char* name;
    std::function<void(GameObject*)> add;
    float restY; // height of the object's origin when resting on the ground
};

TEST_F(PhysicsTest, ShapesRestAtTheirScaledSize) {
    const ShapeCase cases[] = {
        {"sphere", [](GameObject* g) { g->AddComponent<SphereCollider>()->radius = 0.3f; }, 0.6f},
        {"capsule up", [](GameObject* g) { g->AddComponent<CapsuleCollider>(); }, 2.f},
        {"capsule along x",
         [](GameObject* g) {
             auto* c = g->AddComponent<CapsuleCollider>();
             // Direction 0 lays the capsule along x, so it rests on its side: radius 0.25 x 2 =
             // 0.5.
             c->direction = 0;
             c->radius = 0.25f;
         },
         0.5f},
        {"offset box",
         [](GameObject* g) {
             auto* b = g->AddComponent<BoxCollider>();
             // The box's bottom is 0.5 - 0.25 = 0.25 above the origin, or 0.5 after scaling, so
             // the origin ends up 0.5 below the ground's surface.
             b->center = Vec3(0, 0.5f, 0);
             b->size = Vec3(1, 0.5f, 1);
         },
         -0.5f},
        {"convex mesh",
         [](GameObject* g) {
             auto* m = g->AddComponent<MeshCollider>();
             // The three low bits of i choose the signs of x, y and z: i = 5 gives (1, -1, 1) x
             // 0.25. With no indices set, the mesh is just these eight corners.
             for (int i = 0; i < 8; ++i)
                 m->vertices.push_back(Vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1) * 0.25f);
         },
         0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SceneManager::LoadEmpty("shapes");
        Ground();
        auto* go = GameObject::Create(c.name);
        go->transform()->SetPosition(Vec3(0, 4, 0));
        // Set before the collider is added, so the shape meets the scale when it is first built.
        go->transform()->SetLocalScale(Vec3(2));
        c.add(go);
        auto* rb = Body(go);
        rb->constraints = FreezeRotation; // no rolling off
        Run(3.f);
        EXPECT_NEAR(go->transform()->position().y, c.restY, 0.03f);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), hit));
        // The ray comes straight down on the shape, so the query world has to hold it where the
        // simulation put it.
        EXPECT_EQ(hit.rigidbody, rb);
    }
}

TEST_F(PhysicsTest, TriangleMeshGroundCarriesBodiesAndAnswersRays) {
    auto* ramp = GameObject::Create("Ramp");
    auto* mesh = ramp->AddComponent<MeshCollider>();
    // A 20 m square sloping up along +z by 1 m in 10 m.
    mesh->vertices = {{-10, -1, -10}, {10, -1, -10}, {10, 1, 10}, {-10, 1, 10}};
    // Two triangles that share the diagonal from corner 0 to corner 2, wound so that their normals
    // point up.
    mesh->indices = {0, 2, 1, 0, 3, 2};
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(0, 5, 5), Vec3(0, -1, 0), hit));
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
    EXPECT_GT(hit.normal.y, 0.99f);
    // A slope of 1 in 10 leans the normal to about (0, 0.995, -0.0995).
    EXPECT_LT(hit.normal.z, -0.09f);
    // From below the normal still faces the ray.
    ASSERT_TRUE(Physics::Raycast(Vec3(0, -5, 5), Vec3(0, 1, 0), hit));
    EXPECT_LT(hit.normal.y, -0.99f);

    auto* crate = Box("Crate", Vec3(0, 3, 0), Vec3(1));
    auto* rb = Body(crate);
    // Held in x and z, so the crate cannot slide down the slope and away from the height checked.
    rb->constraints = FreezeRotation | FreezePositionX | FreezePositionZ;
    Run(2.f);
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.05f);
    mesh->vertices.clear();
    // The vertices were changed in place, and Refresh makes the collider rebuild from them. An
    // empty mesh must give a logged message and no shape.
    mesh->Refresh(); // nothing left to stand on
    EXPECT_TRUE(Log::Contains("[Physics]"));
    Run(0.5f);
    EXPECT_LT(crate->transform()->position().y, -0.5f);
}

TEST_F(PhysicsTest, TriggersCarriedByBodiesAndKinematicBodiesReport) {
    // A trigger on a kinematic body sweeping over a static post.
    auto* post = Box("Post", Vec3(4, 0, 0), Vec3(0.5f));
    auto* postLog = post->AddComponent<Recorder>();
    auto* sweeper = GameObject::Create("Sweeper");
    auto* krb = Body(sweeper);
    krb->isKinematic = true;
    auto* sensor = GameObject::Create("Sensor", sweeper->transform());
    auto* sc = sensor->AddComponent<SphereCollider>();
    sc->isTrigger = true;
    // 100 steps of 0.1 m carry it 10 m, past the post at 4 and the gate at 8.
    sweeper->AddComponent<Pusher>()->step = Vec3(0.1f, 0, 0);
    auto* sweeperLog = sweeper->AddComponent<Recorder>();
    // A static trigger the kinematic body's own solid part passes.
    auto* gate = Box("Gate", Vec3(8, 0, 0), Vec3(1, 4, 1));
    gate->GetComponent<Collider>()->isTrigger = true;
    auto* gateLog = gate->AddComponent<Recorder>();
    Box("Blade", Vec3(0, 0, 0), Vec3(0.2f), sweeper->transform());
    Run(2.f);
    EXPECT_NEAR(sweeper->transform()->position().x, 10.f, 1e-3f);
    EXPECT_EQ(postLog->Count("TriggerEnter:Sensor"), 1);
    EXPECT_EQ(postLog->Count("TriggerExit:Sensor"), 1);
    // The sensor is a child, and the sweeper with the body hears its triggers too.
    EXPECT_EQ(sweeperLog->Count("TriggerEnter:Post"), 1);
    EXPECT_EQ(gateLog->Count("TriggerEnter:Blade"), 1);
    EXPECT_EQ(gateLog->Count("TriggerExit:Blade"), 1);
    EXPECT_EQ(gateLog->Count("TriggerEnter:Sensor"), 1);     // trigger meets trigger when a body carries one
    EXPECT_EQ(sweeperLog->Count("TriggerEnter:Sweeper"), 0); // never with itself
}

TEST_F(PhysicsTest, SleepingBodiesWakeWhenTouchedByCode) {
    auto* ground = Ground();
    auto* crate = Box("Crate", Vec3(0, 0.5f, 0), Vec3(1));
    auto* rb = Body(crate);
    Run(3.f);
    EXPECT_TRUE(rb->IsSleeping());
    rb->SetVelocity(Vec3(0, 3, 0));
    EXPECT_FALSE(rb->IsSleeping());
    Run(0.5f);
    // 0.5 + 3 x 0.5 - 9.81 x 0.25 / 2 is about 0.77.
    EXPECT_GT(crate->transform()->position().y, 0.65f); // thrown up, not held asleep
    Run(3.f);
    EXPECT_TRUE(rb->IsSleeping());
    // The ground moved away by code: the resting crate notices and falls.
    ground->transform()->SetPosition(Vec3(0, -3, 0));
    Run(1.f);
    // The ground's top is now at -2.5, and half the crate's height brings its centre to -2. The
    // 2.5 m fall takes about 0.7 s.
    EXPECT_NEAR(crate->transform()->position().y, -2.f, 0.05f);
    // Forces wake it too.
    Run(3.f);
    ASSERT_TRUE(rb->IsSleeping());
    rb->AddForce(Vec3(0, 1, 0), ForceMode::VelocityChange);
    EXPECT_FALSE(rb->IsSleeping());
    // A velocity change shows in velocity() straight away, without waiting for a step.
    EXPECT_NEAR(rb->velocity().y, 1.f, 1e-4f);
    rb->Sleep();
    EXPECT_TRUE(rb->IsSleeping());
    // Putting a body to sleep also clears its velocity.
    EXPECT_EQ(rb->velocity(), Vec3(0));
    rb->WakeUp();
    EXPECT_FALSE(rb->IsSleeping());
}

// Builds during the scene load, when Awake and OnEnable come after the builder.
void BuildPhysicsScene() {
    auto* ground = GameObject::Create("Ground");
    ground->transform()->SetPosition(Vec3(0, -0.5f, 0));
    ground->AddComponent<BoxCollider>()->size = Vec3(20, 1, 20);
    auto* crate = GameObject::Create("Crate");
    crate->AddComponent<Rigidbody>();
    crate->AddComponent<BoxCollider>();
    // Moved after body and collider were added, so the physics has to use the final pose and not
    // the one at the time of adding.
    crate->transform()->SetPosition(Vec3(0, 2, 0));
}
// Runs during static initialisation, so the name is known before the tests start.
SceneRegistration reg("physics-test", &BuildPhysicsScene);

TEST_F(PhysicsTest, SceneBuiltObjectsSimulateAndUnloadCleanly) {
    ASSERT_TRUE(SceneManager::LoadSceneNow("physics-test"));
    Run(2.f);
    auto* crate = GameObject::Find("Crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.03f);
    ASSERT_TRUE(SceneManager::LoadSceneNow("physics-test"));
    crate = GameObject::Find("Crate");
    // No frame has run since the reload, so the new crate is still at its starting height; the old
    // one had come to rest at 0.5.
    EXPECT_NEAR(crate->transform()->position().y, 2.f, 1e-4f); // a fresh world, nothing left over
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), hit));
    EXPECT_EQ(hit.transform, crate->transform());
    SceneManager::LoadEmpty("after");
    // Loading another scene must empty the query world at once, without a step.
    EXPECT_FALSE(Physics::Raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), hit));
    EXPECT_TRUE(Physics::OverlapSphere(Vec3(0), 50.f).empty());
}

} // namespace

namespace {

// Samples what FixedUpdate sees of its own transform.
struct FixedProbe : Component {
    // The largest gap seen between transform and body; it should stay near 0 in the modes that
    // smooth the drawn pose too.
    float worst = 0;
    void FixedUpdate() override {
        auto* rb = GetComponent<Rigidbody>();
        worst = std::max(worst, glm::length(transform()->position() - rb->position()));
    }
};

TEST_F(PhysicsTest, InterpolationSmoothsFramesAndFixedUpdateSeesTruePose) {
    for (auto mode :
         {RigidbodyInterpolation::None, RigidbodyInterpolation::Interpolate, RigidbodyInterpolation::Extrapolate}) {
        SCOPED_TRACE(int(mode));
        SceneManager::LoadEmpty("interp");
        auto* ball = GameObject::Create("Ball");
        ball->AddComponent<SphereCollider>();
        auto* rb = Body(ball);
        rb->useGravity = false;
        rb->interpolation = mode;
        auto* probe = ball->AddComponent<FixedProbe>();
        rb->SetVelocity(Vec3(6, 0, 0));
        Run(0.2f);
        // At 60 frames a second over 50 steps, plain stepping leaves some frames still.
        int still = 0;
        float last = ball->transform()->position().x, worstJump = 0;
        for (int i = 0; i < 60; ++i) {
            Frame();
            float x = ball->transform()->position().x;
            // The ball moves about 0.1 m per frame on average, so less than 0.0001 means that no
            // new pose was shown.
            if (x - last < 1e-4f) ++still;
            worstJump = std::max(worstJump, x - last);
            last = x;
        }
        if (mode == RigidbodyInterpolation::None) {
            // One second holds 60 frames but 50 steps, so about 10 frames pass without one.
            EXPECT_GE(still, 9);
        } else {
            EXPECT_EQ(still, 0);
            EXPECT_LT(worstJump, 6.f / 60.f * 1.25f);
        }
        EXPECT_LT(probe->worst, 1e-5f);
        // 0.2 s and then 60 frames make 1.2 s at 6 m/s. The body's own position must not depend on
        // the mode.
        EXPECT_NEAR(rb->position().x, 6.f * 1.2f, 0.01f); // 60 steps of 0.02 s
    }
}

} // namespace

namespace {

TEST_F(PhysicsTest, FrictionAndBouncinessCombineByMode) {
    Ground();
    // Sliding at 5 m/s with friction 0.6 on both sides (0.36 together): stops after v² / (2 μ g).
    auto* sled = Box("Sled", Vec3(0, 0.5f, 0), Vec3(1));
    auto* rb = Body(sled);
    rb->constraints = FreezeRotation;
    // Settles on the ground first, so that friction acts from the start of the slide.
    Run(0.3f);
    rb->SetVelocity(Vec3(5, 0, 0));
    Run(2.f);
    // About 3.5 m, covered in 1.4 s, so the sled has stopped before the 2 s are over.
    EXPECT_NEAR(sled->transform()->position().x, 25.f / (2 * 0.36f * 9.81f), 0.15f);
    // A fully bouncy ball on a dead ground bounces back with half its speed: a quarter of the height.
    auto* ball = GameObject::Create("Ball");
    ball->transform()->SetPosition(Vec3(10, 4.5f, 0));
    auto* sc = ball->AddComponent<SphereCollider>();
    sc->bounciness = 1;
    Body(ball);
    float peak = 0, lastY = 4.5f;
    bool landed = false;
    for (int i = 0; i < 120; ++i) {
        Frame();
        float y = ball->transform()->position().y;
        // The first rise marks the bounce. The peak is tracked from then on, or the starting
        // height would win.
        if (y > lastY) landed = true;
        if (landed) peak = std::max(peak, y);
        lastY = y;
    }
    // The ball's centre falls 4 m to its rest height of 0.5, and a quarter of that is 1 m.
    EXPECT_NEAR(peak - 0.5f, 4.f / 4.f, 0.15f);
    // A frictionless collider slides on for good, unless it asks for the larger friction.
    for (auto [friction, mode, distance] : {std::tuple{0.f, PhysicsCombine::Minimum, 10.f},
                                            std::tuple{0.f, PhysicsCombine::Maximum, 25.f / (2 * 0.6f * 9.81f)}}) {
        auto* s = Box("Slider", Vec3(0, 0.5f, 10), Vec3(1));
        auto* c = s->GetComponent<Collider>();
        c->friction = friction;
        // Minimum takes 0 from the slider and gives 5 m/s x 2 s = 10 m; Maximum takes the ground's
        // 0.6 and gives about 2.1 m.
        c->frictionCombine = mode;
        auto* srb = Body(s);
        srb->constraints = FreezeRotation;
        Run(0.3f);
        srb->SetVelocity(Vec3(5, 0, 0));
        Run(2.f);
        EXPECT_NEAR(s->transform()->position().x, distance, 0.2f);
        Destroy(s);
        // The destroyed slider must be gone before the next one is made in the same spot.
        Frame();
    }
}

TEST_F(PhysicsTest, ReparentedCollidersFollowTheirNewBody) {
    Ground();
    auto* cart = Box("Cart", Vec3(0, 3, 0), Vec3(1));
    auto* rb = Body(cart);
    // Without gravity the cart hovers, so its later motion comes from the velocity set below
    // alone.
    rb->useGravity = false;
    auto* crate = Box("Crate", Vec3(5, 3, 0), Vec3(1));
    Run(0.1f);
    EXPECT_EQ(crate->GetComponent<Collider>()->attachedRigidbody(), nullptr);
    // The crate keeps its place in the world when it gets a parent, and from then on counts as
    // part of the cart's body.
    crate->transform()->SetParent(cart->transform());
    Run(0.1f);
    EXPECT_EQ(crate->GetComponent<Collider>()->attachedRigidbody(), rb);
    rb->SetVelocity(Vec3(0, 0, 2));
    Run(0.5f);
    RaycastHit hit;
    // 0.5 s at 2 m/s moved the crate from z = 0 to z = 1, where this ray comes down.
    ASSERT_TRUE(Physics::Raycast(Vec3(5, 10, 1), Vec3(0, -1, 0), hit));
    EXPECT_EQ(hit.collider, crate->GetComponent<Collider>());
    // And back out: static again where it was left.
    crate->transform()->SetParent(nullptr);
    Run(0.5f);
    EXPECT_EQ(crate->GetComponent<Collider>()->attachedRigidbody(), nullptr);
    // The cart has gone on for another metre. A crate still attached would span z 1.5 to 2.5, and
    // this ray would miss it.
    ASSERT_TRUE(Physics::Raycast(Vec3(5, 10, 1), Vec3(0, -1, 0), hit));
    EXPECT_EQ(hit.collider, crate->GetComponent<Collider>());
    EXPECT_EQ(hit.rigidbody, nullptr);
}

} // namespace

namespace {

TEST_F(PhysicsTest, FieldChangesAfterCreationTakeEffect) {
    auto* ground = Ground();
    auto* post = Box("Post", Vec3(5, 0.5f, 0), Vec3(1));
    auto* crate = Box("Crate", Vec3(0, 0.5f, 0), Vec3(1));
    auto* rb = Body(crate);
    Run(0.5f);
    RaycastHit hit;
    post->GetComponent<BoxCollider>()->size = Vec3(1, 6, 1);
    Run(0.02f);
    ASSERT_TRUE(Physics::Raycast(Vec3(5, 10, 0), Vec3(0, -1, 0), hit));
    // The box grows about its centre: 0.5 + 3 = 3.5.
    EXPECT_NEAR(hit.point.y, 3.5f, 1e-3f);
    // The crate's own collider turns into a trigger: it falls through the ground and says so.
    auto* log = ground->AddComponent<Recorder>();
    crate->GetComponent<Collider>()->isTrigger = true;
    Run(1.f);
    // The crate falls right through the slab, which ends at y = -1; that is why an exit follows
    // the trigger enter.
    EXPECT_LT(crate->transform()->position().y, -1.f);
    // The recorder was added when contact already existed, so it sees this exit without an enter
    // before it.
    EXPECT_EQ(log->Count("CollisionExit:Crate"), 1);
    EXPECT_EQ(log->Count("TriggerEnter:Crate"), 1);
    EXPECT_EQ(log->Count("TriggerExit:Crate"), 1);
    // Body fields: mass and gravity apply from the next step on.
    rb->useGravity = false;
    // Switching gravity off does not stop the fall, so the speed is cleared by hand.
    rb->SetVelocity(Vec3(0));
    Run(0.5f);
    EXPECT_NEAR(rb->velocity().y, 0.f, 1e-4f);
}

} // namespace

namespace {

TEST_F(PhysicsTest, TeleportsShowAtOnceOnInterpolatedBodies) {
    Ground();
    auto* car = Box("Car", Vec3(0, 0.5f, 0), Vec3(1));
    auto* rb = Body(car);
    rb->interpolation = RigidbodyInterpolation::Interpolate;
    // Moving, so the body has two different earlier poses that a blend could wrongly draw on.
    rb->SetVelocity(Vec3(0, 0, 3));
    Run(0.5f);
    // Placed by the body between steps (a lesson reset): shown there, not between old poses.
    rb->SetPosition(Vec3(60, 0.5f, 0));
    Frame();
    // A blend with the old pose at x = 0 would land far from 60. Just x is checked, since the body
    // is beyond the ground's edge and starts to fall.
    EXPECT_NEAR(car->transform()->position().x, 60.f, 1e-3f);
    // Placed by the transform and pushed at once.
    car->transform()->SetPosition(Vec3(-20, 0.5f, 0));
    // Hands the transform's new place to the body now, before the frame could write the old pose
    // back over it.
    Physics::SyncTransforms();
    Frame();
    EXPECT_NEAR(car->transform()->position().x, -20.f, 1e-3f);
    EXPECT_NEAR(rb->position().x, -20.f, 1e-3f);
}

} // namespace
