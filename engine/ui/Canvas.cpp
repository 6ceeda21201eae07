/*
 * Keeps a registry of canvases that have woken and works out how root canvases cover the screen
 * and in what order they draw. Scale flows from the topmost canvas down: nested ones ask their
 * root, which asks an enabled CanvasScaler or falls back to its own value.
 */
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/UiSystem.h"
#include "engine/platform/Input.h"
#include "engine/scene/Scene.h"
#include <algorithm>

namespace eng {

namespace {
uint64_t gCanvasSerial = 0;
// Every canvas that woke, so the frame need not search all components for them.
std::vector<Ref<Canvas>>& Registry() {
    static std::vector<Ref<Canvas>> v;
    return v;
}
} // namespace

void Canvas::Awake() {
    serialNo = ++gCanvasSerial;
    Registry().push_back(this);
    gameObject()->GetOrAddComponent<RectTransform>();
}

void Canvas::OnEnable() { UiSystem::Ensure(); }

// Goes on past the first match, so the last one found is the topmost.
Canvas* Canvas::rootCanvas() const {
    Canvas* found = nullptr;
    for (Transform* t = transform(); t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>()) found = c;
    return found;
}

bool Canvas::isRootCanvas() const {
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (t->gameObject()->GetComponent<Canvas>()) return false;
    return true;
}

float Canvas::scaleFactor() const {
    if (!isRootCanvas()) {
        Canvas* r = rootCanvas();
        return r && r != this ? r->scaleFactor() : scaleFactorValue;
    }
    if (auto* s = GetComponent<CanvasScaler>(); s && s->enabled())
        return s->ScaleFor(Vec2(float(Screen::width()), float(Screen::height())));
    return scaleFactorValue > 0 ? scaleFactorValue : 1.f;
}

RectLayout Canvas::RootLayout() const {
    float s = scaleFactor();
    float w = float(Screen::width()), h = float(Screen::height());
    RectLayout l;
    // A 1920 by 1080 screen at scale 2 gives a rect 960 by 540 units around the origin.
    l.rect = Rect(-w / s * 0.5f, -h / s * 0.5f, w / s, h / s);
    l.world = Affine2{s, 0, 0, s, w * 0.5f, h * 0.5f};
    // Keep the stored rect in step so code reading sizeDelta sees the screen.
    if (auto* rt = GetComponent<RectTransform>()) {
        rt->anchorMin = rt->anchorMax = Vec2(0.f);
        rt->pivot = Vec2(0.5f);
        rt->sizeDelta = Vec2(w / s, h / s);
        // With anchors at zero and a centred pivot, half the size puts the rect's corner at the
        // origin.
        rt->anchoredPosition = Vec2(w / s * 0.5f, h / s * 0.5f);
    }
    return l;
}

std::vector<Canvas*> Canvas::RootCanvasesBackToFront() {
    std::vector<Canvas*> out;
    auto& reg = Registry();
    // Dead handles go first, since the loop below uses each canvas without a null check. Disabled
    // canvases stay registered and are only filtered out.
    reg.erase(std::remove_if(reg.begin(), reg.end(), [](const Ref<Canvas>& r) { return !r; }), reg.end());
    for (auto& r : reg) {
        Canvas* c = r.Get();
        if (c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
    }
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        // The later canvas lands further back in the list and so in front on screen.
        return a->serial() < b->serial();
    });
    return out;
}

} // namespace eng
