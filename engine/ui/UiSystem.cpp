/*
 * Turns the scene's canvases into one mesh each frame and hands it to UiRenderer. Walk goes
 * through a canvas depth first, passing layout, opacity, clipping and raycast blocking from parent
 * to child, and calls back for each graphic. The order of the calls is the drawing order, later
 * over earlier. BuildFrame uses the walk to fill a shared mesh builder, which LastFrame exposes
 * until the next build overwrites it.
 */
#include "engine/ui/UiSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/UiKind.h"
#include "engine/ui/UiRenderer.h"
#include "engine/platform/Input.h"

namespace eng {

SceneSetting<Color> UiSystem::background{Color{0.35f, 0.55f, 0.80f, 1.f}};

namespace {
MeshBuilder& Frame() {
    static MeshBuilder mb;
    return mb;
}

// What a node inherits. It is passed by value, so a group or mask affects its own object and
// descendants but not its siblings. The clip rectangle means something only while clipped is set.
struct WalkState {
    float alpha;
    bool clipped;
    Rect clip;
    bool blocks;
};

// Depth is shared by reference, so numbering runs on through the whole canvas.
void WalkNode(Transform* t, const RectLayout& parent, WalkState st, int& depth,
              const std::function<void(const UiVisit&)>& fn) {
    GameObject* go = t->gameObject();
    // Returning here leaves out the whole subtree, not just this object.
    if (!go->activeSelf() || go->DestroyRequested()) return;
    RectLayout l = parent;
    RectTransform* rt = nullptr;
    CanvasGroup* group = nullptr;
    Outline* outline = nullptr;
    bool mask = false;
    Graphic* graphics[4];
    int graphicCount = 0;
    for (auto& c : go->Components()) {
        Component* comp = c.get();
        unsigned kind = UiKindOf(comp);
        if (!kind || comp->DestroyRequested()) continue;
        // The first rect transform counts, even when disabled; for groups and outlines the last
        // enabled one does.
        if ((kind & UiRect) && !rt) rt = static_cast<RectTransform*>(comp);
        if ((kind & UiGroup) && comp->enabled()) group = static_cast<CanvasGroup*>(comp);
        if ((kind & UiMask) && comp->enabled()) mask = true;
        if ((kind & UiOutline) && comp->enabled()) outline = static_cast<Outline*>(comp);
        if ((kind & UiGraphic) && comp->enabled() && graphicCount < 4)
            graphics[graphicCount++] = static_cast<Graphic*>(comp);
    }
    // An object without a rect transform passes its parent's layout on to its children.
    if (rt) l = rt->LayoutInParent(parent);
    if (group) {
        // Under a parent at 0.5, a group at 0.5 gives 0.25, or 0.5 if it ignores its parents.
        st.alpha = group->ignoreParentGroups ? group->alpha : st.alpha * group->alpha;
        st.blocks = group->ignoreParentGroups ? group->blocksRaycasts : (st.blocks && group->blocksRaycasts);
    }
    if (mask) {
        // Taking the minimum and maximum puts the corners in order where the transform mirrors an
        // axis.
        Vec2 a = l.world.Apply(l.rect.min()), b = l.world.Apply(l.rect.max());
        Rect r = Rect::MinMax(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
        // A nested mask can only narrow the area. It is set before the visits below, so it clips
        // the object's own graphics too.
        st.clip = st.clipped ? st.clip.Intersect(r) : r;
        st.clipped = true;
    }
    // Visited after all components are read, so a group or outline listed behind a graphic still
    // applies, and before the children, which therefore draw on top.
    for (int i = 0; i < graphicCount; ++i) {
        UiVisit v;
        v.graphic = graphics[i];
        v.outline = outline;
        v.layout = l;
        v.alpha = st.alpha;
        v.clipped = st.clipped;
        v.clip = st.clip;
        v.blocksRaycasts = st.blocks;
        v.depth = depth++;
        fn(v);
    }
    const auto& kids = t->Children();
    for (size_t i = 0; i < kids.size(); ++i) WalkNode(kids[i], l, st, depth, fn);
}
} // namespace

UiSystem& UiSystem::Instance() {
    static UiSystem s;
    return s;
}

void UiSystem::Ensure() {
    static bool added = false;
    if (added) return;
    // Set before the call, so the system is added once however often this runs.
    added = true;
    Engine::AddSystem(&Instance());
}

void UiSystem::Walk(Canvas* canvas, const std::function<void(const UiVisit&)>& fn) {
    if (!canvas || !canvas->isActiveAndEnabled()) return;
    RectLayout root = canvas->RootLayout();
    Transform* t = canvas->transform();
    GameObject* go = canvas->gameObject();
    int depth = 0;
    // Full opacity, no clipping and raycasts blocked, until a group or mask changes it.
    WalkState st{1.f, false, Rect(), true};
    // The root object itself: its own graphics and groups, then its children.
    std::vector<Graphic*> graphics;
    Outline* outline = nullptr;
    for (auto& c : go->Components()) {
        unsigned kind = UiKindOf(c.get());
        if (!kind || c->DestroyRequested() || !c->enabled()) continue;
        if (kind & UiGroup) {
            auto* g = static_cast<CanvasGroup*>(c.get());
            st.alpha *= g->alpha;
            st.blocks = st.blocks && g->blocksRaycasts;
        }
        if (kind & UiOutline) outline = static_cast<Outline*>(c.get());
        if (kind & UiGraphic) graphics.push_back(static_cast<Graphic*>(c.get()));
    }
    // As in WalkNode, the graphics wait until each group and outline on the object has been seen.
    for (Graphic* g : graphics) {
        UiVisit v;
        v.graphic = g;
        v.outline = outline;
        v.layout = root;
        v.alpha = st.alpha;
        v.blocksRaycasts = st.blocks;
        v.depth = depth++;
        fn(v);
    }
    for (Transform* child : t->Children()) WalkNode(child, root, st, depth, fn);
}

MeshBuilder& UiSystem::BuildFrame() {
    MeshBuilder& mb = Frame();
    mb.Clear();
    for (Canvas* c : Canvas::RootCanvasesBackToFront()) {
        Walk(c, [&](const UiVisit& v) {
            Graphic* g = v.graphic;
            Color tint = g->CurrentTint();
            Color mul(tint.r, tint.g, tint.b, tint.a * v.alpha);
            // Fully transparent graphics add no quads at all.
            if (mul.a <= 0.f) return;
            // The determinant is an area factor: a scale of 2 on both axes gives 4, whose root is
            // 2. The absolute value allows for mirrored layouts.
            float pixelScale = std::sqrt(std::fabs(v.layout.world.Determinant()));
            g->PopulateMesh(mb, v.layout.rect, pixelScale);
            // Commit finishes what PopulateMesh has just added, so the two calls must stay paired
            // in this order; a null clip means unclipped.
            mb.Commit(v.layout.world, g->MainTexture(), mul, v.clipped ? &v.clip : nullptr, v.outline);
        });
    }
    return mb;
}

const MeshBuilder& UiSystem::LastFrame() { return Frame(); }

void UiSystem::BeforeUpdate() {
    if (EventSystem* es = EventSystem::current()) es->Process();
}

void UiSystem::Render() {
    MeshBuilder& mb = BuildFrame();
    UiRenderer::Draw(mb);
}

} // namespace eng
