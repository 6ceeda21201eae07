/*
 * Steers button focus from the keyboard or gamepad and draws a ring around the focused button.
 * Each frame Update turns input into a direction for Move, which filters the scene's buttons
 * through Reachable, scores their centres and hands the winner to Focus. The visible flag decides
 * both whether the ring shows and whether a press counts, and PlaceRing brings the ring object in
 * line with it. A pointer to the running navigator lets the automation state at the end report the
 * focused button's name.
 */
#include "engine/ui/FocusNavigator.h"
#include "engine/platform/Automation.h"
#include "engine/platform/Gamepad.h"
#include "engine/platform/Input.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UiFactory.h"
#include <cmath>
#include <limits>

namespace eng {

namespace {
FocusNavigator* gCurrent = nullptr;

Vec2 Centre(Button* b) {
    Rect r = b->GetComponent<RectTransform>()->WorldRect();
    return Vec2(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
}
} // namespace

FocusNavigator* FocusNavigator::Current() { return gCurrent; }

bool FocusNavigator::Reachable(Button* b) {
    if (!b || !b->isActiveAndEnabled() || !b->IsInteractable()) return false;
    auto* rt = b->GetComponent<RectTransform>();
    if (!rt) return false;
    Rect r = rt->WorldRect();
    if (r.width < 1.f || r.height < 1.f) return false;
    // Only the middle is probed: a button of 100 by 40 at (200, 300) is tested at (250, 320), so a
    // cover over its edge alone does not count.
    auto hits = EventSystem::RaycastAll(Vec2(r.x + r.width * 0.5f, r.y + r.height * 0.5f));
    if (hits.empty()) return false;
    // The front-most thing under its middle must be the button or one of its parts.
    for (Transform* t = hits.front().gameObject->transform(); t; t = t->parent())
        if (t == b->transform()) return true;
    return false;
}

void FocusNavigator::Start() {
    gCurrent = this;
    lastMouse = Input::mousePosition();
}

void FocusNavigator::OnDestroy() {
    if (gCurrent == this) gCurrent = nullptr;
    // The parent is the canvas made in EnsureRing, so destroying it takes the ring along.
    if (ring) Destroy(ring->transform()->parent()->gameObject());
}

void FocusNavigator::EnsureRing() {
    if (ring) return;
    // A root canvas of its own, in screen pixels, above every other.
    GameObject* c = GameObject::Create("FocusCanvas");
    c->AddComponent<RectTransform>()->Stretch();
    auto* canvas = c->AddComponent<Canvas>();
    canvas->sortingOrder = 500;
    GameObject* go = ui::CreateRect(c->transform(), "FocusRing", 0, 0, 0, 0);
    auto* rt = go->GetComponent<RectTransform>();
    rt->pivot = Vec2(0.f, 0.f);
    auto* img = go->AddComponent<Image>();
    img->SetSprite(Sprite::RoundedRect(10), Image::Type::Sliced);
    img->fillCenter = false;
    img->color = Color(1.f, 0.95f, 0.35f, 1.f);
    // The ring lies over the focused button's middle; if the raycast could hit it, Reachable would
    // find it in front and refuse that button.
    img->raycastTarget = false;
    go->SetActive(false);
    ring = go;
}

void FocusNavigator::PlaceRing() {
    EnsureRing();
    bool show = visible && focused && focused->isActiveAndEnabled();
    if (ring->activeSelf() != show) ring->SetActive(show);
    if (!show) return;
    Rect r = focused->GetComponent<RectTransform>()->WorldRect();
    auto* rt = ring->GetComponent<RectTransform>();
    Canvas* canvas = ring->GetComponentInParent<Canvas>();
    // Dividing by the canvas scale turns screen pixels into canvas units. At scale 2 a button of
    // 100 by 40 at (200, 300) gets a ring of 55 by 25 at (97.5, 147.5).
    float s = canvas ? canvas->scaleFactor() : 1.f;
    const float pad = 5.f;
    rt->anchoredPosition = (Vec2(r.x, r.y) - Vec2(pad)) / s;
    rt->sizeDelta = (Vec2(r.width, r.height) + Vec2(2 * pad)) / s;
}

void FocusNavigator::Focus(Button* b) {
    focused = b;
    visible = b != nullptr;
    PlaceRing();
}

void FocusNavigator::Move(int dx, int dy) {
    std::vector<Button*> reach;
    for (Button* b : FindObjectsOfType<Button>())
        if (Reachable(b)) reach.push_back(b);
    if (reach.empty()) {
        Focus(nullptr);
        return;
    }
    Button* cur = focused.Get();
    bool curOk = cur && Reachable(cur);
    if (!curOk || !visible) {
        // Start at the top-left of what can be reached (screen y grows upwards).
        Button* best = nullptr;
        float bestScore = std::numeric_limits<float>::max();
        for (Button* b : reach) {
            Vec2 c = Centre(b);
            // Lowest score wins and height counts double: a button at (100, 500) scores -900 and
            // beats one at (300, 450) with -600.
            float score = -c.y * 2.f + c.x;
            if (score < bestScore) bestScore = score, best = b;
        }
        Focus(best);
        return;
    }
    Vec2 from = Centre(cur);
    Vec2 dir{float(dx), float(dy)};
    Button* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Button* b : reach) {
        if (b == cur) continue;
        Vec2 d = Centre(b) - from;
        float along = d.x * dir.x + d.y * dir.y;
        // Drops buttons level with or behind the current one. For Move(0, 0) this is zero
        // throughout, so a reachable focus stays put.
        if (along <= 1.f) continue;
        float across = std::fabs(d.x * dir.y - d.y * dir.x);
        // Sideways offset costs 2.5 times the distance ahead. Going right, a button 100 straight
        // ahead scores 100 and beats one 50 ahead but 40 off the line, which scores 150.
        float score = along + across * 2.5f;
        if (score < bestScore) bestScore = score, best = b;
    }
    if (best) Focus(best);
}

void FocusNavigator::PressFocused() {
    if (focused && Reachable(focused.Get())) focused->Press();
}

void FocusNavigator::Update() {
    gCurrent = this;
    bool quiet = silenced || (silenceWhen && silenceWhen());
    // While an input field has the focus the keys are ignored but the ring stays; only silencing
    // hides it.
    if (quiet || InputField::AnyFocused()) {
        if (visible && quiet) {
            visible = false;
            PlaceRing();
        }
        return;
    }
    Vec2 mouse = Input::mousePosition();
    // Movement of up to 2 pixels since the last frame is tolerated, so slight jitter does not hide
    // the ring.
    if (visible && (Input::GetMouseButtonDown(0) || glm::length(mouse - lastMouse) > 2.f)) {
        visible = false;
        PlaceRing();
    }
    lastMouse = mouse;
    Vec2 flick = Gamepad::StickFlick();
    int dx = 0, dy = 0;
    if (Input::GetKeyDown(Key::LeftArrow) || Gamepad::GetButtonDown(PadButton::DpadLeft) || flick.x < 0) dx = -1;
    else if (Input::GetKeyDown(Key::RightArrow) || Gamepad::GetButtonDown(PadButton::DpadRight) || flick.x > 0) dx = 1;
    else if (Input::GetKeyDown(Key::UpArrow) || Gamepad::GetButtonDown(PadButton::DpadUp) || flick.y > 0) dy = 1;
    else if (Input::GetKeyDown(Key::DownArrow) || Gamepad::GetButtonDown(PadButton::DpadDown) || flick.y < 0) dy = -1;
    if (dx || dy) Move(dx, dy);
    if (Input::GetKeyDown(Key::Return) || Input::GetKeyDown(Key::Space) || Gamepad::GetButtonDown(PadButton::A)) {
        // Move ran first, so an arrow and Return in the same frame press the newly focused button.
        if (visible) PressFocused();
    }
    if (Input::GetKeyDown(Key::Escape) || Gamepad::GetButtonDown(PadButton::B)) onBack.Invoke();
    // A focused button that went away (its panel closed) hands the focus on.
    if (visible && focused && !Reachable(focused.Get())) Move(0, 0);
    // Repeated each frame so the ring follows a button that moves, resizes or is disabled.
    PlaceRing();
}

namespace {
AutomationState focusState("focus", [](nlohmann::json& j) {
    FocusNavigator* n = FocusNavigator::Current();
    if (!n) return;
    j["focus"] = n->RingVisible() && n->Focused() ? n->Focused()->gameObject()->name : "";
});
} // namespace

} // namespace eng
