// Game code using Bullet instead of engine/physics/Physics.h: must not build.
#include <btBulletDynamicsCommon.h>
