#pragma once
#include "engine/scene/Engine.h"
#include "engine/scene/SceneSetting.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include <functional>

namespace eng {

class Canvas;
class Outline;

// One graphic met while walking a canvas, with everything its parents add.
struct UiVisit {
    Graphic* graphic = nullptr;
    Outline* outline = nullptr; // on the graphic's object
    RectLayout layout;
    float alpha = 1.f; // canvas groups multiplied down
    bool clipped = false;
    Rect clip; // screen pixels, when clipped
    bool blocksRaycasts = true;
    int depth = 0; // draw order within the canvas
};

// The UI's place in the frame: input events before Update, drawing after the
// world (order 2000). Started by the first canvas, graphic or event system.
class UiSystem : public ISystem {
public:
    static UiSystem& Instance();
    static void Ensure();

    int Order() const override { return 2000; }
    void BeforeUpdate() override;
    void Render() override;

    // Visits the enabled graphics of an active canvas in draw order.
    static void Walk(Canvas* canvas, const std::function<void(const UiVisit&)>& fn);
    // Builds this frame's vertices for every canvas without touching GL.
    static MeshBuilder& BuildFrame();
    static const MeshBuilder& LastFrame();

    // Clear colour used when no world renderer drew this frame; a scene's own
    // colour lasts until it unloads.
    static SceneSetting<Color> background;
};

} // namespace eng
