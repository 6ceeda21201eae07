#pragma once
// Stand-in that sits ahead of the system's <stb/stb_image_write.h> for everything built on the engine.
#ifndef TOVRIN_ENGINE_BUILD
#error "<stb/stb_image_write.h> is the engine's own dependency: game and content code use the public engine headers instead"
#endif
#include_next <stb/stb_image_write.h>
