#pragma once
#include "engine/scene/Component.h"
#include <string>

namespace Tovrin {

// A lesson played with a game controller: while the lesson runs the buttons
// send the most used phrases (A "go", B "stop", X "back", the shoulders and the
// pad's sides "left" and "right") and Start pauses; the stick steers in the car
// as the arrow keys do. On the pause and result panels the focus ring takes
// over (A presses), and B does what Escape does there.
class GamepadCommands : public eng::Component {
public:
    // The phrase a button sends while the lesson runs ("" for none).
    static std::string PhraseFor(int padButton);
    void Update() override;
};

} // namespace Tovrin
