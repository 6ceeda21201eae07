#pragma once
// Types of a structured command path. The interpreter works on phrases alone;
// nothing produces or consumes these yet.
#include "game/car/SisterCar.h"
#include <string>

namespace Tovrin {

enum class ChatKind {
    None = 0,
    Hello = 1,
    Mom = 2,
    Praise = 3,
    Insult = 4,
    Sorry = 5,
    Wrong = 6,
    Question = 7,
    Panic = 8
};

struct DriveOrder {
    std::string text;
    Gear gear = Gear::None;
    SpeedKind speed = SpeedKind::None;
    SteerKind steer = SteerKind::None;
    int side = 0;
    float amount = 0.f;
    bool hold = false;
    bool more = false;
    bool seatbelt = false;
    bool engineOn = false;
    bool engineOff = false;
    bool restart = false;
    bool keepDirection = false;
    bool go = false;
    ChatKind chat = ChatKind::None;
};

class CommandParser {};
class CommandSplitter {};

} // namespace Tovrin
