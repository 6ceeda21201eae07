#pragma once
// Stand-in that sits ahead of the system's <sqlite3.h> for everything built on the engine.
#ifndef TOVRIN_ENGINE_BUILD
#error "<sqlite3.h> is the engine's own dependency: game and content code use the public engine headers instead"
#endif
#include_next <sqlite3.h>
