#pragma once
// Stand-in that sits ahead of the system's <espeak-ng/speak_lib.h> for everything built on the engine.
#ifndef TOVRIN_ENGINE_BUILD
#error "<espeak-ng/speak_lib.h> is the engine's own dependency: game and content code use the public engine headers instead"
#endif
#include_next <espeak-ng/speak_lib.h>
