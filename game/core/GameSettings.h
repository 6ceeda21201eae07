#pragma once
#include "game/core/WearSlot.h"
#include <array>
#include <string>
#include <utility>

namespace Tovrin {

// Everything that outlives a scene: coins, ownership, unlocks, selections and
// preferences, plus the game's fixed numbers and the lesson catalogue.
// All stored values go through here; nobody else touches the game's keys.
//
// Property getters read the store every time (only the two volumes are
// cached). Setters do not flush; the operations that say so do.
class GameSettings {
public:
    GameSettings() = delete;

    // --- fixed numbers -------------------------------------------------------
    static constexpr const char* GameTitle = "TOVRIN!";
    static constexpr const char* SplashScene = "Splash";
    static constexpr const char* MenuScene = "MainMenu";
    static constexpr const char* GameScene = "tovrin env";
    static constexpr float LoadingSeconds = 7.0f;
    static constexpr float PageLoadingSeconds = 7.0f;
    static constexpr float SplashSeconds = 15.0f;
    static constexpr const char* Prefix = "Tovrin.";
    static constexpr const char* ExtraDriving = "Driving";
    static constexpr const char* ExtraJungle = "Jungle";
    static constexpr const char* ExtraNight = "Night";
    static constexpr const char* ExtraRain = "Rain";
    static constexpr int StartCoins = 100;
    static constexpr int AdReward = 50;
    static constexpr int FreeCar = 0;
    static constexpr int FreeGirl = 0;
    static constexpr int GirlPrice = 150;
    static constexpr int WearPrice = 300;
    static constexpr int FirstCarPrice = 300;
    static constexpr int CarPriceStep = 50;

    // Privacy-policy page opened from the menu. A build setting
    // (-DTOVRIN_PRIVACY_URL=...); $TOVRIN_PRIVACY_URL overrides it at run time.
    static std::string PrivacyUrl();

    // --- process-wide state (not stored) ---------------------------------------
    // Lesson the lesson scene starts with; the menu sets it, the lesson
    // controller writes back the one it started.
    static inline int RequestedLevel = 0;
    // Caches of the stored volumes; -1 until loaded.
    static inline float soundVolume = -1.f;
    static inline float musicVolume = -1.f;

    // Coins of the daily reward on day 1..7 of the cycle.
    static constexpr std::array<int, 7> DailyRewards{20, 30, 40, 50, 60, 80, 100};

    // The lesson catalogue: title and one-line summary, index = lesson number.
    static constexpr int LevelCount = 10;
    static constexpr std::array<std::pair<const char*, const char*>, LevelCount> Levels{{
        {"第一次上路", "安全带,点火,最初几米."},
        {"S 形路线", "沿 S 形路线行驶,别撞路锥."},
        {"雷区", "带她穿过雷区,碰到一颗就会爆炸."},
        {"停车", "停进绿色车位并停稳."},
        {"城市道路", "真实车流,弯道和右转."},
        {"鸭子过街", "任何横穿马路的东西都要让行."},
        {"加油站", "右转进站,停在油泵旁."},
        {"洗车", "慢速直线穿过洗车房."},
        {"牛路", "注意乡间道路上的牛."},
        {"驾驶考试", "最后的家庭驾驶考试."},
    }};

    // --- the stored-key table ----------------------------------------------------
    // Every key the game stores, including the few that other parts own.
    struct Keys {
        static constexpr const char* Coins = "Tovrin.Coins";
        static constexpr const char* SelectedCar = "Tovrin.SelectedCar";
        static constexpr const char* SelectedGirl = "Tovrin.SelectedGirl";
        static constexpr const char* SelectedVoice = "Tovrin.SelectedVoice";
        static constexpr const char* MicMode = "Tovrin.MicMode";
        static constexpr const char* HandsFree = "Tovrin.HandsFree";
        static constexpr const char* SisterVoice = "Tovrin.SisterVoice";
        static constexpr const char* MusicOn = "Tovrin.MusicOn";
        static constexpr const char* ShowControls = "Tovrin.ShowControls";
        static constexpr const char* NightMode = "Tovrin.NightMode";
        static constexpr const char* RainMode = "Tovrin.RainMode";
        static constexpr const char* SoundVolume = "Tovrin.SoundVolume";
        static constexpr const char* MusicVolume = "Tovrin.MusicVolume";
        static constexpr const char* Mode = "Tovrin.Mode";
        static constexpr const char* Map = "Tovrin.Map";
        static constexpr const char* DailyDay = "Tovrin.DailyDay";
        static constexpr const char* DailyLast = "Tovrin.DailyLast";
        static constexpr const char* SpinDay = "Tovrin.SpinDay";
        static std::string Car(int car);   // "Tovrin.Car.3"
        static std::string Girl(int girl); // "Tovrin.Girl.1"
        static std::string Level(int level);
        static std::string Wear(const std::string& girl, WearSlot slot, int item); // "Tovrin.Wear.<girl>.Hair.2"
        static std::string Worn(const std::string& girl, WearSlot slot);           // "Tovrin.Worn.<girl>.Hair"
        static std::string ExtraOpen(const std::string& extra);                    // "Tovrin.NightOpen"
        static std::string ExtraLegacy(const std::string& extra);                  // "Tovrin.Extra.Night", read only

        // Owned by the language choice and the offline lesson game (no prefix).
        static constexpr const char* Lang = "lang";
        static constexpr const char* OfflineCar = "offline_car";
        static constexpr const char* OfflineSister = "offline_sister";
        static constexpr const char* OfflineLevel = "offline_level";
        static constexpr const char* OfflineCoins = "offline_coins";
        static constexpr const char* OfflineAudio = "offline_audio";
        static std::string OfflineLevelDone(int level); // "offline_level_3"
    };

    // Extra id of voice pack i: "Voice1".."Voice3".
    static std::string VoiceExtra(int voice);

    // --- properties ----------------------------------------------------------------
    static int Coins();
    static void SetCoins(int value);
    static int SelectedCar();
    static void SetSelectedCar(int value);
    static int SelectedGirl();
    static void SetSelectedGirl(int value);
    // 0..3; a pack that is not unlocked reads as 0 and cannot be selected.
    static int SelectedVoice();
    static void SetSelectedVoice(int value);
    static int MicMode();
    static void SetMicMode(int value);
    static int Mode();
    static void SetMode(int value);
    static int Map();
    static void SetMap(int value);
    static int DailyDay();
    static void SetDailyDay(int value);
    static int DailyLast();
    static void SetDailyLast(int value);
    static int SpinDay();
    static void SetSpinDay(int value);

    static bool HandsFree();
    static void SetHandsFree(bool value);
    static bool SisterVoice();
    static void SetSisterVoice(bool value);
    static bool MusicOn();
    static void SetMusicOn(bool value);
    static bool ShowControls();
    static void SetShowControls(bool value);
    static bool NightMode();
    static void SetNightMode(bool value);
    static bool RainMode();
    static void SetRainMode(bool value);

    static float SoundVolume();
    static void SetSoundVolume(float value);
    static float MusicVolume();
    static void SetMusicVolume(float value);

    static std::string MoreGamesUrl() { return ""; }
    static std::string RateUrl() { return ""; }
    static bool LegacyUnlocked() { return false; }

    // --- operations -------------------------------------------------------------------
    static int CarPrice(int car, int count);
    static bool OwnsCar(int car);
    static bool OwnsGirl(int girl);
    static void GiveCar(int car);
    static void GiveGirl(int girl);
    // Takes price coins if the balance covers it; a price of 0 or less is free.
    static bool Spend(int price);

    static bool IsLevelUnlocked(int level);
    static void UnlockLevel(int level);

    static bool VoiceUnlocked(int voice);
    static void UnlockVoice(int voice);
    static bool ExtraUnlocked(const std::string& extra);
    static void UnlockExtra(const std::string& extra);

    static int Worn(const std::string& girl, WearSlot slot);
    static void SetWorn(const std::string& girl, WearSlot slot, int item);
    static bool OwnsWear(const std::string& girl, WearSlot slot, int item);
    static void GiveWear(const std::string& girl, WearSlot slot, int item);

    // Deletes every stored key (the game's, the language and the offline
    // game's alike) and forgets the cached volumes.
    static void ResetProgress();
    // Writes the store to disk.
    static void Flush();

    // Whole days from 1 January 2020 to today's local date (the daily reward
    // and the wheel remember the day they were last claimed).
    static int DayNumber();
    static int DayNumber(int year, int month, int day);
};

} // namespace Tovrin
