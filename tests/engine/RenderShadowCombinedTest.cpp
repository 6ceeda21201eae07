// The receivers read one shadow map: the still casters' map with the movers drawn over it.
// A mover's shadow must look as it would in the still map, still shadows must stay exactly as
// they are where the movers' texels begin and end, and texels a mover leaves must go back to
// the still map's.
#include "tests/TestSupport.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "tests/engine/SunScene.h"
#include <cstdlib>

using namespace eng;

namespace {

class ShadowCombined_ : public WindowTest {
protected:
    // A tower whose shadow runs along +z and a floating box (the would-be mover) whose shadow
    // lands across the tower's, so that the still shadow crosses the edges of the texels the
    // mover is drawn into.
    void SetUp() override {
        WindowTest::SetUp();
        if (!Ready()) return;
        sunscene::Ground(30);
        sunscene::Sun(45); // shining towards +z, downwards
        GameObject* tower = Primitives::Create(PrimitiveType::Cube);
        tower->transform()->SetPosition(Vec3(0, 2, 0));
        tower->transform()->SetLocalScale(Vec3(1, 4, 1));
        tower->GetComponent<MeshRenderer>()->SetSharedMaterial(sunscene::Matte(Color(0.5f, 0.5f, 0.5f)));
        box = Primitives::Create(PrimitiveType::Cube);
        box->transform()->SetPosition(spot);
        box->GetComponent<MeshRenderer>()->SetSharedMaterial(sunscene::Matte(Color(0.6f, 0.4f, 0.3f)));
        cam = sunscene::View(160, 120, Vec3(3, 7, 12), Vec3(0, 0, 3.5f));
    }
    std::vector<uint8_t> Picture() {
        std::vector<uint8_t> px;
        EXPECT_TRUE(cam->Render());
        EXPECT_TRUE(cam->targetTexture->ReadPixels(px));
        return px;
    }
    // Pixels whose colour differs by more than a step of rounding.
    static int Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        EXPECT_EQ(a.size(), b.size());
        int n = 0;
        for (size_t i = 0; i + 3 < std::min(a.size(), b.size()); i += 4)
            for (size_t k = 0; k < 3; ++k)
                if (std::abs(int(a[i + k]) - int(b[i + k])) > 2) {
                    ++n;
                    break;
                }
        return n;
    }
    // Starts the box moving and brings it back to spot: a mover from then on.
    void MakeMover() {
        box->transform()->SetPosition(spot + Vec3(0.3f, 0, 0));
        ASSERT_TRUE(cam->Render());
        box->transform()->SetPosition(spot);
    }
    const Vec3 spot{0.3f, 1.5f, 3.f};
    GameObject* box = nullptr;
    Camera* cam = nullptr;
};

TEST_F(ShadowCombined_, AMoversShadowOverAStillOneMatchesTheAllStillPicture) {
    if (!Ready()) return;
    box->SetActive(false);
    const std::vector<uint8_t> towerOnly = Picture();
    box->SetActive(true);
    const std::vector<uint8_t> allStill = Picture(); // first seen: still
    EXPECT_EQ(Graphics::stats().movingCasters, 0);
    // The box's shadow is there to compare (and its own pixels).
    ASSERT_GT(Differing(towerOnly, allStill), 200);
    MakeMover();
    const std::vector<uint8_t> moving = Picture();
    EXPECT_EQ(Graphics::stats().movingCasters, 1);
    // Same texels, same depths: the same picture, with no seam where the mover's texels end.
    EXPECT_LE(Differing(allStill, moving), 3);
}

TEST_F(ShadowCombined_, TexelsAMoverLeavesGoBackToTheStillMaps) {
    if (!Ready()) return;
    box->SetActive(false);
    const std::vector<uint8_t> towerOnly = Picture();
    box->SetActive(true);
    Picture(); // first seen: still
    MakeMover();
    ASSERT_GT(Differing(towerOnly, Picture()), 200);
    EXPECT_EQ(Graphics::stats().movingCasters, 1);
    // Off behind the camera, still in the shadow box and still drawn: the ground where its
    // shadow was shows the tower's shadow alone, frame after frame.
    for (float z : {20.f, 21.f}) {
        box->transform()->SetPosition(Vec3(0.3f, 1.5f, z));
        EXPECT_LE(Differing(towerOnly, Picture()), 3) << "box at z " << z;
        EXPECT_EQ(Graphics::stats().movingCasters, 1);
    }
    // And back over the tower's shadow: cast again.
    box->transform()->SetPosition(spot);
    EXPECT_GT(Differing(towerOnly, Picture()), 200);
}

} // namespace
