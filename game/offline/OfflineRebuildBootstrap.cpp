#include "game/offline/OfflineRebuildBootstrap.h"
#include "engine/platform/PlayerPrefs.h"
#include <cfenv>
#include <cmath>
#include <cstdio>

namespace Tovrin {

using eng::Color;
using eng::Vec3;

const std::vector<OfflineRebuildBootstrap::CarSpec> OfflineRebuildBootstrap::Cars = {
    {"CITY HATCH", {0.14f, 0.55f, 0.95f, 1}, 24, 19, 0},
    {"SUNSET COUPE", {0.93f, 0.22f, 0.19f, 1}, 28, 21, 120},
    {"MINT WAGON", {0.16f, 0.74f, 0.58f, 1}, 22, 17, 180},
    {"NIGHT SEDAN", {0.18f, 0.2f, 0.28f, 1}, 31, 22, 260},
    {"GOLD TAXI", {0.94f, 0.65f, 0.08f, 1}, 26, 20, 340},
};

const std::vector<OfflineRebuildBootstrap::SisterSpec> OfflineRebuildBootstrap::Sisters = {
    {"Aisha", {0.9f, 0.42f, 0.29f, 1}, "Keep your eyes on the road."},
    {"Emma", {0.95f, 0.68f, 0.4f, 1}, "Easy on the accelerator, please."},
    {"Mia", {0.43f, 0.67f, 0.92f, 1}, "That turn looked good!"},
    {"Sana", {0.75f, 0.41f, 0.83f, 1}, "Check the signs before you go."},
    {"Noor", {0.3f, 0.75f, 0.65f, 1}, "We can do this safely."},
    {"Lily", {0.95f, 0.39f, 0.63f, 1}, "A little more space, driver."},
    {"Sofia", {0.94f, 0.82f, 0.28f, 1}, "Nice and steady."},
    {"Maya", {0.39f, 0.78f, 0.92f, 1}, "Follow the glowing markers."},
    {"Hira", {0.8f, 0.55f, 0.34f, 1}, "The city is beautiful today."},
    {"Zara", {0.62f, 0.48f, 0.92f, 1}, "Ready for the final lesson?"},
};

const std::vector<OfflineRebuildBootstrap::LevelSpec> OfflineRebuildBootstrap::Levels = {
    {"STARTING OUT", "Drive through the practice gates", 4, 35, 110},
    {"LEFT AND RIGHT", "Learn the rhythm of city turns", 5, 45, 115},
    {"BUSY CORNER", "Avoid traffic and reach the shop", 6, 55, 120},
    {"NIGHT LIGHTS", "Follow the lit route after sunset", 6, 65, 125},
    {"PARKING DAY", "Take the careful route to the park", 7, 75, 130},
    {"CROSSWALK", "Give pedestrians room", 7, 85, 135},
    {"RAINY ROAD", "Keep control on a wet street", 8, 95, 140},
    {"LONG LOOP", "Complete a full neighbourhood loop", 8, 110, 145},
    {"HOME RUN", "Bring your sister home safely", 9, 125, 150},
    {"DRIVING TEST", "Pass the final family driving test", 10, 150, 165},
};

bool OfflineRebuildBootstrap::LeftHeld = false;
bool OfflineRebuildBootstrap::RightHeld = false;
bool OfflineRebuildBootstrap::ThrottleHeld = false;
bool OfflineRebuildBootstrap::BrakeHeld = false;

const Vec3 OfflineRebuildBootstrap::CarStart{0.f, 0.4f, -23.f};
const Color OfflineRebuildBootstrap::ActiveGateColor{0.16f, 0.92f, 0.86f, 1};
const Color OfflineRebuildBootstrap::IdleGateColor{0.18f, 0.35f, 0.4f, 1};

namespace {

// The fixed loop the lesson gates are taken from, in order.
const Vec3 RouteLoop[10] = {{0, 0.8f, 23},   {23, 0.8f, 23},   {23, 0.8f, -23},  {-23, 0.8f, -23},
                            {-23, 0.8f, 23}, {0, 0.8f, 0},     {46, 0.8f, 0},    {46, 0.8f, -46},
                            {-46, 0.8f, -46}, {-46, 0.8f, 0}};

const char* RouteLines[7] = {"That gate is next.",    "Good turn. Keep moving.",   "Watch the cross traffic.",
                             "You're doing great.",   "Stay smooth on the wheel.", "Nearly there.",
                             "Nice work, driver."};

} // namespace

// ---------------------------------------------------------------- pure rules

std::string OfflineRebuildBootstrap::ColorName(const Color& c) {
    if (c.g < 0.45f && c.r > 1.6f * c.b) return "coral red";
    if (c.g > 1.4f * c.r) return "mint green";
    if (c.g > 0.5f && c.r > 0.7f) return "sun gold";
    return "ocean blue";
}

int OfflineRebuildBootstrap::RoundHalfEven(float v) {
    // The default rounding mode rounds halves to the even neighbour.
    return int(std::nearbyint(v));
}

std::string OfflineRebuildBootstrap::CarSpecsText(const CarSpec& car) {
    return "Top speed  " + std::to_string(RoundHalfEven(car.topSpeed * 8.f)) + " km/h\nAcceleration  " +
           std::to_string(RoundHalfEven(car.acceleration)) + "\nPaint  " + ColorName(car.color);
}

std::string OfflineRebuildBootstrap::LessonLabel(int levelIndex) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "LESSON %02d", levelIndex + 1);
    return buf;
}

std::string OfflineRebuildBootstrap::RouteLine(int step) {
    int i = ((step % 7) + 7) % 7;
    return RouteLines[i];
}

std::vector<Vec3> OfflineRebuildBootstrap::RouteFor(int checkpoints) {
    std::vector<Vec3> r;
    for (int i = 0; i < checkpoints; ++i) r.push_back(RouteLoop[i % 10]);
    return r;
}

std::string OfflineRebuildBootstrap::TimerText(bool isFreeDrive, float secondsLeft) {
    if (isFreeDrive) return "∞";
    int s = secondsLeft <= 0.f ? 0 : int(std::ceil(secondsLeft));
    return std::to_string(s) + " s";
}

float OfflineRebuildBootstrap::BuildingHeight(int a, int b) { return float(std::abs(13 * a + 7 * b) % 5) * 1.8f + 5.f; }

Color OfflineRebuildBootstrap::HsvToRgb(float h, float s, float v) {
    h = h - std::floor(h);
    float h6 = h * 6.f;
    int sector = int(std::floor(h6)) % 6;
    float f = h6 - std::floor(h6);
    float p = v * (1.f - s), q = v * (1.f - s * f), t = v * (1.f - s * (1.f - f));
    switch (sector) {
    case 0: return {v, t, p, 1};
    case 1: return {q, v, p, 1};
    case 2: return {p, v, t, 1};
    case 3: return {p, q, v, 1};
    case 4: return {t, p, v, 1};
    default: return {v, p, q, 1};
    }
}

Color OfflineRebuildBootstrap::TowardWhite(const Color& c, float t) { return Color::Lerp(c, Color::White(), t); }
Color OfflineRebuildBootstrap::TowardBlack(const Color& c, float t) { return Color::Lerp(c, Color::Black(), t); }

// ---------------------------------------------------------------- save data

namespace {
int ClampIndex(int v, size_t count) { return eng::math::Clamp(v, 0, int(count) - 1); }
} // namespace

void OfflineRebuildBootstrap::LoadSave() {
    using eng::PlayerPrefs;
    selectedCar = ClampIndex(PlayerPrefs::GetInt("offline_car", 0), Cars.size());
    selectedSister = ClampIndex(PlayerPrefs::GetInt("offline_sister", 0), Sisters.size());
    selectedLevel = ClampIndex(PlayerPrefs::GetInt("offline_level", 0), Levels.size());
    coins = std::max(0, PlayerPrefs::GetInt("offline_coins", 0));
    audioEnabled = PlayerPrefs::GetInt("offline_audio", 1) == 1;
}

void OfflineRebuildBootstrap::Save() {
    using eng::PlayerPrefs;
    PlayerPrefs::SetInt("offline_car", selectedCar);
    PlayerPrefs::SetInt("offline_sister", selectedSister);
    PlayerPrefs::SetInt("offline_level", selectedLevel);
    PlayerPrefs::SetInt("offline_coins", coins);
    PlayerPrefs::SetInt("offline_audio", audioEnabled ? 1 : 0);
    PlayerPrefs::Save();
}

const OfflineRebuildBootstrap::CarSpec& OfflineRebuildBootstrap::Car() const {
    return Cars[ClampIndex(selectedCar, Cars.size())];
}
const OfflineRebuildBootstrap::SisterSpec& OfflineRebuildBootstrap::Sister() const {
    return Sisters[ClampIndex(selectedSister, Sisters.size())];
}
const OfflineRebuildBootstrap::LevelSpec& OfflineRebuildBootstrap::Level() const {
    return Levels[ClampIndex(selectedLevel, Levels.size())];
}

} // namespace Tovrin
