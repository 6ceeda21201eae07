/*
 * Plays one prank at a time on the sister and keeps the books on what follows from it. Do checks
 * that a prank may start, marks the component busy, frames her and starts a routine. The routine
 * sends out the hands, and the callback at contact sets off pose, sound, hair and React, which
 * handles the swerve, the count of recent pranks and the spoken line. Update compares the level's
 * strike and session counters with the values seen last, to schedule paybacks and drop stale
 * state. CancelAll is the shared way out, used on disabling, on a new session and when she is
 * replaced.
 */
#include "game/sister/Pranks.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "game/audio/Sfx.h"
#include "game/car/CarRig.h"
#include "game/car/CockpitCamera.h"
#include "game/car/SisterCar.h"
#include "game/car/SisterPilot.h"
#include "game/core/LevelHooks.h"
#include "game/core/LevelManager.h"
#include "game/sister/SisterAvatar.h"
#include <algorithm>

namespace Tovrin {

using eng::Vec3;
using GameState = LevelManager::GameState;

const std::array<Pranks::Entry, 3> Pranks::All = {{
    {Kind::Shake, "摇晃"},
    {Kind::HairMess, "弄乱头发"},
    {Kind::Slap, "扇脸"},
}};

namespace {
float Now() { return eng::Time::time(); }
} // namespace

// --- collaborators ---------------------------------------------------------------------

void Pranks::Start() {
    if (!game) game = LevelManager::Instance ? LevelManager::Instance : eng::FindObjectOfType<LevelManager>();
    if (!rig) rig = eng::FindObjectOfType<CarRig>();
    // Taking the present counts as the baseline keeps Update from treating strikes already on the
    // board as new mistakes.
    seenStrikes = game ? game->Strikes : 0;
    seenSession = game ? game->RewardSession : 0;
}

SisterAvatar* Pranks::Avatar() const {
    if (rig)
        if (SisterAvatar* a = rig->Avatar()) return a;
    return game ? game->avatar.Get() : nullptr;
}

SisterPilot* Pranks::Sister() const { return game ? game->sister.Get() : nullptr; }

bool Pranks::CanPrank() const { return isActiveAndEnabled() && game && game->State == GameState::Playing && !busy; }

// Counts without erasing: expired times stay in the list until React prunes them, so the window
// test is repeated here with the same 0.1 s floor.
int Pranks::RecentCount() const {
    const float window = std::max(momWindow, 0.1f), now = Now();
    return int(std::count_if(recent.begin(), recent.end(), [&](float t) { return now - t <= window; }));
}

eng::Transform* Pranks::HandParent() const {
    if (eng::Component* cam = game ? eng::ComponentOf(game->cockpitCamera) : nullptr) return cam->transform();
    return transform();
}

CockpitCamera* Pranks::Camera() const {
    eng::Component* cam = game ? eng::ComponentOf(game->cockpitCamera) : nullptr;
    return cam ? cam->GetComponent<CockpitCamera>() : nullptr;
}

// The point of her the view frames, kept in the avatar's own space so that her head's
// shaking does not swing the view about: a little below the head for the shake (her
// shoulders in the picture), the crown for the hair, the face for the slap.
void Pranks::FrameSister(SisterAvatar* av, Kind kind) {
    CockpitCamera* cam = Camera();
    eng::Transform* head = Head(av);
    if (!cam || !head) return;
    // A release still pending from the previous prank would unframe the view in the middle of this
    // one, since both use this component as the owner.
    if (letGo) StopRoutine(letGo);
    letGo = 0;
    // The offsets are in head sizes, so they follow the model's scale: at a head scale of 2 the
    // shake aims 0.26 below the head and 0.1 ahead of it. The floor keeps the size above zero.
    const float size = std::max(std::fabs(head->lossyScale().y), 0.0001f);
    const Vec3 up = av->transform()->up(), ahead = av->transform()->forward();
    const float lift = kind == Kind::Shake ? -0.13f : kind == Kind::HairMess ? 0.02f : -0.01f;
    const Vec3 aim = head->position() + up * (lift * size) + ahead * (0.05f * size);
    cam->Frame(this, av->transform(), av->transform()->InverseTransformPoint(aim));
}

eng::Routine Pranks::LetGoOfSister(float after) {
    co_await eng::Seconds{after};
    // Cleared once the wait is over, so that FrameSister does not try to stop a routine that has
    // already done its work.
    letGo = 0;
    if (CockpitCamera* cam = Camera()) cam->Unframe(this);
}

void Pranks::EnsureHands() {
    eng::Transform* parent = HandParent();
    if (!hand) {
        hand = parent->gameObject()->GetComponent<PlayerHand>();
        if (!hand) hand = eng::GameObject::Create("Prank right hand", parent)->AddComponent<PlayerHand>();
    }
    if (!leftHand) {
        // Marked left before it wakes, so that it builds a left arm.
        eng::GameObject* go = eng::GameObject::Create("Prank left hand", parent);
        go->SetActive(false);
        auto* h = go->AddComponent<PlayerHand>();
        h->leftHand = true;
        h->restLocal = {-0.35f, -0.45f, 0.5f};
        go->SetActive(true);
        leftHand = h;
    }
}

// --- playing a prank -------------------------------------------------------------------

void Pranks::Do(Kind kind, bool payback) {
    // The int overload casts whatever number it is given, so the range is checked here. All the
    // refusals come before the prank's state is set, and a refused call leaves busy, lastPunish
    // and the view as they were.
    if (int(kind) < 0 || int(kind) > 2) return;
    if (!CanPrank()) return;
    SisterAvatar* av = Avatar();
    if (!av || !Head(av)) return;
    EnsureHands();
    if (!hand || !leftHand || hand->Busy() || leftHand->Busy()) return;
    activeAvatar = av;
    avatarHeld = true;
    busy = true;
    // Recorded for the player's pranks as well as for paybacks, because Update picks the next
    // payback relative to it.
    lastPunish = kind;
    FrameSister(av, kind);
    Run(kind == Kind::Slap ? SlapSequence(payback) : ShakeOrMess(kind, payback));
}

int Pranks::Run(eng::Routine r) { return StartRoutine(std::move(r)); }

eng::Routine Pranks::ShakeOrMess(Kind kind, bool payback) {
    const bool mess = kind == Kind::HairMess;
    Sfx::Play("Whoosh", 0.35f, 1.4f);
    SisterAvatar* av = activeAvatar.Get();
    eng::Transform* head = Head(av);
    eng::Transform *rightTarget = head, *leftTarget = head;
    Vec3 rightOffset, leftOffset;
    if (mess) {
        rightOffset = head->TransformVector({0.045f, 0.205f, 0.06f});
        leftOffset = head->TransformVector({-0.045f, 0.2f, -0.07f});
    } else {
        // Each hand goes for its own shoulder; a shoulder that is not bound leaves that hand
        // aiming at the head.
        if (av->rightShoulder) rightTarget = av->rightShoulder.Get();
        if (av->leftShoulder) leftTarget = av->leftShoulder.Get();
        rightOffset = leftOffset = av->transform()->up() * 0.035f;
    }
    // The hand calls back later, when she or this component may be gone. The callback therefore
    // holds a Ref and looks up avatar and head afresh instead of capturing the pointers above.
    eng::Ref<Pranks> self(this);
    auto contact = [self, mess, payback] {
        if (!self) return;
        Pranks& p = *self.Get();
        SisterAvatar* a = p.activeAvatar.Get();
        eng::Transform* h = Head(a);
        if (!a || !h) return;
        a->Grabbed(1.8f, 1.f, mess);
        a->Angry(mess ? 4.8f : 4.3f);
        p.Impact(mess ? "揉揉揉!" : "摇摇摇!", h->position(), "Whoosh", mess ? 1.7f : 0.8f, mess ? 0.1f : 0.2f);
        Sfx::Play(mess ? "Ouch" : "Shaky", 0.7f, 1.f);
        p.Run(p.ShakeFeel(1.8f));
        p.ReplaceHair(h, 1.8f, mess ? 5.f : 2.5f);
        p.React(mess ? "别弄头发!什么都可以,别弄头发!" : "嘿!别摇我!", mess ? 0.25f : 0.35f, 1.8f, 1.65f, payback);
    };
    const auto motion = mess ? PlayerHand::Motion::Mess : PlayerHand::Motion::Shake;
    hand->Grab(motion, rightTarget, rightOffset, 1.8f, contact);
    // Only the right hand carries the callback, so the reaction happens once although two hands
    // arrive.
    leftHand->Grab(motion, leftTarget, leftOffset, 1.8f, nullptr);
    // A hand that no longer exists counts as idle; otherwise busy would stay set and block every
    // later prank.
    co_await eng::Until{[this] { return !(hand && hand->Busy()) && !(leftHand && leftHand->Busy()); }};
    // Cleared before the view lets go, so a new prank may start during the linger; FrameSister
    // then stops the pending release.
    busy = false;
    letGo = Run(LetGoOfSister(mess ? MessLinger : ShakeLinger));
}

Vec3 Pranks::GripViewer(SisterAvatar* av) const {
    if (CockpitCamera* cam = Camera()) return cam->transform()->position();
    if (eng::Component* cam = game ? eng::ComponentOf(game->cockpitCamera) : nullptr)
        return cam->transform()->position();
    eng::Transform* head = Head(av);
    // No camera: the face's right side, as for the cheek.
    return head->position() + FaceFrame(av) * Vec3(1, 0, 0);
}

eng::Routine Pranks::SlapSequence(bool payback) {
    Sfx::Play("Whoosh", 0.35f, 1.4f);
    eng::Transform* head = Head(activeAvatar.Get());
    // The grip holds the side of her head that faces the player, as the slap does: on the
    // far side the arm would pass through her head to get there.
    Vec3 grip(-0.08f, 0.12f, 0.03f);
    // Compares the side of the grip with the direction to the viewer. The grip starts at x -0.08;
    // if the viewer is on the head's +x side the dot product is negative and x becomes 0.08.
    if (glm::dot(head->TransformVector({grip.x, 0.f, 0.f}), GripViewer(activeAvatar.Get()) - head->position()) < 0.f)
        grip.x = -grip.x;
    eng::Ref<Pranks> self(this);
    leftHand->Grab(PlayerHand::Motion::Grip, head, head->TransformVector(grip), 1.6f, [self] {
        if (!self) return;
        Pranks& p = *self.Get();
        SisterAvatar* a = p.activeAvatar.Get();
        eng::Transform* h = Head(a);
        if (!a || !h) return;
        a->Grabbed(1.6f, 0.6f, true);
        a->Angry(6.f);
        p.Impact("抓住了!", h->position(), "Ouch", 1.1f, 0.08f);
    });
    co_await eng::Seconds{0.6f};
    // She may have vanished during the wait. CancelAll clears busy and withdraws the gripping
    // hand, which nothing further down would do once this routine returns.
    if (!activeAvatar || !Head(activeAvatar.Get())) {
        CancelAll();
        co_return;
    }
    Vec3 cheek, normal;
    // Measured only now, because the grip has been turning her head since contact and an earlier
    // point would miss the cheek.
    Cheek(activeAvatar.Get(), cheek, normal);
    hand->Play(PlayerHand::Motion::Slap, cheek + normal * 0.006f, 0.3f, [self, payback] {
        if (!self) return;
        Pranks& p = *self.Get();
        eng::Ref<SisterAvatar> a = p.activeAvatar;
        eng::Transform* h = Head(a.Get());
        if (!a || !h) return;
        a->Flinch();
        a->Smacked();
        a->Angry(6.f);
        p.Impact("啪!", h->TransformPoint({0.09f, 0.02f, 0.085f}), "Slap", 1.f, 0.35f);
        p.ReplaceHair(h, 0.12f, 2.2f);
        p.Run(p.RedCheek(a, 4.5f));
        p.Run(p.Sobbing(a, 0.4f, 2.4f));
        p.React("哎哟!我要告诉妈妈!", 0.5f, 0.9f, 2.5f, payback);
    });
    co_await eng::Until{[this] { return !(hand && hand->Busy()) && !(leftHand && leftHand->Busy()); }};
    busy = false;
    // Long enough to see the tears run.
    letGo = Run(LetGoOfSister(SlapLinger));
}

eng::Routine Pranks::ShakeFeel(float seconds) {
    // Renews a small shake every 0.1 s, so 1.8 s gives about 18 pulses on top of the single jolt
    // from Impact.
    const float end = Now() + seconds;
    while (Now() < end) {
        ShakeCamera(0.12f);
        co_await eng::Seconds{0.1f};
    }
}

eng::Routine Pranks::SayLater(std::string line, float delay) {
    co_await eng::Seconds{delay};
    // Marks the line as no longer waiting before it is spoken, so that a later React neither stops
    // this routine nor carries its text over. The line itself is this routine's own copy.
    sayRoutine = -1;
    pendingLine.clear();
    if (SisterPilot* s = Sister()) s->Say(line, 1.5f);
}

void Pranks::ShakeCamera(float amount) {
    if (game && game->cockpitCamera) game->cockpitCamera->Shake(amount);
}

void Pranks::Impact(const std::string& word, const Vec3& at, const std::string& sound, float pitch, float shake) {
    Sfx::Play(sound, 0.8f, pitch);
    ShakeCamera(shake);
    onImpact.Invoke(word, at);
}

void Pranks::React(std::string line, float swerve, float seconds, float sayAfter, bool payback) {
    if (SisterPilot* s = Sister()) s->Shake(seconds);
    if (!payback && game && game->car) {
        // The side is random, and the lean below takes the same sign so that view and car agree: a
        // slap's 0.5 leans the view by 4.5. A payback neither swerves the car nor counts toward
        // the threat.
        const float amount = rng.Chance(0.5f) ? swerve : -swerve;
        game->car->Swerve(amount, seconds);
        // The swerve itself is slight: the view leans with it so that it is felt.
        if (CockpitCamera* cam = Camera()) cam->Lean(amount * LeanPerSwerve, seconds);
    }
    if (!payback) {
        const float now = Now(), window = std::max(momWindow, 0.1f);
        // With a 12 s window and a limit of 3, pranks at 0, 5 and 11 s bring the threat, while at
        // 0, 5 and 13 s the first has expired and two remain. The list is emptied on a threat, so
        // the next one needs a full count again.
        recent.erase(std::remove_if(recent.begin(), recent.end(), [&](float t) { return now - t > window; }),
                     recent.end());
        recent.push_back(now);
        if (int(recent.size()) >= std::max(pranksBeforeMom, 1)) {
            recent.clear();
            if (pranksCostStrikes && game) {
                ownStrike = true;
                game->AddStrike(MomStrike);
                ownStrike = false;
                // Brings the baseline up to date so that Update does not see the threat's own
                // strike as a mistake to pay back.
                seenStrikes = game ? game->Strikes : seenStrikes;
            }
            line = MomLine;
        }
    }
    // The comparison has to come before pendingLine is overwritten: a stopped SayLater never
    // cleared it, so it still tells whether a threat was waiting.
    if (sayRoutine >= 0) {
        StopRoutine(sayRoutine);
        if (pendingLine == MomLine) line = MomLine;
    }
    pendingLine = line;
    sayRoutine = Run(SayLater(std::move(line), sayAfter));
}

// --- every frame -----------------------------------------------------------------------

void Pranks::Update() {
    if (!game) return;
    // Handled before the strike comparisons, so that counts from two different sessions are never
    // compared.
    if (game->RewardSession != seenSession) {
        CancelAll();
        recent.clear();
        punishAt = 0.f;
        seenSession = game->RewardSession;
        seenStrikes = game->Strikes;
    }
    if (game->Strikes < seenStrikes) {
        recent.clear();
        punishAt = 0.f;
    }
    // A strike at 10 s with the default delay is paid back at 11.2 s. Another strike during the
    // wait starts the delay again, and a punishAt of 0 means that nothing is due.
    if (game->Strikes > seenStrikes && !ownStrike && punishMistakes) punishAt = Now() + std::max(punishDelay, 0.f);
    seenStrikes = game->Strikes;
    if ((avatarHeld && activeAvatar.Get() != Avatar()) || game->State == GameState::Complete ||
        game->State == GameState::Failed) {
        // The level's end state lasts for many frames; this test keeps CancelAll from running in
        // each of them when there is nothing left to undo. Traces can outlast busy, hence the
        // checks on the effect and hair lists.
        if (avatarHeld || busy || !effects.empty() || !hairMeshes.empty() || !hairRest.empty()) CancelAll();
        punishAt = 0.f;
    }
    // A payback that falls due while another prank is running keeps its time and is tried again
    // each frame until CanPrank allows it.
    if (punishAt > 0.f && Now() >= punishAt && CanPrank()) {
        punishAt = 0.f;
        // Steps on from the last kind and wraps around: after Slap (2), an r of 1 gives 3 % 3 = 0,
        // Shake, and an r of 2 gives HairMess.
        int r = rng.Range(1, 3);
        Do(Kind((int(lastPunish) + r) % 3), true);
    }
}

void Pranks::CancelAll() {
    // Routines stop first, so that none can add an effect or move hair after the cleanup. Stopped
    // routines do not reset their own ids, which is why that is done here.
    StopAllRoutines();
    letGo = 0;
    sayRoutine = -1;
    pendingLine.clear();
    if (CockpitCamera* cam = Camera()) cam->Unframe(this);
    hairRoutine = -1;
    RestoreHair();
    if (hand) hand->Cancel();
    if (leftHand) leftHand->Cancel();
    // Must precede the clearing of activeAvatar below, which is the only link to the avatar that
    // was pranked.
    if (activeAvatar) activeAvatar->ResetPrankPose();
    for (auto& e : effects)
        if (e) eng::Destroy(e.Get());
    effects.clear();
    effectMaterials.clear();
    activeAvatar = nullptr;
    avatarHeld = false;
    busy = false;
}

void Pranks::OnDisable() {
    CancelAll();
    recent.clear();
    punishAt = 0.f;
}

} // namespace Tovrin
