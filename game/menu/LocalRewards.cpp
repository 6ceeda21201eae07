/*
 * Rations the free coins by comparing the day number stored at the last claim with today's. A
 * successful claim stores the new day, adds the coins and then flushes the settings, so a second
 * call on the same day pays nothing. The date can be fixed from the environment, a script command
 * or a direct call, and the claim rules all read it through Today.
 */
#include "game/menu/LocalRewards.h"
#include "engine/core/Random.h"
#include "engine/platform/Automation.h"
#include "game/core/GameSettings.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace Tovrin {

namespace {

// A fixed day from YYYY-MM-DD; false for anything else.
bool ParseDate(const std::string& s, int& day) {
    int y = 0, m = 0, d = 0;
    char tail = 0;
    // The extra %c catches trailing text: "2024-05-01x" converts four items instead of three and
    // is refused.
    if (std::sscanf(s.c_str(), "%d-%d-%d%c", &y, &m, &d, &tail) != 3) return false;
    if (y < 1970 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
    day = GameSettings::DayNumber(y, m, d);
    return true;
}

std::optional<int>& Fixed() {
    // The environment variable is read once, at the first call; after UseDeviceDate it is not
    // consulted again.
    static std::optional<int> f = []() -> std::optional<int> {
        int day = 0;
        if (const char* e = std::getenv("TOVRIN_TODAY"); e && ParseDate(e, day)) return day;
        return std::nullopt;
    }();
    return f;
}

// `today YYYY-MM-DD` fixes the date for the rest of the script; `today +N` moves it on.
eng::AutomationCommand todayCmd("today", [](const std::string& args, std::string& error) {
    int day = 0;
    if (!args.empty() && args[0] == '+') {
        char* end = nullptr;
        long n = std::strtol(args.c_str() + 1, &end, 10);
        // The comma expression stores the message and then returns false.
        if (!end || *end || n < 0 || n > 100000) return error = "today +N needs a number of days", false;
        // Counts from Today, so a second "+1" moves on from the first, and the result stays fixed.
        LocalRewards::SetToday(LocalRewards::Today() + int(n));
        return true;
    }
    if (!ParseDate(args, day)) return error = "today needs a date YYYY-MM-DD or +DAYS, got '" + args + "'", false;
    LocalRewards::SetToday(day);
    return true;
});

} // namespace

int LocalRewards::Today() { return Fixed() ? *Fixed() : GameSettings::DayNumber(); }
void LocalRewards::SetToday(int dayNumber) { Fixed() = dayNumber; }
void LocalRewards::UseDeviceDate() { Fixed().reset(); }

// Strictly less, so turning the date back opens no second claim: with 100 stored, days 99 and 100
// are refused and 101 is allowed.
bool LocalRewards::CanDaily() { return GameSettings::DailyLast() < Today(); }
bool LocalRewards::CanSpin() { return GameSettings::SpinDay() < Today(); }
int LocalRewards::DailyIndex() { return std::clamp(GameSettings::DailyDay(), 0, 6); }

int LocalRewards::ClaimDaily() {
    if (!CanDaily()) return 0;
    int index = DailyIndex();
    int reward = GameSettings::DailyRewards[size_t(index)];
    GameSettings::SetDailyLast(Today());
    // Advances by claims, not by calendar days, so a missed day keeps its place. After index 6, (6
    // + 1) % 7 starts again at 0.
    GameSettings::SetDailyDay((index + 1) % 7);
    GameSettings::SetCoins(GameSettings::Coins() + reward);
    GameSettings::Flush();
    return reward;
}

int LocalRewards::Prize(int r) {
    // The bounds are running totals of the percentages: 50, 50 + 30 = 80, 80 + 15 = 95. A draw of
    // 79 therefore pays 50 and a draw of 80 pays 100.
    if (r < 50) return 20;
    if (r < 80) return 50;
    if (r < 95) return 100;
    return 250;
}

int LocalRewards::Spin() {
    if (!CanSpin()) return 0;
    return Spin(eng::Random::Global().Range(0, 100));
}

// Checks the day again because it can be called directly. The clamp makes a draw of -5 count as 0
// and pay 20, and a draw of 150 count as 99 and pay 250.
int LocalRewards::Spin(int draw) {
    if (!CanSpin()) return 0;
    int prize = Prize(std::clamp(draw, 0, 99));
    GameSettings::SetSpinDay(Today());
    GameSettings::SetCoins(GameSettings::Coins() + prize);
    GameSettings::Flush();
    return prize;
}

} // namespace Tovrin
