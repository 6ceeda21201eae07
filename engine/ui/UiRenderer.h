#pragma once
#include "engine/ui/Graphic.h"

namespace eng {

// The batched 2D renderer of the UI: texture pages (the batch's sprite texture, the glyph
// atlas, the distance atlas, flat colour), a program for each, quads from the mesh builder.
// Used only with a GL context.
//
// The interface is its own engine system, not one of the world renderer's overlays:
// UiSystem (order 2000) calls Draw after the renderer (order 1000) has put the world and
// its overlays on the window, and before the frame is presented, so screenshots include
// it. It shares the engine's GL layer (engine/render/detail/GL.h) with the renderer for
// programs, textures, its layer's target and the screen-space state, and needs no world
// renderer: without one it clears the window to UiSystem::background itself.
//
// The interface is drawn into a layer of its own, kept from frame to frame in tiles: only
// tiles whose quads changed are drawn again, and the layer goes onto the window over the
// world each frame. Most of a HUD stands still, and a software rasteriser pays for every
// glyph and panel edge it draws.
class UiRenderer {
public:
    static void Draw(MeshBuilder& mb);
    static int lastDrawCalls;  // one per run of quads on one page (none for unchanged tiles)
    static int lastBatches;    // one per sprite texture change
    static int lastTilesDrawn; // layer tiles drawn again this frame
    static int lastTilesShown; // layer tiles with anything on them
    static bool useLayer;      // false: every quad straight onto the window each frame
    static constexpr int TileSize = 32;
};

} // namespace eng
