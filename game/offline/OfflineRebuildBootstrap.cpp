#include "game/offline/OfflineRebuildBootstrap.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Automation.h"
#include "engine/platform/Input.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSettings.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Font.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/offline/OfflineDriveCar.h"
#include "game/offline/OfflineFollowCamera.h"
#include "game/offline/OfflineHoldButton.h"
#include "game/offline/OfflineTrafficCar.h"
#include <cfenv>
#include <cmath>
#include <cstdio>

namespace Tovrin {

using eng::Color;
using eng::Vec3;

const std::vector<OfflineRebuildBootstrap::CarSpec> OfflineRebuildBootstrap::Cars = {
    {"CITY HATCH", {0.14f, 0.55f, 0.95f, 1}, 24, 19, 0},   {"SUNSET COUPE", {0.93f, 0.22f, 0.19f, 1}, 28, 21, 120},
    {"MINT WAGON", {0.16f, 0.74f, 0.58f, 1}, 22, 17, 180}, {"NIGHT SEDAN", {0.18f, 0.2f, 0.28f, 1}, 31, 22, 260},
    {"GOLD TAXI", {0.94f, 0.65f, 0.08f, 1}, 26, 20, 340},
};

const std::vector<OfflineRebuildBootstrap::SisterSpec> OfflineRebuildBootstrap::Sisters = {
    {"Aisha", {0.9f, 0.42f, 0.29f, 1}, "Keep your eyes on the road."},
    {"Emma", {0.95f, 0.68f, 0.4f, 1}, "Easy on the accelerator, please."},
    {"Mia", {0.43f, 0.67f, 0.92f, 1}, "That turn looked good!"},
    {"Sana", {0.75f, 0.41f, 0.83f, 1}, "Check the signs before you go."},
    {"Noor", {0.3f, 0.75f, 0.65f, 1}, "We can do this safely."},
    {"Lily", {0.95f, 0.39f, 0.63f, 1}, "A little more space, driver."},
    {"Sofia", {0.94f, 0.82f, 0.28f, 1}, "Nice and steady."},
    {"Maya", {0.39f, 0.78f, 0.92f, 1}, "Follow the glowing markers."},
    {"Hira", {0.8f, 0.55f, 0.34f, 1}, "The city is beautiful today."},
    {"Zara", {0.62f, 0.48f, 0.92f, 1}, "Ready for the final lesson?"},
};

const std::vector<OfflineRebuildBootstrap::LevelSpec> OfflineRebuildBootstrap::Levels = {
    {"STARTING OUT", "Drive through the practice gates", 4, 35, 110},
    {"LEFT AND RIGHT", "Learn the rhythm of city turns", 5, 45, 115},
    {"BUSY CORNER", "Avoid traffic and reach the shop", 6, 55, 120},
    {"NIGHT LIGHTS", "Follow the lit route after sunset", 6, 65, 125},
    {"PARKING DAY", "Take the careful route to the park", 7, 75, 130},
    {"CROSSWALK", "Give pedestrians room", 7, 85, 135},
    {"RAINY ROAD", "Keep control on a wet street", 8, 95, 140},
    {"LONG LOOP", "Complete a full neighbourhood loop", 8, 110, 145},
    {"HOME RUN", "Bring your sister home safely", 9, 125, 150},
    {"DRIVING TEST", "Pass the final family driving test", 10, 150, 165},
};

bool OfflineRebuildBootstrap::LeftHeld = false;
bool OfflineRebuildBootstrap::RightHeld = false;
bool OfflineRebuildBootstrap::ThrottleHeld = false;
bool OfflineRebuildBootstrap::BrakeHeld = false;

const Vec3 OfflineRebuildBootstrap::CarStart{0.f, 0.4f, -23.f};
const Color OfflineRebuildBootstrap::ActiveGateColor{0.16f, 0.92f, 0.86f, 1};
const Color OfflineRebuildBootstrap::IdleGateColor{0.18f, 0.35f, 0.4f, 1};

namespace {

// The fixed loop the lesson gates are taken from, in order.
const Vec3 RouteLoop[10] = {{0, 0.8f, 23}, {23, 0.8f, 23}, {23, 0.8f, -23}, {-23, 0.8f, -23}, {-23, 0.8f, 23},
                            {0, 0.8f, 0},  {46, 0.8f, 0},  {46, 0.8f, -46}, {-46, 0.8f, -46}, {-46, 0.8f, 0}};

const char* RouteLines[7] = {"That gate is next.",  "Good turn. Keep moving.",   "Watch the cross traffic.",
                             "You're doing great.", "Stay smooth on the wheel.", "Nearly there.",
                             "Nice work, driver."};

} // namespace

// ---------------------------------------------------------------- pure rules

std::string OfflineRebuildBootstrap::ColorName(const Color& c) {
    if (c.g < 0.45f && c.r > 1.6f * c.b) return "coral red";
    if (c.g > 1.4f * c.r) return "mint green";
    if (c.g > 0.5f && c.r > 0.7f) return "sun gold";
    return "ocean blue";
}

int OfflineRebuildBootstrap::RoundHalfEven(float v) {
    // The default rounding mode rounds halves to the even neighbour.
    return int(std::nearbyint(v));
}

std::string OfflineRebuildBootstrap::CarSpecsText(const CarSpec& car) {
    return "Top speed  " + std::to_string(RoundHalfEven(car.topSpeed * 8.f)) + " km/h\nAcceleration  " +
           std::to_string(RoundHalfEven(car.acceleration)) + "\nPaint  " + ColorName(car.color);
}

std::string OfflineRebuildBootstrap::LessonLabel(int levelIndex) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "LESSON %02d", levelIndex + 1);
    return buf;
}

std::string OfflineRebuildBootstrap::RouteLine(int step) {
    int i = ((step % 7) + 7) % 7;
    return RouteLines[i];
}

std::vector<Vec3> OfflineRebuildBootstrap::RouteFor(int checkpoints) {
    std::vector<Vec3> r;
    for (int i = 0; i < checkpoints; ++i) r.push_back(RouteLoop[i % 10]);
    return r;
}

std::string OfflineRebuildBootstrap::TimerText(bool isFreeDrive, float secondsLeft) {
    if (isFreeDrive) return "∞";
    int s = secondsLeft <= 0.f ? 0 : int(std::ceil(secondsLeft));
    return std::to_string(s) + " s";
}

float OfflineRebuildBootstrap::BuildingHeight(int a, int b) { return float(std::abs(13 * a + 7 * b) % 5) * 1.8f + 5.f; }

Color OfflineRebuildBootstrap::HsvToRgb(float h, float s, float v) {
    h = h - std::floor(h);
    float h6 = h * 6.f;
    int sector = int(std::floor(h6)) % 6;
    float f = h6 - std::floor(h6);
    float p = v * (1.f - s), q = v * (1.f - s * f), t = v * (1.f - s * (1.f - f));
    switch (sector) {
    case 0: return {v, t, p, 1};
    case 1: return {q, v, p, 1};
    case 2: return {p, v, t, 1};
    case 3: return {p, q, v, 1};
    case 4: return {t, p, v, 1};
    default: return {v, p, q, 1};
    }
}

Color OfflineRebuildBootstrap::TowardWhite(const Color& c, float t) { return Color::Lerp(c, Color::White(), t); }
Color OfflineRebuildBootstrap::TowardBlack(const Color& c, float t) { return Color::Lerp(c, Color::Black(), t); }

// ---------------------------------------------------------------- save data

namespace {
int ClampIndex(int v, size_t count) { return eng::math::Clamp(v, 0, int(count) - 1); }
} // namespace

void OfflineRebuildBootstrap::LoadSave() {
    using eng::PlayerPrefs;
    selectedCar = ClampIndex(PlayerPrefs::GetInt("offline_car", 0), Cars.size());
    selectedSister = ClampIndex(PlayerPrefs::GetInt("offline_sister", 0), Sisters.size());
    selectedLevel = ClampIndex(PlayerPrefs::GetInt("offline_level", 0), Levels.size());
    coins = std::max(0, PlayerPrefs::GetInt("offline_coins", 0));
    audioEnabled = PlayerPrefs::GetInt("offline_audio", 1) == 1;
}

void OfflineRebuildBootstrap::Save() {
    using eng::PlayerPrefs;
    PlayerPrefs::SetInt("offline_car", selectedCar);
    PlayerPrefs::SetInt("offline_sister", selectedSister);
    PlayerPrefs::SetInt("offline_level", selectedLevel);
    PlayerPrefs::SetInt("offline_coins", coins);
    PlayerPrefs::SetInt("offline_audio", audioEnabled ? 1 : 0);
    PlayerPrefs::Save();
}

const OfflineRebuildBootstrap::CarSpec& OfflineRebuildBootstrap::Car() const {
    return Cars[ClampIndex(selectedCar, Cars.size())];
}
const OfflineRebuildBootstrap::SisterSpec& OfflineRebuildBootstrap::Sister() const {
    return Sisters[ClampIndex(selectedSister, Sisters.size())];
}
const OfflineRebuildBootstrap::LevelSpec& OfflineRebuildBootstrap::Level() const {
    return Levels[ClampIndex(selectedLevel, Levels.size())];
}

} // namespace Tovrin

// ---------------------------------------------------------------- life

namespace Tovrin {

namespace {
// The live instance: the handle reads empty once its destruction is under way,
// the raw pointer lets that instance still recognise itself while it goes.
eng::Ref<OfflineRebuildBootstrap> liveInstance;
OfflineRebuildBootstrap* liveRaw = nullptr;
} // namespace

OfflineRebuildBootstrap* OfflineRebuildBootstrap::Instance() { return liveInstance.Get(); }

OfflineRebuildBootstrap::TrafficLane OfflineRebuildBootstrap::Lane(int k) {
    const float speed = float(k % 3) + 3.f;
    const float along = 28.f * (k % 5) - 60.f, across = 24.f * ((k % 4) - 2) + 4.f;
    if (k % 2 == 0) return {{along, 0.45f, across}, {1, 0, 0}, speed};
    return {{across, 0.45f, along}, {0, 0, 1}, speed};
}

void OfflineRebuildBootstrap::Awake() {
    if (Instance() && Instance() != this) {
        duplicate = true;
        eng::Destroy(gameObject());
        return;
    }
    liveInstance = this;
    liveRaw = this;
    eng::DontDestroyOnLoad(gameObject());
    // The game takes Escape for its pause screen, across scene loads, until it is destroyed.
    eng::Window::escapeQuits.Hold(this, false);
    // Paced to the display (60 frames a second) and the screen never dims while it runs.
    eng::Graphics::SetVSync(true);
    eng::Window::SetScreenSaverAllowed(false);

    LoadSave();

    if (!eng::FindObjectOfType<eng::EventSystem>(true)) {
        eng::GameObject* es = eng::GameObject::Create("Offline EventSystem");
        es->AddComponent<eng::EventSystem>();
        es->AddComponent<eng::StandaloneInputModule>();
        eng::DontDestroyOnLoad(es);
        eventSystemObject = es;
        runtimeObjects.push_back(es);
    }

    uiFont = eng::Font::Builtin();
    eng::GameObject* c = eng::GameObject::Create("Offline UI Canvas");
    c->AddComponent<eng::RectTransform>();
    auto* cv = c->AddComponent<eng::Canvas>();
    cv->renderMode = eng::RenderMode::ScreenSpaceOverlay;
    cv->sortingOrder = 100;
    auto* scaler = c->AddComponent<eng::CanvasScaler>();
    scaler->uiScaleMode = eng::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = eng::Vec2(1280.f, 720.f);
    scaler->screenMatchMode = eng::CanvasScaler::ScreenMatchMode::Expand;
    c->AddComponent<eng::GraphicRaycaster>();
    eng::DontDestroyOnLoad(c);
    canvas = c;
    runtimeObjects.push_back(c);

    ShowMenu();
}

void OfflineRebuildBootstrap::OnDestroy() {
    if (duplicate || liveRaw != this) return;
    liveInstance.Reset();
    liveRaw = nullptr;
    LeftHeld = RightHeld = ThrottleHeld = BrakeHeld = false;
    eng::Window::escapeQuits.Release(this);
    // Everything it made goes with it, the canvas and its event system included.
    for (auto& r : runtimeObjects)
        if (r) eng::Destroy(r.Get());
    if (eventSystemObject) eng::Destroy(eventSystemObject.Get());
    runtimeObjects.clear();
}

void OfflineRebuildBootstrap::ClearRuntime() {
    LeftHeld = RightHeld = ThrottleHeld = BrakeHeld = false;
    if (menuRoot) eng::Destroy(menuRoot.Get());
    if (driveRoot) eng::Destroy(driveRoot.Get());
    menuRoot.Reset();
    driveRoot.Reset();
    resultPanel.Reset();
    resultTitle.clear();
    for (auto& r : runtimeObjects) {
        eng::GameObject* go = r.Get();
        if (!go || go == canvas.Get() || go->GetComponent<eng::EventSystem>()) continue;
        eng::Destroy(go);
    }
    runtimeObjects.clear();
    if (canvas) runtimeObjects.push_back(canvas);
    player.Reset();
    driveCamera.Reset();
    worldRoot.Reset();
    routeMarkers.clear();
    traffic.clear();
    route.clear();
    objectiveText.Reset();
    levelText.Reset();
    speedText.Reset();
    timerText.Reset();
    progressText.Reset();
    sisterText.Reset();
    statusText.Reset();
    coinText.Reset();
}

// ---------------------------------------------------------------- interface building

eng::GameObject* OfflineRebuildBootstrap::Panel(eng::Transform* parent, const Color& color, const std::string& name) {
    eng::GameObject* go = eng::GameObject::Create(name, parent);
    go->AddComponent<eng::RectTransform>()->Stretch();
    go->AddComponent<eng::Image>()->color = color;
    return go;
}

void OfflineRebuildBootstrap::SetRect(eng::GameObject* go, float minX, float minY, float maxX, float maxY) {
    if (!go) return;
    auto* rt = go->GetComponent<eng::RectTransform>();
    if (!rt) rt = go->AddComponent<eng::RectTransform>();
    rt->SetAnchorRect(minX, minY, maxX, maxY);
}

eng::Text* OfflineRebuildBootstrap::Label(eng::Transform* parent, const std::string& text, int size, const Color& color,
                                          eng::TextAnchor anchor) {
    eng::GameObject* go = eng::GameObject::Create("Text", parent);
    go->AddComponent<eng::RectTransform>();
    auto* t = go->AddComponent<eng::Text>();
    t->font = uiFont;
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->alignment = anchor;
    t->horizontalOverflow = eng::HorizontalWrapMode::Wrap;
    t->verticalOverflow = eng::VerticalWrapMode::Overflow;
    t->raycastTarget = false;
    return t;
}

eng::Text* OfflineRebuildBootstrap::LabelAt(eng::Transform* parent, const std::string& text, int size,
                                            const Color& color, const Rect4& rect, eng::TextAnchor anchor) {
    eng::Text* t = Label(parent, text, size, color, anchor);
    SetRect(t->gameObject(), rect);
    return t;
}

eng::Button* OfflineRebuildBootstrap::Button(const std::string& id, eng::Transform* parent, const std::string& caption,
                                             int size, const Color& color, const Rect4& rect,
                                             std::function<void()> action) {
    eng::GameObject* go = eng::GameObject::Create(id, parent);
    go->AddComponent<eng::RectTransform>();
    auto* image = go->AddComponent<eng::Image>();
    image->color = color;
    auto* button = go->AddComponent<eng::Button>();
    button->targetGraphic = image;
    button->colors.highlightedColor = TowardWhite(color, 0.22f);
    button->colors.pressedColor = TowardBlack(color, 0.16f);
    if (action) button->onClick.Subscribe(std::move(action));
    eng::Text* label = Label(go->transform(), caption, size, Color::White(), eng::TextAnchor::MiddleCenter);
    SetRect(label->gameObject(), 0.02f, 0.02f, 0.98f, 0.98f);
    label->resizeTextForBestFit = true;
    label->resizeTextMinSize = 10;
    label->resizeTextMaxSize = size;
    SetRect(go, rect);
    return button;
}

eng::Button* OfflineRebuildBootstrap::MakeHoldButton(int flag, eng::Transform* parent, const std::string& caption,
                                                     const Rect4& rect) {
    auto f = OfflineHoldButton::Flag(flag);
    eng::Button* b = Button(std::string("hold_") + OfflineHoldButton::FlagName(f), parent, caption, 18,
                            {0.06f, 0.12f, 0.19f, 0.88f}, rect, nullptr);
    b->gameObject()->AddComponent<OfflineHoldButton>()->flag = f;
    return b;
}

// ---------------------------------------------------------------- garage menu

void OfflineRebuildBootstrap::Cycle(int& index, int delta, int count) {
    index = ((index + delta) % count + count) % count;
    Save();
    ShowMenu();
}

void OfflineRebuildBootstrap::ShowMenu() {
    screen = Screen::Menu;
    paused = false;
    ClearRuntime();
    BuildMenu();
}

void OfflineRebuildBootstrap::BuildMenu() {
    using A = eng::TextAnchor;
    const Color white = Color::White();
    const Color heading(0.42f, 0.7f, 0.84f, 1), body(0.73f, 0.78f, 0.86f, 1), arrow(0.13f, 0.2f, 0.29f, 1);
    const Color card(0.055f, 0.075f, 0.12f, 0.97f);
    eng::Transform* root = canvas ? canvas->transform() : nullptr;
    if (!root) return;

    eng::GameObject* menu = Panel(root, {0.025f, 0.045f, 0.08f, 1}, "Offline Main Menu");
    menuRoot = menu;
    eng::Transform* m = menu->transform();

    eng::GameObject* glow = Panel(m, {0.06f, 0.16f, 0.27f, 1}, "HeaderGlow");
    SetRect(glow, 0.04f, 0.6f, 0.96f, 0.94f);
    LabelAt(m, "TOVRIN", 52, white, {0.06f, 0.73f, 0.94f, 0.92f}, A::MiddleCenter);
    LabelAt(m, "A fully local driving lesson", 20, {0.52f, 0.78f, 0.95f, 1}, {0.2f, 0.68f, 0.8f, 0.74f},
            A::MiddleCenter);

    const CarSpec& car = Car();
    eng::GameObject* garage = Panel(m, card, "GarageCard");
    // The two cards leave the right-hand column to the lesson card and the
    // drive buttons, which would otherwise lie over the passenger card.
    SetRect(garage, 0.06f, 0.1f, 0.33f, 0.63f);
    eng::Transform* g = garage->transform();
    LabelAt(g, "GARAGE LOADOUT", 16, heading, {0.08f, 0.84f, 0.92f, 0.96f}, A::MiddleLeft);
    LabelAt(g, car.name, 28, white, {0.08f, 0.64f, 0.92f, 0.8f}, A::MiddleLeft);
    LabelAt(g, CarSpecsText(car), 16, body, {0.08f, 0.34f, 0.92f, 0.62f}, A::MiddleLeft);
    const int nCars = int(Cars.size()), nSisters = int(Sisters.size()), nLevels = int(Levels.size());
    Button("prevCar", g, "‹", 30, arrow, {0.08f, 0.15f, 0.22f, 0.3f}, [this, nCars] { Cycle(selectedCar, -1, nCars); });
    Button("nextCar", g, "›", 30, arrow, {0.78f, 0.15f, 0.92f, 0.3f}, [this, nCars] { Cycle(selectedCar, 1, nCars); });
    SetRect(Panel(g, car.color, "CarSwatch"), 0.36f, 0.14f, 0.64f, 0.29f);

    const SisterSpec& sister = Sister();
    eng::GameObject* sisterCard = Panel(m, card, "SisterCard");
    SetRect(sisterCard, 0.35f, 0.1f, 0.62f, 0.63f);
    eng::Transform* s = sisterCard->transform();
    LabelAt(s, "YOUR PASSENGER", 16, heading, {0.08f, 0.84f, 0.92f, 0.96f}, A::MiddleLeft);
    LabelAt(s, sister.name, 28, white, {0.08f, 0.64f, 0.92f, 0.8f}, A::MiddleLeft);
    LabelAt(s, sister.line, 16, body, {0.08f, 0.34f, 0.92f, 0.62f}, A::MiddleLeft);
    Button("prevSister", s, "‹", 30, arrow, {0.08f, 0.15f, 0.22f, 0.3f},
           [this, nSisters] { Cycle(selectedSister, -1, nSisters); });
    Button("nextSister", s, "›", 30, arrow, {0.78f, 0.15f, 0.92f, 0.3f},
           [this, nSisters] { Cycle(selectedSister, 1, nSisters); });
    SetRect(Panel(s, sister.color, "SisterPortrait"), 0.36f, 0.14f, 0.64f, 0.29f);

    eng::GameObject* footer = Panel(m, {0.03f, 0.05f, 0.09f, 1}, "Footer");
    SetRect(footer, 0.06f, 0.025f, 0.94f, 0.095f);
    eng::Transform* f = footer->transform();
    LabelAt(f, "LOCAL SAVE  •  " + std::to_string(coins) + " coins  •  No network services", 16,
            {0.54f, 0.62f, 0.72f, 1}, {0.02f, 0.16f, 0.62f, 0.84f}, A::MiddleLeft);
    const std::string sound = audioEnabled ? "SOUND ON" : "SOUND OFF";
    Button(sound, f, sound, 14, {0.11f, 0.16f, 0.23f, 1}, {0.66f, 0.16f, 0.98f, 0.84f}, [this] {
        // Stored and shown only: the offline game makes no sound either way.
        audioEnabled = !audioEnabled;
        Save();
        ShowMenu();
    });

    const LevelSpec& level = Level();
    eng::GameObject* levelCard = Panel(m, {0.05f, 0.1f, 0.16f, 0.98f}, "LevelCard");
    SetRect(levelCard, 0.64f, 0.4f, 0.94f, 0.58f);
    eng::Transform* l = levelCard->transform();
    LabelAt(l, LessonLabel(selectedLevel), 15, {0.44f, 0.74f, 0.86f, 1}, {0.08f, 0.76f, 0.92f, 0.92f}, A::MiddleLeft);
    LabelAt(l, level.name, 23, white, {0.08f, 0.48f, 0.92f, 0.72f}, A::MiddleLeft);
    LabelAt(l, level.objective, 14, {0.72f, 0.79f, 0.88f, 1}, {0.08f, 0.25f, 0.92f, 0.47f}, A::MiddleLeft);
    const Color levelButton(0.1f, 0.16f, 0.23f, 1);
    Button("prevLevel", l, "PREVIOUS", 13, levelButton, {0.08f, 0.05f, 0.46f, 0.2f},
           [this, nLevels] { Cycle(selectedLevel, -1, nLevels); });
    Button("nextLevel", l, "NEXT", 13, levelButton, {0.54f, 0.05f, 0.92f, 0.2f},
           [this, nLevels] { Cycle(selectedLevel, 1, nLevels); });

    Button("start", m, "START LESSON", 22, {0.11f, 0.63f, 0.75f, 1}, {0.64f, 0.25f, 0.94f, 0.36f},
           [this] { BeginDrive(false); });
    Button("free", m, "FREE DRIVE", 16, {0.18f, 0.25f, 0.35f, 1}, {0.64f, 0.13f, 0.94f, 0.23f},
           [this] { BeginDrive(true); });
}

// ---------------------------------------------------------------- drive

void OfflineRebuildBootstrap::BeginDrive(bool isFreeDrive) {
    freeDrive = isFreeDrive;
    paused = false;
    screen = Screen::Drive;
    currentCheckpoint = 0;
    strikes = 0;
    levelTimer = freeDrive ? FreeDriveTime : Level().time;
    ClearRuntime();
    BuildWorld();
    BuildDriveHud();
    Save();
}

bool OfflineRebuildBootstrap::PauseShown() const {
    eng::GameObject* p = resultPanel.Get();
    return p && p->name == "Pause";
}

bool OfflineRebuildBootstrap::ResultShown() const {
    eng::GameObject* p = resultPanel.Get();
    return p && p->name != "Pause";
}

void OfflineRebuildBootstrap::Update() {
    if (screen != Screen::Drive || !player || ResultShown()) return;
    // Escape toggles, so it also closes the pause screen it opened.
    if (eng::Input::GetKeyDown(eng::Key::Escape)) {
        TogglePause();
        return;
    }
    if (paused || PauseShown()) return;
    levelTimer -= eng::Time::deltaTime();
    if (levelTimer <= 0.f) {
        FailLevel("Time ran out. Try a calmer route.");
        return;
    }
    if (currentCheckpoint < GateCount() &&
        glm::distance(player->transform()->position(), route[currentCheckpoint]) < GateRadius)
        AdvanceCheckpoint();
    UpdateHud();
}

void OfflineRebuildBootstrap::SetSisterLine(const std::string& line) {
    if (sisterText) sisterText->text = Sister().name + ": " + line;
}

void OfflineRebuildBootstrap::AdvanceCheckpoint() {
    if (currentCheckpoint >= GateCount()) return;
    ++currentCheckpoint;
    if (currentCheckpoint < int(routeMarkers.size()))
        SetGateColor(routeMarkers[currentCheckpoint].Get(), ActiveGateColor);
    if (currentCheckpoint < GateCount()) {
        SetSisterLine(RouteLine(currentCheckpoint));
    } else if (!freeDrive) {
        CompleteLevel();
    }
}

void OfflineRebuildBootstrap::RegisterCrash() {
    if (paused || resultPanel) return;
    ++strikes;
    SetSisterLine("Let's reset and try that corner again.");
    if (strikes >= MaxStrikes) FailLevel("Too many bumps. The lesson needs a reset.");
}

void OfflineRebuildBootstrap::CompleteLevel() {
    paused = true;
    const LevelSpec& level = Level();
    coins += level.reward;
    eng::PlayerPrefs::SetInt("offline_level_" + std::to_string(selectedLevel), 1);
    Save();
    ShowResult(true, "LESSON COMPLETE",
               "+" + std::to_string(level.reward) + " coins\n" + Sister().name + " is proud of your driving.");
}

void OfflineRebuildBootstrap::FailLevel(const std::string& reason) {
    paused = true;
    ShowResult(false, "TRY AGAIN", reason + "\nYour local progress is safe.");
}

void OfflineRebuildBootstrap::ShowResult(bool success, const std::string& title, const std::string& body) {
    if (resultPanel || !driveRoot) return;
    using A = eng::TextAnchor;
    eng::GameObject* panel = Panel(driveRoot->transform(), {0.02f, 0.04f, 0.08f, 0.96f}, "Result");
    SetRect(panel, 0.27f, 0.23f, 0.73f, 0.78f);
    resultPanel = panel;
    resultTitle = title;
    eng::Transform* p = panel->transform();
    LabelAt(p, title, 30, success ? Color(0.36f, 0.92f, 0.78f, 1) : Color(1, 0.55f, 0.4f, 1),
            {0.08f, 0.67f, 0.92f, 0.88f}, A::MiddleCenter);
    LabelAt(p, body, 17, Color::White(), {0.1f, 0.39f, 0.9f, 0.65f}, A::MiddleCenter);
    const Color main(0.1f, 0.62f, 0.72f, 1);
    const Rect4 mainRect{0.1f, 0.17f, 0.9f, 0.31f};
    if (success && selectedLevel < int(Levels.size()) - 1) {
        Button("next", p, "NEXT LESSON", 17, main, mainRect, [this] {
            selectedLevel = ClampIndex(selectedLevel + 1, Levels.size());
            Save();
            BeginDrive(false);
        });
    } else {
        Button("retry", p, "RETRY", 17, main, mainRect, [this] { BeginDrive(freeDrive); });
    }
    Button("menu", p, "BACK TO GARAGE", 14, {0.13f, 0.2f, 0.29f, 1}, {0.1f, 0.05f, 0.9f, 0.14f},
           [this] { ShowMenu(); });
}

void OfflineRebuildBootstrap::TogglePause() {
    if (screen != Screen::Drive || !driveRoot || ResultShown()) return;
    if (!paused) {
        paused = true;
        using A = eng::TextAnchor;
        eng::GameObject* panel = Panel(driveRoot->transform(), {0.02f, 0.04f, 0.08f, 0.94f}, "Pause");
        SetRect(panel, 0.34f, 0.33f, 0.66f, 0.7f);
        resultPanel = panel;
        eng::Transform* p = panel->transform();
        LabelAt(p, "PAUSED", 28, Color::White(), {0.08f, 0.57f, 0.92f, 0.82f}, A::MiddleCenter);
        Button("resume", p, "RESUME", 16, {0.1f, 0.62f, 0.72f, 1}, {0.1f, 0.28f, 0.9f, 0.46f},
               [this] { TogglePause(); });
        Button("quit", p, "QUIT TO GARAGE", 14, {0.13f, 0.2f, 0.29f, 1}, {0.1f, 0.1f, 0.9f, 0.24f},
               [this] { ShowMenu(); });
    } else if (PauseShown()) {
        paused = false;
        eng::Destroy(resultPanel.Get());
        resultPanel.Reset();
    }
}

void OfflineRebuildBootstrap::OnApplicationFocus(bool focused) {
    if (duplicate || !eng::Window::pauseOnFocusLoss) return;
    if (!focused) {
        if (paused || PauseShown()) return;
        TogglePause();
        pausedByFocus = paused;
        return;
    }
    if (pausedByFocus && PauseShown()) TogglePause();
    pausedByFocus = false;
}

void OfflineRebuildBootstrap::OnApplicationPause(bool pausedByHost) { OnApplicationFocus(!pausedByHost); }

void OfflineRebuildBootstrap::UpdateHud() {
    OfflineDriveCar* car = player.Get();
    if (!car) return;
    if (speedText) speedText->text = std::to_string(RoundHalfEven(car->SpeedKmh())) + " km/h";
    if (timerText) timerText->text = TimerText(freeDrive, levelTimer);
    if (progressText)
        progressText->text = freeDrive
                                 ? std::string("Explore freely")
                                 : "GATES  " + std::to_string(currentCheckpoint) + " / " + std::to_string(GateCount()) +
                                       "     STRIKES  " + std::to_string(strikes) + " / 3";
    if (coinText) coinText->text = "COINS  " + std::to_string(coins);
    if (statusText) {
        if (currentCheckpoint < GateCount()) {
            float d = glm::distance(car->transform()->position(), route[currentCheckpoint]);
            statusText->text = "NEXT GATE  " + std::to_string(RoundHalfEven(d)) + " m";
        } else {
            statusText->text.clear();
        }
    }
}

void OfflineRebuildBootstrap::BuildDriveHud() {
    using A = eng::TextAnchor;
    if (!canvas) return;
    eng::GameObject* hud = Panel(canvas->transform(), Color::Clear(), "Drive HUD");
    driveRoot = hud;
    eng::Transform* h = hud->transform();
    const Color white = Color::White();
    objectiveText = LabelAt(h, freeDrive ? std::string("FREE DRIVE  •  Explore the city") : Level().objective, 20,
                            white, {0.03f, 0.89f, 0.62f, 0.98f}, A::MiddleLeft);
    levelText = LabelAt(h, freeDrive ? std::string("FREE DRIVE") : LessonLabel(selectedLevel), 17,
                        {0.55f, 0.84f, 0.93f, 1}, {0.03f, 0.83f, 0.4f, 0.9f}, A::MiddleLeft);
    speedText = LabelAt(h, "0 km/h", 30, white, {0.78f, 0.87f, 0.97f, 0.98f}, A::MiddleRight);
    timerText = LabelAt(h, "", 18, white, {0.73f, 0.81f, 0.97f, 0.87f}, A::MiddleRight);
    progressText = LabelAt(h, "", 17, white, {0.03f, 0.78f, 0.45f, 0.84f}, A::MiddleLeft);
    sisterText = LabelAt(h, Sister().name + ": " + Sister().line, 15, {0.86f, 0.9f, 0.96f, 1},
                         {0.03f, 0.04f, 0.57f, 0.12f}, A::MiddleLeft);
    // Ends left of the pause button, which would cover the distance to the next gate.
    statusText = LabelAt(h, "", 16, {1, 0.76f, 0.3f, 1}, {0.62f, 0.04f, 0.895f, 0.12f}, A::MiddleRight);
    coinText = LabelAt(h, "", 16, {0.95f, 0.82f, 0.35f, 1}, {0.78f, 0.78f, 0.97f, 0.83f}, A::MiddleRight);
    Button("pause", h, "Ⅱ", 22, {0.05f, 0.09f, 0.14f, 0.85f}, {0.91f, 0.04f, 0.97f, 0.13f}, [this] { TogglePause(); });
    MakeHoldButton(int(OfflineHoldButton::Flag::Left), h, "◀", {0.04f, 0.16f, 0.14f, 0.3f});
    MakeHoldButton(int(OfflineHoldButton::Flag::Right), h, "▶", {0.16f, 0.16f, 0.26f, 0.3f});
    MakeHoldButton(int(OfflineHoldButton::Flag::Throttle), h, "GO", {0.78f, 0.16f, 0.92f, 0.3f});
    MakeHoldButton(int(OfflineHoldButton::Flag::Brake), h, "BRAKE", {0.64f, 0.16f, 0.76f, 0.3f});
    LabelAt(h, "W / S  accelerate & brake       A / D  steer       R  restart", 13, {0.75f, 0.79f, 0.84f, 1},
            {0.29f, 0.18f, 0.62f, 0.25f}, A::MiddleCenter);
    UpdateHud();
}

} // namespace Tovrin

// ---------------------------------------------------------------- world

namespace Tovrin {

Color OfflineRebuildBootstrap::Reflectance(const Color& linear) {
    auto display = [](float c) { return std::pow(std::max(c, 0.f), 1.f / 2.2f); };
    return {display(linear.r), display(linear.g), display(linear.b), linear.a};
}

std::shared_ptr<eng::Material> OfflineRebuildBootstrap::Mat(const Color& color) {
    // "Standard" is the engine's lit shader; its colour is the main colour.
    auto m = eng::Material::Create("Standard");
    m->SetColor(color);
    return m;
}

eng::GameObject* OfflineRebuildBootstrap::Cube(const std::string& name, const Vec3& position, const Vec3& scale,
                                               const std::shared_ptr<eng::Material>& material, eng::Transform* parent) {
    eng::GameObject* go = eng::Primitives::Create(eng::PrimitiveType::Cube, name, parent);
    go->transform()->SetPosition(position);
    go->transform()->SetLocalScale(scale);
    if (auto* r = go->GetComponent<eng::MeshRenderer>()) r->SetSharedMaterial(material);
    return go;
}

eng::GameObject* OfflineRebuildBootstrap::Part(const std::string& name, Shape shape, eng::Transform* parent,
                                               const Vec3& localPosition, const Vec3& localEuler, const Vec3& scale,
                                               const Color& color) {
    auto type = shape == Shape::Sphere     ? eng::PrimitiveType::Sphere
                : shape == Shape::Cylinder ? eng::PrimitiveType::Cylinder
                                           : eng::PrimitiveType::Cube;
    eng::GameObject* go = eng::Primitives::Create(type, name, parent);
    for (auto* c : go->GetComponents<eng::Collider>()) eng::Destroy(c);
    go->transform()->SetLocalPosition(localPosition);
    go->transform()->SetLocalEulerAngles(localEuler);
    go->transform()->SetLocalScale(scale);
    if (auto* r = go->GetComponent<eng::MeshRenderer>()) r->SetSharedMaterial(Mat(color));
    return go;
}

eng::GameObject* OfflineRebuildBootstrap::MakeCamera(const std::string& name, const Color& background) {
    eng::GameObject* go = eng::GameObject::Create(name);
    go->tag = "MainCamera";
    auto* cam = go->AddComponent<eng::Camera>();
    cam->clearFlags = eng::CameraClearFlags::SolidColor;
    cam->backgroundColor = background;
    return go;
}

void OfflineRebuildBootstrap::SetGateColor(eng::GameObject* gate, const Color& c) {
    if (!gate) return;
    // A gate's pieces share its one material: recolouring it recolours the gate.
    for (auto* r : gate->GetComponentsInChildren<eng::MeshRenderer>(true))
        if (auto m = r->sharedMaterial()) m->SetColor(c);
}

eng::GameObject* OfflineRebuildBootstrap::CreateMarker(const Vec3& position, bool active) {
    eng::GameObject* gate = eng::GameObject::Create("Route Gate", worldRoot ? worldRoot->transform() : nullptr);
    gate->transform()->SetPosition(position);
    // One material per gate, so the whole gate lights up when it is next.
    auto mat = Mat(active ? ActiveGateColor : IdleGateColor);
    eng::Transform* t = gate->transform();
    Cube("GateA", position + Vec3(-2.6f, 2, 0), {0.25f, 4, 0.25f}, mat, t);
    Cube("GateB", position + Vec3(2.6f, 2, 0), {0.25f, 4, 0.25f}, mat, t);
    Cube("GateTop", position + Vec3(0, 4, 0), {5.5f, 0.25f, 0.25f}, mat, t);
    return gate;
}

OfflineDriveCar* OfflineRebuildBootstrap::CreateCar(const Vec3& position, const CarSpec& car,
                                                    const SisterSpec& sister) {
    eng::GameObject* go = eng::GameObject::Create("Player Car", worldRoot ? worldRoot->transform() : nullptr);
    go->transform()->SetPositionAndRotation(position, eng::Quat(1, 0, 0, 0));
    auto* rb = go->AddComponent<eng::Rigidbody>();
    rb->mass = 1150.f;
    rb->drag = 0.4f;
    rb->angularDrag = 4.f;
    rb->constraints = eng::FreezeRotationX | eng::FreezeRotationZ;
    rb->ApplySettings();
    auto* box = go->AddComponent<eng::BoxCollider>();
    box->center = Vec3(0, 0.78f, 0);
    box->size = Vec3(2.3f, 1.35f, 4.5f);
    box->Refresh();

    eng::Transform* t = go->transform();
    auto local = [&](const Vec3& p) { return t->TransformPoint(p); };
    Cube("Car Body", local({0, 0.76f, 0}), {2.2f, 0.65f, 4.3f}, Mat(car.color), t);
    Cube("Car Roof", local({0, 1.25f, -0.15f}), {1.7f, 0.52f, 1.9f}, Mat(TowardWhite(car.color, 0.3f)), t);
    Cube("Windshield", local({0, 1.28f, 0.73f}), {1.55f, 0.32f, 0.08f}, Mat({0.08f, 0.16f, 0.2f, 1}), t);
    for (float sx : {-1.f, 1.f})
        for (float sz : {-1.f, 1.f})
            Part("Wheel", Shape::Cylinder, t, {1.08f * sx, 0.42f, 1.45f * sz}, {0, 0, 90}, {0.43f, 0.2f, 0.43f},
                 {0.025f, 0.03f, 0.04f, 1});
    Part(sister.name + " passenger", Shape::Sphere, t, {0.38f, 1.32f, 0.15f}, Vec3(0), Vec3(0.26f), sister.color);

    auto* drive = go->AddComponent<OfflineDriveCar>();
    drive->topSpeed = car.topSpeed;
    drive->acceleration = car.acceleration;
    drive->sister = sister.name;
    return drive;
}

eng::GameObject* OfflineRebuildBootstrap::CreateTraffic(const Vec3& position, const Vec3& direction, float speed) {
    eng::GameObject* go = eng::GameObject::Create("Traffic Car", worldRoot ? worldRoot->transform() : nullptr);
    go->transform()->SetPosition(position);
    Cube("TrafficBody", position + Vec3(0, 0.85f, 0), {2.1f, 0.7f, 4.2f}, Mat({0.45f, 0.48f, 0.55f, 1}),
         go->transform());
    auto* box = go->AddComponent<eng::BoxCollider>();
    box->size = Vec3(2.2f, 1.1f, 4.4f);
    box->Refresh();
    auto* car = go->AddComponent<OfflineTrafficCar>();
    car->origin = position;
    car->direction = direction;
    car->speed = speed;
    return go;
}

void OfflineRebuildBootstrap::BuildWorld() {
    eng::GameObject* world = eng::GameObject::Create("Offline City World");
    worldRoot = world;
    runtimeObjects.push_back(world);
    eng::Transform* w = world->transform();

    // Daylight: a high sun and a bright sky fill, the way a clear afternoon lights
    // the city. The ground's and the roads' colours are reflectances (asphalt
    // sends back about 7 % of the light); materials take display colours, so
    // they are converted, or the streets would draw almost black even at noon.
    eng::GameObject* sunObject = eng::GameObject::Create("Sun", w);
    sunObject->transform()->SetRotation(eng::math::Euler(55, -30, 0));
    auto* sun = sunObject->AddComponent<eng::Light>();
    sun->type = eng::LightType::Directional;
    sun->color = Color(1.f, 0.97f, 0.9f);
    sun->intensity = SunIntensity;
    sun->shadows = eng::LightShadows::Soft;
    eng::RenderSettings::sun = sun;
    eng::RenderSettings::ambientMode = eng::AmbientMode::Trilight;
    eng::RenderSettings::ambientSkyColor = Color(0.62f, 0.72f, 0.86f);
    eng::RenderSettings::ambientEquatorColor = Color(0.56f, 0.6f, 0.64f);
    eng::RenderSettings::ambientGroundColor = Color(0.4f, 0.38f, 0.35f);
    eng::RenderSettings::ambientIntensity = AmbientIntensity;

    auto ground = Mat(Reflectance({0.08f, 0.11f, 0.14f, 1}));
    auto road = Mat(Reflectance({0.07f, 0.075f, 0.085f, 1}));
    auto lane = Mat({0.86f, 0.74f, 0.28f, 1});
    Cube("Ground", {0, -0.35f, 0}, {140, 0.5f, 140}, ground, w);

    for (int i = -2; i <= 2; ++i) {
        const float c = 24.f * i;
        Cube("RoadX" + std::to_string(i), {0, -0.05f, c}, {140, 0.12f, 10}, road, w);
        Cube("RoadZ" + std::to_string(i), {c, -0.04f, 0}, {10, 0.13f, 140}, road, w);
        for (int j = -5; j <= 5; ++j) {
            Cube("LaneX", {12.f * j, 0.02f, c}, {5, 0.02f, 0.16f}, lane, w);
            Cube("LaneZ", {c, 0.02f, 12.f * j}, {0.16f, 0.02f, 5}, lane, w);
        }
    }

    int n = 0;
    for (int a = -4; a <= 4; ++a)
        for (int b = -4; b <= 4; ++b) {
            if (std::abs(a) <= 1 || std::abs(b) <= 1) continue;
            float h = BuildingHeight(a, b);
            float hue = 0.071f * n - std::floor(0.071f * n);
            Cube("Building_" + std::to_string(n), {16.f * a, h / 2, 16.f * b}, {11, h, 11},
                 Mat(HsvToRgb(hue, 0.25f, 0.65f)), w);
            ++n;
        }

    route = freeDrive ? std::vector<Vec3>{} : RouteFor(Level().checkpoints);
    for (size_t i = 0; i < route.size(); ++i) routeMarkers.push_back(CreateMarker(route[i], i == 0));

    player = CreateCar(CarStart, Car(), Sister());

    eng::GameObject* cam = MakeCamera("Drive Camera", {0.38f, 0.6f, 0.78f, 1});
    cam->transform()->SetPosition(CarStart + Vec3(0, 8, -11));
    cam->transform()->SetEulerAngles({23, 0, 0});
    cam->AddComponent<OfflineFollowCamera>()->target = player->transform();
    driveCamera = cam;
    runtimeObjects.push_back(cam);

    for (int k = 0; k < TrafficCount; ++k) {
        const TrafficLane lane = Lane(k);
        traffic.push_back(CreateTraffic(lane.position, lane.direction, lane.speed));
    }
}

} // namespace Tovrin

// ---------------------------------------------------------------- automation

namespace Tovrin {
namespace {

// The `state` line's "offline" block, present while the game runs.
eng::AutomationState offlineState("offline", [](nlohmann::json& j) {
    OfflineRebuildBootstrap* g = OfflineRebuildBootstrap::Instance();
    if (!g) return;
    OfflineDriveCar* car = g->player.Get();
    j["offline"] = {
        {"screen", g->screen == OfflineRebuildBootstrap::Screen::Menu ? "Menu" : "Drive"},
        {"car", g->selectedCar},
        {"sister", g->selectedSister},
        {"level", g->selectedLevel},
        {"coins", g->coins},
        {"gates", {{"passed", g->currentCheckpoint}, {"total", g->GateCount()}}},
        {"speed", car ? car->SpeedKmh() : 0.f},
        {"strikes", g->strikes},
        {"timer", g->levelTimer},
        {"paused", g->paused},
        {"result", g->resultTitle},
    };
});

} // namespace
} // namespace Tovrin
