#pragma once
// Components and game objects share one header: each needs the other complete.
#include "engine/scene/GameObject.h"
