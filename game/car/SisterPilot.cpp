#include "game/car/SisterPilot.h"
#include "engine/core/Time.h"
#include "game/core/GameSettings.h"
#include <algorithm>
#include <cmath>
#include <initializer_list>

using namespace eng;

namespace Tovrin {

namespace {

const char* const NoMatchReply = "对不起,我没听清.";
const char* const ScreamLine = "啊啊啊!小心!";
const char* const IdleLine = "所以......我们到了吗?";

// Culture-independent: only A-Z change; UTF-8 bytes of Chinese text are untouched.
std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Length of the white-space sequence at s[i], 0 if none: ASCII white space,
// the no-break space and the ideographic (full-width) space a Chinese IME types.
size_t SpaceAt(const std::string& s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    if (s.compare(i, 2, "\xC2\xA0") == 0) return 2;
    if (s.compare(i, 3, "\xE3\x80\x80") == 0) return 3;
    return 0;
}

std::string Trim(const std::string& s) {
    size_t a = 0;
    while (a < s.size()) {
        size_t n = SpaceAt(s, a);
        if (!n) break;
        a += n;
    }
    size_t b = s.size();
    while (b > a) {
        // Step back over one UTF-8 character and test it.
        size_t start = b - 1;
        while (start > a && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
            --start;
        if (SpaceAt(s, start) != b - start) break;
        b = start;
    }
    return s.substr(a, b - a);
}

size_t CodePoints(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool HasAny(const std::string& s, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (s.find(w) != std::string::npos) return true;
    return false;
}

} // namespace

float SisterPilot::TalkSeconds(const std::string& text, float minDuration) {
    return std::max(0.045f * float(CodePoints(text)), minDuration);
}

void SisterPilot::Start() {
    FindCar();
    // Idle talk counts from when she sits in the car, not from program start.
    lastActivity = Time::time();
}

void SisterPilot::OnDisable() {
    // Disabling ended every routine of ours.
    guideSequence = 0;
}

bool SisterPilot::FindCar() {
    if (!car) car = GetComponent<SisterCar>();
    return bool(car);
}

bool SisterPilot::IsTalking() const {
    return Time::time() < talkUntil;
}

void SisterPilot::Shake(float seconds) {
    shakenUntil = std::max(shakenUntil, Time::time() + seconds);
}

float SisterPilot::ShakenLeft() const {
    return std::max(0.f, shakenUntil - Time::time());
}

void SisterPilot::ClearQueue() {
    queue.clear();
    if (guideSequence) StopRoutine(guideSequence);
    guideSequence = 0;
}

void SisterPilot::StartPanic() {
    panicking = true;
}
void SisterPilot::StopPanic() {
    panicking = false;
}

void SisterPilot::Say(const std::string& text, float minDuration) {
    if (text.empty()) return;
    float length = TalkSeconds(text, minDuration);
    if (VoiceClipLength && GameSettings::SisterVoice()) {
        float clip = VoiceClipLength(text);
        if (clip > length) length = clip;
    }
    talkUntil = std::max(talkUntil, Time::time() + length);
    lastLine = text;
    OnLine.Invoke(Sister, text);
}

void SisterPilot::Hear(const std::string& phrase) {
    if (Trim(phrase).empty() || !FindCar()) return;
    std::string lower = LowerAscii(phrase);
    lastActivity = Time::time();
    ClearQueue();
    if (HearGuide(Trim(lower))) return;
    HearKeywords(lower);
}

bool SisterPilot::HearGuide(const std::string& p) {
    SisterCar& c = *car;
    float now = Time::time();
    bool wasReverse = c.gear == Gear::Reverse;
    // Speed words keep a reversing car reversing, at the new level's speed.
    auto speed = [&](SpeedKind k) {
        c.SetSpeed(k);
        if (wasReverse) {
            c.gear = Gear::Reverse;
            c.targetSpeed = -c.LevelSpeed(c.speedLevel);
        }
    };
    auto fullLock = [&](int side) {
        c.wheelTarget = float(side);
        c.turnHold = true;
        c.currentManeuver = SisterCar::Maneuver::Turn;
        c.turnUntil = now + 9999.f;
        misheardSide = side;
    };
    auto lane = [&](int side) {
        c.wheelTarget = 0.5f * float(side);
        c.turnHold = false;
        c.currentManeuver = SisterCar::Maneuver::Lane;
        c.turnUntil = now + 0.9f;
    };

    const char* reply = nullptr;
    if (p == "fast")
        speed(SpeedKind::Fast), reply = "好的,再快一点.";
    else if (p == "speed up")
        speed(SpeedKind::Faster), reply = "好的,再快一点.";
    else if (p == "slow")
        speed(SpeedKind::Slow), reply = "慢一点.";
    else if (p == "slow down")
        speed(SpeedKind::Slower), reply = "慢一点.";
    else if (p == "little left" || p == "little right") {
        int side = p == "little left" ? -1 : 1;
        c.Turn(side, 0.3f, false);
        misheardSide = side;
        reply = "小幅转向.";
    } else if (p == "full left" || p == "full right") {
        fullLock(p == "full left" ? -1 : 1);
        reply = "方向盘打到底.";
    } else if (p == "slow left") {
        c.speedLevel = 1;
        c.gear = Gear::Forward;
        c.targetSpeed = c.slowSpeed;
        c.Turn(-1, 0.7f, false);
        reply = "慢速左转.";
    } else if (p == "other left") {
        int side = misheardSide != 0 ? -misheardSide : 1;
        c.Turn(side, 0.7f, false);
        misheardSide = side;
        reply = "哦,是另一边!";
    } else if (p == "left lane" || p == "right lane") {
        lane(p == "left lane" ? -1 : 1);
        reply = "变换车道.";
    } else if (p == "back") {
        c.SetGear(Gear::Reverse);
        reply = "正在倒车......慢一点.";
    } else if (p == "back right") {
        c.SetGear(Gear::Reverse);
        c.Turn(1, 0.7f, false);
        reply = "倒车时向右转.";
    } else if (p == "stop. back") {
        c.gear = Gear::Stop;
        c.targetSpeed = 0.f;
        guideSequence = StartRoutine(StopThenReverse());
        reply = "先停车,再倒车.";
    } else if (p == "restart") {
        // No reply: the lesson's opening line follows the restart.
        if (RestartLesson) RestartLesson();
        return true;
    } else {
        return false;
    }
    Say(reply, 1.5f);
    return true;
}

void SisterPilot::HearKeywords(const std::string& p) {
    SisterCar& c = *car;
    const char* reply = NoMatchReply;
    if (HasAny(p, {"belt", "安全带", "系好"})) {
        c.seatbelt = true;
        reply = "安全带系好了.安全第一!";
    } else if (HasAny(p, {"engine", "start", "ignition", "引擎", "发动", "点火", "启动"})) {
        c.engineOn = true;
        c.SetGear(Gear::Forward);
        reply = "引擎已启动,随时可以出发!";
    } else if (HasAny(p, {"stop", "brake", "halt", "停", "刹车"})) {
        c.gear = Gear::Stop;
        c.targetSpeed = 0.f;
        reply = "停车!";
    } else if (HasAny(p, {"reverse", "back up", "backup", "倒车", "后退"})) {
        c.SetGear(Gear::Reverse);
        reply = "正在倒车......慢一点.";
    } else if (HasAny(p, {"faster", "speed up", "加速", "快一点", "快点"})) {
        c.SetSpeed(SpeedKind::Faster);
        reply = "好的,再快一点.";
    } else if (HasAny(p, {"slower", "slow down", "减速", "慢一点", "慢点"})) {
        c.SetSpeed(SpeedKind::Slower);
        reply = "慢一点.";
    } else if (HasAny(p, {"turn around", "u-turn", "uturn", "掉头", "调头"})) {
        c.UTurn(HasAny(p, {"left", "左"}) ? -1 : 1);
        reply = "掉头!";
    } else if (HasAny(p, {"left", "左"})) {
        c.Turn(-1, 0.7f, false);
        misheardSide = -1;
        reply = "向左转.";
    } else if (HasAny(p, {"right", "右"})) {
        c.Turn(1, 0.7f, false);
        misheardSide = 1;
        reply = "向右转.";
    } else if (HasAny(p, {"straight", "keep going", "直行", "直走", "向前", "保持直线"})) {
        c.Straighten();
        reply = "直行.";
    } else if (HasAny(p, {"good job", "干得好"})) {
        reply = "谢谢夸奖!";
    } else if (HasAny(p, {"go", "drive", "forward", "走", "开", "出发", "前进"})) {
        c.engineOn = true;
        c.gear = Gear::Forward;
        c.speedLevel = 2;
        c.targetSpeed = c.normalSpeed;
        reply = "好的,出发!";
    } else if (HasAny(p, {"horn", "喇叭", "滴滴"})) {
        if (Honk) Honk();
        reply = "嘀嘀!";
    } else if (HasAny(p, {"sorry", "对不起", "抱歉"})) {
        reply = "这次原谅你了.";
    } else if (HasAny(p, {"hello", "你好"})) {
        reply = "你好呀!";
    } else if (HasAny(p, {"mom", "妈妈"})) {
        reply = "你敢告诉妈妈试试!";
    }
    Say(reply, 1.5f);
}

Routine SisterPilot::StopThenReverse() {
    co_await Seconds{0.35f};
    co_await Until{[this] { return !car || car->Speed() <= 0.2f; }};
    if (car) car->SetGear(Gear::Reverse);
    guideSequence = 0;
}

void SisterPilot::Update() {
    float now = Time::time();
    if (panicking && now >= nextScream) {
        nextScream = now + 3.f;
        Say(ScreamLine, 1.f);
    }
    if (idleChatterAfter > 0.f && now - lastActivity > idleChatterAfter && !IsTalking()) {
        lastActivity = now;
        Say(IdleLine, 1.5f);
    }
}

} // namespace Tovrin
