#pragma once
// Stand-in that sits ahead of the system's <GL/gl.h> for everything built on the engine.
#ifndef TOVRIN_ENGINE_BUILD
#error "<GL/gl.h> is the engine's own dependency: game and content code use the public engine headers instead"
#endif
#include_next <GL/gl.h>
