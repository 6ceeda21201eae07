#pragma once
// What the sister's makeup routine asks of the models it borrows. The character
// kit puts a component implementing it on every sister model it builds, next to
// her rig:
//
//   class BeautyTools : public eng::Component, public Tovrin::IMakeupTools { ... };
//
// SisterMakeup finds it on her model unless one was assigned; without one the
// tools stay plain shapes.
namespace eng {
class GameObject;
}

namespace Tovrin {

class IMakeupTools {
public:
    virtual ~IMakeupTools() = default;
    // Adds the details that make tool `kind` (SisterMakeup::Tools) read as what it
    // is (a cap, bristles, a handle) under the tool object, in its own space.
    virtual void Dress(int kind, eng::GameObject* tool) = 0;
};

} // namespace Tovrin
