/*
 * Checks the player's stored settings against a store on disk that starts empty for each fixture
 * test. GameSettings reads and writes PlayerPrefs and keeps the two volumes in static caches,
 * where -1 means not loaded yet. Tests therefore change a value, drop the caches or relaunch, and
 * read it again, which separates what was stored from what was only remembered. Some operations
 * save at once and others wait for Flush, and a relaunch without saving shows which is which.
 */
#include <gtest/gtest.h>
#include "engine/platform/Automation.h"
#include "engine/platform/Paths.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/core/GameSettings.h"
#include <filesystem>
#include <ctime>
#include <functional>
#include <sstream>

using namespace Tovrin;
using eng::PlayerPrefs;
using Keys = GameSettings::Keys;

namespace {

// A fresh install: an empty store in a folder of its own, caches unloaded.
class GameSettingsTest : public ::testing::Test {
protected:
    // Each test gets a folder named after it, emptied first in case an earlier run left one. The
    // open store is closed without saving before the folder changes, so nothing pending from
    // before ends up in the new one.
    void SetUp() override {
        original = eng::Paths::DataDir();
        std::string dir = original + "/gs-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir);
        PlayerPrefs::Close(false);
        eng::Paths::SetDataDir(dir);
        GameSettings::soundVolume = GameSettings::musicVolume = -1.f;
        GameSettings::RequestedLevel = 0;
    }
    // Closes the store while the test's folder is still set, then returns to the original one. The
    // caches are cleared too, or the next test would see this one's volumes.
    void TearDown() override {
        PlayerPrefs::Close(false);
        eng::Paths::SetDataDir(original);
        GameSettings::soundVolume = GameSettings::musicVolume = -1.f;
    }
    // The next launch: unsaved changes are gone, the caches start over.
    static void Relaunch() {
        // false discards what was not flushed, so only values that reached the disk survive.
        PlayerPrefs::Close(false);
        GameSettings::soundVolume = GameSettings::musicVolume = -1.f;
    }
    std::string original;
};

TEST_F(GameSettingsTest, FreshInstall) {
    EXPECT_EQ(GameSettings::Coins(), 100);
    EXPECT_TRUE(GameSettings::OwnsCar(0));
    EXPECT_FALSE(GameSettings::OwnsCar(1));
    EXPECT_TRUE(GameSettings::OwnsGirl(0));
    EXPECT_FALSE(GameSettings::OwnsGirl(1));
    EXPECT_TRUE(GameSettings::IsLevelUnlocked(0));
    // An index below 0 counts as open like the first lesson, rather than being looked up in the
    // store.
    EXPECT_TRUE(GameSettings::IsLevelUnlocked(-3));
    for (int i = 1; i < GameSettings::LevelCount; ++i) EXPECT_FALSE(GameSettings::IsLevelUnlocked(i)) << i;
    EXPECT_EQ(GameSettings::SelectedVoice(), 0);
    EXPECT_EQ(GameSettings::SelectedCar(), 0);
    EXPECT_EQ(GameSettings::SelectedGirl(), 0);
    EXPECT_TRUE(GameSettings::SisterVoice());
    EXPECT_TRUE(GameSettings::MusicOn());
    EXPECT_TRUE(GameSettings::ShowControls());
    EXPECT_FALSE(GameSettings::NightMode());
    EXPECT_FALSE(GameSettings::RainMode());
    EXPECT_FALSE(GameSettings::HandsFree());
    EXPECT_FLOAT_EQ(GameSettings::SoundVolume(), 0.8f);
    EXPECT_FLOAT_EQ(GameSettings::MusicVolume(), 0.6f);
    for (const char* extra : {"Driving", "Jungle", "Night", "Rain", "Voice1"})
        EXPECT_FALSE(GameSettings::ExtraUnlocked(extra)) << extra;
    EXPECT_TRUE(GameSettings::OwnsWear("Lily", WearSlot::Hair, 0));
    EXPECT_FALSE(GameSettings::OwnsWear("Lily", WearSlot::Hair, 1));
    EXPECT_EQ(GameSettings::Worn("Lily", WearSlot::Dress), 0);
    // Reading defaults writes nothing.
    EXPECT_FALSE(PlayerPrefs::HasUnsavedChanges());
    EXPECT_FALSE(PlayerPrefs::HasKey(Keys::Coins));
}

// Clamped values are forced into range when written and again when read back
// from a store that holds an out-of-range value.
TEST_F(GameSettingsTest, ClampedOnWriteAndRead) {
    // act writes through a setter or straight into the store, and check runs once the volume
    // caches have been dropped.
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"sound 1.7", [] { GameSettings::SetSoundVolume(1.7f); },
         [] {
             // Both the getter and the raw value are read, because a getter that clamps would hide
             // an unclamped value in the store.
             EXPECT_FLOAT_EQ(GameSettings::SoundVolume(), 1.f);
             EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(Keys::SoundVolume), 1.f);
         }},
        {"sound -0.2", [] { GameSettings::SetSoundVolume(-0.2f); },
         [] {
             EXPECT_FLOAT_EQ(GameSettings::SoundVolume(), 0.f);
             // The default of -1 tells a stored 0 from a key that was never written.
             EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(Keys::SoundVolume, -1.f), 0.f);
         }},
        {"music 3", [] { GameSettings::SetMusicVolume(3.f); },
         [] { EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(Keys::MusicVolume), 1.f); }},
        {"stored music -5", [] { PlayerPrefs::SetFloat(Keys::MusicVolume, -5.f); },
         [] { EXPECT_FLOAT_EQ(GameSettings::MusicVolume(), 0.f); }},
        {"coins -30", [] { GameSettings::SetCoins(-30); },
         [] {
             EXPECT_EQ(GameSettings::Coins(), 0);
             EXPECT_EQ(PlayerPrefs::GetInt(Keys::Coins, -1), 0);
         }},
        {"stored coins -40", [] { PlayerPrefs::SetInt(Keys::Coins, -40); },
         [] { EXPECT_EQ(GameSettings::Coins(), 0); }},
        {"stored car -2", [] { PlayerPrefs::SetInt(Keys::SelectedCar, -2); },
         [] { EXPECT_EQ(GameSettings::SelectedCar(), 0); }},
        {"girl -1", [] { GameSettings::SetSelectedGirl(-1); },
         [] { EXPECT_EQ(PlayerPrefs::GetInt(Keys::SelectedGirl, -1), 0); }},
        {"flag 2 is not yes", [] { PlayerPrefs::SetInt(Keys::MusicOn, 2); },
         [] { EXPECT_FALSE(GameSettings::MusicOn()); }},
        {"hands free 1", [] { PlayerPrefs::SetInt(Keys::HandsFree, 1); },
         [] { EXPECT_TRUE(GameSettings::HandsFree()); }},
        {"car flag 2", [] { PlayerPrefs::SetInt(Keys::Car(3), 2); }, [] { EXPECT_FALSE(GameSettings::OwnsCar(3)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from an empty store and unloaded caches, so no case leans on the one
        // before it.
        PlayerPrefs::DeleteAll();
        GameSettings::soundVolume = GameSettings::musicVolume = -1.f;
        c.act();
        GameSettings::soundVolume = GameSettings::musicVolume = -1.f; // read back from the store
        c.check();
    }
}

TEST_F(GameSettingsTest, SpendAndPrices) {
    // Spending nothing or a negative amount succeeds without touching the purse; -10 must not add
    // ten coins, and no key is written.
    EXPECT_TRUE(GameSettings::Spend(0));
    EXPECT_TRUE(GameSettings::Spend(-10));
    EXPECT_EQ(GameSettings::Coins(), 100);
    EXPECT_FALSE(PlayerPrefs::HasKey(Keys::Coins));
    // More than the purse holds is refused whole and the 100 coins stay.
    EXPECT_FALSE(GameSettings::Spend(120));
    EXPECT_EQ(GameSettings::Coins(), 100);
    // 60 and 40 use up the 100 exactly, which is allowed; after that even a single coin is
    // refused.
    EXPECT_TRUE(GameSettings::Spend(60));
    EXPECT_TRUE(GameSettings::Spend(40));
    EXPECT_FALSE(GameSettings::Spend(1));
    Relaunch(); // Spend flushed by itself
    EXPECT_EQ(GameSettings::Coins(), 0);

    // Car 0 is free. The other prices listed fit 300 plus 50 per index, as 300 + 4 * 50 = 500, and
    // -1 gives the bare 300. The number of cars must make no difference.
    const std::pair<int, int> prices[] = {{0, 0}, {1, 350}, {2, 400}, {4, 500}, {-1, 300}};
    for (auto [car, price] : prices)
        for (int count : {0, 1, 5, 50}) EXPECT_EQ(GameSettings::CarPrice(car, count), price) << car << " of " << count;
}

TEST_F(GameSettingsTest, LegacyExtraKeyIsOnlyADefault) {
    // The older key counts only while the new one is absent: 1 under the old name unlocks the
    // extra until the new key says 0, and then the new key wins.
    PlayerPrefs::SetInt("Tovrin.Extra.Night", 1);
    EXPECT_TRUE(GameSettings::ExtraUnlocked("Night"));
    PlayerPrefs::SetInt("Tovrin.NightOpen", 0);
    EXPECT_FALSE(GameSettings::ExtraUnlocked("Night"));

    GameSettings::UnlockExtra("Rain");
    EXPECT_TRUE(GameSettings::ExtraUnlocked("Rain"));
    EXPECT_EQ(PlayerPrefs::GetInt("Tovrin.RainOpen"), 1);
    // Unlocking writes the new key alone and leaves the older one unset.
    EXPECT_FALSE(PlayerPrefs::HasKey("Tovrin.Extra.Rain"));
}

TEST_F(GameSettingsTest, SelectedVoiceNeedsAnUnlockedPack) {
    GameSettings::SetSelectedVoice(2); // locked: ignored
    EXPECT_FALSE(PlayerPrefs::HasKey(Keys::SelectedVoice));
    EXPECT_EQ(GameSettings::SelectedVoice(), 0);

    GameSettings::UnlockVoice(2);
    EXPECT_EQ(PlayerPrefs::GetInt("Tovrin.Voice2Open"), 1);
    GameSettings::SetSelectedVoice(2);
    EXPECT_EQ(GameSettings::SelectedVoice(), 2);
    GameSettings::SetSelectedVoice(5); // no such pack
    EXPECT_EQ(PlayerPrefs::GetInt(Keys::SelectedVoice), 2);

    // Written past the setter to act as a damaged store.
    PlayerPrefs::SetInt(Keys::SelectedVoice, 7);
    EXPECT_EQ(GameSettings::SelectedVoice(), 0); // clamps to 3, which is locked
    GameSettings::UnlockVoice(3);
    // The stored value is still 7 and is clamped to 3 on each read, so unlocking pack 3 changes
    // the answer without a new selection.
    EXPECT_EQ(GameSettings::SelectedVoice(), 3);

    // A pack that is no longer unlocked reads as pack 0.
    PlayerPrefs::SetInt("Tovrin.Voice3Open", 0);
    EXPECT_EQ(GameSettings::SelectedVoice(), 0);

    // Pack 0 is open without a key, and 4 and -1 are no packs at all, so unlocking them writes no
    // key for 0 or 4.
    for (int i : {0, 4, -1}) GameSettings::UnlockVoice(i);
    EXPECT_FALSE(PlayerPrefs::HasKey("Tovrin.Voice0Open"));
    EXPECT_FALSE(PlayerPrefs::HasKey("Tovrin.Voice4Open"));
    EXPECT_TRUE(GameSettings::VoiceUnlocked(0));
    EXPECT_FALSE(GameSettings::VoiceUnlocked(4));
    EXPECT_FALSE(GameSettings::VoiceUnlocked(-1));
}

// Ownership and unlocks are stored under the documented keys and flushed at
// once; property setters wait for the caller's flush.
TEST_F(GameSettingsTest, OperationsFlushUnderTheirKeys) {
    GameSettings::GiveCar(3);
    GameSettings::GiveGirl(1);
    GameSettings::UnlockLevel(4);
    GameSettings::GiveWear("Lily", WearSlot::Hair, 2);
    GameSettings::SetWorn("Lily", WearSlot::Glasses, 5);
    GameSettings::UnlockExtra(GameSettings::ExtraJungle);
    // This and the night mode below are pending when the relaunch comes, so both must fall back to
    // their defaults of 100 coins and day.
    GameSettings::SetCoins(777); // not flushed
    GameSettings::SetNightMode(true);
    Relaunch();

    EXPECT_EQ(PlayerPrefs::GetInt("Tovrin.Car.3"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("Tovrin.Girl.1"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("Tovrin.Level.4"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("Tovrin.Wear.Lily.Hair.2"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("Tovrin.Worn.Lily.Glasses"), 5);
    EXPECT_EQ(PlayerPrefs::GetInt("Tovrin.JungleOpen"), 1);
    EXPECT_TRUE(GameSettings::OwnsCar(3));
    EXPECT_TRUE(GameSettings::OwnsGirl(1));
    EXPECT_TRUE(GameSettings::IsLevelUnlocked(4));
    EXPECT_FALSE(GameSettings::IsLevelUnlocked(5));
    EXPECT_TRUE(GameSettings::OwnsWear("Lily", WearSlot::Hair, 2));
    // What one girl owns does not carry over to another.
    EXPECT_FALSE(GameSettings::OwnsWear("Mia", WearSlot::Hair, 2));
    EXPECT_EQ(GameSettings::Worn("Lily", WearSlot::Glasses), 5);
    EXPECT_EQ(GameSettings::Coins(), 100);
    EXPECT_FALSE(GameSettings::NightMode());

    // The same setter as before, now followed by Flush, so the value survives the relaunch. The
    // volume must reach the store as well and not just its cache.
    GameSettings::SetCoins(777);
    GameSettings::SetSoundVolume(0.3f);
    GameSettings::Flush();
    Relaunch();
    EXPECT_EQ(GameSettings::Coins(), 777);
    EXPECT_FLOAT_EQ(GameSettings::SoundVolume(), 0.3f);
}

TEST_F(GameSettingsTest, ResetProgressClearsEverything) {
    GameSettings::SetCoins(900);
    GameSettings::SetSoundVolume(0.1f);
    GameSettings::SetMusicVolume(0.2f);
    GameSettings::UnlockLevel(3);
    GameSettings::UnlockVoice(1);
    PlayerPrefs::SetString(Keys::Lang, "en");
    PlayerPrefs::SetInt(Keys::OfflineCoins, 40);
    PlayerPrefs::SetInt(Keys::OfflineLevelDone(2), 1);
    GameSettings::Flush();
    // Reading the volume fills its cache, which gives the reset below something to forget.
    EXPECT_FLOAT_EQ(GameSettings::SoundVolume(), 0.1f);

    GameSettings::ResetProgress();
    // Looks at the raw caches before a getter loads them again, because the getters called next
    // replace the -1.
    EXPECT_EQ(GameSettings::soundVolume, -1.f);
    EXPECT_EQ(GameSettings::musicVolume, -1.f);
    EXPECT_FLOAT_EQ(GameSettings::SoundVolume(), 0.8f);
    EXPECT_FLOAT_EQ(GameSettings::MusicVolume(), 0.6f);
    EXPECT_EQ(GameSettings::Coins(), 100);
    Relaunch(); // flushed: the next start sees a fresh install, language included
    EXPECT_EQ(GameSettings::Coins(), 100);
    EXPECT_FALSE(GameSettings::IsLevelUnlocked(3));
    EXPECT_FALSE(GameSettings::VoiceUnlocked(1));
    EXPECT_FALSE(PlayerPrefs::HasKey("lang"));
    EXPECT_FALSE(PlayerPrefs::HasKey("offline_coins"));
    EXPECT_FALSE(PlayerPrefs::HasKey("offline_level_2"));
}

TEST_F(GameSettingsTest, DayNumberCountsFrom2020) {
    // 1 January 2020 is day 0. 2020 is a leap year, so 1 March is 31 + 29 = 60 and the next new
    // year is 366. For 24 December 2026, the six years before it give 2192 days and the date adds
    // 357, which makes 2549.
    const struct {
        int y, m, d, day;
    } cases[] = {{2020, 1, 1, 0}, {2020, 1, 2, 1}, {2020, 3, 1, 60}, {2021, 1, 1, 366}, {2026, 12, 24, 2549}};
    for (auto c : cases) EXPECT_EQ(GameSettings::DayNumber(c.y, c.m, c.d), c.day) << c.y << "-" << c.m << "-" << c.d;
    // Today is the local calendar date, not UTC's.
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm counts years from 1900 and months from 0, while DayNumber takes the calendar's own
    // numbers.
    int today = GameSettings::DayNumber(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    int got = GameSettings::DayNumber();
    EXPECT_TRUE(got == today || got == today + 1); // midnight may pass in between
}

TEST_F(GameSettingsTest, AutomationSeesAndSetsCoins) {
    std::ostringstream out;
    std::string error;
    // The command writes the preference by its key, and both the getter and the reported state
    // must see it without a relaunch.
    ASSERT_TRUE(eng::Automation::RunLine("pref Tovrin.Coins 250", out, error)) << error;
    EXPECT_EQ(GameSettings::Coins(), 250);
    EXPECT_EQ(eng::Automation::State()["coins"], 250);
}

} // namespace

namespace {
TEST(GameSettingsUrl, PrivacyUrlIsASetting) {
    // Removed first, so that a value set in the surrounding environment is not taken for the
    // built-in address.
    unsetenv("TOVRIN_PRIVACY_URL");
    std::string built = GameSettings::PrivacyUrl();
    EXPECT_EQ(built.rfind("https://", 0), 0u) << built;
    // The built-in address has already been read once, so this also shows that the variable is
    // looked up on each call and not remembered. Removing it again brings the built-in address
    // back.
    setenv("TOVRIN_PRIVACY_URL", "https://example.test/privacy", 1);
    EXPECT_EQ(GameSettings::PrivacyUrl(), "https://example.test/privacy");
    unsetenv("TOVRIN_PRIVACY_URL");
    EXPECT_EQ(GameSettings::PrivacyUrl(), built);
    EXPECT_EQ(GameSettings::MoreGamesUrl(), "");
    EXPECT_EQ(GameSettings::RateUrl(), "");
}
} // namespace
