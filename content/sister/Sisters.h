#pragma once
// The ten sisters of the garage, in order, each built from the character kit.
#include "game/sister/GirlCatalog.h"

namespace Tovrin {

const GirlCatalog& SisterCatalog();

} // namespace Tovrin
