// Game code talking to SDL itself instead of the engine's platform layer: must not build.
#include <SDL.h>
