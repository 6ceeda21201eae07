#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include <functional>
#include <string>

namespace eng {
class Button;
class Canvas;
class Text;
class Transform;
} // namespace eng

namespace Tovrin {

class LevelManager;
class Wardrobe;
struct GirlStyle;

// A small feature layer on the menu and on the lesson controller: a code-built
// popup layer (a mode and map chooser, a wardrobe for the selected sister) and,
// during a lesson, an opening toast for each lesson, headlights on the car, a
// burst and a camera shake when the lesson ends, and its own buttons locked
// once the lesson is over (they work while it runs or stands paused; the pause
// panel opens the wardrobe popup, and the popup closes when the pause ends).
class OfflineFeatures : public eng::Component {
public:
    eng::Ref<LevelManager> game;
    eng::Ref<eng::Canvas> canvas;
    eng::Ref<eng::GameObject> popup;
    int lastState = 0;
    int lastLevel = -1;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    static eng::Text* Label(eng::Transform* parent, const std::string& text, float minX, float minY, float maxX,
                            float maxY, int size);
    static eng::Button* AddButton(eng::Transform* parent, const std::string& text, float minX, float minY, float maxX,
                                  float maxY, std::function<void()> action);
    static void Burst(const eng::Vec3& at, const eng::Color& color, int count);

    eng::Transform* Open(const std::string& title);
    void OpenModes();
    void OpenWardrobe();

    // The sister the wardrobe popup shows: a model of her own, kept between
    // openings (out of sight and switched off), dressed from the stored choices.
    eng::Ref<eng::GameObject> wardrobeModel;
    std::string wardrobeGirl;
    Wardrobe* WardrobeCloset() const;

private:
    void EnsureCanvas();
    eng::GameObject* WardrobeModelFor(const GirlStyle& girl);
    void ShowWardrobeSister(eng::Transform* popup);
};

} // namespace Tovrin
