/*
 * Collects the graphics of a root canvas that lie under a screen point. It walks the canvas
 * through UiSystem, takes the point into each graphic's own units and lets HitTest decide.
 */
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiSystem.h"
#include <algorithm>

namespace eng {

void GraphicRaycaster::Raycast(const Vec2& screen, std::vector<UiRaycastResult>& out) const {
    Canvas* canvas = GetComponent<Canvas>();
    if (!canvas || !canvas->isRootCanvas()) return;
    size_t first = out.size();
    UiSystem::Walk(canvas, [&](const UiVisit& v) {
        Graphic* g = v.graphic;
        if (!g->raycastTarget || !v.blocksRaycasts) return;
        if (v.clipped && !v.clip.Contains(screen)) return;
        float det = v.layout.world.Determinant();
        // A graphic scaled to nothing has no inverse to map the point with.
        if (std::fabs(det) < 1e-12f) return;
        if (ignoreReversedGraphics && det < 0) return;
        Vec2 local = v.layout.world.Inverse().Apply(screen);
        if (!g->HitTest(local, v.layout.rect)) return;
        UiRaycastResult r;
        r.graphic = g;
        r.gameObject = g->gameObject();
        r.sortingOrder = canvas->sortingOrder;
        r.canvasSerial = canvas->serial();
        r.depth = v.depth;
        out.push_back(r);
    });
    // Reverses only this call's results; entries already in out keep their places.
    std::reverse(out.begin() + first, out.end());
}

} // namespace eng
