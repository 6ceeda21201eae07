#pragma once

namespace Tovrin {

// The menu's two free coin sources, each once a calendar day of the device:
// the reward wheel and the seven-day daily ladder. Main thread only.
class LocalRewards {
public:
    LocalRewards() = delete;

    // Today's day number (whole days since 1 January 2020, local date).
    static int Today();
    static bool CanDaily();
    static bool CanSpin();
    static int DailyIndex();
    // Coins paid, 0 when not allowed today.
    static int ClaimDaily();
    static int Spin();
    // The same with the draw fixed (0..99, clamped), for tests.
    static int Spin(int draw);
    // Prize for a draw r in 0..99: 20 (50 %), 50 (30 %), 100 (15 %), 250 (5 %).
    static int Prize(int r);

    // Where the date comes from: the device's clock unless a test or a script
    // fixes the day number (TOVRIN_TODAY=YYYY-MM-DD or the script's `today`).
    static void SetToday(int dayNumber);
    static void UseDeviceDate();
};

} // namespace Tovrin
