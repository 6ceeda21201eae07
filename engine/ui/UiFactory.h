#pragma once
#include "engine/scene/GameObject.h"
#include "engine/ui/Font.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UiTypes.h"
#include <memory>
#include <string>

namespace eng {

class Button;
class Image;
class InputField;
class ScrollRect;
class Slider;
class Text;

// Ready-made controls in the toolkit's default look: rounded plates, white
// captions, soft tints. Positions are anchor rectangles in fractions of the
// parent with zero offsets.
namespace ui {

// A screen-space canvas scaling from a reference resolution (expand), with a raycaster.
GameObject* CreateCanvas(const std::string& name, Vec2 referenceResolution = {1280.f, 720.f}, int sortingOrder = 0);
// An event system with the standard input module (unless one exists: that one is returned).
GameObject* CreateEventSystem(const std::string& name = "EventSystem");

GameObject* CreateRect(Transform* parent, const std::string& name, float minX = 0, float minY = 0, float maxX = 1,
                       float maxY = 1);
void SetRect(GameObject* go, float minX, float minY, float maxX, float maxY);

// A plate of colour stretched over the parent; rounded corners when radius > 0.
Image* CreatePanel(Transform* parent, const Color& color, const std::string& name = "Panel", int radius = 0);
Text* CreateText(Transform* parent, const std::string& text, int size, const Color& color,
                 TextAnchor anchor = TextAnchor::MiddleCenter, std::shared_ptr<Font> font = nullptr,
                 const std::string& name = "Text");
// A rounded button with a centred white caption (best fit up to fontSize).
Button* CreateButton(Transform* parent, const std::string& name, const std::string& caption, const Color& color,
                     int fontSize = 24, std::shared_ptr<Font> font = nullptr);
Slider* CreateSlider(Transform* parent, const std::string& name, float minValue = 0, float maxValue = 1,
                     float value = 0.5f);
// A vertical scroll view: Viewport (masked) > Content (top-anchored), with an auto-hiding bar.
ScrollRect* CreateScrollView(Transform* parent, const std::string& name);
InputField* CreateInputField(Transform* parent, const std::string& name, const std::string& placeholder,
                             std::shared_ptr<Font> font = nullptr, int fontSize = 22);

// Colour moved toward another by t (all four channels).
Color Toward(const Color& a, const Color& b, float t);

} // namespace ui
} // namespace eng
