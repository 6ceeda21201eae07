// The prank traces on a hand-made avatar: the ray test finds the baked face (and
// falls back to the aim without one), hair meshes are scruffed at the crown and
// left alone at the ends, and a model without any hair is tousled without harm.
#include "tests/TestSupport.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "game/sister/Pranks.h"
#include "game/sister/SisterAvatar.h"
#include "game/sister/ToonGirl.h"

using namespace eng;
using namespace Tovrin;

namespace {

class PrankEffectsTest : public EngineTest {
protected:
    GameObject* root = nullptr;
    SisterAvatar* av = nullptr;
    ToonGirl* rig = nullptr;
    Transform* head = nullptr;

    // A girl at (0, 0, 5) whose head sits 1.5 m up; her face (when asked for) is a
    // square 20 cm wide facing -Z, 10 cm in front of the head, tilted about Y by tilt.
    void Build(bool withFace, float tilt = 0.f) {
        root = GameObject::Create("girl");
        root->transform()->SetPosition({0, 0, 5});
        root->transform()->SetRotation(math::Euler(0, 180, 0)); // facing the origin
        rig = root->AddComponent<ToonGirl>();
        head = GameObject::Create("head", root->transform())->transform();
        head->SetLocalPosition({0, 1.5f, 0});
        rig->head = head;
        if (withFace) {
            GameObject* f = GameObject::Create("Face", head);
            f->transform()->SetLocalPosition({0, 0, 0.1f});
            f->transform()->SetLocalRotation(math::Euler(0, tilt, 0));
            auto mesh = std::make_shared<Mesh>("face");
            mesh->SetVertices({{-0.1f, -0.1f, 0}, {0.1f, -0.1f, 0}, {0.1f, 0.1f, 0}, {-0.1f, 0.1f, 0}});
            mesh->SetTriangles({0, 2, 1, 0, 3, 2});
            auto* r = f->AddComponent<SkinnedMeshRenderer>();
            r->sharedMesh = mesh;
            rig->face = r;
        }
        av = root->AddComponent<SisterAvatar>();
        av->Bind(rig);
        Frame();
    }
};

TEST_F(PrankEffectsTest, RayTestLandsOnTheBakedFaceAndTakesItsNormal) {
    Build(true, 30.f);
    const Vec3 facePos = head->TransformPoint({0, 0, 0.1f});
    Vec3 aim = facePos + Vec3(0.02f, 0.03f, 0.3f); // behind the face, seen from the front
    Vec3 outward(0, 0, -1), point;
    Pranks::Surface(av, aim, outward, point);
    // The hit lies on the ray and on the tilted plane, whose normal faces the ray's start.
    const Vec3 n = glm::normalize(rig->face->transform()->rotation() * Vec3(0, 0, 1));
    EXPECT_NEAR(std::fabs(glm::dot(outward, n)), 1.f, 1e-4f);
    EXPECT_LT(glm::dot(outward, Vec3(0, 0, 1)), 0.f);
    EXPECT_NEAR(glm::dot(point - facePos, n), 0.f, 1e-4f);
    EXPECT_NEAR(point.x, aim.x, 1e-4f);
    EXPECT_NEAR(point.y, aim.y, 1e-4f);

    // A ray that misses keeps the aim and the normal.
    Vec3 far = facePos + Vec3(1.f, 0, 0), keep(0, 0, -1), p2;
    Pranks::Surface(av, far, keep, p2);
    EXPECT_EQ(p2, far);
    EXPECT_EQ(keep, Vec3(0, 0, -1));
}

TEST_F(PrankEffectsTest, WithoutAFaceTheAimStandsAndTheBoxIsTheHead) {
    Build(false);
    Vec3 aim(0.1f, 1.5f, 4.9f), outward(0, 0, -1), point;
    Pranks::Surface(av, aim, outward, point);
    EXPECT_EQ(point, aim);
    Vec3 c, e;
    Pranks::FaceBox(av, c, e);
    EXPECT_LT(glm::length(c - head->position()), 1e-5f);
    EXPECT_EQ(e, Vec3(0.075f));
    // No camera: the mark goes to the face's right side.
    GameObject* pg = GameObject::Create("Pranks");
    auto* pr = pg->AddComponent<Pranks>();
    Vec3 p, n;
    pr->Cheek(av, p, n);
    const Vec3 right = Pranks::FaceFrame(av) * Vec3(1, 0, 0);
    EXPECT_GT(glm::dot(n, right), 0.9f);
}

// A cap of hair: rings of vertices on a dome 10 cm across, 8 cm high, its rim at the bottom.
// Tousled, its rim stays, its upper half stands out in uneven tufts, some strands lift well
// up, nothing flies off, and settling brings every vertex back exactly.
TEST_F(PrankEffectsTest, ScruffTuftsTheCrownLeavesTheRimAndSettlesBackExactly) {
    const int rings = 8, around = 44;
    const float radius = 0.05f, height = 0.08f;
    std::vector<Vec3> v;
    std::vector<uint32_t> tris;
    for (int r = 0; r <= rings; ++r)
        for (int k = 0; k < around; ++k) {
            const float up = float(r) / float(rings) * 1.5f, turn = float(k) / float(around) * 6.2831853f;
            v.push_back({radius * std::cos(up) * std::sin(turn), height * std::sin(up) / std::sin(1.5f),
                         radius * std::cos(up) * std::cos(turn)});
        }
    for (int r = 0; r < rings; ++r)
        for (int k = 0; k < around; ++k) {
            const uint32_t a = uint32_t(r * around + k), b = uint32_t(r * around + (k + 1) % around);
            tris.insert(tris.end(), {a, b, a + around, b, b + around, a + around});
        }
    Pranks::HairMeshState s;
    s.original = std::make_shared<Mesh>("cap");
    s.original->SetVertices(v);
    s.original->SetTriangles(tris);
    s.working = std::make_shared<Mesh>(*s.original);
    s.rest = s.original->vertices();
    s.deformed.resize(s.rest.size());
    s.renderer = GameObject::Create("TKGHair test")->AddComponent<SkinnedMeshRenderer>();
    Pranks::Scruff(s, 7.f);
    const std::vector<Vec3> messy = s.working->vertices();
    for (int k = 0; k < around; ++k) EXPECT_EQ(messy[size_t(k)], s.rest[size_t(k)]) << "the rim stays";
    // Half way up: how far each vertex now stands from the dome's axis, against its rest.
    const Vec3 c = s.original->bounds().center;
    float least = INFINITY, most = 0.f, lifted = 0.f, furthest = 0.f;
    for (size_t i = 0; i < messy.size(); ++i) {
        furthest = std::max(furthest, glm::length(messy[i] - s.rest[i]));
        lifted = std::max(lifted, messy[i].y - s.rest[i].y);
        if (i / around != rings / 2) continue;
        auto flat = [&](const Vec3& p) { return glm::length(Vec2(p.x - c.x, p.z - c.z)); };
        const float out = flat(messy[i]) / flat(s.rest[i]);
        least = std::min(least, out);
        most = std::max(most, out);
    }
    EXPECT_GT(least, 1.f) << "all of it puffs out";
    EXPECT_GT(most - least, 0.25f) << "in tufts, not as one even puff";
    EXPECT_GT(lifted, 0.25f * height) << "some strands stand up";
    EXPECT_LT(furthest, 2.f * radius) << "and none flies off";
    // The same rub gives the same mess.
    Pranks::Scruff(s, 7.f);
    EXPECT_EQ(s.working->vertices(), messy);
    s.messy = s.deformed;
    Pranks::Settle(s, 0.5f);
    EXPECT_NE(s.working->vertices(), messy);
    Pranks::Settle(s, 1.f);
    EXPECT_EQ(s.working->vertices(), s.rest);
}

TEST_F(PrankEffectsTest, HairlessModelIsTousledWithoutHarm) {
    Build(true);
    GameObject* pg = GameObject::Create("Pranks");
    auto* pr = pg->AddComponent<Pranks>();
    pr->ReplaceHair(head, 0.2f, 0.1f);
    EXPECT_TRUE(pr->hairRest.empty());
    EXPECT_TRUE(pr->hairMeshes.empty());
    Run(1.f);
    EXPECT_EQ(pr->RunningRoutineCount(), 0);
}

// The tears are textured quads lying on the tilted face, turned along its normal, and they
// run down within it.
TEST_F(PrankEffectsTest, TearsAreSpritesLyingOnTheFaceAlongItsNormal) {
    Build(true, 30.f);
    auto* pr = GameObject::Create("Pranks")->AddComponent<Pranks>();
    pr->StartRoutine(pr->Sobbing(av, 0.f, 1.f));
    Frame();
    std::vector<Transform*> tears;
    for (auto* r : FindObjectsOfType<MeshRenderer>())
        if (r->gameObject()->name == "Prank tear") tears.push_back(r->transform());
    ASSERT_EQ(tears.size(), 2u);
    const Vec3 facePos = head->TransformPoint({0, 0, 0.1f});
    Vec3 n = glm::normalize(rig->face->transform()->rotation() * Vec3(0, 0, 1));
    if (glm::dot(n, Pranks::FaceFrame(av) * Vec3(0, 0, 1)) < 0.f) n = -n; // the side she looks out of
    for (int step = 0; step < 2; ++step) {
        for (auto* t : tears) {
            EXPECT_EQ(t->gameObject()->GetComponent<MeshFilter>()->sharedMesh,
                      Primitives::GetMesh(PrimitiveType::Quad));
            EXPECT_EQ(t->gameObject()->GetComponent<MeshRenderer>()->sharedMaterial()->mainTexture(),
                      Pranks::TearTexture());
            EXPECT_GT(glm::dot(t->forward(), n), 0.999f);
            EXPECT_NEAR(glm::dot(t->position() - facePos, n), 0.002f, 3e-4f);
            EXPECT_NEAR(t->lossyScale().y, 0.016f * Pranks::TraceScale, 1e-4f);
        }
        Run(0.3f);
    }
    // One on either side of the face.
    const Vec3 right = Pranks::FaceFrame(av) * Vec3(1, 0, 0);
    EXPECT_LT(glm::dot(tears[0]->position() - facePos, right) * glm::dot(tears[1]->position() - facePos, right), 0.f);
    Run(1.f);
    EXPECT_TRUE(pr->effects.empty());
}

// The pictures: the shape is in the alpha, clear at the rim.
TEST(PrankSprites, TheMarkIsAHandAndTheTearADrop) {
    struct Probe {
        Texture2DPtr tex;
        float u, v;
        bool shown;
    } probes[] = {
        {Pranks::SlapMarkTexture(), 0.49f, 0.36f, true},  // the palm
        {Pranks::SlapMarkTexture(), 0.40f, 0.85f, true},  // the middle finger
        {Pranks::SlapMarkTexture(), 0.03f, 0.03f, false}, // the corners
        {Pranks::SlapMarkTexture(), 0.97f, 0.97f, false},
        {Pranks::SlapMarkTexture(), 0.90f, 0.40f, false}, // beside the palm
        {Pranks::TearTexture(), 0.5f, 0.25f, true},       // the round bottom
        {Pranks::TearTexture(), 0.5f, 0.85f, true},       // the point
        {Pranks::TearTexture(), 0.12f, 0.85f, false},     // beside the point
        {Pranks::TearTexture(), 0.5f, 0.99f, false},
    };
    for (const Probe& p : probes) {
        const int x = int(p.u * float(p.tex->width())), y = int(p.v * float(p.tex->height()));
        const float a = p.tex->GetPixel(x, y).a;
        if (p.shown) EXPECT_GT(a, 0.5f) << p.tex->name << " " << p.u << "," << p.v;
        else EXPECT_LT(a, 0.05f) << p.tex->name << " " << p.u << "," << p.v;
    }
    EXPECT_EQ(Pranks::SlapMarkTexture()->wrapMode, TextureWrapMode::Clamp);
}

} // namespace
