#pragma once
#include "engine/scene/Component.h"
#include "engine/ui/RectTransform.h"
#include <vector>

namespace eng {

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

// Root of a UI tree. Root canvases cover the screen (scaled by their
// CanvasScaler) and draw in sortingOrder over the 3D world; higher is in front.
// Camera and world modes are drawn as overlays too: the game's screens are all
// screen-space.
class Canvas : public Component {
public:
    Canvas() { frameCallbacks = false; }
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    bool overrideSorting = false;
    bool pixelPerfect = false;

    void Awake() override;
    void OnEnable() override;

    bool isRootCanvas() const;
    Canvas* rootCanvas() const;
    // Canvas units to screen pixels (from the CanvasScaler when there is one).
    float scaleFactor() const;
    void SetScaleFactor(float s) { scaleFactorValue = s; }
    // The root rectangle: the screen in canvas units, pivot in the middle.
    RectLayout RootLayout() const;
    RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
    // Creation order, the tie-break between equal sorting orders.
    uint64_t serial() const { return serialNo; }

    // Active root canvases, back to front.
    static std::vector<Canvas*> RootCanvasesBackToFront();

private:
    float scaleFactorValue = 1.f;
    uint64_t serialNo = 0;
};

} // namespace eng
