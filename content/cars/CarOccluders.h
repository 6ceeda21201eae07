#pragma once
// Solid boxes inside a car's body for the occlusion buffer: from the passenger seat the
// dashboard, the doors, the floor and the roof hide most of the picture, and the town behind
// them need not be drawn. They ride with the body wherever it drives.
#include "engine/render/Mesh.h"
#include <vector>

namespace eng {
class GameObject;
}

namespace Tovrin {

// The measures of a body the boxes are placed from (model space: origin on the ground, nose
// along +Z), as the car models build it.
struct BodyMeasures {
    float length, width;
    float bottom, sill, belt, roof; // underside, door sill, window line, roof top
    float cabinBack, cabinFront;    // z of the glass at the belt line
    float topX, leanFront, leanBack;
    float rearTop;    // the deck behind the cabin
    float radius;     // body corner rounding
    float dashZ;      // the dashboard's face towards the cabin
    float noseDrop;   // how far the hood falls at the very front
    bool domedRoof;   // a round roof instead of the flat panel
    bool tail = true; // a closed tail behind the cabin (a pickup has a load bed there)
};

// The boxes, each wholly inside a closed solid piece of the body (never where glass is).
std::vector<eng::Bounds> BodyOccluderBoxes(const BodyMeasures& m);
// Adds them to the body's object (the one whose renderer draws the body).
void AddBodyOccluders(eng::GameObject* body, const BodyMeasures& m);

} // namespace Tovrin
