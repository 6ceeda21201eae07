#pragma once
// Shared numbers of the lesson scene's layout (metres; Y up, Z north, X east).
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include <vector>

namespace Tovrin {

class LevelManager;
struct LevelDef;

namespace Env {

// Streets are 10 m wide with 3 m pavements. Lane centres are 2.5 m from the
// street's centre line; traffic drives on the right.
constexpr float StreetWidth = 10.f;
constexpr float Pave = 3.f;
constexpr float LaneOffset = 2.5f;

// North-south streets (centre x) and east-west streets (centre z).
constexpr float V1 = 5.f, V2 = 40.f, V3 = 72.f;
constexpr float H1 = 20.f, H2 = 78.f, H3 = 133.f;

// The training yard west of the streets: five side-by-side strips.
constexpr float YardWest = -76.f, YardEast = -4.f;
constexpr float YardSouth = 12.f, YardNorth = 140.f;
constexpr float StripWidth = 14.f;
inline float Strip(int i) { return -68.f + StripWidth * float(i); } // centre x of strip 0..4

} // namespace Env

// The city's root objects, for later looks (jungle, night) that hide or recolour them.
class CityMap : public eng::Component {
public:
    eng::Ref<eng::Transform> city;
    std::vector<eng::Ref<eng::GameObject>> buildings;
};

// Builds the town under root and lists its buildings.
void BuildCity(eng::Transform* root, CityMap* map);
// Builds lesson i under its own root and fills its record.
void BuildLesson(int index, eng::Transform* lessonsRoot, LevelDef& def);

} // namespace Tovrin
