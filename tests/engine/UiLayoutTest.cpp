/*
 * Checks how UI rectangles are placed from anchors, pivots and offsets, and how a canvas scale
 * follows from the screen size. The first two tests use a canvas without a scaler, so expected
 * values are plain pixels on the fixture's 1280 x 720 screen, with y growing upward. The third
 * resizes the screen under a scaled canvas and reads the layout back, while the last asks a scaler
 * for its factor directly. Rectangles are read right after a field or the screen size is set, with
 * no frame run in between.
 */
#include "tests/engine/UiTestSupport.h"
#include "engine/ui/CanvasScaler.h"

using namespace eng;

namespace {

// One placement: inputs copied onto a RectTransform and the rectangle they must give. size is
// added to the span between the anchors: the band spans x 320 to 960, so it is 640 - 20 = 620
// wide. pos shifts the pivot from its own point in that span: the band's top-left pivot lands at
// (325, 715), and 715 - 350 = 365 is the bottom edge.
struct AnchorCase {
    const char* what;
    Vec2 aMin, aMax, pivot, pos, size;
    Rect expected; // screen pixels
};

TEST_F(UiTest, AnchorsPivotAndOffsetsPlaceRectangles) {
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>(); // no scaler: one unit per pixel
    const AnchorCase cases[] = {
        {"centred point anchor", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {540, 310, 200, 100}},
        {"corner anchor, pivot at corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 40}, {10, 20, 50, 40}},
        {"top-right anchor, pivot top-right", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {1170, 660, 100, 50}},
        {"stretched with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}, {20, 10, 1240, 700}},
        {"band across the top", {0.25f, 0.5f}, {0.75f, 1}, {0, 1}, {5, -5}, {-20, -10}, {325, 365, 620, 350}},
        {"fractions, zero offsets",
         {0.06f, 0.1f},
         {0.49f, 0.63f},
         {0.5f, 0.5f},
         {0, 0},
         {0, 0},
         {76.8f, 72, 550.4f, 381.6f}},
    };
    for (const auto& c : cases) {
        GameObject* go = GameObject::Create(c.what, canvas->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchorMin = c.aMin;
        rt->anchorMax = c.aMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.pos;
        rt->sizeDelta = c.size;
        Rect r = rt->WorldRect();
        EXPECT_NEAR(r.x, c.expected.x, 0.01f) << c.what;
        EXPECT_NEAR(r.y, c.expected.y, 0.01f) << c.what;
        EXPECT_NEAR(r.width, c.expected.width, 0.01f) << c.what;
        EXPECT_NEAR(r.height, c.expected.height, 0.01f) << c.what;
    }
}

TEST_F(UiTest, OffsetsMoveOneEdgeAndNestedRectsFollowParents) {
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* panel = GameObject::Create("Panel", canvas->transform());
    auto* p = panel->AddComponent<RectTransform>();
    p->SetAnchorRect(0.5f, 0.5f, 1, 1); // (640,360)-(1280,720)
    p->SetOffsetMin(Vec2(10, 20));
    p->SetOffsetMax(Vec2(-30, -40));
    EXPECT_EQ(p->offsetMin(), Vec2(10, 20));
    EXPECT_EQ(p->offsetMax(), Vec2(-30, -40));
    Rect pr = p->WorldRect();
    // The offsets add to the anchor corners: 640 + 10, 360 + 20, 1280 - 30 and 720 - 40.
    EXPECT_NEAR(pr.x, 650, 1e-3f);
    EXPECT_NEAR(pr.y, 380, 1e-3f);
    EXPECT_NEAR(pr.xMax(), 1250, 1e-3f);
    EXPECT_NEAR(pr.yMax(), 680, 1e-3f);
    // Moving the min edge again leaves the max edge where it was.
    p->SetOffsetMin(Vec2(0, 0));
    EXPECT_NEAR(p->WorldRect().xMax(), 1250, 1e-3f);
    EXPECT_NEAR(p->WorldRect().x, 640, 1e-3f);

    GameObject* child = GameObject::Create("Child", panel->transform());
    auto* c = child->AddComponent<RectTransform>();
    c->SetAnchorRect(0, 0, 0.5f, 0.5f);
    // The panel is now 610 x 320 from (640, 360), and the child takes its lower-left quarter.
    Rect cr = c->WorldRect();
    EXPECT_NEAR(cr.x, 640, 1e-3f);
    EXPECT_NEAR(cr.width, 305, 1e-3f);
    EXPECT_NEAR(cr.height, 160, 1e-3f);

    // Rotation about the view axis and scale come from the Transform.
    child->transform()->SetLocalEulerAngles(Vec3(0, 0, 90));
    child->transform()->SetLocalScale(Vec3(2, 2, 1));
    // The quarter turn swaps the sides and the scale doubles them, so 305 x 160 becomes 320 x 610
    // about the same centre.
    Rect rr = c->WorldRect();
    EXPECT_NEAR(rr.width, 320, 0.01f);
    EXPECT_NEAR(rr.height, 610, 0.01f);
    EXPECT_NEAR(rr.center().x, cr.center().x, 0.01f);
    Vec2 local;
    ASSERT_TRUE(c->ScreenPointToLocalPoint(rr.center() + Vec2(0, 100), local));
    EXPECT_NEAR(local.x, 50, 0.01f); // up on screen is +x locally after a quarter turn at scale 2
    EXPECT_NEAR(local.y, 0, 0.01f);
}

struct ScalerCase {
    int w, h;
    float scale;
};

TEST_F(UiTest, ScalerExpandsFromReferenceResolution) {
    GameObject* canvas = ui::CreateCanvas("Canvas", {1280, 720});
    GameObject* button = ui::CreateRect(canvas->transform(), "start", 0.64f, 0.25f, 0.94f, 0.36f);
    GameObject* fixed = ui::CreateRect(canvas->transform(), "fixed", 0.5f, 0.5f, 0.5f, 0.5f);
    fixed->GetComponent<RectTransform>()->sizeDelta = Vec2(300, 100);
    // The factor is the smaller of the two axis ratios: 720 x 1280 gives min(0.5625, 1.78) and
    // 2560 x 1080 gives min(2, 1.5).
    const ScalerCase cases[] = {{1280, 720, 1.f}, {1920, 1080, 1.5f}, {720, 1280, 0.5625f}, {2560, 1080, 1.5f}};
    for (const auto& c : cases) {
        Screen::SetSize(c.w, c.h);
        Canvas* cv = canvas->GetComponent<Canvas>();
        EXPECT_NEAR(cv->scaleFactor(), c.scale, 1e-4f) << c.w << "x" << c.h;
        // The whole reference area stays on screen: the canvas grows along the longer side.
        Rect root = cv->rectTransform()->rect();
        // At 2560 x 1080 the root is about 1706.7 x 720 units. The slack absorbs rounding on the
        // side that equals the reference.
        EXPECT_GE(root.width + 1e-3f, 1280.f);
        EXPECT_GE(root.height + 1e-3f, 720.f);
        EXPECT_NEAR(root.width * c.scale, float(c.w), 0.01f);
        // Fractional rectangles follow the screen; fixed sizes follow the scale.
        Rect b = button->GetComponent<RectTransform>()->WorldRect();
        EXPECT_NEAR(b.x, 0.64f * c.w, 0.01f);
        EXPECT_NEAR(b.yMax(), 0.36f * c.h, 0.01f);
        Rect f = fixed->GetComponent<RectTransform>()->WorldRect();
        EXPECT_NEAR(f.width, 300 * c.scale, 0.01f);
        EXPECT_NEAR(f.center().x, c.w * 0.5f, 0.01f);
    }
}

TEST_F(UiTest, ScalerMatchAndShrinkModes) {
    // A bare scaler is enough here, since ScaleFor takes the screen size as its argument.
    CanvasScaler s;
    s.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    s.referenceResolution = {800, 600};
    s.screenMatchMode = CanvasScaler::ScreenMatchMode::Shrink;
    // Shrink takes the larger ratio: max(1600 / 800, 900 / 600) = 2.
    EXPECT_NEAR(s.ScaleFor({1600, 900}), 2.f, 1e-5f);
    s.screenMatchMode = CanvasScaler::ScreenMatchMode::MatchWidthOrHeight;
    // 0 follows the width ratio, 2, and 1 follows the height ratio, 1.5.
    s.matchWidthOrHeight = 0;
    EXPECT_NEAR(s.ScaleFor({1600, 900}), 2.f, 1e-5f);
    s.matchWidthOrHeight = 1;
    EXPECT_NEAR(s.ScaleFor({1600, 900}), 1.5f, 1e-5f);
    // Halfway gives sqrt(2 * 1.5), about 1.732; a plain average would give 1.75 and fail.
    s.matchWidthOrHeight = 0.5f;
    EXPECT_NEAR(s.ScaleFor({1600, 900}), std::sqrt(3.f), 1e-4f); // geometric mean
    s.uiScaleMode = CanvasScaler::ScaleMode::ConstantPixelSize;
    s.scaleFactor = 1.25f;
    EXPECT_NEAR(s.ScaleFor({1600, 900}), 1.25f, 1e-6f);
}

} // namespace
