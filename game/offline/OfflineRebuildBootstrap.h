#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {
class Text;
class Button;
class Material;
class Font;
enum class TextAnchor;
} // namespace eng

namespace Tovrin {

class OfflineDriveCar;

// The offline lesson game: a complete little driving game that builds its
// interface, city, car and traffic from primitives at run time. A garage menu
// picks car, passenger and lesson; a lesson is a run of gates against the clock
// with three strikes; free drive has neither. It shares nothing with the main
// game and keeps its progress under its own "offline_" keys.
class OfflineRebuildBootstrap : public eng::Component {
public:
    enum class Screen { Menu = 0, Drive = 1 };

    struct CarSpec {
        std::string name;
        eng::Color color;
        float topSpeed;     // m/s
        float acceleration; // m/s²
        int price;          // coins; nothing reads it, every car is free to pick
    };
    struct SisterSpec {
        std::string name;
        eng::Color color;
        std::string line;
    };
    struct LevelSpec {
        std::string name;
        std::string objective;
        int checkpoints;
        int reward;
        float time; // seconds
    };

    static const std::vector<CarSpec> Cars;
    static const std::vector<SisterSpec> Sisters;
    static const std::vector<LevelSpec> Levels;

    // Held state of the on-screen driving buttons, read by the player car.
    static bool LeftHeld, RightHeld, ThrottleHeld, BrakeHeld;

    static constexpr float GateRadius = 4.8f;
    static constexpr int MaxStrikes = 3;
    static constexpr float FreeDriveTime = 99999.f;
    // The city's daylight: its sun and the sky's fill.
    static constexpr float SunIntensity = 1.3f;
    static constexpr float AmbientIntensity = 1.2f;
    static const eng::Vec3 CarStart;
    static const eng::Color ActiveGateColor;
    static const eng::Color IdleGateColor;

    static OfflineRebuildBootstrap* Instance();

    // Where the k-th of the city's traffic cars starts, which way it drives and how fast:
    // even cars run east along the rows, odd ones north along the columns.
    struct TrafficLane {
        eng::Vec3 position, direction;
        float speed;
    };
    static constexpr int TrafficCount = 12;
    static TrafficLane Lane(int k);

    Screen screen = Screen::Menu;
    int selectedCar = 0, selectedSister = 0, selectedLevel = 0;
    int coins = 0;
    bool audioEnabled = true;
    bool freeDrive = false, paused = false;
    int currentCheckpoint = 0, strikes = 0;
    float levelTimer = 0.f;

    std::vector<eng::Ref<eng::GameObject>> runtimeObjects;
    std::vector<eng::Vec3> route;
    std::vector<eng::Ref<eng::GameObject>> routeMarkers;
    std::vector<eng::Ref<eng::GameObject>> traffic;

    std::shared_ptr<eng::Font> uiFont;
    eng::Ref<eng::GameObject> canvas, menuRoot, driveRoot, worldRoot, resultPanel;
    eng::Ref<OfflineDriveCar> player;
    eng::Ref<eng::GameObject> driveCamera;
    eng::Ref<eng::Text> objectiveText, levelText, speedText, timerText, progressText, sisterText, statusText, coinText;
    std::string resultTitle; // title of the result screen on show, empty otherwise

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    // Losing the window's focus pauses a drive; getting it back resumes it, unless the
    // player paused first.
    void OnApplicationFocus(bool focused) override;
    void OnApplicationPause(bool paused) override;
    bool pausedByFocus = false;

    // Save data.
    void LoadSave();
    void Save();

    // Screens.
    void ShowMenu();
    void BeginDrive(bool isFreeDrive);
    void ClearRuntime();
    void BuildWorld();
    void BuildDriveHud();
    void UpdateHud();

    // Lesson rules.
    void RegisterCrash();
    void TogglePause();
    void AdvanceCheckpoint();
    void CompleteLevel();
    void FailLevel(const std::string& reason);
    void ShowResult(bool success, const std::string& title, const std::string& body);
    bool PauseShown() const;
    bool ResultShown() const;

    // Interface building: rectangles are anchor fractions of the parent
    // (min x, min y, max x, max y) with zero pixel offsets.
    using Rect4 = eng::Vec4;
    eng::GameObject* Panel(eng::Transform* parent, const eng::Color& color, const std::string& name);
    static void SetRect(eng::GameObject* go, float minX, float minY, float maxX, float maxY);
    static void SetRect(eng::GameObject* go, const Rect4& r) { SetRect(go, r.x, r.y, r.z, r.w); }
    eng::Text* Label(eng::Transform* parent, const std::string& text, int size, const eng::Color& color,
                     eng::TextAnchor anchor);
    eng::Text* LabelAt(eng::Transform* parent, const std::string& text, int size, const eng::Color& color,
                       const Rect4& rect, eng::TextAnchor anchor);
    eng::Button* Button(const std::string& id, eng::Transform* parent, const std::string& caption, int size,
                        const eng::Color& color, const Rect4& rect, std::function<void()> action);
    eng::Button* MakeHoldButton(int flag, eng::Transform* parent, const std::string& caption, const Rect4& rect);

    // World building.
    std::shared_ptr<eng::Material> Mat(const eng::Color& color);
    // A reflectance (a linear colour) as the display colour a material takes.
    static eng::Color Reflectance(const eng::Color& linear);
    eng::GameObject* Cube(const std::string& name, const eng::Vec3& position, const eng::Vec3& scale,
                          const std::shared_ptr<eng::Material>& material, eng::Transform* parent);
    eng::GameObject* CreateMarker(const eng::Vec3& position, bool active);
    OfflineDriveCar* CreateCar(const eng::Vec3& position, const CarSpec& car, const SisterSpec& sister);
    eng::GameObject* CreateTraffic(const eng::Vec3& position, const eng::Vec3& direction, float speed);
    // A decorative shape with no collider, placed in its parent's space.
    enum class Shape { Cube, Sphere, Cylinder };
    eng::GameObject* Part(const std::string& name, Shape shape, eng::Transform* parent, const eng::Vec3& localPosition,
                          const eng::Vec3& localEuler, const eng::Vec3& scale, const eng::Color& color);
    eng::GameObject* MakeCamera(const std::string& name, const eng::Color& background);

    // Pure rules, shared by the screens and checked by the tests.
    static std::string ColorName(const eng::Color& color);
    static std::string CarSpecsText(const CarSpec& car);
    static std::string LessonLabel(int levelIndex); // "LESSON 01"
    static std::string RouteLine(int step);
    static std::vector<eng::Vec3> RouteFor(int checkpoints);
    static std::string TimerText(bool freeDrive, float secondsLeft);
    static int RoundHalfEven(float v);
    static float BuildingHeight(int a, int b);
    static eng::Color HsvToRgb(float h, float s, float v);
    static eng::Color TowardWhite(const eng::Color& c, float t);
    static eng::Color TowardBlack(const eng::Color& c, float t);
    static void SetGateColor(eng::GameObject* gate, const eng::Color& c);

    const CarSpec& Car() const;
    const SisterSpec& Sister() const;
    const LevelSpec& Level() const;
    int GateCount() const { return int(route.size()); }

private:
    void BuildMenu();
    void SetSisterLine(const std::string& line);
    // Moves a table index by delta, wrapping, then saves and rebuilds the menu.
    void Cycle(int& index, int delta, int count);

    eng::Ref<eng::GameObject> eventSystemObject; // only when we made it
    bool duplicate = false;
};

} // namespace Tovrin
