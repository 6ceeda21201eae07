/*
 * Turns a typed or spoken phrase into car settings and a spoken reply. Hear drops any pending
 * sequence, tries the whole-phrase table, then falls back to the keyword rules; the chosen entry
 * writes to the car first and Say answers afterwards. Say stretches the shared talk time and
 * raises OnLine, and Update uses the same path for panic and idle lines. Only the
 * stop-then-reverse command runs over several frames, as a routine whose id is held in
 * guideSequence.
 */
#include "game/car/SisterPilot.h"
#include "engine/core/Time.h"
#include "game/core/GameSettings.h"
#include <algorithm>
#include <cmath>
#include <initializer_list>

using namespace eng;

namespace Tovrin {

namespace {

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
    // compare stops at the end of the string, so a sequence cut short there fails to match instead
    // of being read past the end.
    if (s.compare(i, 2, "\xC2\xA0") == 0) return 2;
    if (s.compare(i, 3, "\xE3\x80\x80") == 0) return 3;
    return 0;
}

// Moves both ends inwards by whole characters, so multi-byte text is never split; a string of
// nothing but white space comes out empty.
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
        while (start > a && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        // The space must fill the whole character. For "go" plus a full-width space, b is 5 and
        // start is 2; SpaceAt gives 3, equal to 5 - 2, so b drops to 2.
        if (SpaceAt(s, start) != b - start) break;
        b = start;
    }
    return s.substr(a, b - a);
}

// Counts every byte that isn't a UTF-8 continuation byte, so "停车" is 2 although it takes 6 bytes.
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

// Allows 0.045 s per character with minDuration as the floor. With the usual 1.5 s floor, 33
// characters (1.485 s) still last 1.5 s, while 34 last 1.53 s.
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

// A car already set is kept; otherwise the lookup on our own object is tried again at each call,
// so a car added later is still found.
bool SisterPilot::FindCar() {
    if (!car) car = GetComponent<SisterCar>();
    return bool(car);
}

bool SisterPilot::IsTalking() const { return Time::time() < talkUntil; }

// Keeps the later end time, so a short shake can't cut a longer one: 1 s asked for while 3 s
// remain leaves 3 s.
void SisterPilot::Shake(float seconds) { shakenUntil = std::max(shakenUntil, Time::time() + seconds); }

float SisterPilot::ShakenLeft() const { return std::max(0.f, shakenUntil - Time::time()); }

// An id of 0 means that no sequence is pending, so the routine is stopped before its id is
// cleared.
void SisterPilot::ClearQueue() {
    queue.clear();
    if (guideSequence) StopRoutine(guideSequence);
    guideSequence = 0;
}

// nextScream is left alone, so stopping and restarting panic within 3 s of a scream doesn't bring
// the next one forward.
void SisterPilot::StartPanic() { panicking = true; }
void SisterPilot::StopPanic() { panicking = false; }

// Empty text changes nothing and raises no event. Lines aren't queued: each one is announced at
// once, even over another.
void SisterPilot::Say(const std::string& text, float minDuration) {
    if (text.empty()) return;
    float length = TalkSeconds(text, minDuration);
    if (GameSettings::SisterVoice())
        if (const ISisterVoice* v = voice.Get()) length = std::max(length, v->ClipLength(text));
    // Only ever extended here, so a short line said during a long one doesn't end the talking
    // early.
    talkUntil = std::max(talkUntil, Time::time() + length);
    // Stored before the event, so a listener that calls LastLine already gets this line.
    lastLine = text;
    OnLine.Invoke(Sister, text);
}

// A blank phrase or a missing car returns before anything is cancelled. ClearQueue has to run
// before the tables, because "stop. back" stores a new sequence id that a later clear would stop.
void SisterPilot::Hear(const std::string& phrase) {
    if (Trim(phrase).empty() || !FindCar()) return;
    std::string lower = LowerAscii(phrase);
    lastActivity = Time::time();
    ClearQueue();
    if (HearGuide(Trim(lower))) return;
    HearKeywords(lower);
}

// --- the phrase tables ----------------------------------------------------------------
// Whole phrases first, then keyword rules in order. The recognizer's grammar and
// the voice packs are generated from these tables, so a new entry here is heard,
// obeyed and voiced without touching anything else.

namespace {

// Speed words keep a reversing car reversing, at the new level's speed.
void KeepDirection(SisterCar& c, SpeedKind k) {
    // Read before SetSpeed, so the reversing state survives whatever that call does to the gear.
    // Reverse is then restored with a negative target, such as -7 for a level speed of 7.
    bool wasReverse = c.gear == Gear::Reverse;
    c.SetSpeed(k);
    if (wasReverse) {
        c.gear = Gear::Reverse;
        c.targetSpeed = -c.LevelSpeed(c.speedLevel);
    }
}
void Little(SisterPilot& s, SisterCar& c, int side) {
    c.Turn(side, 0.3f, false);
    s.misheardSide = side;
}

} // namespace

// Phrases are compared for equality, so "slow" and "slow down" don't clash in any order. The table
// is built once, on first use.
const std::vector<SisterPilot::GuideCommand>& SisterPilot::GuideCommands() {
    // Members of ours, so they may set the car's manoeuvre directly.
    static const auto FullLock = [](SisterPilot& s, SisterCar& c, int side) {
        // Sides are -1 for left and 1 for right, so this is the full wheel range. The far-off end
        // time holds the turn until another command replaces it.
        c.wheelTarget = float(side);
        c.turnHold = true;
        c.currentManeuver = SisterCar::Maneuver::Turn;
        c.turnUntil = Time::time() + 9999.f;
        s.misheardSide = side;
    };
    static const auto Lane = [](SisterCar& c, int side) {
        // Half the wheel range for 0.9 s, with no hold; misheardSide keeps the side of the last
        // turn.
        c.wheelTarget = 0.5f * float(side);
        c.turnHold = false;
        c.currentManeuver = SisterCar::Maneuver::Lane;
        c.turnUntil = Time::time() + 0.9f;
    };
    static const std::vector<GuideCommand> table = {
        {"fast", "好的,再快一点.", [](SisterPilot&, SisterCar& c) { KeepDirection(c, SpeedKind::Fast); }},
        {"speed up", "好的,再快一点.", [](SisterPilot&, SisterCar& c) { KeepDirection(c, SpeedKind::Faster); }},
        {"slow", "慢一点.", [](SisterPilot&, SisterCar& c) { KeepDirection(c, SpeedKind::Slow); }},
        {"slow down", "慢一点.", [](SisterPilot&, SisterCar& c) { KeepDirection(c, SpeedKind::Slower); }},
        {"little left", "小幅转向.", [](SisterPilot& s, SisterCar& c) { Little(s, c, -1); }},
        {"little right", "小幅转向.", [](SisterPilot& s, SisterCar& c) { Little(s, c, 1); }},
        {"full left", "方向盘打到底.", [](SisterPilot& s, SisterCar& c) { FullLock(s, c, -1); }},
        {"full right", "方向盘打到底.", [](SisterPilot& s, SisterCar& c) { FullLock(s, c, 1); }},
        {"slow left", "慢速左转.",
         [](SisterPilot&, SisterCar& c) {
             c.speedLevel = 1;
             c.gear = Gear::Forward;
             c.targetSpeed = c.slowSpeed;
             c.Turn(-1, 0.7f, false);
         }},
        {"other left", "哦,是另一边!",
         [](SisterPilot& s, SisterCar& c) {
             // Flips the remembered side, or goes right when there is none. After "full left" (-1)
             // it turns right (1), and saying it again turns left.
             int side = s.misheardSide != 0 ? -s.misheardSide : 1;
             c.Turn(side, 0.7f, false);
             s.misheardSide = side;
         }},
        {"left lane", "变换车道.", [](SisterPilot&, SisterCar& c) { Lane(c, -1); }},
        {"right lane", "变换车道.", [](SisterPilot&, SisterCar& c) { Lane(c, 1); }},
        {"back", "正在倒车......慢一点.", [](SisterPilot&, SisterCar& c) { c.SetGear(Gear::Reverse); }},
        {"back right", "倒车时向右转.",
         [](SisterPilot&, SisterCar& c) {
             c.SetGear(Gear::Reverse);
             c.Turn(1, 0.7f, false);
         }},
        {"stop. back", "先停车,再倒车.",
         [](SisterPilot& s, SisterCar& c) {
             // Braking starts at once; the routine takes over only the wait and the change into
             // reverse.
             c.gear = Gear::Stop;
             c.targetSpeed = 0.f;
             s.guideSequence = s.StartRoutine(s.StopThenReverse());
         }},
        // No reply: the lesson's opening line follows the restart.
        {"restart", nullptr,
         [](SisterPilot& s, SisterCar&) {
             if (ILessonCommands* l = s.lesson.Get()) l->RestartLesson();
         }},
    };
    return table;
}

// Order decides, because words match anywhere in the phrase. "good job" and "keep going" must stay
// above the "go" rule, since both contain "go", and the U-turn rule must precede the plain left
// and right ones.
const std::vector<SisterPilot::KeywordRule>& SisterPilot::KeywordRules() {
    static const std::vector<KeywordRule> table = {
        {{"belt", "安全带", "系好"},
         "安全带系好了.安全第一!",
         [](SisterPilot&, SisterCar& c, const std::string&) { c.seatbelt = true; }},
        {{"engine", "start", "ignition", "引擎", "发动", "点火", "启动"},
         "引擎已启动,随时可以出发!",
         [](SisterPilot&, SisterCar& c, const std::string&) {
             c.engineOn = true;
             c.SetGear(Gear::Forward);
         }},
        {{"stop", "brake", "halt", "停", "刹车"},
         "停车!",
         [](SisterPilot&, SisterCar& c, const std::string&) {
             c.gear = Gear::Stop;
             c.targetSpeed = 0.f;
         }},
        {{"reverse", "back up", "backup", "倒车", "后退"},
         "正在倒车......慢一点.",
         [](SisterPilot&, SisterCar& c, const std::string&) { c.SetGear(Gear::Reverse); }},
        {{"faster", "speed up", "加速", "快一点", "快点"},
         "好的,再快一点.",
         [](SisterPilot&, SisterCar& c, const std::string&) { c.SetSpeed(SpeedKind::Faster); }},
        {{"slower", "slow down", "减速", "慢一点", "慢点"},
         "慢一点.",
         [](SisterPilot&, SisterCar& c, const std::string&) { c.SetSpeed(SpeedKind::Slower); }},
        {{"turn around", "u-turn", "uturn", "掉头", "调头"},
         "掉头!",
         [](SisterPilot&, SisterCar& c, const std::string& p) {
             // "turn around left" gives -1; with no left word the U-turn goes right.
             c.UTurn(HasAny(p, {"left", "左"}) ? -1 : 1);
         }},
        {{"left", "左"},
         "向左转.",
         [](SisterPilot& s, SisterCar& c, const std::string&) {
             c.Turn(-1, 0.7f, false);
             s.misheardSide = -1;
         }},
        {{"right", "右"},
         "向右转.",
         [](SisterPilot& s, SisterCar& c, const std::string&) {
             c.Turn(1, 0.7f, false);
             s.misheardSide = 1;
         }},
        {{"straight", "keep going", "直行", "直走", "向前", "保持直线"},
         "直行.",
         [](SisterPilot&, SisterCar& c, const std::string&) { c.Straighten(); }},
        {{"good job", "干得好"}, "谢谢夸奖!", nullptr},
        {{"go", "drive", "forward", "走", "开", "出发", "前进"},
         "好的,出发!",
         [](SisterPilot&, SisterCar& c, const std::string&) {
             // Level and target are set together, so a later faster or slower starts from the
             // normal level.
             c.engineOn = true;
             c.gear = Gear::Forward;
             c.speedLevel = 2;
             c.targetSpeed = c.normalSpeed;
         }},
        {{"horn", "喇叭", "滴滴"},
         "嘀嘀!",
         [](SisterPilot& s, SisterCar&, const std::string&) {
             if (ILessonCommands* l = s.lesson.Get()) l->Honk();
         }},
        {{"sorry", "对不起", "抱歉"}, "这次原谅你了.", nullptr},
        {{"hello", "你好"}, "你好呀!", nullptr},
        {{"mom", "妈妈"}, "你敢告诉妈妈试试!", nullptr},
    };
    return table;
}

// Keyword replies are added without a null check, so every rule needs one. Replies shared by
// several entries appear repeatedly.
std::vector<std::string> SisterPilot::Lines() {
    std::vector<std::string> out;
    for (auto& g : GuideCommands())
        if (g.reply) out.push_back(g.reply);
    for (auto& r : KeywordRules()) out.push_back(r.reply);
    out.insert(out.end(), {NoMatchReply, ScreamLine, IdleLine});
    return out;
}

bool SisterPilot::HearGuide(const std::string& p) {
    for (auto& g : GuideCommands()) {
        if (p != g.phrase) continue;
        // Dereferences the car unchecked, relying on the FindCar test in Hear.
        g.act(*this, *car);
        if (g.reply) Say(g.reply, 1.5f);
        return true;
    }
    return false;
}

void SisterPilot::HearKeywords(const std::string& p) {
    for (auto& r : KeywordRules()) {
        bool hit = false;
        for (const char* w : r.words) hit = hit || p.find(w) != std::string::npos;
        if (!hit) continue;
        // Rules that only answer have an empty function, and calling one would throw.
        if (r.act) r.act(*this, *car, p);
        Say(r.reply, 1.5f);
        return;
    }
    Say(NoMatchReply, 1.5f);
}

Routine SisterPilot::StopThenReverse() {
    co_await Seconds{0.35f};
    // A vanished car also ends the wait, which would otherwise never finish.
    co_await Until{[this] { return !car || car->Speed() <= 0.2f; }};
    if (car) car->SetGear(Gear::Reverse);
    // Marks the sequence as over, so the next ClearQueue has nothing to stop.
    guideSequence = 0;
}

void SisterPilot::Update() {
    float now = Time::time();
    if (panicking && now >= nextScream) {
        // nextScream starts at 0, so the first scream comes at once and later ones 3 s apart.
        nextScream = now + 3.f;
        Say(ScreamLine, 1.f);
    }
    // Zero, the default, turns idle talk off. Her replies don't reset lastActivity, but a line
    // still playing holds the idle one back.
    if (idleChatterAfter > 0.f && now - lastActivity > idleChatterAfter && !IsTalking()) {
        // Restarts the count, so the idle line repeats after each further silent stretch rather
        // than every frame.
        lastActivity = now;
        Say(IdleLine, 1.5f);
    }
}

} // namespace Tovrin
