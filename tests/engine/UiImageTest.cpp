/*
 * Checks the quads that images turn into, first by calling PopulateMesh and DrawnRect directly on
 * an Image with a chosen rect, then through UiSystem::BuildFrame on a real canvas. The direct
 * tests need no canvas and read mb.local, which they clear before reusing the builder so that
 * indices start at 0 again. The frame test reads finished vertices, four to a quad, after masks,
 * group alpha and outlines have been applied.
 */
#include "tests/engine/UiTestSupport.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/UiSystem.h"

using namespace eng;

namespace {

// Gives a quad as x, y, width and height, so the expected values below are sizes, not far corners.
Rect QuadRect(const LocalQuad& q) { return Rect::MinMax(q.p0.x, q.p0.y, q.p1.x, q.p1.y); }

TEST(UiImage, NineSliceKeepsCornersAndShrinksThemInSmallRects) {
    Image img;
    img.SetSprite(Sprite::RoundedRect(12), Image::Type::Sliced); // border 13 each side
    MeshBuilder mb;
    img.PopulateMesh(mb, Rect(0, 0, 200, 60), 1.f);
    ASSERT_EQ(mb.local.size(), 9u);
    EXPECT_EQ(QuadRect(mb.local[0]), Rect(0, 0, 13, 13));    // bottom-left corner at border size
    // Quads run row by row from the bottom left, so index 4 is the centre: 200 - 2 * 13 = 174 wide
    // and 60 - 2 * 13 = 34 high.
    EXPECT_EQ(QuadRect(mb.local[4]), Rect(13, 13, 174, 34)); // stretched centre
    EXPECT_EQ(QuadRect(mb.local[8]), Rect(187, 47, 13, 13)); // top-right corner
    // The middle is solid white in the sprite: drawn as flat colour, the rest sampled.
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(mb.local[i].page, i == 4 ? UiPage::Flat : UiPage::Sprite) << i;
    // Texture coordinates of a corner cover exactly the sprite's corner.
    const Sprite& sp = *img.sprite;
    EXPECT_EQ(mb.local[0].uv0, sp.Uv(0, 0));
    EXPECT_EQ(mb.local[0].uv1, sp.Uv(13.f / sp.rect.width, 13.f / sp.rect.height));

    mb.local.clear();
    img.PopulateMesh(mb, Rect(0, 0, 20, 100), 1.f); // narrower than both borders
    ASSERT_FALSE(mb.local.empty());
    // Two borders need 26 but only 20 is there, so the corners scale by 20 / 26 from 13 to 10. The
    // height takes the same factor although 100 would have room.
    EXPECT_NEAR(QuadRect(mb.local[0]).width, 10.f, 1e-4f);
    EXPECT_NEAR(QuadRect(mb.local[0]).height, 10.f, 1e-4f); // shrunk evenly: corners stay round

    mb.local.clear();
    img.fillCenter = false;
    img.PopulateMesh(mb, Rect(0, 0, 200, 60), 1.f);
    EXPECT_EQ(mb.local.size(), 8u);
}

TEST(UiImage, PreserveAspectAndFillAmount) {
    Image img;
    img.SetSprite(Sprite::Circle(), Image::Type::Simple);
    img.preserveAspect = true;
    // The square sprite fits as 100 x 100 and is centred along the longer side: (200 - 100) / 2 =
    // 50.
    EXPECT_EQ(img.DrawnRect(Rect(0, 0, 200, 100)), Rect(50, 0, 100, 100));
    EXPECT_EQ(img.DrawnRect(Rect(0, 0, 100, 300)), Rect(0, 100, 100, 100));

    Image bar;
    bar.type = Image::Type::Filled;
    bar.fillAmount = 0.3f;
    MeshBuilder mb;
    bar.PopulateMesh(mb, Rect(0, 0, 200, 20), 1.f);
    ASSERT_EQ(mb.local.size(), 1u);
    // 0.3 of the 200 width is 60; no sprite is needed for filling.
    EXPECT_NEAR(QuadRect(mb.local[0]).width, 60.f, 1e-4f);
    mb.local.clear();
    bar.fillMethod = Image::FillMethod::Vertical;
    bar.fillOrigin = 1; // from the top
    bar.fillAmount = 0.25f;
    bar.PopulateMesh(mb, Rect(0, 0, 200, 20), 1.f);
    // A quarter of 20 is 5, and filling from the top leaves it starting at y = 15.
    EXPECT_NEAR(QuadRect(mb.local[0]).y, 15.f, 1e-4f);
    mb.local.clear();
    bar.fillAmount = 0.f;
    bar.PopulateMesh(mb, Rect(0, 0, 200, 20), 1.f);
    // An empty bar gives no quad at all, not one of zero width.
    EXPECT_TRUE(mb.local.empty());
}

TEST_F(UiTest, FrameMeshClipsToMasksFadesWithGroupsAndDrawsOutlinesFirst) {
    GameObject* canvas = ui::CreateCanvas("Canvas"); // 1280 x 720 at scale 1
    GameObject* window = ui::CreateRect(canvas->transform(), "Window", 0.25f, 0.25f, 0.5f, 0.5f); // 320..640
    window->AddComponent<RectMask2D>();
    Image* img = ui::CreatePanel(window->transform(), Color(1, 0, 0, 1), "Wide");
    img->rectTransform()->SetAnchorRect(0.5f, 0, 1.5f, 1); // 480..800: clipped at 640
    const MeshBuilder& mb = UiSystem::BuildFrame();
    ASSERT_EQ(mb.quadCount(), 1);
    EXPECT_NEAR(mb.verts[0].x, 480.f, 1e-3f);
    // Vertex 2 is the corner opposite vertex 0, so its x is the clipped right edge: 640 and not
    // 800.
    EXPECT_NEAR(mb.verts[2].x, 640.f, 1e-3f);

    auto* group = window->AddComponent<CanvasGroup>();
    group->alpha = 0.5f;
    auto* o = img->gameObject()->AddComponent<Outline>();
    o->effectColor = Color(0, 0, 0, 1);
    const MeshBuilder& faded = UiSystem::BuildFrame();
    ASSERT_EQ(faded.quadCount(), 5); // four outline copies, then the image
    EXPECT_EQ(faded.verts[0].r, 0);
    // Vertex 16 is the first of the fifth quad (4 * 4), which is the red image drawn over its
    // black outlines.
    EXPECT_EQ(faded.verts[16].r, 255);
    // Half alpha is 127.5 of 255, so the tolerance of 1 allows either rounding.
    EXPECT_NEAR(faded.verts[16].a, 128, 1);
    EXPECT_EQ(faded.batches.size(), 1u);
    group->alpha = 0.f;
    // At zero alpha the image and its outlines are left out altogether, not drawn transparent.
    EXPECT_EQ(UiSystem::BuildFrame().quadCount(), 0);
}

} // namespace
