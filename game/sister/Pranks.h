#pragma once
// The three pranks on the sister during a lesson: shaking her by the shoulders,
// messing up her hair and slapping her face. Each is a short timed sequence:
// the player's arms reach out from the camera, and on contact she reacts in
// body and face, the camera shakes, a sound plays, the HUD pops a comic word,
// her hair is tousled, the car swerves and after a moment she says a line.
// Pranks in quick succession make her threaten to tell mom (which may cost a
// strike); optionally a new strike earns a payback prank. The traces a prank
// leaves (tousled hair, slap mark, tears) are made in PrankEffects.cpp and
// recorded here, so that cancelling removes every one of them at once.
#include "engine/core/Event.h"
#include "engine/core/Random.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/Component.h"
#include "game/hud/HudHooks.h"
#include "game/sister/PlayerHand.h"
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Tovrin {

class LevelManager;
class CarRig;
class SisterAvatar;
class SisterPilot;
class CockpitCamera;

class Pranks : public eng::Component, public IPranks {
public:
    enum class Kind { Shake = 0, HairMess = 1, Slap = 2 };
    struct Entry {
        Kind kind;
        const char* label;
    };
    static const std::array<Entry, 3> All;

    // Settings.
    eng::Ref<LevelManager> game;
    eng::Ref<CarRig> rig;
    eng::Ref<PlayerHand> hand, leftHand;
    int pranksBeforeMom = 3;
    float momWindow = 12.f;
    bool pranksCostStrikes = false;
    bool punishMistakes = false;
    float punishDelay = 1.2f;

    // Run-time state.
    std::vector<float> recent;
    eng::Ref<SisterAvatar> activeAvatar;
    int seenStrikes = 0, seenSession = 0;
    float punishAt = 0.f;
    Kind lastPunish = Kind::Slap;
    bool ownStrike = false;

    // Prank effect records.
    struct HairRest {
        eng::Ref<eng::Transform> part;
        eng::Quat rotation;
        eng::Vec3 scale;
        eng::Quat messy;
    };
    struct HairMeshState {
        eng::Ref<eng::SkinnedMeshRenderer> renderer;
        eng::MeshPtr original, working;
        std::vector<eng::Vec3> rest, deformed, messy;
    };
    std::vector<HairRest> hairRest;
    std::vector<HairMeshState> hairMeshes;
    int hairRoutine = -1;
    std::vector<eng::Ref<eng::GameObject>> effects;
    std::vector<eng::MaterialPtr> effectMaterials;

    static const std::set<std::string> HairParts;
    static constexpr const char* HairMeshPrefix = "TKGHair";
    static constexpr const char* MomLine = "再捣乱我就告诉妈妈!";
    static constexpr const char* MomStrike = "整蛊被告状!";

    bool Busy() const { return busy; }
    // The kind of the last prank started, and how many pranks the mom window holds now.
    Kind LastKind() const { return lastPunish; }
    int RecentCount() const;

    void Do(int kind) override { Do(Kind(kind), false); }
    void Do(Kind kind, bool payback = false);
    bool CanPrank() const;
    SisterAvatar* Avatar() const;
    SisterPilot* Sister() const;
    eng::Event<const std::string&, const eng::Vec3&>& OnImpact() override { return onImpact; }

    void Start() override;
    void Update() override;
    void OnDisable() override;

    // The lesson's cockpit camera, when there is one.
    CockpitCamera* Camera() const;
    // While a prank runs the cockpit view frames her (the arms reaching in); it lets go
    // this long after the hands are back.
    static constexpr float ShakeLinger = 0.25f, MessLinger = 0.35f, SlapLinger = 0.9f;
    // The view's lean when the car swerves: degrees of roll per degree a second of swerve.
    static constexpr float LeanPerSwerve = 9.f;

    // Stops every routine, restores the hair, withdraws both hands, resets the
    // avatar's pose and destroys every created effect.
    void CancelAll();

    // --- effects (PrankEffects.cpp) ---
    static eng::Transform* Head(SisterAvatar* av);
    void ReplaceHair(eng::Transform* head, float scrub, float stay);
    void RestoreHair();
    void Cheek(SisterAvatar* av, eng::Vec3& point, eng::Vec3& normal) const;
    eng::Routine RedCheek(eng::Ref<SisterAvatar> av, float seconds);
    eng::Routine Sobbing(eng::Ref<SisterAvatar> av, float wait, float seconds);
    static eng::Quat FaceFrame(SisterAvatar* av);
    // The ray test against the baked face: point starts at aim; outward becomes the hit's normal.
    static void Surface(SisterAvatar* av, const eng::Vec3& aim, eng::Vec3& outward, eng::Vec3& point);
    eng::MaterialPtr EffectMaterial(const eng::Color& color);
    // The material takes texture as its picture (none: a plain colour).
    eng::MaterialPtr EffectMaterial(const eng::Color& color, const eng::TexturePtr& texture);
    // A flat textured quad lying on the face: its forward axis is the face's normal there.
    eng::GameObject* Sprite(const std::string& name, eng::Transform* parent, const eng::Vec3& localPosition,
                            const eng::Quat& rotation, const eng::MaterialPtr& material);
    // The traces' pictures, drawn by our code once (PrankSprites.cpp).
    static eng::Texture2DPtr SlapMarkTexture();
    static eng::Texture2DPtr TearTexture();
    // How far the slap mark stands off the cheek (in head sizes): the cheek's fall under
    // the picture's rim and a little more.
    static constexpr float MarkLift = 0.006f;
    // Our cartoon faces are big for their heads: the mark and the tears are drawn this much
    // larger than a natural face would have them, so that they read from the passenger seat.
    static constexpr float TraceScale = 1.5f;
    void RemoveEffect(eng::GameObject* go);
    void RemoveMaterial(const eng::MaterialPtr& m);
    static void WorldScale(eng::Transform* t, const eng::Vec3& size);
    // The world-space face box (centre and half-extents) the cheek and tears aim into.
    static void FaceBox(SisterAvatar* av, eng::Vec3& centre, eng::Vec3& extents);
    // One step of tousling a hair mesh with phase phi.
    static void Scruff(HairMeshState& s, float phi);
    // How a tousled hair mesh looks at its messiest: it puffs out from its middle by Puff, falls
    // into Tufts tufts around the head that stick out by up to TuftReach of its radius at
    // their points, and the strands of the tufts past LiftedShare stand up by up to LiftReach
    // of its height; all of it weighted toward the crown.
    static constexpr int Tufts = 11;
    static constexpr float Puff = 0.14f, TuftReach = 0.45f, LiftedShare = 0.6f, LiftReach = 0.35f;
    // One step of settling a tousled hair mesh back: k 0 is messy, 1 its rest.
    static void Settle(HairMeshState& s, float k);

private:
    void EnsureHands();
    eng::Transform* HandParent() const;
    eng::Routine ShakeOrMess(Kind kind, bool payback);
    eng::Routine SlapSequence(bool payback);
    eng::Routine ShakeFeel(float seconds);
    eng::Routine SayLater(std::string line, float delay);
    eng::Routine Tousle(eng::Ref<eng::Transform> head, float scrub, float stay);
    void Impact(const std::string& word, const eng::Vec3& at, const std::string& sound, float pitch, float shake);
    void React(std::string line, float swerve, float seconds, float sayAfter, bool payback);
    void ShakeCamera(float amount);
    void FrameSister(SisterAvatar* av, Kind kind);
    eng::Routine LetGoOfSister(float after);
    // Where the player sees her from (the camera), for the side the grip takes.
    eng::Vec3 GripViewer(SisterAvatar* av) const;
    eng::RoutineId letGo = 0;
    // The one line waiting to be said: a newer prank's line takes its place, so that what
    // she says belongs to the prank she is reacting to (a waiting mom threat carries over).
    int sayRoutine = -1;
    std::string pendingLine;
    std::vector<int> routines;
    int Run(eng::Routine r);
    eng::Event<const std::string&, const eng::Vec3&> onImpact;
    bool busy = false;
    bool avatarHeld = false; // activeAvatar was set (it may since have been destroyed)
    eng::Random rng{20240917};
};

} // namespace Tovrin
