/*
 * Checks what a driver called the pilot does with the phrases she hears, from the car intentions
 * they set to the replies she speaks. The fixture puts a car and its pilot on one object and
 * collects each spoken line in a list. Phrase tests call Hear and read the car's fields at once,
 * before a frame can change them. The tests of talking, idle chatter, panic and shaking move the
 * clock with Run and look just before and just after a deadline. The phrase table rebuilds the
 * scene for each row, so rows do not depend on their order.
 */
#include "tests/TestSupport.h"
#include "engine/scene/GameObject.h"
#include "game/car/SisterCar.h"
#include "game/car/SisterLines.h"
#include "game/car/SisterPilot.h"
#include "game/core/GameSettings.h"
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace eng;
using namespace Tovrin;
using M = SisterCar::Maneuver;

namespace {

// The lesson and the voice she asks things of, as counters.
struct FakeLesson : Component, ILessonCommands {
    // Counters rather than flags, so a phrase that reached the lesson twice would show as 2.
    int restarts = 0, honks = 0;
    void RestartLesson() override { ++restarts; }
    void Honk() override { ++honks; }
};
// Stands in for recorded speech. A test supplies the clip function to choose which texts have a
// recording; with none supplied, every length is -1, which the pilot treats as having no clip.
struct FakeVoice : Component, ISisterVoice {
    std::function<float(const std::string&)> clip;
    float ClipLength(const std::string& line) const override { return clip ? clip(line) : -1.f; }
    bool IsPlaying() const override { return false; }
};

// A car with distinct tuning numbers (so a wrong level shows) and its driver,
// without a body: the intentions stay exactly as the phrase left them.
class PilotTest : public EngineTest {
protected:
    SisterCar* car = nullptr;
    SisterPilot* pilot = nullptr;
    // Speaker and text of each line since the last Build, in the order spoken.
    std::vector<std::pair<std::string, std::string>> lines;

    void SetUp() override {
        EngineTest::SetUp();
        Build();
    }
    // Called by SetUp and again for each row of the phrase table. The fixture outlives the scene
    // there, so the collected lines must be cleared and both pointers replaced, or they would
    // belong to the previous row.
    void Build() {
        lines.clear();
        GameObject* go = GameObject::Create("SisterCar");
        car = go->AddComponent<SisterCar>();
        car->slowSpeed = 2.f;
        car->normalSpeed = 4.f;
        car->fastSpeed = 7.f;
        car->veryFastSpeed = 10.f;
        car->reverseMax = -3.f; // sign ignored
        car->reverseFactor = 0.8f;
        pilot = go->AddComponent<SisterPilot>();
        // Subscribed before the first frame runs, so a line spoken from Start would be caught too.
        pilot->OnLine.Subscribe([this](const std::string& who, const std::string& text) {
            lines.push_back({who, text});
        });
        Run(0.5f); // let Start run and move the clock off zero
    }
};

// Presets for rows that need a prior state.
void Fresh(SisterCar&, SisterPilot&) {}
// Leaves the car in Forward at level 2 with a target of 4, the values a row expects when its
// phrase should change nothing.
void Driving(SisterCar& c, SisterPilot&) {
    c.engineOn = true;
    c.SetSpeed(SpeedKind::Normal);
}
// Shows which phrases keep the direction: "fast" as a whole phrase gives -7 from here, while the
// keyword 加速 switches to Forward and gives 7.
void Reversing(SisterCar& c, SisterPilot&) {
    c.engineOn = true;
    c.SetGear(Gear::Reverse);
}
// Starts with the turn held, so rows can prove that a new phrase releases it.
void SteeringRight(SisterCar& c, SisterPilot& p) {
    c.Turn(1, 0.7f, true);
    // Turn is called on the car directly and does not pass through the pilot, so the side she
    // remembers is set by hand.
    p.misheardSide = 1;
}

// One phrase, the state before it and the expected result. An empty optional means the field is
// not checked, except for the engine.
struct Row {
    const char* phrase;
    void (*before)(SisterCar&, SisterPilot&);
    const char* reply; // nullptr: she says nothing
    std::optional<Gear> gear = {};
    // Signed speed: negative is backwards, as in -2.4 for "back".
    std::optional<float> target = {};
    // Runs from -1 at full left to 1 at full right.
    std::optional<float> wheel = {};
    std::optional<bool> hold = {};
    std::optional<M> maneuver = {};
    // A negative value is a marker, not a duration: it asks for turnUntil to be exactly 0, as
    // after "go straight".
    std::optional<float> holdFor = {}; // turnUntil - now
    // Empty means the engine must stay as the preset left it, so no row can switch it unnoticed.
    std::optional<bool> engine = {};
    std::optional<bool> belt = {};
    std::optional<int> level = {};
    // -1 is left, 1 is right and 0 means no side has been named yet.
    std::optional<int> side = {}; // misheardSide
};

// Reverse command speed of the fixture: 0.8 x 3.
constexpr float Back = -2.4f;

// clang-format off
const Row Rows[] = {
    // Guide phrases (whole phrase, trimmed, lower-cased).
    {"fast", Fresh, "好的,再快一点.", Gear::Forward, 7.f, {}, {}, {}, {}, false, {}, 3},
    {"fast", Reversing, "好的,再快一点.", Gear::Reverse, -7.f, {}, {}, {}, {}, {}, {}, 3},
    {"speed up", Driving, "好的,再快一点.", Gear::Forward, 7.f, {}, {}, {}, {}, {}, {}, 3},
    {"speed up", Reversing, "好的,再快一点.", Gear::Reverse, -7.f, {}, {}, {}, {}, {}, {}, 3},
    {"slow", Driving, "慢一点.", Gear::Forward, 2.f, {}, {}, {}, {}, {}, {}, 1},
    {"slow", Reversing, "慢一点.", Gear::Reverse, -2.f, {}, {}, {}, {}, {}, {}, 1},
    {"slow down", Driving, "慢一点.", Gear::Forward, 2.f, {}, {}, {}, {}, {}, {}, 1},
    {"little left", Fresh, "小幅转向.", {}, {}, -0.3f, false, M::Turn, 0.675f, {}, {}, {}, -1},
    {"little right", Fresh, "小幅转向.", {}, {}, 0.3f, false, M::Turn, 0.675f, {}, {}, {}, 1},
    {"  Full RIGHT \t", Fresh, "方向盘打到底.", {}, {}, 1.f, true, M::Turn, 9999.f, {}, {}, {}, 1},
    {"full left", Fresh, "方向盘打到底.", {}, {}, -1.f, true, M::Turn, 9999.f, {}, {}, {}, -1},
    {"slow left", SteeringRight, "慢速左转.", Gear::Forward, 2.f, -0.7f, false, M::Turn, 0.975f, {}, {}, 1, 1},
    {"other left", Fresh, "哦,是另一边!", {}, {}, 0.7f, false, M::Turn, 0.975f, {}, {}, {}, 1},
    {"other left", SteeringRight, "哦,是另一边!", {}, {}, -0.7f, false, M::Turn, 0.975f, {}, {}, {}, -1},
    {"left lane", Fresh, "变换车道.", {}, {}, -0.5f, false, M::Lane, 0.9f},
    {"Right Lane", SteeringRight, "变换车道.", {}, {}, 0.5f, false, M::Lane, 0.9f},
    {"back", Driving, "正在倒车......慢一点.", Gear::Reverse, Back, {}, {}, {}, {}, {}, {}, 2},
    {"back right", Fresh, "倒车时向右转.", Gear::Reverse, Back, 0.7f, false, M::Turn, 0.975f, {}, {}, 2, 0},
    {"stop. back", Driving, "先停车,再倒车.", Gear::Stop, 0.f},
    {"restart", Driving, nullptr, Gear::Forward, 4.f, {}, {}, {}, {}, true},

    // Keyword rules, in order, with the consequences of that order.
    {"fasten the BELT", Fresh, "安全带系好了.安全第一!", Gear::None, 0.f, {}, {}, {}, {}, false, true},
    {"系好安全带", Fresh, "安全带系好了.安全第一!", {}, {}, {}, {}, {}, {}, false, true},
    {"start the engine", Reversing, "引擎已启动,随时可以出发!", Gear::Forward, 0.f, {}, {}, {}, {}, true},
    {"please restart", Fresh, "引擎已启动,随时可以出发!", Gear::Forward, 0.f, {}, {}, {}, {}, true},
    {"stop the engine", Fresh, "引擎已启动,随时可以出发!", Gear::Forward, 0.f, {}, {}, {}, {}, true},
    {"点火", Fresh, "引擎已启动,随时可以出发!", Gear::Forward, {}, {}, {}, {}, {}, true},
    {"stop now, go!", Driving, "停车!", Gear::Stop, 0.f},
    {"刹车", Driving, "停车!", Gear::Stop, 0.f},
    {"reverse please", Driving, "正在倒车......慢一点.", Gear::Reverse, Back},
    {"back up and speed up", Driving, "正在倒车......慢一点.", Gear::Reverse, Back},
    {"后退", Fresh, "正在倒车......慢一点.", Gear::Reverse, Back, {}, {}, {}, {}, false},
    {"faster please", Driving, "好的,再快一点.", Gear::Forward, 7.f, {}, {}, {}, {}, {}, {}, 3},
    {"加速", Reversing, "好的,再快一点.", Gear::Forward, 7.f, {}, {}, {}, {}, {}, {}, 3},
    {"a bit slower", Driving, "慢一点.", Gear::Forward, 2.f, {}, {}, {}, {}, {}, {}, 1},
    {"do a u-turn", Fresh, "掉头!", {}, {}, 1.f, false, M::UTurn, 2.4f},
    {"turn around left", SteeringRight, "掉头!", {}, {}, -1.f, false, M::UTurn, 2.4f, {}, {}, {}, 1},
    {"向左掉头", Fresh, "掉头!", {}, {}, -1.f, false, M::UTurn, 2.4f},
    {"turn left", Fresh, "向左转.", {}, {}, -0.7f, false, M::Turn, 0.975f, {}, {}, {}, -1},
    {"get into the left lane now", Fresh, "向左转.", {}, {}, -0.7f, false, M::Turn, 0.975f, {}, {}, {}, -1},
    {"a little left", Fresh, "向左转.", {}, {}, -0.7f, false, M::Turn, 0.975f, {}, {}, {}, -1},
    {"向右", Fresh, "向右转.", {}, {}, 0.7f, false, M::Turn, 0.975f, {}, {}, {}, 1},
    {"go straight", SteeringRight, "直行.", {}, {}, 0.f, false, M::None, -1.f},
    {"保持直线", SteeringRight, "直行.", {}, {}, 0.f, false, M::None, -1.f},
    {"good job", Fresh, "谢谢夸奖!", Gear::None, 0.f, {}, {}, {}, {}, false},
    {"go", Fresh, "好的,出发!", Gear::Forward, 4.f, {}, {}, {}, {}, true, false, 2},
    {"Good morning", Reversing, "好的,出发!", Gear::Forward, 4.f, {}, {}, {}, {}, true, {}, 2},
    {"出发", Fresh, "好的,出发!", Gear::Forward, 4.f, {}, {}, {}, {}, true},
    {"honk the horn", Fresh, "嘀嘀!", Gear::None, 0.f, {}, {}, {}, {}, false},
    {"对不起", Fresh, "这次原谅你了.", Gear::None, 0.f},
    {"hello", Fresh, "你好呀!", Gear::None, 0.f},
    {"I will tell MOM", Fresh, "你敢告诉妈妈试试!", Gear::None, 0.f},
    {"banana", Driving, "对不起,我没听清.", Gear::Forward, 4.f, 0.f, false, M::None, {}, true, false, 2, 0},
    {" \t ", Driving, nullptr, Gear::Forward, 4.f},
};
// clang-format on

} // namespace

TEST_F(PilotTest, EveryPhraseChangesTheIntentionsAndGetsItsReply) {
    for (const Row& r : Rows) {
        // The checks below are shared by every row; this puts the phrase into the failure message.
        SCOPED_TRACE(std::string("phrase '") + r.phrase + "'");
        Engine::ResetForTests();
        SceneManager::LoadEmpty("test");
        Build();
        // Created after Build has already let the pilot's Start run, so a lookup made just once in
        // Start would miss the lesson.
        auto* lesson = GameObject::Create("Lesson")->AddComponent<FakeLesson>();
        r.before(*car, *pilot);
        // Read after the preset, since Driving and Reversing turn the engine on themselves.
        bool wasEngine = car->engineOn;
        // No frame runs between this reading and the checks, so the differences from it are the
        // full hold and talk times.
        float now = Time::time();

        pilot->Hear(r.phrase);

        if (r.reply) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].first, "SISTER");
            EXPECT_EQ(lines[0].second, r.reply);
            EXPECT_TRUE(pilot->IsTalking());
            EXPECT_NEAR(pilot->talkUntil - now, 1.5f, 1e-3f); // every reply is short
        } else {
            EXPECT_TRUE(lines.empty());
        }
        if (r.gear) {
            EXPECT_EQ(car->gear, *r.gear);
        }
        if (r.target) {
            EXPECT_NEAR(car->targetSpeed, *r.target, 1e-4f);
        }
        if (r.wheel) {
            EXPECT_NEAR(car->wheelTarget, *r.wheel, 1e-4f);
        }
        if (r.hold) {
            EXPECT_EQ(car->turnHold, *r.hold);
        }
        if (r.maneuver) {
            EXPECT_EQ(car->CurrentManeuver(), *r.maneuver);
        }
        if (r.holdFor) {
            if (*r.holdFor < 0) {
                EXPECT_EQ(car->turnUntil, 0.f);
            } else EXPECT_NEAR(car->turnUntil - now, *r.holdFor, 1e-3f);
        }
        EXPECT_EQ(car->engineOn, r.engine.value_or(wasEngine));
        if (r.belt) {
            EXPECT_EQ(car->seatbelt, *r.belt);
        }
        if (r.level) {
            EXPECT_EQ(car->SpeedLevel(), *r.level);
        }
        if (r.side) {
            EXPECT_EQ(pilot->misheardSide, *r.side);
        }
        // Needs the exact phrase: "please restart" falls through to the engine keyword and must
        // leave this counter at 0.
        EXPECT_EQ(lesson->restarts, std::string(r.phrase) == "restart" ? 1 : 0);
        EXPECT_EQ(lesson->honks, std::string(r.phrase) == "honk the horn" ? 1 : 0);
        // The stop-then-reverse sequence must already be running when Hear returns, and no other
        // phrase may start it.
        EXPECT_EQ(pilot->GuideSequenceRunning(), std::string(r.phrase) == "stop. back");
    }
}

TEST_F(PilotTest, WithoutCollaboratorsRestartAndHornAreHarmless) {
    pilot->Hear("restart");
    EXPECT_TRUE(lines.empty());
    pilot->Hear("horn");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].second, "嘀嘀!");
}

TEST_F(PilotTest, WithoutACarCommandsAreIgnored) {
    GameObject* lone = GameObject::Create("Lone");
    // The fixture's car is in the same scene, so this fails if the pilot takes any car she can
    // find instead of the one on her own object.
    auto* p = lone->AddComponent<SisterPilot>();
    int said = 0;
    p->OnLine.Subscribe([&](const std::string&, const std::string&) { ++said; });
    Run(0.1f);
    p->Hear("go");
    EXPECT_EQ(said, 0);
    EXPECT_FALSE(car->engineOn); // the other car was not touched either
}

TEST_F(PilotTest, OtherLeftAlternatesAndFollowsTheLastSide) {
    std::vector<float> wheels;
    for (const char* p :
         {"other left", "other left", "other left", "turn right", "other left", "little left", "other left"}) {
        pilot->Hear(p);
        wheels.push_back(car->wheelTarget);
    }
    // "other left" steers opposite to the last side and then remembers the new one. With no side
    // yet it goes right: 0.7, -0.7, 0.7. "turn right" sets right, so the next is -0.7; "little
    // left" sets left, so the last is 0.7.
    EXPECT_EQ(wheels, (std::vector<float>{0.7f, -0.7f, 0.7f, 0.7f, -0.7f, -0.3f, 0.7f}));
}

TEST_F(PilotTest, TalkTimeCountsCharactersNotBytes) {
    // 40 Chinese characters are 120 bytes of UTF-8.
    std::string forty;
    for (int i = 0; i < 40; ++i) forty += "慢";
    float now = Time::time();
    pilot->Say(forty, 0.f);
    EXPECT_NEAR(pilot->talkUntil - now, 1.8f, 1e-3f);
    EXPECT_NEAR(SisterPilot::TalkSeconds(std::string(40, 'a'), 1.f), 1.8f, 1e-4f);
    // The second argument is a minimum: two characters need less than 1.5 s, so the minimum wins.
    EXPECT_NEAR(SisterPilot::TalkSeconds("ab", 1.5f), 1.5f, 1e-4f);

    // A shorter line never cuts the current one short.
    pilot->Say("嗯", 0.1f);
    EXPECT_NEAR(pilot->talkUntil - now, 1.8f, 1e-3f);
    Run(1.7f);
    EXPECT_TRUE(pilot->IsTalking());
    Run(0.2f);
    EXPECT_FALSE(pilot->IsTalking());

    lines.clear();
    pilot->Say("", 3.f);
    // Empty text is dropped before anything happens: no line goes out and the 3 s minimum does not
    // make her talk.
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(pilot->IsTalking());
}

TEST_F(PilotTest, RecordedClipLengthCountsWhenTheVoiceIsOn) {
    std::string forty(40, 'x');
    std::string asked;
    auto* voice = GameObject::Create("Voice")->AddComponent<FakeVoice>();
    voice->clip = [&](const std::string& text) {
        // Records the request, so an empty string later proves the voice was not consulted.
        asked = text;
        return text == forty ? 2.5f : -1.f;
    };
    float now = Time::time();
    pilot->Say(forty, 1.f);
    EXPECT_EQ(asked, forty);
    // The longest of three wins: the 2.5 s clip over 1.8 s by character count and the 1 s minimum.
    EXPECT_NEAR(pilot->talkUntil - now, 2.5f, 1e-3f);

    // No clip for this text: the character count rules.
    Run(3.f);
    // The 2.5 s line has ended by now. Otherwise its later end would be kept and hide the 1 s
    // expected here.
    now = Time::time();
    pilot->Say("yy", 1.f);
    EXPECT_NEAR(pilot->talkUntil - now, 1.f, 1e-3f);

    // The player switched her voice off: clips are not consulted.
    GameSettings::SetSisterVoice(false);
    Run(3.f);
    now = Time::time();
    asked.clear();
    pilot->Say(forty, 1.f);
    EXPECT_TRUE(asked.empty());
    EXPECT_NEAR(pilot->talkUntil - now, 1.8f, 1e-3f);
    // Must be back on before the voice is destroyed, or the last part would pass because of the
    // setting and not because the voice is gone.
    GameSettings::SetSisterVoice(true);

    // The voice goes: nothing asks it any more, the character count rules.
    Destroy(voice->gameObject());
    Run(3.f);
    now = Time::time();
    pilot->Say(forty, 1.f);
    EXPECT_TRUE(asked.empty());
    EXPECT_NEAR(pilot->talkUntil - now, 1.8f, 1e-3f);
}

TEST_F(PilotTest, IdleChatterAfterQuietTime) {
    pilot->idleChatterAfter = 5.f;
    // Starts the quiet time here, leaving out the half second spent in Build.
    pilot->lastActivity = Time::time();
    Run(4.8f);
    EXPECT_TRUE(lines.empty());
    Run(0.4f);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].second, "所以......我们到了吗?");

    // A command restarts the quiet time.
    Run(4.f);
    pilot->Hear("hello");
    Run(4.f);
    // Chatter came at about 5 s and "hello" at 9.2 s. At 13.2 s the old deadline of 10 s has
    // passed in silence; the new one, 14.2 s, counts from the command and not from the end of her
    // reply.
    EXPECT_EQ(lines.size(), 2u);
    Run(1.2f);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].second, "所以......我们到了吗?");

    // She does not interrupt herself.
    Run(4.6f);
    pilot->Say("我在说一件很长很长很长很长很长很长很长很长很长很长的事", 3.f);
    Run(1.f);
    // The chatter fell due about 0.2 s after she began to speak, but her line lasts 3 s, so it
    // waits.
    EXPECT_EQ(lines.size(), 4u);
    Run(2.2f);
    // Say does not restart the quiet time: the overdue chatter comes as soon as her line ends, not
    // 5 s later.
    EXPECT_EQ(lines.size(), 5u);

    // Zero switches the chatter off; it does not mean chattering without a pause.
    pilot->idleChatterAfter = 0.f;
    Run(20.f);
    EXPECT_EQ(lines.size(), 5u);
}

TEST_F(PilotTest, PanicScreamsEveryThreeSecondsUntilStopped) {
    pilot->StartPanic();
    Run(7.f);
    ASSERT_EQ(lines.size(), 3u); // at once, after 3 s and after 6 s
    for (auto& l : lines) EXPECT_EQ(l.second, "啊啊啊!小心!");
    pilot->StopPanic();
    // Left running, the panic would have screamed again at 9 s and 12 s.
    Run(6.f);
    EXPECT_EQ(lines.size(), 3u);
}

TEST_F(PilotTest, ShakingKeepsTheLongerTime) {
    pilot->Shake(2.f);
    pilot->Shake(1.f);
    EXPECT_NEAR(pilot->ShakenLeft(), 2.f, 1e-3f);
    Run(1.5f);
    EXPECT_NEAR(pilot->ShakenLeft(), 0.5f, 0.02f);
    Run(1.f);
    // The time left stops at exactly 0 and does not go on to -0.5.
    EXPECT_EQ(pilot->ShakenLeft(), 0.f);
}

TEST(SisterLines, WarningsByKey) {
    EXPECT_EQ(SisterLines::Get("ducks"), "鸭子!停车停车停车!");
    EXPECT_EQ(SisterLines::Get("carwash"), "洗车!把车窗关好!");
    EXPECT_EQ(SisterLines::Get("backingCar"), "小心,那辆车在倒车!");
    EXPECT_EQ(SisterLines::Get("dog"), "狗!别撞到狗!");
    EXPECT_EQ(SisterLines::Get("ball"), "球!路上有个球!");
    EXPECT_EQ(SisterLines::Get("cow"), "牛!牛有优先通行权吧.");
    // An unknown key gives an empty result, and keys are case-sensitive, so "Ducks" is unknown
    // too.
    EXPECT_FALSE(SisterLines::Get(""));
    EXPECT_FALSE(SisterLines::Get("Ducks"));
    EXPECT_TRUE(SisterLines::AllLines().empty());
    EXPECT_FALSE(SisterLines::Ack("ducks"));
}
