// Game code reaching into the engine's plumbing: must not build.
#include "engine/physics/detail/PhysicsWorld.h"
