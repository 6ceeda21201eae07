/*
 * Gives the object a RectTransform, whose rectangle does the clipping.
 */
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"

namespace eng {

void RectMask2D::Awake() { gameObject()->GetOrAddComponent<RectTransform>(); }

} // namespace eng
