#pragma once
#include "engine/ui/Graphic.h"

namespace eng {

// The batched 2D GL renderer of the UI: three texture pages (the batch's sprite
// texture, the glyph atlas, the distance atlas), a program for each, quads from
// the mesh builder. Used only with a GL context.
class UiRenderer {
public:
    static void Draw(MeshBuilder& mb);
    static int lastDrawCalls; // one per run of quads on one page
    static int lastBatches;   // one per sprite texture change
};

} // namespace eng
