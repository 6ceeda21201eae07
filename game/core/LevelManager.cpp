/*
 * Runs the lesson scene: it finds the car, sister, HUD and camera, starts a lesson, and moves
 * State between Playing, Paused, Failed and Complete. Awake or Start leads once to SceneStart, and
 * StartLevel then resets the world and per-run counters. Car hits flow through HandleHit to
 * AddStrike and Fail, mines go straight to Fail, and a Goal calls CompleteLevel. These methods
 * check State first, so late events cannot end a lesson twice. Pausing works through the global
 * time scale, so paths that leave a pause must set it back to 1.
 */
#include "game/core/LevelManager.h"
#include "game/audio/CarRadio.h"
#include "game/audio/MusicPlayer.h"
#include "game/audio/Sfx.h"
#include "game/world/BakedEnv.h"
#include "game/world/JungleMap.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Automation.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "engine/scene/Scene.h"
#include "engine/ui/FocusNavigator.h"
#include "game/features/OfflineFeatures.h"
#include "game/car/CarRig.h"
#include "game/car/DashDials.h"
#include "game/car/SisterCar.h"
#include "game/car/SisterPilot.h"
#include "game/core/GameSettings.h"
#include "game/core/Goal.h"
#include "game/core/ILevelReset.h"
#include "game/core/LevelHooks.h"
#include "game/core/Mine.h"
#include "game/localization/ChineseLocalization.h"
#include "game/sister/SisterAvatar.h"
#include <algorithm>
#include <cctype>

namespace Tovrin {

using eng::Input;
using eng::Key;
using eng::Time;

namespace {

std::string Lower(std::string s) {
    // The cast matters because tolower is undefined for negative values, which bytes of non-ASCII
    // titles can be where char is signed.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

} // namespace

bool LevelManager::FreeDrive() const { return GameSettings::Mode() == 1; }

const LevelDef* LevelManager::Level() const {
    if (levels.empty()) return nullptr;
    // Clamped so that a Current out of range still yields a valid lesson; the empty list was ruled
    // out above.
    return &levels[size_t(eng::math::Clamp(Current, 0, int(levels.size()) - 1))];
}

std::string LevelManager::Objective() const {
    if (FreeDrive()) return FreeObjective;
    const LevelDef* l = Level();
    return l ? l->objective : std::string();
}

// Picks the lesson used for free driving. A wrong-lane limit on any lesson beats a title match,
// because the second loop runs only when the first found nothing; lesson 0 is the last resort.
int LevelManager::FreeLevel() const {
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i].wrongLaneLimit > 0.f) return int(i);
    for (size_t i = 0; i < levels.size(); ++i)
        if (Lower(levels[i].title).find("road") != std::string::npos) return int(i);
    return 0;
}

void LevelManager::Awake() {
    Instance = this;
    maxStrikes = std::max(maxStrikes, 1);
    // The time scale is shared by the whole engine, so a pause left over from before would freeze
    // this scene.
    Time::SetTimeScale(1.f);
    for (auto& l : levels)
        if (l.root) CapturePoses(l.root);
    // A built scene wakes its objects once all exist: start right away, so a
    // script's first lines (before any frame) already meet a running lesson.
    if (!levels.empty()) SceneStart();
}

// Remembers where the bodies under a lesson root start, once per root. The first capture wins:
// later calls return early, so poses disturbed during play never replace the starting ones.
void LevelManager::CapturePoses(const eng::GameObject* root) {
    if (!root || poses.count(root)) return;
    auto& list = poses[root];
    for (eng::Rigidbody* rb : root->GetComponentsInChildren<eng::Rigidbody>(true)) {
        // The car is placed by ResetTo at the spawn point, so restoring it here as well would
        // compete with that.
        if (rb->GetComponentInParent<SisterCar>(true)) continue;
        list.push_back({rb, rb->transform()->position(), rb->transform()->rotation()});
    }
}

void LevelManager::LocalizeLevels() {
    ChineseLocalization::LocalizeScene();
    // Lessons beyond the end of the title table keep the texts they came with.
    for (size_t i = 0; i < levels.size() && i < ChineseLocalization::LevelTitles.size(); ++i) {
        levels[i].title = ChineseLocalization::LevelTitles[i];
        levels[i].objective = ChineseLocalization::LevelObjectives[i];
        levels[i].introLine = ChineseLocalization::LevelIntros[i];
    }
}

// Fills only the references that are still empty, so assigned ones win. The car is looked up
// before the rig because the rig is taken from the car when there is one.
void LevelManager::FindCollaborators() {
    if (!car) car = eng::FindObjectOfType<SisterCar>();
    if (!sister) sister = eng::FindObjectOfType<SisterPilot>();
    if (!hud) hud = eng::FindObjectOfType<ILevelHud>();
    if (!cockpitCamera) cockpitCamera = eng::FindObjectOfType<ILessonCamera>();
    if (!rig) rig = car ? car->GetComponent<CarRig>() : eng::FindObjectOfType<CarRig>();
    if (hud) hud->SetGame(this);
    if (cockpitCamera && car) cockpitCamera->SetCar(car);
}

void LevelManager::ApplySelection() {
    if (!rig) return;
    rig->Apply(GameSettings::SelectedCar(), GameSettings::SelectedGirl());
    // Read after Apply, so a newly selected girl is the one used; without an avatar on the rig the
    // earlier reference stays.
    if (rig->Avatar()) avatar = rig->Avatar();
    if (cockpitCamera && rig->Car()) cockpitCamera->SetSeatOffset(rig->Car()->passengerEye);
}

void LevelManager::HideAdverts() {
    std::vector<eng::GameObject*> hide;
    for (auto& go : eng::SceneManager::Active().Objects()) {
        // The prefix test is case-sensitive and broad: an object named "Adventure" would be hidden
        // too, so scene objects must not start with "Ad" by accident.
        const std::string& n = go->name;
        if (StartsWith(n, "Ad") || n.find("PubScale") != std::string::npos || n.find("MrecAd") != std::string::npos)
            hide.push_back(go.get());
    }
    // Deactivated in a second pass, so callbacks set off by SetActive cannot disturb the object
    // list while it is being walked.
    for (auto* go : hide) go->SetActive(false);
}

void LevelManager::Hook() {
    if (hooked || !car) return;
    // Kept apart from car so that Unhook removes the subscription from the same car even if car is
    // reassigned.
    hookedCar = car;
    hitToken = car->OnHit.Subscribe([this](const eng::Collision& c, float impact) { HandleHit(c, impact); });
    hooked = true;
}

void LevelManager::Unhook() {
    if (hooked && hookedCar) hookedCar->OnHit.Unsubscribe(hitToken);
    hooked = false;
    hitToken = 0;
}

void LevelManager::Start() {
    // Awake has already run the setup when lessons were present, and a second run would restart
    // the lesson.
    if (!sceneStarted) SceneStart();
}

// The order matters: texts are localized before StartLevel speaks the intro line, collaborators
// are found before the selection and the hit hook use them, and the lesson starts last.
void LevelManager::SceneStart() {
    sceneStarted = true;
    LocalizeLevels();
    FindCollaborators();
    ApplySelection();
    if (levels.empty()) eng::Log::Error(NoLevelsError);
    // Does nothing for roots captured in Awake; it picks up lessons that were added between Awake
    // and Start.
    for (auto& l : levels)
        if (l.root) CapturePoses(l.root);
    HideAdverts();
    MusicPlayer::Ensure();
    CarRadio::Attach(this);
    Hook();
    if (!GetComponent<OfflineFeatures>()) gameObject()->AddComponent<OfflineFeatures>();
    if (AutoStart) StartLevel(GameSettings::RequestedLevel);
}

void LevelManager::OnDestroy() {
    Unhook();
    // Another controller may have taken over Instance already, and that one must stay registered.
    if (Instance == this) {
        Instance = nullptr;
    }
    Time::SetTimeScale(1.f);
}

void LevelManager::Honk() { CarRadio::Attach(this)->Honk(); }

void LevelManager::ResetObjects(const eng::GameObject* root) {
    CapturePoses(root);
    for (auto& p : poses[root]) {
        if (!p.rb) continue;
        // Both the transform and the body are set, so that the scene and the physics agree on the
        // pose.
        p.rb->transform()->SetPositionAndRotation(p.pos, p.rot);
        p.rb->SetPosition(p.pos);
        p.rb->SetRotation(p.rot);
        // Bodies that physics moves would otherwise carry their old speed into the new run.
        if (!p.rb->isKinematic) {
            p.rb->SetVelocity(eng::Vec3(0));
            p.rb->SetAngularVelocity(eng::Vec3(0));
        }
    }
    // Runs after the poses are restored, so each object resets itself at its starting place.
    for (ILevelReset* r : root->GetComponentsInChildren<ILevelReset>(true)) r->ResetState();
    eng::Physics::SyncTransforms();
}

void LevelManager::StartLevel(int index) {
    if (levels.empty()) return;
    // Stopping the sister's recorded voice belongs to the voice player, which
    // listens to LevelStarted.
    int count = int(levels.size());
    // Free drive ignores the requested index. Otherwise it is clamped, so with 10 lessons 12
    // starts lesson 9 and -1 starts lesson 0.
    int i = FreeDrive() ? FreeLevel() : eng::math::Clamp(index, 0, count - 1);
    Current = i;
    GameSettings::RequestedLevel = i;
    Time::SetTimeScale(1.f);

    for (int k = 0; k < count; ++k)
        if (levels[size_t(k)].root && k != i) levels[size_t(k)].root->SetActive(false);
    LevelDef& l = levels[size_t(i)];
    if (l.root) l.root->SetActive(true);

    State = GameState::Playing;
    freeMeters = 0;
    freePaid = 0;
    Strikes = 0;
    LevelTime = 0;
    FailReason.clear();
    Toast.clear();
    ToastTime = 0;
    CoinReward = 0;
    RewardDoubled = false;
    CompleteTime = 0;
    FailTime = 0;
    // Far enough in the past that the 0.6 s window in HandleHit cannot swallow the first hit of
    // the run.
    LastHitTime = -100.f;
    readyToastShown = false;
    // Goes up on each start and restart but not on Revive, so it tells one run from another.
    ++RewardSession;

    if (l.root) ResetObjects(l.root);

    if (car) {
        // A checklist lesson begins with the engine off and the belt open, so the player has to do
        // both; other lessons begin ready to drive.
        car->ResetTo(l.spawn.Get(), !l.checklist, !l.checklist);
        car->SetFootprint(0.97f, 2.19f);
    }
    if (sister) {
        sister->reactionDelay = l.reactionDelay;
        sister->requireSeatbelt = l.checklist;
        // The queue is emptied before the intro line, so nothing left from the last run is still
        // waiting.
        sister->ClearQueue();
        sister->Say(l.introLine, 4.f);
    }
    if (hud) hud->OnLevelStarted();
    if (rig && rig->Car() && car) DashDials::Build(rig->transform(), rig->Car(), car->Body());
    DayNight::Apply(GameSettings::NightMode(), this);
    Weather::Apply(GameSettings::RainMode(), this);
    JungleMap::Apply(this);
    // Raised after the state, car and world are set up, so listeners see a lesson that is already
    // running.
    LevelStarted.Invoke(*this);
    ShowToast(l.checklist ? ChecklistToast : TalkToast);
}

void LevelManager::RestartLevel() {
    Time::SetTimeScale(1.f);
    StartLevel(Current);
}

void LevelManager::NextLevel() {
    Time::SetTimeScale(1.f);
    // After the last lesson only a message appears, and State stays as it was.
    if (Current + 1 < int(levels.size())) StartLevel(Current + 1);
    else ShowToast(AllDoneToast);
}

void LevelManager::GoToMenu() {
    // A menu that cannot load leaves the lesson exactly as it was (still
    // paused behind its panel) and says so, instead of driving on.
    if (!eng::SceneManager::LoadScene(menuScene)) {
        ShowToast(NoMenuToast);
        return;
    }
    Time::SetTimeScale(1.f);
}

// Switches between Playing and Paused only; a finished or failed lesson ignores it.
void LevelManager::TogglePause() {
    if (State == GameState::Paused) {
        State = GameState::Playing;
        Time::SetTimeScale(1.f);
    } else if (State == GameState::Playing) {
        State = GameState::Paused;
        Time::SetTimeScale(0.f);
    }
}

void LevelManager::OnApplicationFocus(bool focused) {
    if (!eng::Window::pauseOnFocusLoss) return;
    if (!focused) {
        if (State != GameState::Playing) return;
        TogglePause();
        // Marks the pause as caused by losing focus, so that regaining focus resumes this one but
        // leaves a pause the player chose alone.
        pausedByFocus = true;
        return;
    }
    if (pausedByFocus && State == GameState::Paused) TogglePause();
    pausedByFocus = false;
}

void LevelManager::OnApplicationPause(bool paused) { OnApplicationFocus(!paused); }

void LevelManager::ShowToast(const std::string& text) {
    Toast = text;
    ToastTime = 4.f;
}

void LevelManager::HandleHit(const eng::Collision&, float impact) {
    if (State != GameState::Playing) return;
    float now = Time::time();
    // One crash can report several contacts, so hits within 0.6 s of the last accepted one are
    // dropped. A light touch opens this window as well.
    if (now - LastHitTime < 0.6f) return;
    LastHitTime = now;
    // An impact of 4 shakes at 0.5, and 8 or more shakes at full strength. Impacts below 3 shake
    // the camera without costing a strike.
    if (cockpitCamera) cockpitCamera->Shake(eng::math::Clamp(impact * 0.125f, 0.f, 1.f));
    if (impact >= 3.f) AddStrike(HitReason);
}

void LevelManager::AddStrike(const std::string& reason) {
    if (State != GameState::Playing) return;
    ShowToast(reason);
    Sfx::Play("Bump", 0.6f, 1.f);
    ++Strikes;
    if (avatar) avatar->Angry(2.5f);
    // With maxStrikes at 3, the third strike ends the lesson.
    if (Strikes >= maxStrikes) Fail(TooManyReason, TooManyLine);
}

void LevelManager::Fail(const std::string& reason, const std::string& sisterLine) {
    if (State != GameState::Playing) return;
    // Set before anything else, so the first cause of failure stands and further hits or mines are
    // ignored.
    State = GameState::Failed;
    FailTime = LevelTime;
    FailReason = reason;
    Time::SetTimeScale(1.f);
    if (car) car->Halt(true);
    if (avatar) avatar->Cry(3.f);
    if (sister && !sisterLine.empty()) sister->Say(sisterLine, 3.f);
    if (hud) hud->OnLevelFailed();
}

// Ends the lesson at once, whatever the strike count.
void LevelManager::MineExploded(Mine*) { Fail(MineReason, MineLine); }

void LevelManager::CompleteLevel() {
    if (State != GameState::Playing || FreeDrive()) return;
    // Leaving Playing first means a repeated call cannot pay the reward again.
    State = GameState::Complete;
    CompleteTime = LevelTime;
    Time::SetTimeScale(1.f);
    if (car) car->Halt(true);
    // Lesson 0 pays 50 coins and lesson 9 pays 140.
    CoinReward = 50 + 10 * Current;
    if (avatar) avatar->Cheer(true);
    GameSettings::SetCoins(GameSettings::Coins() + CoinReward);
    if (hud) hud->OnLevelComplete();
    if (sister) sister->Say(CompleteLine, 3.5f);
    if (Current + 1 < int(levels.size())) GameSettings::UnlockLevel(Current + 1);
    // UnlockLevel flushes on its own, but the last lesson unlocks nothing, and its coins still
    // have to be saved.
    GameSettings::Flush();
}

void LevelManager::DoubleReward() {
    if (State != GameState::Complete || RewardDoubled) return;
    RewardDoubled = true;
    // Pays the same amount once more before CoinReward is doubled: a reward of 80 adds another 80
    // and then reads 160. Doubling first would pay too much.
    GameSettings::SetCoins(GameSettings::Coins() + CoinReward);
    GameSettings::Flush();
    CoinReward *= 2;
    ShowToast(DoubledToast);
}

// Continues the failed run instead of restarting it: strikes are cleared and the car returns to
// the spawn with engine on and belt fastened, while LevelTime and the other lesson objects stay as
// they are.
void LevelManager::Revive() {
    if (State != GameState::Failed) return;
    State = GameState::Playing;
    Time::SetTimeScale(1.f);
    Strikes = 0;
    const LevelDef* l = Level();
    if (car && l) car->ResetTo(l->spawn.Get(), true, true);
    if (l && l->goal) l->goal->ResetState();
}

// Return presses the focused button when the player walks the panels with the arrows.
static bool FocusRingShown() {
    auto* nav = eng::FocusNavigator::Current();
    return nav && nav->RingVisible();
}

bool LevelManager::KeysSilent() const { return hud && hud->Typing(); }

void LevelManager::Update() {
    if (levels.empty()) return;
    bool keys = !KeysSilent();
    switch (State) {
    case GameState::Playing:
        if (keys && Input::GetKeyDown(Key::Escape)) {
            TogglePause();
            // Returns before UpdatePlaying, so the frame that pauses adds no lesson time or
            // free-drive distance.
            return;
        }
        if (keys && Input::GetKeyDown(Key::R)) {
            RestartLevel();
            return;
        }
        if (keys && Input::GetKeyDown(Key::C) && cockpitCamera) cockpitCamera->TogglePerspective();
        UpdatePlaying();
        break;
    case GameState::Complete:
        if (!keys) break;
        if (Input::GetKeyDown(Key::N) || (Input::GetKeyDown(Key::Return) && !FocusRingShown())) NextLevel();
        else if (Input::GetKeyDown(Key::R)) RestartLevel();
        else if (Input::GetKeyDown(Key::Escape)) GoToMenu();
        break;
    case GameState::Failed:
        if (!keys) break;
        if (Input::GetKeyDown(Key::R) || (Input::GetKeyDown(Key::Return) && !FocusRingShown())) RestartLevel();
        else if (Input::GetKeyDown(Key::Escape)) GoToMenu();
        break;
    case GameState::Paused:
        if (keys && Input::GetKeyDown(Key::Escape)) TogglePause();
        break;
    }
}

void LevelManager::UpdatePlaying() {
    bool keys = !KeysSilent();
    const LevelDef* l = Level();
    if (car && keys) {
        // The keys only switch things on; pressing again neither opens the belt nor stops the
        // engine.
        if (Input::GetKeyDown(Key::B) && !car->seatbelt) {
            car->seatbelt = true;
            ShowToast(BeltToast);
            if (sister) sister->Say(BeltLine, 1.5f);
        }
        if (Input::GetKeyDown(Key::E) && !car->engineOn) {
            car->engineOn = true;
            car->SetGear(Gear::Forward);
            ShowToast(EngineToast);
            if (sister) sister->Say(EngineLine, 1.5f);
        }
    }
    float dt = Time::deltaTime();
    LevelTime += dt;
    if (FreeDrive() && car) {
        freeMeters += std::fabs(car->Speed()) * dt;
        // Counts full 100 m steps and pays the difference: at 250 m with one step paid, one more
        // is due. The absolute speed above makes reversing count too.
        int paid = int(std::floor(freeMeters / 100.f));
        if (paid > freePaid) {
            GameSettings::SetCoins(GameSettings::Coins() + (paid - freePaid) * FreeCoins);
            freePaid = paid;
            GameSettings::Flush();
        }
    }
    if (ToastTime > 0) ToastTime = std::max(0.f, ToastTime - dt);
    // A car that fell off the world returns to the spawn with engine and belt as they were, at no
    // cost in strikes.
    if (car && l && car->transform()->position().y < -12.f) car->ResetTo(l->spawn.Get(), car->engineOn, car->seatbelt);
    if (l && l->checklist && !readyToastShown && car && car->engineOn && car->seatbelt) {
        readyToastShown = true;
        ShowToast(ReadyToast);
    }
}

// --- automation ------------------------------------------------------------------

namespace {

const char* StateName(LevelManager::GameState s) {
    switch (s) {
    case LevelManager::GameState::Playing: return "Playing";
    case LevelManager::GameState::Complete: return "Complete";
    case LevelManager::GameState::Failed: return "Failed";
    case LevelManager::GameState::Paused: return "Paused";
    }
    return "Playing";
}

eng::AutomationCommand lessonCmd("lesson", [](const std::string& args, std::string& error) {
    LevelManager* lm = LevelManager::Instance;
    if (!lm) {
        error = "no lesson controller in this scene";
        return false;
    }
    std::string a = args;
    a.erase(0, a.find_first_not_of(" \t"));
    // Blank input is handled too: the search then returns npos, adding 1 wraps to 0, and the
    // string stays empty.
    a.erase(a.find_last_not_of(" \t\r\n") + 1);
    size_t used = 0;
    int n = 0;
    try {
        n = std::stoi(a, &used);
    } catch (...) {
        used = 0;
    }
    // Requires the whole text to be a number. For "3x" stoi reads one of two characters, so it is
    // refused, and a failed or overflowing parse arrives here with used at 0.
    if (a.empty() || used != a.size()) {
        error = "lesson needs a lesson number";
        return false;
    }
    // Checked here because StartLevel would silently clamp a wrong number to another lesson.
    if (n < 0 || n >= int(lm->levels.size())) {
        error = "lesson needs a number from 0 to " + std::to_string(int(lm->levels.size()) - 1) + ", got " + a;
        return false;
    }
    lm->StartLevel(n);
    return true;
});

eng::AutomationState lessonState("lesson", [](nlohmann::json& state) {
    LevelManager* lm = LevelManager::Instance;
    // Without a controller the "lesson" entry is left out altogether rather than filled with
    // defaults.
    if (!lm) return;
    state["lesson"] = {{"state", StateName(lm->State)},
                       {"current", lm->Current},
                       {"strikes", lm->Strikes},
                       {"time", lm->LevelTime},
                       {"toast", lm->ToastTime > 0 ? lm->Toast : std::string()},
                       {"coinReward", lm->CoinReward},
                       {"levels", int(lm->levels.size())}};
});

} // namespace

} // namespace Tovrin
