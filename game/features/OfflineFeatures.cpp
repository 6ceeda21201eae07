/*
 * Follows the LevelManager on its own object by polling: Update compares the current lesson and
 * state with lastLevel and lastState and reacts once per change. Popups are built from code on a
 * canvas that is created on demand, one at a time, with Open supplying the panel, title and close
 * button that other methods fill. Without a LevelManager, Update returns at once, yet popups still
 * open.
 */
#include "game/features/OfflineFeatures.h"
#include "engine/core/Time.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/car/SisterCar.h"
#include "game/core/GameSettings.h"
#include "game/core/LevelHooks.h"
#include "game/core/LevelManager.h"
#include "game/localization/ChineseLocalization.h"

namespace Tovrin {

using namespace eng;

namespace {
// Removes its object once its time is up (the celebration bursts).
class DestroyAfter : public Component {
public:
    float seconds = 3.f;
    void Update() override {
        seconds -= Time::deltaTime();
        if (seconds <= 0) Destroy(gameObject());
    }
};
} // namespace

// Takes the current state as the starting point, so the first Update does not treat it as a
// change. lastLevel keeps its -1, which lets the first lesson be announced.
void OfflineFeatures::Start() {
    game = GetComponent<LevelManager>();
    EnsureCanvas();
    if (game) lastState = int(game->State);
}

// Does nothing once the canvas exists, so Open can call it too and work even before Start has run.
void OfflineFeatures::EnsureCanvas() {
    if (canvas) return;
    GameObject* go = ui::CreateRect(transform(), "Offline feature controls");
    auto* c = go->AddComponent<Canvas>();
    c->renderMode = RenderMode::ScreenSpaceOverlay;
    c->sortingOrder = 30;
    auto* scaler = go->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = Vec2(1280.f, 720.f);
    go->AddComponent<GraphicRaycaster>();
    canvas = c;
}

Text* OfflineFeatures::Label(Transform* parent, const std::string& text, float minX, float minY, float maxX, float maxY,
                             int size) {
    Text* t = ui::CreateText(parent, text, size, Color::White(), TextAnchor::MiddleCenter, ChineseLocalization::Font(),
                             "Label");
    t->rectTransform()->SetAnchorRect(minX, minY, maxX, maxY);
    // The text must not catch the pointer, or it would block the button it lies on.
    t->raycastTarget = false;
    return t;
}

// The bounds are fractions of the parent, 0 to 1. The caption also names the object, and an empty
// action leaves the button without a handler.
Button* OfflineFeatures::AddButton(Transform* parent, const std::string& text, float minX, float minY, float maxX,
                                   float maxY, std::function<void()> action) {
    GameObject* go = ui::CreateRect(parent, text, minX, minY, maxX, maxY);
    auto* img = go->AddComponent<Image>();
    img->color = Color(0.04f, 0.17f, 0.25f, 0.95f);
    auto* b = go->AddComponent<Button>();
    b->targetGraphic = img;
    if (action) b->onClick.Subscribe(std::move(action));
    Label(go->transform(), text, 0, 0, 1, 1, 18);
    return b;
}

void OfflineFeatures::Burst(const Vec3& at, const Color& color, int count) {
    GameObject* go = GameObject::Create("Local celebration");
    go->transform()->SetPosition(at);
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->main.loop = false;
    ps->main.duration = 0.2f;
    ps->main.startLifetime = 1.8f;
    ps->main.startSpeed = 3.f;
    ps->main.startSize = 0.08f;
    ps->main.startColor = color;
    ps->main.gravityModifier = 0.6f;
    // No continuous emission: the particles come only from the single Emit call below.
    ps->emission.rateOverTime = 0.f;
    ps->material = Material::Create("Sprites/Default");
    ps->Emit(count);
    // Three seconds outlast the 1.8 second particle lifetime, so the burst fades before its object
    // goes.
    go->AddComponent<DestroyAfter>()->seconds = 3.f;
}

// Replaces whatever popup is open and returns the new panel's transform for the caller to fill.
// The title becomes the panel's object name as well.
Transform* OfflineFeatures::Open(const std::string& title) {
    EnsureCanvas();
    if (popup) Destroy(popup.Get());
    Image* img = ui::CreatePanel(canvas->transform(), Color(0.025f, 0.045f, 0.065f, 0.99f), title);
    img->rectTransform()->SetAnchorRect(0.15f, 0.12f, 0.85f, 0.9f);
    popup = img->gameObject();
    Transform* p = img->transform();
    Label(p, title, 0.05f, 0.85f, 0.95f, 0.98f, 26);
    // The close button holds its own panel instead of reading the popup member, so it can only
    // close the panel it sits on, and the check covers a panel that is already gone.
    Ref<GameObject> self(img->gameObject());
    AddButton(p, "关闭", 0.76f, 0.02f, 0.97f, 0.1f, [self] {
        if (self) Destroy(self.Get());
    });
    return p;
}

void OfflineFeatures::OpenModes() {
    Transform* p = Open("离线模式 / 地图");
    Label(p, "自由驾驶支持里程奖励;林地为程序化近似重建.", 0.02f, 0.7f, 0.98f, 0.84f, 18);
    // The flag picks what is stored: set(true, 1) selects mode 1, free driving, while set(false,
    // 1) selects map 1, the woodland. Reopening comes last because it replaces the popup whose
    // button is running this, and it redraws the line with the current choice.
    auto set = [this](bool mode, int v) {
        if (mode) GameSettings::SetMode(v);
        else GameSettings::SetMap(v);
        GameSettings::Flush();
        OpenModes();
    };
    AddButton(p, "生涯:10 个课程", 0.06f, 0.48f, 0.48f, 0.64f, [set] { set(true, 0); });
    AddButton(p, "自由驾驶", 0.52f, 0.48f, 0.94f, 0.64f, [set] { set(true, 1); });
    AddButton(p, "城市", 0.06f, 0.25f, 0.48f, 0.41f, [set] { set(false, 0); });
    AddButton(p, "林地路线", 0.52f, 0.25f, 0.94f, 0.41f, [set] { set(false, 1); });
    std::string now = std::string("当前:") + (GameSettings::Mode() == 1 ? "自由驾驶" : "生涯") + " / " +
                      (GameSettings::Map() == 1 ? "林地" : "城市");
    Label(p, now, 0.06f, 0.12f, 0.74f, 0.23f, 18);
}

void OfflineFeatures::Update() {
    if (!game) return;
    LevelManager& lm = *game;
    // Shown once the controller's own start hint (belt first, how to talk) has been read.
    if (lm.Current != lastLevel && lm.ToastTime <= 0) {
        // Remembered before the car check, so each change of index is handled once, and starting
        // the same index again brings no second toast.
        lastLevel = lm.Current;
        if (lm.car) lm.ShowToast(lm.FreeDrive() ? std::string("自由探索开始") : "课程开始:" + lm.Objective());
    }
    // The lamps' parent is looked up by name every frame, so a car that is assigned late or
    // replaced still gets one pair, and a car that has them is left alone.
    if (lm.car && !lm.car->transform()->Find("Offline Headlights")) {
        GameObject* lights = GameObject::Create("Offline Headlights", lm.car->transform());
        for (float x : {-0.65f, 0.65f}) {
            GameObject* lamp = GameObject::Create("Headlamp", lights->transform());
            lamp->transform()->SetLocalPosition(Vec3(x, 0.65f, 2.f));
            auto* l = lamp->AddComponent<Light>();
            l->type = LightType::Spot;
            l->range = 34.f;
            l->spotAngle = 58.f;
            l->color = Color(1.f, 0.94f, 0.8f, 1.f);
            // Night mode is read when the lamp is built; by day the lamp exists with zero
            // intensity.
            l->intensity = GameSettings::NightMode() ? 2.6f : 0.f;
        }
    }
    // Comparing with the previous frame makes the effects fire once per change: going from Playing
    // (0) to Complete (1) gives one burst, and the following frames at 1 give none.
    int state = int(lm.State);
    if (state != lastState) {
        // The pause panel offers the popups: resuming, restarting or leaving closes them.
        if (lastState == int(LevelManager::GameState::Paused) && popup) Destroy(popup.Get());
        if (lm.car && lm.State == LevelManager::GameState::Complete)
            Burst(lm.car->transform()->position() + Vec3(0, 2, 0), Color(1.f, 0.92156863f, 0.015686275f, 1.f), 80);
        if (lm.car && lm.State == LevelManager::GameState::Failed) {
            Burst(lm.car->transform()->position() + Vec3(0, 1, 0), Color(0.5f, 0.5f, 0.5f, 1.f), 35);
            if (lm.cockpitCamera) lm.cockpitCamera->Shake(0.7f);
        }
        // Stored after the reactions, since the pause check above still needs the old state.
        lastState = state;
    }
    if (canvas) {
        // Usable while the lesson runs or stands paused (where its pause panel opens them).
        bool running = lm.State == LevelManager::GameState::Playing || lm.State == LevelManager::GameState::Paused;
        // Applied every frame and not just on a state change, because popups can add new buttons
        // at any time. The search starts at the canvas, so it reaches the close button too.
        for (Button* b : canvas->GetComponentsInChildren<Button>(true)) b->interactable = running;
    }
}

} // namespace Tovrin
