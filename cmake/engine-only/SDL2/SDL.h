#pragma once
// Stand-in that sits ahead of the system's <SDL2/SDL.h> for everything built on the engine.
#ifndef TOVRIN_ENGINE_BUILD
#error "<SDL2/SDL.h> is the engine's own dependency: game and content code use the public engine headers instead"
#endif
#include_next <SDL2/SDL.h>
