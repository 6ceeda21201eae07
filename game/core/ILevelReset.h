#pragma once

namespace Tovrin {

// A lesson object that goes back to its start state whenever a lesson starts.
// The lesson controller finds these under the lesson's root (inactive ones too).
class ILevelReset {
public:
    virtual ~ILevelReset() = default;
    virtual void ResetState() = 0;
};

} // namespace Tovrin
