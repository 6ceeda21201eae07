#pragma once

namespace Tovrin {

class Goal;

// Dresses a finish gate with a simple green arch: two posts and a top bar.
class FinishArch {
public:
    static constexpr const char* ArchName = "Offline finish arch";
    // Does nothing when the gate already has its arch.
    static void Dress(Goal* goal);
};

} // namespace Tovrin
