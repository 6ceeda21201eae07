/*
 * Holds the shared generator, built with a fixed seed on first use.
 */
#include "engine/core/Random.h"
namespace eng {
Random& Random::Global() {
    static Random r(20261224);
    return r;
}
} // namespace eng
