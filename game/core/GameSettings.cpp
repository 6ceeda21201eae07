/*
 * Turns the game's saved values into typed getters and setters over PlayerPrefs. Keys are a shared
 * prefix plus an id, ownership and unlocks are 0/1 flags, and number getters such as Coins clamp
 * what they read. Plain setters leave saving to a later Flush, while the operations that spend,
 * give, unlock or dress flush themselves. The two volumes sit in static caches, which
 * ResetProgress has to clear together with the store.
 */
#include "game/core/GameSettings.h"
#include "engine/platform/Automation.h"
#include "engine/platform/PlayerPrefs.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>

#ifndef TOVRIN_PRIVACY_URL
// Fallback for builds that do not define the macro; PrivacyUrl returns it when the environment
// gives nothing.
#define TOVRIN_PRIVACY_URL "https://tovrin.example/privacy"
#endif

namespace Tovrin {
namespace {
using eng::PlayerPrefs;

// Stored yes/no values: only an exact 1 is yes.
bool ReadFlag(const std::string& key, bool defaultValue) { return PlayerPrefs::GetInt(key, defaultValue ? 1 : 0) == 1; }
void WriteFlag(const std::string& key, bool value) { PlayerPrefs::SetInt(key, value ? 1 : 0); }

// NaN is caught first because its comparisons are all false, so std::clamp would let it through.
float Clamp01(float v) { return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f); }

std::string P(const char* rest) { return std::string(GameSettings::Prefix) + rest; }

// Publishes the balance to automation through Coins(), so a negative stored value shows up as 0
// here too.
eng::AutomationState coinsState("settings", [](nlohmann::json& j) { j["coins"] = GameSettings::Coins(); });
} // namespace

std::string GameSettings::PrivacyUrl() {
    // A variable that is set but empty counts as unset, so the built-in address still applies.
    if (const char* e = std::getenv("TOVRIN_PRIVACY_URL"); e && *e) return e;
    return TOVRIN_PRIVACY_URL;
}

// --- keys ----------------------------------------------------------------------

std::string GameSettings::Keys::Car(int car) { return P("Car.") + std::to_string(car); }
std::string GameSettings::Keys::Girl(int girl) { return P("Girl.") + std::to_string(girl); }
std::string GameSettings::Keys::Level(int level) { return P("Level.") + std::to_string(level); }
std::string GameSettings::Keys::Wear(const std::string& girl, WearSlot slot, int item) {
    return P("Wear.") + girl + "." + WearSlotName(slot) + "." + std::to_string(item);
}
std::string GameSettings::Keys::Worn(const std::string& girl, WearSlot slot) {
    return P("Worn.") + girl + "." + WearSlotName(slot);
}
// Unlike the other built keys there is no dot before the suffix: "Voice2" becomes
// "Tovrin.Voice2Open". Changing the format would orphan unlocks already saved.
std::string GameSettings::Keys::ExtraOpen(const std::string& extra) { return Prefix + extra + "Open"; }
std::string GameSettings::Keys::ExtraLegacy(const std::string& extra) { return P("Extra.") + extra; }
std::string GameSettings::Keys::OfflineLevelDone(int level) { return "offline_level_" + std::to_string(level); }

std::string GameSettings::VoiceExtra(int voice) { return "Voice" + std::to_string(voice); }

// --- properties -------------------------------------------------------------------

int GameSettings::Coins() { return std::max(PlayerPrefs::GetInt(Keys::Coins, StartCoins), 0); }
// Clamped on write as well as on read, so a subtraction that goes below zero stores 0 rather than
// a debt.
void GameSettings::SetCoins(int value) { PlayerPrefs::SetInt(Keys::Coins, std::max(value, 0)); }
int GameSettings::SelectedCar() { return std::max(PlayerPrefs::GetInt(Keys::SelectedCar, 0), 0); }
void GameSettings::SetSelectedCar(int value) { PlayerPrefs::SetInt(Keys::SelectedCar, std::max(value, 0)); }
int GameSettings::SelectedGirl() { return std::max(PlayerPrefs::GetInt(Keys::SelectedGirl, 0), 0); }
void GameSettings::SetSelectedGirl(int value) { PlayerPrefs::SetInt(Keys::SelectedGirl, std::max(value, 0)); }

// Clamps first and checks the unlock second, so a stored 7 becomes 3 and is returned only if pack
// 3 is unlocked. The stored value is not rewritten, so a selection that is locked now comes back
// once its pack is unlocked.
int GameSettings::SelectedVoice() {
    int v = std::clamp(PlayerPrefs::GetInt(Keys::SelectedVoice, 0), 0, 3);
    return VoiceUnlocked(v) ? v : 0;
}
void GameSettings::SetSelectedVoice(int value) {
    // A locked or out-of-range pack leaves the previous selection in place.
    if (VoiceUnlocked(value)) PlayerPrefs::SetInt(Keys::SelectedVoice, value);
}

int GameSettings::MicMode() { return PlayerPrefs::GetInt(Keys::MicMode, 0); }
void GameSettings::SetMicMode(int value) { PlayerPrefs::SetInt(Keys::MicMode, value); }
int GameSettings::Mode() { return PlayerPrefs::GetInt(Keys::Mode, 0); }
void GameSettings::SetMode(int value) { PlayerPrefs::SetInt(Keys::Mode, value); }
int GameSettings::Map() { return PlayerPrefs::GetInt(Keys::Map, 0); }
void GameSettings::SetMap(int value) { PlayerPrefs::SetInt(Keys::Map, value); }
int GameSettings::DailyDay() { return PlayerPrefs::GetInt(Keys::DailyDay, 0); }
void GameSettings::SetDailyDay(int value) { PlayerPrefs::SetInt(Keys::DailyDay, value); }
int GameSettings::DailyLast() { return PlayerPrefs::GetInt(Keys::DailyLast, 0); }
void GameSettings::SetDailyLast(int value) { PlayerPrefs::SetInt(Keys::DailyLast, value); }
int GameSettings::SpinDay() { return PlayerPrefs::GetInt(Keys::SpinDay, 0); }
void GameSettings::SetSpinDay(int value) { PlayerPrefs::SetInt(Keys::SpinDay, value); }

bool GameSettings::HandsFree() { return ReadFlag(Keys::HandsFree, false); }
void GameSettings::SetHandsFree(bool value) { WriteFlag(Keys::HandsFree, value); }
bool GameSettings::SisterVoice() { return ReadFlag(Keys::SisterVoice, true); }
void GameSettings::SetSisterVoice(bool value) { WriteFlag(Keys::SisterVoice, value); }
bool GameSettings::MusicOn() { return ReadFlag(Keys::MusicOn, true); }
void GameSettings::SetMusicOn(bool value) { WriteFlag(Keys::MusicOn, value); }
bool GameSettings::ShowControls() { return ReadFlag(Keys::ShowControls, true); }
void GameSettings::SetShowControls(bool value) { WriteFlag(Keys::ShowControls, value); }
bool GameSettings::NightMode() { return ReadFlag(Keys::NightMode, false); }
void GameSettings::SetNightMode(bool value) { WriteFlag(Keys::NightMode, value); }
bool GameSettings::RainMode() { return ReadFlag(Keys::RainMode, false); }
void GameSettings::SetRainMode(bool value) { WriteFlag(Keys::RainMode, value); }

// A stored volume outside 0..1 (edited by hand) is read back clamped, so the
// cache never holds a value the mixer cannot use.
float GameSettings::SoundVolume() {
    // Negative means not loaded yet. Clamp01 never returns a negative, so a real volume cannot be
    // mistaken for that marker, and a volume of 0 is not read again.
    if (soundVolume < 0.f) soundVolume = Clamp01(PlayerPrefs::GetFloat(Keys::SoundVolume, 0.8f));
    return soundVolume;
}
void GameSettings::SetSoundVolume(float value) {
    // The cache and the store get the same clamped value, so the getter agrees with what a restart
    // would load.
    soundVolume = Clamp01(value);
    PlayerPrefs::SetFloat(Keys::SoundVolume, soundVolume);
}
float GameSettings::MusicVolume() {
    if (musicVolume < 0.f) musicVolume = Clamp01(PlayerPrefs::GetFloat(Keys::MusicVolume, 0.6f));
    return musicVolume;
}
void GameSettings::SetMusicVolume(float value) {
    musicVolume = Clamp01(value);
    PlayerPrefs::SetFloat(Keys::MusicVolume, musicVolume);
}

// --- operations ---------------------------------------------------------------------

int GameSettings::CarPrice(int car, int /*count*/) {
    if (car == FreeCar) return 0;
    // Car 1 costs 300 + 50 * 1 = 350 and car 3 costs 450. A negative index is priced as 300
    // instead of getting cheaper.
    return FirstCarPrice + CarPriceStep * std::max(car, 0);
}

// The free car is owned without a stored flag, so it survives ResetProgress.
bool GameSettings::OwnsCar(int car) { return car == FreeCar || ReadFlag(Keys::Car(car), false); }
bool GameSettings::OwnsGirl(int girl) { return girl == FreeGirl || ReadFlag(Keys::Girl(girl), false); }
void GameSettings::GiveCar(int car) {
    WriteFlag(Keys::Car(car), true);
    Flush();
}
void GameSettings::GiveGirl(int girl) {
    WriteFlag(Keys::Girl(girl), true);
    Flush();
}

// Checks and takes the coins in one step: a balance of 320 pays a price of 300 and leaves 20,
// while a balance of 100 is refused and stays unchanged. A negative price succeeds but adds no
// coins. Callers must give the item only when this returns true.
bool GameSettings::Spend(int price) {
    if (price <= 0) return true;
    int balance = Coins();
    if (balance < price) return false;
    SetCoins(balance - price);
    Flush();
    return true;
}

// Level 0 and below need no flag, so a fresh store has a lesson to play.
bool GameSettings::IsLevelUnlocked(int level) { return level <= 0 || ReadFlag(Keys::Level(level), false); }
void GameSettings::UnlockLevel(int level) {
    WriteFlag(Keys::Level(level), true);
    Flush();
}

bool GameSettings::VoiceUnlocked(int voice) {
    if (voice == 0) return true;
    // The range test comes before the lookup, so a voice number outside 0..3 is locked whatever
    // the store holds.
    return voice >= 1 && voice <= 3 && ExtraUnlocked(VoiceExtra(voice));
}
void GameSettings::UnlockVoice(int voice) {
    if (voice >= 1 && voice <= 3) UnlockExtra(VoiceExtra(voice));
}

// The older "Tovrin.Extra.<id>" flag only serves as the default of the newer key.
bool GameSettings::ExtraUnlocked(const std::string& extra) {
    // A legacy 1 unlocks the extra while the newer key is absent; once the newer key exists it
    // decides, even when it holds 0.
    int legacy = PlayerPrefs::GetInt(Keys::ExtraLegacy(extra), 0);
    return PlayerPrefs::GetInt(Keys::ExtraOpen(extra), legacy) == 1;
}
void GameSettings::UnlockExtra(const std::string& extra) {
    WriteFlag(Keys::ExtraOpen(extra), true);
    Flush();
}

int GameSettings::Worn(const std::string& girl, WearSlot slot) {
    return PlayerPrefs::GetInt(Keys::Worn(girl, slot), 0);
}
void GameSettings::SetWorn(const std::string& girl, WearSlot slot, int item) {
    PlayerPrefs::SetInt(Keys::Worn(girl, slot), item);
    Flush();
}
bool GameSettings::OwnsWear(const std::string& girl, WearSlot slot, int item) {
    // Item 0 is also what Worn returns when nothing is stored, so that default counts as owned.
    return item <= 0 || ReadFlag(Keys::Wear(girl, slot, item), false);
}
void GameSettings::GiveWear(const std::string& girl, WearSlot slot, int item) {
    WriteFlag(Keys::Wear(girl, slot, item), true);
    Flush();
}

void GameSettings::ResetProgress() {
    PlayerPrefs::DeleteAll();
    // Back to the not-loaded marker; otherwise the getters would keep returning the deleted
    // volumes instead of the defaults 0.8 and 0.6.
    soundVolume = -1.f;
    musicVolume = -1.f;
    Flush();
}

void GameSettings::Flush() { PlayerPrefs::Save(); }

int GameSettings::DayNumber() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    // Local time, so the day number changes at the player's own midnight; a clock or time zone
    // change can move it backwards.
    localtime_r(&t, &tm);
    // tm counts years from 1900 and months from 0, hence the two offsets.
    return DayNumber(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

int GameSettings::DayNumber(int year, int month, int day) {
    using namespace std::chrono;
    // Going through calendar dates rather than seconds keeps the 23 and 25 hour days of clock
    // changes from shifting the count.
    sys_days date{std::chrono::year{year} / std::chrono::month{unsigned(month)} / std::chrono::day{unsigned(day)}};
    sys_days epoch{std::chrono::year{2020} / January / 1};
    // 1 January 2020 gives 0, 1 March 2020 gives 31 + 29 = 60, and earlier dates are negative.
    return int((date - epoch).count());
}

} // namespace Tovrin
