#include "engine/ui/UiSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/UiRenderer.h"
#include "engine/platform/Input.h"

namespace eng {

Color UiSystem::background{0.35f, 0.55f, 0.80f, 1.f};

namespace {
MeshBuilder& Frame() {
    static MeshBuilder mb;
    return mb;
}

struct WalkState {
    float alpha;
    bool clipped;
    Rect clip;
    bool blocks;
};

void WalkNode(Transform* t, const RectLayout& parent, WalkState st, int& depth,
              const std::function<void(const UiVisit&)>& fn) {
    GameObject* go = t->gameObject();
    if (!go->activeSelf() || go->DestroyRequested()) return;
    RectLayout l = parent;
    RectTransform* rt = nullptr;
    CanvasGroup* group = nullptr;
    bool mask = false;
    std::vector<Graphic*> graphics;
    for (auto& c : go->Components()) {
        Component* comp = c.get();
        if (comp->DestroyRequested()) continue;
        if (!rt) rt = dynamic_cast<RectTransform*>(comp);
        if (auto* g = dynamic_cast<CanvasGroup*>(comp); g && g->enabled()) group = g;
        else if (auto* m = dynamic_cast<RectMask2D*>(comp); m && m->enabled()) mask = true;
        else if (auto* gr = dynamic_cast<Graphic*>(comp); gr && gr->enabled()) graphics.push_back(gr);
    }
    if (rt) l = rt->LayoutInParent(parent);
    if (group) {
        st.alpha = group->ignoreParentGroups ? group->alpha : st.alpha * group->alpha;
        st.blocks = group->ignoreParentGroups ? group->blocksRaycasts : (st.blocks && group->blocksRaycasts);
    }
    if (mask) {
        Vec2 a = l.world.Apply(l.rect.min()), b = l.world.Apply(l.rect.max());
        Rect r = Rect::MinMax(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
        st.clip = st.clipped ? st.clip.Intersect(r) : r;
        st.clipped = true;
    }
    for (Graphic* g : graphics) {
        UiVisit v;
        v.graphic = g;
        v.layout = l;
        v.alpha = st.alpha;
        v.clipped = st.clipped;
        v.clip = st.clip;
        v.blocksRaycasts = st.blocks;
        v.depth = depth++;
        fn(v);
    }
    // Copy: a handler may not change the hierarchy, but be safe with growth.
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
    added = true;
    Engine::AddSystem(&Instance());
}

void UiSystem::Walk(Canvas* canvas, const std::function<void(const UiVisit&)>& fn) {
    if (!canvas || !canvas->isActiveAndEnabled()) return;
    RectLayout root = canvas->RootLayout();
    Transform* t = canvas->transform();
    GameObject* go = canvas->gameObject();
    int depth = 0;
    WalkState st{1.f, false, Rect(), true};
    // The root object itself: its own graphics and groups, then its children.
    std::vector<Graphic*> graphics;
    for (auto& c : go->Components()) {
        if (c->DestroyRequested()) continue;
        if (auto* g = dynamic_cast<CanvasGroup*>(c.get()); g && g->enabled()) {
            st.alpha *= g->alpha;
            st.blocks = st.blocks && g->blocksRaycasts;
        } else if (auto* gr = dynamic_cast<Graphic*>(c.get()); gr && gr->enabled()) graphics.push_back(gr);
    }
    for (Graphic* g : graphics) {
        UiVisit v;
        v.graphic = g;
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
            if (mul.a <= 0.f) return;
            float pixelScale = std::sqrt(std::fabs(v.layout.world.Determinant()));
            g->PopulateMesh(mb, v.layout.rect, pixelScale);
            mb.Commit(v.layout.world, g->MainTexture(), mul, v.clipped ? &v.clip : nullptr, g->GetComponent<Outline>());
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
