// The duck-crossing lesson played with its sound: the day's music under the
// sister's lines, the radio taking over and giving back, the horn command, the
// ducks' quack at the surprise and the fanfare at the gate.
#include "tests/scenario/LessonDriver.h"
#include "game/audio/CarRadio.h"
#include "game/audio/MusicPlayer.h"
#include "game/audio/Sfx.h"
#include "game/world/Twist.h"

using namespace Tovrin;
using namespace Tovrin::Testing;

namespace {

// Plays lesson 5 once from start to finish and checks the sound at each stage. The steps run in a
// fixed order and build on each other: the radio must be off again before the music level is
// compared, and the ducks must be across before the car drives on to the gate.
class LessonAudioScenario : public LessonTest {};

TEST_F(LessonAudioScenario, DuckCrossingWithMusicRadioHornAndEffects) {
    StartLesson(5);
    MusicPlayer* music = MusicPlayer::Instance;
    ASSERT_TRUE(music) << "the lesson's start-up makes the music player";
    CarRadio* radio = lm->GetComponent<CarRadio>();
    ASSERT_TRUE(radio);
    Wait(4.f);
    EXPECT_EQ(music->track, 2) << "the day playlist";
    // The level music settles at in a lesson: the player's volume scaled by the lesson factor. It
    // is compared again after the radio goes off.
    const float full = GameSettings::MusicVolume() * MusicPlayer::LessonLevel;
    EXPECT_FLOAT_EQ(music->level, full);

    Press(eng::Key::T);
    Wait(0.5f);
    EXPECT_TRUE(radio->OnAir());
    EXPECT_EQ(radio->Station(), "电台:Sunny FM");
    EXPECT_FLOAT_EQ(music->Output(), 0.f) << "silent under the radio";
    // The first press tuned in a station; five more step through the rest of the dial to off, six
    // presses in all.
    for (int i = 0; i < 5; ++i) Press(eng::Key::T);
    EXPECT_EQ(radio->Station(), CarRadio::OffCaption);
    Wait(0.5f);
    EXPECT_FLOAT_EQ(music->level, full) << "back when the radio is off";

    Say("喇叭");
    EXPECT_TRUE(radio->horn->isPlaying());
    EXPECT_TRUE(Heard("嘀嘀!"));

    Say("go");
    ASSERT_TRUE(Until([&] { return Heard("鸭子!停车停车停车!"); }, 10.f));
    EXPECT_EQ(Sfx::LastPlayed, "Quack");
    Say("stop");
    Wait(0.5f);
    EXPECT_FLOAT_EQ(music->duck, MusicPlayer::SisterDuck) << "lowered while she shouts";
    auto* ducks = eng::GameObject::Find("Ducks Crossing")->GetComponent<Twist>();
    ASSERT_TRUE(Until(
        [&] {
            for (auto& d : ducks->movers)
                if (d->position().x > 40.5f) return false;
            return true;
        },
        20.f));
    Say("go");
    ASSERT_TRUE(Until([&] { return Complete(); }, 15.f));
    EXPECT_EQ(Sfx::LastPlayed, "Fanfare");
    EXPECT_FLOAT_EQ(radio->radio->volume, 0.f);
    auto audio = eng::Automation::State()["audio"];
    EXPECT_EQ(audio["lastEffect"], "Fanfare");
    EXPECT_EQ(audio["track"], 2);
}

} // namespace
