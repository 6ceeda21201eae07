/*
 * Tests daily rewards, wheel prizes, host buttons, text lookup and the desktop host, mostly
 * through static calls whose state outlives a single test. The fixture therefore wipes saved
 * preferences and loaded texts before each test, and afterwards detaches the host and returns
 * rewards to the device date. Within a test the order of calls matters, because each claim,
 * language switch or advert builds on the state left by the one before.
 */
#include "tests/TestSupport.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/GameSettings.h"
#include "game/localization/LocalizationManager.h"
#include "game/menu/LocalRewards.h"
#include "game/shell/ButtonMgr.h"
#include "engine/platform/HostBridge.h"
#include <algorithm>

using namespace eng;
using namespace Tovrin;

namespace {
class ShellTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        PlayerPrefs::DeleteAll();
        LocalizationManager::ResetForTests();
    }
    void TearDown() override {
        eng::HostBridge::SetHost(nullptr);
        // A day set through SetToday would otherwise carry over into whichever test runs next.
        LocalRewards::UseDeviceDate();
        LocalizationManager::ResetForTests();
        EngineTest::TearDown();
    }
};
} // namespace

TEST_F(ShellTest, DailyLadderDoesNotResetOverSkippedDaysAndADateSetBackAllowsNothing) {
    int day1 = GameSettings::DayNumber(2026, 3, 1);
    LocalRewards::SetToday(day1);
    EXPECT_EQ(LocalRewards::ClaimDaily(), 20);
    EXPECT_EQ(LocalRewards::ClaimDaily(), 0) << "once a day";
    LocalRewards::SetToday(day1 + 10);
    EXPECT_EQ(LocalRewards::ClaimDaily(), 30) << "ten days later the next step, not the first";
    EXPECT_EQ(LocalRewards::Spin(97), 250);
    // This day lies before both the first claim and the later claim and spin on day1 + 10, so
    // neither reward may open again.
    LocalRewards::SetToday(day1 - 5);
    EXPECT_FALSE(LocalRewards::CanDaily());
    EXPECT_FALSE(LocalRewards::CanSpin());
    // The fresh balance is 100, so the total is 400; the refused second claim must have added
    // nothing.
    EXPECT_EQ(GameSettings::Coins(), 100 + 20 + 30 + 250);
}

TEST_F(ShellTest, WheelPrizesFollowTheDrawTable) {
    // Each pair of rows gives the first and last draw of one band: 0-49, 50-79, 80-94 and 95-99.
    // An off-by-one at a boundary therefore fails here.
    const std::pair<int, int> table[] = {{0, 20},   {49, 20},  {50, 50},  {79, 50},
                                         {80, 100}, {94, 100}, {95, 250}, {99, 250}};
    for (auto [r, prize] : table) EXPECT_EQ(LocalRewards::Prize(r), prize) << "r = " << r;
}

TEST_F(ShellTest, HostButtonsShowOnTheirChannelsAndTheLanguageButtonToggles) {
    struct Case {
        const char* channel;
        bool more, privacy, service, age, lang;
    } cases[] = {{"overseas", false, false, false, false, false},
                 {"oppo", true, true, true, true, false},
                 {"none", false, false, false, true, false},
                 {"hw", false, true, false, true, true}};
    for (auto& c : cases) {
        EXPECT_EQ(ButtonMgr::ShownOn(BTN::MOREGAME, c.channel, true), c.more) << c.channel;
        EXPECT_EQ(ButtonMgr::ShownOn(BTN::YINSI, c.channel, true), c.privacy) << c.channel;
        EXPECT_EQ(ButtonMgr::ShownOn(BTN::KEFU, c.channel, true), c.service) << c.channel;
        EXPECT_EQ(ButtonMgr::ShownOn(BTN::AGE, c.channel, true), c.age) << c.channel;
        EXPECT_EQ(ButtonMgr::ShownOn(BTN::LANG, c.channel, true), c.lang) << c.channel;
    }
    // Starting from neither supported language, the three switches go fr to zh, zh to en and en to
    // zh. The lookups after them show that switching also changes the texts served, with no
    // separate reload.
    PlayerPrefs::SetString("lang", "fr");
    ButtonMgr::changeLang();
    EXPECT_EQ(PlayerPrefs::GetString("lang"), "zh") << "anything but zh switches to zh";
    ButtonMgr::changeLang();
    EXPECT_EQ(PlayerPrefs::GetString("lang"), "en");
    EXPECT_EQ(LocalizationManager::GetInstance().GetValueOr("privacy"), "Privacy policy");
    ButtonMgr::changeLang();
    EXPECT_EQ(LocalizationManager::GetInstance().GetValueOr("privacy"), "隐私政策");
    EXPECT_EQ(LocalizationManager::GetInstance().GetValueOr("no such key"), "") << "a missing key shows nothing";
}

TEST_F(ShellTest, TextTableSkipsShortLinesAndRepeatedKeys) {
    LocalizationManager m;
    // Four cases in one input: a full line, a line with too few fields, a repeat of "a" whose
    // first entry must win, and a line whose fourth field is dropped. That leaves the keys "a" and
    // "b".
    m.Parse("a=甲=A\nbroken=only two\na=乙=B\r\nb=丙=C=extra\n");
    EXPECT_EQ(m.dic1.size(), 2u);
    EXPECT_EQ(m.dic1["a"], "甲");
    EXPECT_EQ(m.dic2["b"], "C");
}

#include "engine/platform/HostBridge.h"
#include "game/shell/Constant.h"
#include "game/shell/DesktopHost.h"

TEST_F(ShellTest, DesktopHostPlaysACountdownAdvertThatCanBeSkippedAndOpensOnlyWebPages) {
    DesktopHost::Install();
    Constant* c = Constant::Ensure();
    int paid = 0;
    c->openVideo([&] { ++paid; });
    EXPECT_EQ(paid, 0) << "the desktop host answers later, like the phone's";
    ASSERT_NE(LocalAdvertPanel::Current(), nullptr);
    EXPECT_TRUE(LocalAdvertPanel::Current()->Playing());
    Run(DesktopHost::AdvertSeconds + 0.1f);
    EXPECT_EQ(paid, 1) << "watched to the end: rewarded through the host's message";

    // Adding 10 rather than 1 tells the two callbacks apart: a wrongly paid skip would give 11, a
    // repeat of the first reward 2.
    c->openVideo([&] { paid += 10; });
    Run(1.f);
    LocalAdvertPanel::Current()->Skip();
    // Runs on for a full advert length after the skip, so that a late reward would still be
    // caught.
    Run(DesktopHost::AdvertSeconds);
    EXPECT_EQ(paid, 1) << "a skipped advert pays nothing";

    // Emptied first, so an OpenUrl entry found below can only come from clickYS.
    HostBridge::ClearCallLog();
    c->clickYS();
    const auto& log = HostBridge::CallLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "OpenUrl " + GameSettings::PrivacyUrl()), log.end());
    EXPECT_FALSE(HostBridge::OpenUrl("file:///etc/passwd")) << "only web addresses are opened";
    EXPECT_EQ(c->getChannel(), DesktopHost::Channel());
    HostBridge::SetHost(nullptr);
}
