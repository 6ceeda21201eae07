#pragma once
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "game/car/CarHooks.h"
#include <map>
#include <string>
#include <vector>

namespace eng {
class Rigidbody;
struct Collision;
} // namespace eng

namespace Tovrin {

class Goal;
class Mine;
class SisterCar;
class SisterPilot;
class ILevelHud;
class CarRig;
class SisterAvatar;
class ILessonCamera;

// One lesson of the lesson scene; index = lesson number.
struct LevelDef {
    std::string title;
    std::string objective;
    eng::Ref<eng::Transform> spawn;
    eng::Ref<eng::GameObject> root;
    eng::Ref<Goal> goal;
    bool checklist = false;     // starts with engine off and no belt
    float reactionDelay = 0.f;  // handed to the sister
    float wrongLaneLimit = 0.f; // above 0: the lesson free drive uses
    std::string introLine;
    float dust = 0.f;
};

// Runs the lessons of the lesson scene: shows one lesson at a time, places the
// car, resets the lesson's objects, counts time and strikes, fails on too many
// strikes or a mine, completes at the finish gate and pays coins. In free
// drive it pays coins per distance instead.
class LevelManager : public eng::Component, public ILessonCommands {
public:
    enum class GameState { Playing = 0, Complete = 1, Failed = 2, Paused = 3 };

    struct Pose {
        eng::Ref<eng::Rigidbody> rb;
        eng::Vec3 pos{0};
        eng::Quat rot{1, 0, 0, 0};
    };

    static constexpr int FreeCoins = 5;
    static inline LevelManager* Instance = nullptr;
    static inline bool AutoStart = true;

    // Scene values.
    std::vector<LevelDef> levels;
    int maxStrikes = 3;
    std::string menuScene = "MainMenu"; // what GoToMenu loads
    eng::Ref<SisterCar> car;
    eng::Ref<SisterPilot> sister;
    eng::Ref<CarRig> rig;
    // Taken from the rig once it has built the car.
    eng::Ref<SisterAvatar> avatar;
    // Optional collaborators, found in the scene when not set.
    eng::Ref<ILevelHud> hud;
    eng::Ref<ILessonCamera> cockpitCamera;

    // Public state.
    GameState State = GameState::Playing;
    int Current = 0;
    int Strikes = 0;
    float LevelTime = 0;
    std::string FailReason;
    std::string Toast;
    float ToastTime = 0;
    int CoinReward = 0;
    bool RewardDoubled = false;
    int RewardSession = 0;
    float LastHitTime = -100.f;
    float FailTime = 0;
    float CompleteTime = 0;

    float freeMeters = 0;
    int freePaid = 0;
    bool readyToastShown = false;
    bool hooked = false;
    std::map<const eng::GameObject*, std::vector<Pose>> poses;

    // Derived.
    bool FreeDrive() const;
    int FreeMeters() const { return int(std::floor(freeMeters)); }
    const LevelDef* Level() const;
    bool IsLastLevel() const { return Current == int(levels.size()) - 1; }
    std::string Objective() const;
    bool CanRevive() const { return false; }
    bool IntroPlaying() const { return false; }
    bool OutroPlaying() const { return false; }

    void StartLevel(int index);
    void ShowLevel(int index) { StartLevel(index); }
    void RestartLevel();
    void NextLevel();
    void GoToMenu();
    void TogglePause();
    void CompleteLevel();
    void Fail(const std::string& reason, const std::string& sisterLine);
    void AddStrike(const std::string& reason);
    void MineExploded(Mine* mine);
    void DoubleReward();
    // What the sister's "restart" and horn commands ask of the lesson.
    void RestartLesson() override { RestartLevel(); }
    void Honk() override;
    void Revive();
    void ShowToast(const std::string& text);
    void HandleHit(const eng::Collision& collision, float impact);
    int FreeLevel() const;

    // Raised after every lesson start, for optional collaborators that want to
    // follow the lesson (conditions, dials) without the controller knowing them.
    eng::Event<LevelManager&> LevelStarted;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    // A window that loses the focus (or an app sent to the background) pauses the lesson;
    // getting it back resumes it, unless the player paused first or the lesson ended.
    void OnApplicationFocus(bool focused) override;
    void OnApplicationPause(bool paused) override;

    // Texts the controller writes.
    static constexpr const char* FreeObjective = "自由驾驶:探索地图,每行驶 100 米获得 5 金币.";
    static constexpr const char* AllDoneToast = "所有已还原关卡已完成.";
    static constexpr const char* HitReason = "小心!撞得不轻.";
    static constexpr const char* TooManyReason = "失误太多了.";
    static constexpr const char* TooManyLine = "我们得再试一次.";
    static constexpr const char* MineReason = "你开到了地雷上.";
    static constexpr const char* MineLine = "轰!你没事吧?!";
    static constexpr const char* CompleteLine = "我们做到了!我就说我会开车.";
    static constexpr const char* DoubledToast = "奖励翻倍!";
    static constexpr const char* ChecklistToast = "先系好安全带,再启动引擎.";
    static constexpr const char* TalkToast = "按住麦克风说话,松开后发出指令.";
    static constexpr const char* ReadyToast = "准备好了!发出前进指令吧.";
    static constexpr const char* BeltToast = "安全带已系好.";
    static constexpr const char* NoMenuToast = "无法打开主菜单.";
    static constexpr const char* BeltLine = "安全带系好了.安全第一!";
    static constexpr const char* EngineToast = "引擎已启动.";
    static constexpr const char* EngineLine = "引擎已启动,随时可以出发!";
    static constexpr const char* NoLevelsError = "LevelManager has no levels assigned.";

private:
    void SceneStart();
    void CapturePoses(const eng::GameObject* root);
    void ResetObjects(const eng::GameObject* root);
    void LocalizeLevels();
    void FindCollaborators();
    void ApplySelection();
    void HideAdverts();
    void Hook();
    void Unhook();
    void UpdatePlaying();
    bool KeysSilent() const;
    bool sceneStarted = false;
    bool pausedByFocus = false;
    int hitToken = 0;
    eng::Ref<SisterCar> hookedCar;
};

} // namespace Tovrin
