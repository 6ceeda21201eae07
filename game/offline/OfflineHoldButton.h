#pragma once
#include "engine/scene/Component.h"
#include "engine/ui/EventSystem.h"

namespace Tovrin {

// An on-screen driving button that counts while it is held: pointer down holds
// its flag, pointer up or sliding off releases it.
class OfflineHoldButton : public eng::Component,
                          public eng::IPointerDownHandler,
                          public eng::IPointerUpHandler,
                          public eng::IPointerExitHandler {
public:
    enum class Flag { Left = 0, Right = 1, Throttle = 2, Brake = 3 };
    Flag flag = Flag::Left;

    static const char* FlagName(Flag f);
    static void Set(Flag f, bool held);

    void OnPointerDown(eng::PointerEventData& e) override;
    void OnPointerUp(eng::PointerEventData& e) override;
    void OnPointerExit(eng::PointerEventData& e) override;
    void OnDisable() override;
};

} // namespace Tovrin
