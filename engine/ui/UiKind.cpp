/*
 * Sorts a component into a set of UI flags by testing its class once per concrete type and
 * remembering the answer, which spares later calls the chain of dynamic casts.
 */
#include "engine/ui/UiKind.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RectMask2D.h"
#include <typeinfo>
#include <unordered_map>

namespace eng {

// c must not be null, since typeid reads the object. Flags combine, and a type matching none is
// stored as 0, so it is not tested again.
unsigned UiKindOf(const Component* c) {
    // Keyed by the type's identity: one executable, so one type_info per type.
    static std::unordered_map<const std::type_info*, unsigned> kinds;
    const std::type_info* t = &typeid(*c);
    auto it = kinds.find(t);
    if (it != kinds.end()) return it->second;
    unsigned k = 0;
    if (dynamic_cast<const RectTransform*>(c)) k |= UiRect;
    if (dynamic_cast<const CanvasGroup*>(c)) k |= UiGroup;
    if (dynamic_cast<const RectMask2D*>(c)) k |= UiMask;
    if (dynamic_cast<const Graphic*>(c)) k |= UiGraphic;
    if (dynamic_cast<const Outline*>(c)) k |= UiOutline;
    if (dynamic_cast<const Canvas*>(c)) k |= UiCanvas;
    if (dynamic_cast<const GraphicRaycaster*>(c)) k |= UiRaycaster;
    kinds.emplace(t, k);
    return k;
}

} // namespace eng
