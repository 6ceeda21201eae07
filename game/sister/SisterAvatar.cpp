/*
 * Turns short-lived events such as a grab, a slap or a cheer into bone rotations and blend-shape
 * weights. The event methods only store deadlines and strengths; LateUpdate reads them each frame
 * and works out the pose and then the face. Bind has to run first, because it records the seated
 * rest pose that the pose is built on and maps the face channels to the mesh's shapes. Start does
 * this when it finds a rig.
 */
#include "game/sister/SisterAvatar.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/scene/Scene.h"
#include "game/car/SisterCar.h"
#include "game/car/SisterPilot.h"
#include <cctype>
#include <cmath>

namespace Tovrin {

using eng::Quat;
using eng::Vec3;

// Entry c is the mesh's name for the Shape with value c, so the order here must follow the enum; a
// swapped pair would drive the wrong part of the face.
const char* const SisterAvatar::ShapeNames[ShapeCount] = {"BROW R UP",
                                                          "BROW R DOWN",
                                                          "BROW L UP",
                                                          "BROW L DOWN",
                                                          "EYERdown BLINK",
                                                          "EYELdown BLINK",
                                                          "EYERup WIDE",
                                                          "EYELup WIDE",
                                                          "SMILE",
                                                          "SAD",
                                                          "A",
                                                          "M",
                                                          "E",
                                                          "U",
                                                          "LIP UP",
                                                          "LIP DOWN",
                                                          "EYERup BLINK",
                                                          "EYERdown WIDE",
                                                          "EYELup BLINK",
                                                          "EYELdown WIDE"};

namespace {

// Lengths are compared first, so only whole names match: "A" does not pick up "SAD".
bool SameIgnoringCase(const std::string& a, const char* b) {
    size_t n = std::char_traits<char>::length(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Snaps to the target once it is within one step, so it cannot overshoot: from 0.9 toward 1 with a
// step of 0.3 it returns 1, not 1.2.
float MoveTowards(float v, float target, float step) {
    if (std::fabs(target - v) <= step) return target;
    return v + (target > v ? step : -step);
}

} // namespace

void SisterAvatar::Start() {
    // References that are already set are kept; only empty ones are searched for.
    if (!rig) rig = gameObject()->GetComponent<ToonGirl>();
    if (!sister) sister = eng::FindObjectOfType<SisterPilot>();
    if (!car) car = eng::FindObjectOfType<SisterCar>();
    if (!voice) voice = eng::FindObjectOfType<ISisterVoice>();
    if (rig) {
        if (rig->animator) rig->animator->SetEnabled(false);
        Bind(rig.Get());
        Showroom(showroom);
    }
    nextBlink = eng::Time::time() + eng::Random::Global().Range(1.5f, 4.f);
}

void SisterAvatar::Bind(ToonGirl* g) {
    rig = g;
    if (!g) return;
    spine = g->spine;
    head = g->head;
    leftShoulder = g->shoulderL;
    rightShoulder = g->shoulderR;
    leftHandTarget = g->handL;
    rightHandTarget = g->handR;
    // Channels without a matching shape stay at -1, which SetShape skips, so a face with only some
    // of the shapes still works. If two shapes share a name, the first is taken.
    shapeIndex.fill(-1);
    eng::SkinnedMeshRenderer* face = g->face.Get();
    if (face && face->sharedMesh) {
        const auto& shapes = face->sharedMesh->BlendShapes();
        for (int c = 0; c < ShapeCount; ++c)
            for (size_t s = 0; s < shapes.size(); ++s)
                if (SameIgnoringCase(shapes[s].name, ShapeNames[c])) {
                    shapeIndex[size_t(c)] = int(s);
                    break;
                }
        faceReady = true;
    }
    // Must come before the rest values are read, since they have to describe the seated pose and
    // not whatever pose the model arrived in.
    g->ApplySitPose();
    if (spine) {
        spineBase = spine->localRotation();
        spinePosRest = spine->localPosition();
    }
    if (head) headBase = head->localRotation();
}

// The animator runs only in the standing pose. While showroom is set, ApplyPrankPose leaves the
// bones alone, so the two do not fight over them.
void SisterAvatar::Showroom(bool on, float) {
    if (!rig) return;
    showroom = on;
    if (on) rig->ApplyStandPose();
    else rig->ApplySitPose();
    if (rig->animator) rig->animator->SetEnabled(on);
}

void SisterAvatar::SetShape(Shape shape, float weight) {
    int c = int(shape);
    if (!faceReady || c < 0 || c >= ShapeCount || !rig || !rig->face) return;
    int index = shapeIndex[size_t(c)];
    if (index < 0) return;
    rig->face->SetBlendShapeWeight(index, weight);
}

void SisterAvatar::Grabbed(float seconds, float strength, bool byHead) {
    float now = eng::Time::time();
    grabUntil = now + seconds;
    grabStrength = strength;
    grabHead = byHead;
    // Starting the phase at the moment of the grab makes the sine begin at zero, so the shaking
    // sets in without a jump.
    grabPhase = now;
}

// Overwrites the frown's deadline with 0.45 s, so a longer frown has to be requested afterwards,
// as the slap does by calling Angry last.
void SisterAvatar::Flinch() {
    flinch = 1.f;
    browUntil = eng::Time::time() + 0.45f;
}

void SisterAvatar::Smacked() { smacked = 1.f; }
void SisterAvatar::Angry(float seconds) { browUntil = eng::Time::time() + seconds; }
// Like its neighbours, this replaces the deadline instead of extending it: a shorter request cuts
// a longer one short.
void SisterAvatar::Cry(float seconds) { sadUntil = eng::Time::time() + seconds; }
void SisterAvatar::Cheer(bool big) { smileUntil = eng::Time::time() + (big ? 2.5f : 1.4f); }

// Writes the rest pose to the bones at once instead of letting the grab and slap fade out over the
// next frames. A running smile is not touched.
void SisterAvatar::ResetPrankPose() {
    grabUntil = 0.f;
    grab = 0.f;
    flinch = 0.f;
    smacked = 0.f;
    sadUntil = 0.f;
    browUntil = 0.f;
    if (spine) {
        spine->SetLocalRotation(spineBase);
        spine->SetLocalPosition(spinePosRest);
    }
    if (head) head->SetLocalRotation(headBase);
}

Vec3 SisterAvatar::MiddlePoint() const {
    if (head) return head->position() + head->right() * 0.08f;
    return transform()->position() + Vec3(0.f, 1.2f, 0.f);
}

float SisterAvatar::CryAmount() const { return eng::Time::time() < sadUntil ? 1.f : 0.f; }

// Overlapping expressions are ranked sad, frown, smile for this answer, although ApplyFace puts
// all the active ones on the face together.
const char* SisterAvatar::CurrentExpression() const {
    float now = eng::Time::time();
    if (now < sadUntil) return "sad";
    if (now < browUntil) return "frown";
    if (now < smileUntil) return "smile";
    return "neutral";
}

void SisterAvatar::LateUpdate() {
    float now = eng::Time::time(), dt = eng::Time::deltaTime();
    ApplyPrankPose(now, dt);
    ApplyFace(now, dt);
}

bool SisterAvatar::TalkingNow(float now) const {
    // When a voice is present it alone decides, even if it is silent while talkUntil is still
    // ahead.
    if (const ISisterVoice* v = voice.Get()) return v->IsPlaying();
    return sister && now < sister->talkUntil;
}

void SisterAvatar::ApplyFace(float now, float dt) {
    // Set before the early return, so that IsTalking is right even for a model without a usable
    // face.
    talking = TalkingNow(now);
    if (!rig || !rig->face || !faceReady) return;
    if (now >= nextBlink) {
        blink = 0.12f;
        nextBlink = now + eng::Random::Global().Range(2.4f, 5.2f);
    }
    float lid = 0.f;
    // The lids stay fully shut while the 0.12 s count down, which is about 8 frames at 60 frames a
    // second, and then open in one step.
    if (blink > 0.f) {
        blink -= dt;
        lid = 100.f;
    }
    SetShape(Shape::LidRDown, lid);
    SetShape(Shape::LidLDown, lid);

    // Swings between 0 and 1 about 3.5 times a second. The open A and the closed M trade places:
    // at w 1 they are 70 and 0, at w 0 they are 0 and 30. When she is silent all four are written
    // as 0 to shut the mouth.
    float w = talking ? std::fabs(std::sin(11.f * now)) : 0.f;
    SetShape(Shape::A, talking ? 70.f * w : 0.f);
    SetShape(Shape::M, talking ? 30.f * (1.f - w) : 0.f);
    SetShape(Shape::E, talking ? 18.f * w : 0.f);
    SetShape(Shape::U, talking ? 8.f * w : 0.f);

    SetShape(Shape::Smile, now < smileUntil ? 75.f : 0.f);
    SetShape(Shape::Sad, now < sadUntil ? 70.f : 0.f);
    float brow = now < browUntil ? 55.f : 0.f;
    SetShape(Shape::BrowRDown, brow);
    SetShape(Shape::BrowLDown, brow);
}

void SisterAvatar::ApplyPrankPose(float now, float dt) {
    if (showroom) return;
    float target = now < grabUntil ? grabStrength : 0.f;
    // Rates are per second: a full grab builds up or fades in 0.125 s, a flinch dies away in about
    // 0.29 s and a smack in 0.4 s.
    grab = MoveTowards(grab, target, 8.f * dt);
    flinch = MoveTowards(flinch, 0.f, 3.5f * dt);
    smacked = MoveTowards(smacked, 0.f, 2.5f * dt);
    const float pi = 3.14159265f;
    // Rocks back and forth 2.5 times a second, scaled by the eased grab so that it swells and
    // fades smoothly. The sobbing tremble in s is faster and independent of any grab.
    float g = grab * std::sin((now - grabPhase) * pi * 5.f);
    float s = now < sadUntil ? std::sin(23.f * now) : 0.f;
    // Written only when they change: a moved bone makes every skinned part re-skin.
    if (spine) {
        // The part being held moves most: with g at 1 a shoulder grab pitches the spine by 5 and
        // the head by 2, a head grab the spine by 1 and the head by 6.
        float k = grabHead ? 1.f : 5.f;
        Quat q = spineBase * eng::math::Euler(s + g * k, 0.f, 3.f * g);
        if (spine->localRotation() != q) spine->SetLocalRotation(q);
        if (spine->localPosition() != spinePosRest) spine->SetLocalPosition(spinePosRest);
    }
    if (head) {
        float k = grabHead ? 6.f : 2.f;
        // Built from headBase each frame, never from the current rotation, so the offsets cannot
        // pile up and the head returns exactly to rest.
        Quat q = headBase * eng::math::Euler(8.f * flinch + g * k, -22.f * smacked, s + 4.f * g - 12.f * smacked);
        if (head->localRotation() != q) head->SetLocalRotation(q);
    }
}

} // namespace Tovrin
