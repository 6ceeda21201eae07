#pragma once
// Included first by every header under a detail/ folder: those headers are the engine's
// own plumbing, and only the engine's sources (built with TOVRIN_ENGINE_BUILD) may use them.
#ifndef TOVRIN_ENGINE_BUILD
#error "engine-internal header: game and content code use the public engine headers instead"
#endif
