// The lighting looks: what day puts back after night and rain, the table's night and rain
// values, the rain emitter, the light-map tint and the bake.
#include "tests/TestSupport.h"
#include "engine/physics/Physics.h"
#include "engine/render/Light.h"
#include "engine/render/Lightmap.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "game/car/SisterCar.h"
#include "game/core/GameSettings.h"
#include "game/world/BakedEnv.h"
#include "game/world/LightBake.h"

using namespace Tovrin;
using eng::Color;
using eng::RenderSettings;
using eng::Vec3;

namespace {

// A small lit scene: a sun, fog, the sky, one 4 x 4 light map, two buildings and a car.
class LightingTest : public EngineTest {
protected:
    eng::Light* sun = nullptr;
    BakedEnv* env = nullptr;
    // The light map as baked. Tests compare the pointer, not just the pixels, to tell it from a
    // tinted copy.
    eng::Texture2DPtr map;
    std::vector<eng::GameObject*> houses;

    void SetUp() override {
        EngineTest::SetUp();
        eng::GameObject* s = eng::GameObject::Create("Sun");
        s->transform()->SetRotation(eng::math::Euler(50, -35, 0));
        sun = s->AddComponent<eng::Light>();
        sun->type = eng::LightType::Directional;
        sun->color = Color(1.f, 0.96f, 0.88f);
        sun->intensity = 1.1f;
        sun->shadows = eng::LightShadows::Soft;
        RenderSettings::sun = sun;
        RenderSettings::fog = true;
        RenderSettings::fogDensity = 0.004f;
        RenderSettings::ambientEquatorColor = Color(0.41f, 0.43f, 0.47f); // not what SetAmbientLight gives
        map = std::make_shared<eng::Texture2D>(4, 4);
        map->srgb = true;
        // Red climbs by 0.05 per texel, from 0.2 to 0.95, and alpha alternates between 0 and 1.
        // Mixed-up texels or a tinted alpha channel therefore show up in the comparisons.
        for (int i = 0; i < 16; ++i)
            map->SetPixel(i % 4, i / 4, Color(0.2f + 0.05f * i, 0.4f, 0.6f, i % 2 ? 1.f : 0.f));
        eng::LightmapSettings::lightmaps = {eng::LightmapData{map, nullptr, nullptr}};
        // Scale 0.01 and offset 0.5 on both axes, so the map covers 100 m from -50 to 50: a world
        // x of 10 falls at 10 * 0.01 + 0.5 = 0.6.
        eng::LightmapSettings::worldToUV = {0.01f, 0.01f, 0.5f, 0.5f};
        eng::GameObject* city = eng::GameObject::Create("City");
        for (const char* n : {"Building 0", "Tree Row"})
            houses.push_back(eng::GameObject::Create(n, city->transform()));
        eng::GameObject* car = eng::GameObject::Create("Player Car");
        car->AddComponent<SisterCar>();
        eng::GameObject* e = eng::GameObject::Create("BakedEnv");
        env = e->AddComponent<BakedEnv>();
        env->city = city->transform();
        for (auto* h : houses) env->buildings.push_back(h);
        Frame();
    }
    void TearDown() override {
        // Both choices are static and would otherwise carry over into the next test, which expects
        // to begin with a dry day.
        GameSettings::SetNightMode(false);
        GameSettings::SetRainMode(false);
        EngineTest::TearDown();
    }

    // Everything the day look must give back, exactly.
    struct Look {
        float sunIntensity;
        eng::LightShadows shadows;
        Color sunColor;
        eng::Quat sunRotation;
        Color sky, equator, ground;
        bool fog;
        Color fogColor;
        float fogDensity, exposure;
        Color tint;
        // Compared by address, so day has to put the original texture back and an equal copy does
        // not pass.
        eng::Texture2D* lightmap;
        eng::Vec4 uv;
        // One flag per entry in houses, in the same order.
        std::vector<bool> active;
        // Floats are compared exactly on purpose: day must restore the values it captured, not
        // work them out again with rounding.
        bool operator==(const Look& o) const {
            return sunIntensity == o.sunIntensity && shadows == o.shadows && sunColor == o.sunColor &&
                   sunRotation == o.sunRotation && sky == o.sky && equator == o.equator && ground == o.ground &&
                   fog == o.fog && fogColor == o.fogColor && fogDensity == o.fogDensity && exposure == o.exposure &&
                   tint == o.tint && lightmap == o.lightmap && uv == o.uv && active == o.active;
        }
    };
    // Takes a snapshot of the scene as it stands. With no light maps the texture entry is null, so
    // the list is not indexed when it is empty.
    Look Now() const {
        Look l{sun->intensity,
               sun->shadows,
               sun->color,
               sun->transform()->rotation(),
               RenderSettings::ambientSkyColor,
               RenderSettings::ambientEquatorColor,
               RenderSettings::ambientGroundColor,
               RenderSettings::fog,
               RenderSettings::fogColor,
               RenderSettings::fogDensity,
               RenderSettings::skybox->GetFloat("_Exposure"),
               RenderSettings::skybox->GetColor("_Tint"),
               eng::LightmapSettings::lightmaps.empty() ? nullptr
                                                        : eng::LightmapSettings::lightmaps[0].lightmapColor.get(),
               eng::LightmapSettings::worldToUV,
               {}};
        for (auto* h : houses) l.active.push_back(h->activeSelf());
        return l;
    }
    // Null as long as no emitter has been made, so callers check it before use.
    eng::ParticleSystem* Rain() const { return env->rainParticles.Get(); }
};

TEST_F(LightingTest, DayAfterNightOrRainPutsBackEveryCapturedValue) {
    // Taken before anything is changed; each run below has to end in exactly this state.
    const Look day = Now();
    houses[0]->SetActive(false); // the jungle hides buildings; day shows them again
    // The numbers mean 0 for night, 1 for rain by day and 2 for rain by night. The longer runs
    // change or repeat looks with no day between them, which would spoil the result if a look
    // captured the scene it found as the new day.
    const std::vector<std::vector<int>> runs = {{0}, {1}, {2}, {0, 2, 1, 0}, {2, 2, 2}};
    for (const auto& run : runs) {
        for (int look : run) {
            if (look == 0) env->Night();
            else env->Rain(look == 2);
            EXPECT_FALSE(Now() == day);
        }
        env->Day();
        EXPECT_TRUE(Now() == day) << "after a run of " << run.size() << " looks";
        // The first run is night alone, so there may be no emitter yet. Once there is one, day
        // must switch it off and also drop the particles already in the air.
        if (Rain()) {
            EXPECT_FALSE(Rain()->gameObject()->activeSelf());
            EXPECT_EQ(Rain()->particleCount(), 0);
        }
        // Hides the house again, so that the next run also has something to bring back.
        houses[0]->SetActive(false);
    }
    EXPECT_NE(Rain(), nullptr);
}

TEST_F(LightingTest, NightAndRainSetTheTableValues) {
    // Rain by day dims the day's own sun, 1.1 * 0.55 = 0.605, while rain by night dims the night
    // sun, 0.12 * 0.55 = 0.066.
    const float daySun = sun->intensity;
    struct Case {
        int look; // 0 night, 1 rain by day, 2 rain by night
        Color fog;
        float density, sunIntensity, exposure;
        Color sky;
        bool rain;
    };
    const Case cases[] = {
        {0, BakedEnv::NightFog, 0.012f, 0.12f, 0.45f, BakedEnv::NightSky, false},
        {1, Color(0.52f, 0.57f, 0.63f, 1), 0.018f, daySun * 0.55f, 0.75f, BakedEnv::RainSky, true},
        {2, Color(0.05f, 0.07f, 0.11f, 1), 0.018f, 0.12f * 0.55f, 0.42f, BakedEnv::RainNightSky, true},
    };
    // The looks follow one another without a day between them. Rain by day comes right after
    // night, so it passes only if it starts from the captured sun of 1.1 and not from the 0.12 now
    // in the scene.
    for (const Case& c : cases) {
        if (c.look == 0) env->Night();
        else env->Rain(c.look == 2);
        SCOPED_TRACE(c.look);
        EXPECT_TRUE(RenderSettings::fog);
        EXPECT_EQ(RenderSettings::fogColor, c.fog);
        EXPECT_FLOAT_EQ(RenderSettings::fogDensity, c.density);
        EXPECT_FLOAT_EQ(sun->intensity, c.sunIntensity);
        EXPECT_FLOAT_EQ(RenderSettings::skybox->GetFloat("_Exposure"), c.exposure);
        EXPECT_EQ(RenderSettings::skybox->GetColor("_Tint"), c.sky);
        bool night = c.look != 1;
        // Rain by day leaves the sun's colour alone, so the value from SetUp is expected there.
        EXPECT_EQ(sun->color, night ? BakedEnv::NightSunColor : Color(1.f, 0.96f, 0.88f));
        if (night) {
            // Compares the directions the light points in, since two different quaternions can
            // stand for the same rotation.
            Vec3 f = sun->transform()->forward(), want = BakedEnv::NightSunRotation() * Vec3(0, 0, 1);
            EXPECT_NEAR(glm::distance(f, want), 0.f, 1e-5f);
            EXPECT_EQ(RenderSettings::ambientSkyColor, BakedEnv::NightAmbient);
        }
        // Night is the first case and needs no rain, so the emitter may be missing; the null check
        // has to come first.
        bool raining = Rain() && Rain()->gameObject()->activeSelf() && Rain()->isPlaying();
        EXPECT_EQ(raining, c.rain);
        // The headlights follow the night.
        EXPECT_EQ(env->IsNight(), night);
        eng::Transform* beams = nullptr;
        // The scene has one car, so the loop ends with that car's beams.
        for (auto* car : eng::FindObjectsOfType<SisterCar>()) beams = car->transform()->Find("Headlights");
        ASSERT_NE(beams, nullptr);
        EXPECT_EQ(beams->gameObject()->activeSelf(), night);
    }
    EXPECT_TRUE(eng::Log::Contains("BAKED_ENV rain night=true", eng::LogLevel::Info));
    EXPECT_TRUE(eng::Log::Contains("BAKED_ENV rain night=false", eng::LogLevel::Info));
}

TEST_F(LightingTest, RainFallsAroundTheCarAndOutsideItsMiddle) {
    env->Rain(false);
    eng::ParticleSystem* rain = Rain();
    ASSERT_NE(rain, nullptr);
    EXPECT_EQ(rain->transform()->parent()->gameObject()->name, "Player Car");
    // 9 m above the car and 5 m ahead of it, in the car's own space, so the rain travels with the
    // car.
    EXPECT_EQ(rain->transform()->localPosition(), Vec3(0, 9, 5));
    // Gives the emitter time to fill up before the drops are counted.
    Run(2.f);
    ASSERT_GT(rain->particleCount(), 100);
    EXPECT_LE(rain->particleCount(), 420);
    for (const auto& p : rain->Particles()) {
        // Local space: the drops fall from the ring, never within 3.2 m of its middle.
        Vec3 start = p.position - Vec3(1.2f, -24.f, -1.5f) * p.age;
        // The line above takes a drop back along its velocity by its age, which gives the point
        // where it was born. The lower bound sits 0.1 m inside the 3.2 m ring to allow for
        // rounding.
        EXPECT_GE(std::hypot(start.x, start.z), 3.1f);
        EXPECT_LE(std::hypot(start.x, start.z), 17.1f);
        // Height is measured from the emitter, and the drops move down at 24 m/s, so none may be
        // found above it.
        EXPECT_LT(p.position.y, 0.1f);
    }
    env->Day();
    EXPECT_FALSE(rain->gameObject()->activeSelf());
    EXPECT_EQ(rain->particleCount(), 0);
}

TEST_F(LightingTest, TintStartsFromTheDayMapEveryTime) {
    env->Night();
    ASSERT_EQ(eng::LightmapSettings::lightmaps.size(), 1u);
    eng::Texture2DPtr night = eng::LightmapSettings::lightmaps[0].lightmapColor;
    // Tinting works on a copy; the baked map has to stay untouched, because day puts it back.
    ASSERT_NE(night, map);
    EXPECT_EQ(night->name, "TintedLightmap0");
    auto first = night->GetPixels32();
    // The factors for red, green, blue and alpha as the tint applies them. The pixel bytes run in
    // the same order, so i % 4 picks the factor and 3 marks alpha.
    eng::Vec4 k = eng::LightmapTint::Lifted(BakedEnv::NightTint.ToVec4());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(first[i], eng::LightmapTint::Channel(map->GetPixels32()[i], k[int(i % 4)], i % 4 == 3)) << i;
    // Switching looks again neither darkens further nor makes new textures.
    env->Rain(true);
    env->Night();
    // The same texture object is filled again. Its bytes also match the first night, so the tint
    // was worked out from the day map; tinting the rain-by-night result once more would give other
    // values.
    EXPECT_EQ(eng::LightmapSettings::lightmaps[0].lightmapColor, night);
    EXPECT_EQ(night->GetPixels32(), first);
    // Night is darker and bluer than day; the baked sun visibility (alpha) is kept.
    for (size_t i = 0; i < first.size(); i += 4) {
        // Red is at least 0.2 in the day map, so there is no black texel for which "darker" could
        // not hold.
        EXPECT_LT(first[i], map->GetPixels32()[i]);
        EXPECT_EQ(first[i + 3], map->GetPixels32()[i + 3]);
    }
}

TEST_F(LightingTest, WithoutLightMapsNightStillChangesSunFogAndSky) {
    // Cleared before the second environment is made, so that one never sees a light map. It also
    // has no city and no buildings set.
    eng::LightmapSettings::lightmaps.clear();
    eng::GameObject* e = eng::GameObject::Create("Other Env");
    BakedEnv* bare = e->AddComponent<BakedEnv>();
    bare->Night();
    EXPECT_TRUE(eng::LightmapSettings::lightmaps.empty());
    EXPECT_FLOAT_EQ(sun->intensity, 0.12f);
    EXPECT_EQ(RenderSettings::fogColor, BakedEnv::NightFog);
    EXPECT_FLOAT_EQ(RenderSettings::skybox->GetFloat("_Exposure"), 0.45f);
    bare->Day();
    // Day works without a map too: sun and fog go back to the values from SetUp.
    EXPECT_FLOAT_EQ(sun->intensity, 1.1f);
    EXPECT_FLOAT_EQ(RenderSettings::fogDensity, 0.004f);
}

TEST_F(LightingTest, LessonStartCombinesTheStoredChoices) {
    struct Case {
        bool night, rain;
        float sunIntensity;
        Color fog;
    };
    const Case cases[] = {{false, false, 1.1f, Color(0.75f, 0.82f, 0.90f)},
                          {true, false, 0.12f, BakedEnv::NightFog},
                          {false, true, 1.1f * 0.55f, BakedEnv::RainFog},
                          {true, true, 0.12f * 0.55f, BakedEnv::RainNightFog}};
    // Each round stores the two choices and applies them in order, first day or night, then the
    // weather. With rain off, the weather step must not undo the night, which the second case
    // shows by expecting 0.12.
    for (const Case& c : cases) {
        GameSettings::SetNightMode(c.night);
        GameSettings::SetRainMode(c.rain);
        DayNight::Apply(GameSettings::NightMode(), nullptr);
        Weather::Apply(GameSettings::RainMode(), nullptr);
        EXPECT_FLOAT_EQ(sun->intensity, c.sunIntensity) << c.night << c.rain;
        EXPECT_EQ(RenderSettings::fogColor, c.fog) << c.night << c.rain;
    }
    // Without an environment the entry points leave the scene alone.
    eng::DestroyImmediate(env->gameObject());
    EXPECT_EQ(BakedEnv::Instance, nullptr);
    GameSettings::SetNightMode(false);
    DayNight::Apply(false, nullptr);
    Weather::Apply(false, nullptr);
    // The last case left night with rain, 0.12 * 0.55 = 0.066. Asking for a dry day without an
    // environment keeps that value; with one, it would have gone back to 1.1.
    EXPECT_FLOAT_EQ(sun->intensity, 0.12f * 0.55f);
}

// ---- the bake ----

TEST(LightBake, WallsShadeAndCloseInTheGroundBesideThem) {
    LightBake b;
    b.boxes = {{{0, 0, 0}, {10, 12, 10}}};   // a 12 m block
    b.toSun = glm::normalize(Vec3(1, 1, 0)); // sun low in the east (+x)
    // Indexes into boxes: the blocks that the queries below have to look at.
    std::vector<int> near = {0};
    struct Case {
        Vec3 p;
        bool sun;
        bool closedIn; // sees clearly less sky than open land
    };
    // The sun stands at 45 degrees, so a ray towards it climbs 1 m per metre. From x = -3 it meets
    // the wall at about 3 m, below the 12 m top, and is blocked; from x = -80 it is about 80 m up
    // by then and passes over. Heights of 0.05 and 12.05 keep the points just off the surface they
    // stand on.
    const Case cases[] = {
        {{-3, 0.05f, 5}, false, true},  // west of the block, the sun behind it
        {{13, 0.05f, 5}, true, true},   // east: in the sun, the wall still hides sky
        {{-80, 0.05f, 5}, true, false}, // far away: open
        {{5, 12.05f, 5}, true, false},  // on the roof
    };
    // Open land far from the block sees the whole sky and is the measure for the cases below.
    float open = b.SkyOpen({-80, 0.05f, 5}, near);
    EXPECT_FLOAT_EQ(open, 1.f);
    for (const Case& c : cases) {
        EXPECT_EQ(b.SunVisible(c.p, near), c.sun) << c.p.x;
        EXPECT_EQ(b.SkyOpen(c.p, near) < 0.85f, c.closedIn) << c.p.x;
    }
    // Over the block the surface is its roof, and beside it the ground at 0.
    EXPECT_FLOAT_EQ(b.SurfaceHeight(5, 5, near), 12.f);
    EXPECT_FLOAT_EQ(b.SurfaceHeight(20, 5, near), 0.f);
}

TEST(LightBake, MapShowsTheShadowAndItsKeyFollowsTheTown) {
    LightBake b;
    b.boxes = {{{0, 0, 0}, {10, 12, 10}}};
    b.toSun = glm::normalize(Vec3(1, 1, 0));
    b.x0 = -20, b.z0 = -20, b.size = 40, b.resolution = 40; // one texel a metre
    std::vector<uint8_t> px;
    ASSERT_TRUE(b.Run(px));
    // Finds the four bytes of the texel at a world position, with rows running along z. For (-3,
    // 5) that is column 17 and row 25, so the offset is (25 * 40 + 17) * 4 = 4068.
    auto at = [&](float x, float z) {
        int tx = int(x - b.x0), tz = int(z - b.z0);
        return &px[(size_t(tz) * 40 + tx) * 4];
    };
    EXPECT_EQ(at(-3, 5)[3], 0);   // shadow west of the block
    EXPECT_EQ(at(15, 5)[3], 255); // sun east of it
    // The sun has no z part, so the shadow runs straight west and misses this corner.
    EXPECT_EQ(at(-18, -18)[3], 255);
    // The first byte carries the light from the sky, which is lower 1 m from the wall than in the
    // open corner.
    EXPECT_LT(at(-1, 5)[0], at(-18, -18)[0]); // closed in beside the wall
    uint64_t key = b.Key();
    // One block grows from 12 to 13 m and nothing else changes; that alone must give another key.
    b.boxes[0].max.y = 13;
    EXPECT_NE(b.Key(), key);
    // Already set before the call, so Run has to give up and report failure instead of a finished
    // map.
    std::atomic<bool> stop{true};
    EXPECT_FALSE(b.Run(px, nullptr, &stop));
}

// The tint program on the graphics device gives what the CPU fallback gives.
class LightmapTintGL : public WindowTest {};

TEST_F(LightmapTintGL, DeviceAndFallbackAgree) {
    // Without a usable window and device there is nothing to compare, so the test ends here
    // without a check.
    if (!Ready()) return;
    eng::Texture2D src(8, 8);
    src.srgb = true; // as the town's maps are stored
    src.mipmaps = false;
    // Red rises while blue falls, so swapped channels would show, and every third texel has an
    // alpha of 0.
    for (int i = 0; i < 64; ++i) src.SetPixel(i % 8, i / 8, Color(i / 64.f, 0.5f, 1.f - i / 64.f, i % 3 ? 1.f : 0.f));
    eng::Texture2D out(8, 8);
    eng::Vec4 tint = BakedEnv::NightTint.ToVec4();
    // The result alone does not tell who drew it, so the log is checked as well: without that, the
    // fallback could be compared with itself.
    ASSERT_TRUE(eng::LightmapTint::Render(src, tint, out));
    EXPECT_FALSE(eng::Log::Contains("light-map tint shader failed", eng::LogLevel::Error)); // drawn on the device
    // The expected bytes are worked out here on the CPU. One step of 255 is allowed, because the
    // device may round differently.
    eng::Vec4 k = eng::LightmapTint::Lifted(tint);
    for (size_t i = 0; i < out.GetPixels32().size(); ++i)
        EXPECT_NEAR(out.GetPixels32()[i], eng::LightmapTint::Channel(src.GetPixels32()[i], k[int(i % 4)], i % 4 == 3),
                    1)
            << i;
}

} // namespace

namespace {

TEST_F(LightingTest, NightLightsTheMapUnderTheStreetLamps) {
    // A finer map over the same square (one texel a metre) and a lamp facing +z at (10, 10).
    auto fine = std::make_shared<eng::Texture2D>(100, 100);
    fine->srgb = true;
    // One colour all over, so any difference between two texels after the night tint comes from
    // the lamp.
    for (int i = 0; i < 100 * 100; ++i) fine->SetPixel(i % 100, i / 100, Color(0.3f, 0.35f, 0.45f, 1));
    eng::LightmapSettings::lightmaps = {eng::LightmapData{fine, nullptr, nullptr}};
    // Placed under the city, where the environment looks for its lamps, and before the night look
    // is asked for.
    eng::GameObject* lamp = eng::GameObject::Create("Street Lamp", env->city.Get());
    lamp->transform()->SetPosition({10, 0, 10});
    eng::GameObject* e = eng::GameObject::Create("Lamp Env");
    // A new environment, made after the finer map is in place, so that this map is the one it
    // takes as its day.
    BakedEnv* lit = e->AddComponent<BakedEnv>();
    lit->city = env->city;
    lit->Night();
    ASSERT_EQ(lit->LampHeads().size(), 1u);
    // The light hangs 4.72 m up and 0.95 m in front of the post, so a post at z = 10 facing +z has
    // its head at z = 10.95.
    EXPECT_NEAR(glm::distance(lit->LampHeads()[0], Vec3(10, 4.72f, 10.95f)), 0.f, 1e-4f);
    const auto& night = eng::LightmapSettings::lightmaps[0].lightmapColor;
    // One texel a metre with the origin in the middle of the map, so the world point (10, 11) is
    // texel (60, 61).
    auto texel = [&](const eng::Texture2DPtr& t, float x, float z) { return t->GetPixel(int(x + 50), int(z + 50)); };
    Color under = texel(night, 10, 11), away = texel(night, -30, -30);
    EXPECT_GT(under.r, away.r + 0.3f);                                                 // a bright pool
    EXPECT_GT(under.r, under.b);                                                       // and a warm one
    // Checked 2 m past the pool's radius, where the texel must equal one far from any lamp.
    EXPECT_NEAR(texel(night, 10, 11 + BakedEnv::LampPoolRadius + 2).r, away.r, 1e-6f); // ending at its edge
    // Rain by day has no lamp light; day is the map as baked.
    lit->Rain(false);
    // The spot under the lamp and the far one match again, so the pool from the night before has
    // not stayed in the reused texture.
    EXPECT_NEAR(texel(eng::LightmapSettings::lightmaps[0].lightmapColor, 10, 11).r,
                texel(eng::LightmapSettings::lightmaps[0].lightmapColor, -30, -30).r, 1e-6f);
    lit->Day();
    // The very texture that was put in, not a copy with the same pixels.
    EXPECT_EQ(eng::LightmapSettings::lightmaps[0].lightmapColor, fine);
}

} // namespace
