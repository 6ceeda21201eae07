// The sister's voice: the bank's matching and warnings, the voice player
// following her lines, the setting and pauses, the selector's fallbacks, the
// shop's cards, and the packs the build generates.
#include "tests/TestSupport.h"
#include "content/VoiceShopScene.h"
#include "engine/platform/Paths.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/car/SisterCar.h"
#include "game/car/SisterPilot.h"
#include "game/core/GameSettings.h"
#include "game/voice/LocalAndroidVoice.h"
#include "game/voice/SisterLineCatalog.h"
#include "game/voice/SisterVoice.h"
#include "game/voice/SisterVoiceSelector.h"
#include "game/voice/VoiceBank.h"
#include "game/voice/VoiceShop.h"
#include "game/shell/Constant.h"
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

using namespace Tovrin;
namespace fs = std::filesystem;

namespace {

eng::AudioClipPtr Clip(const std::string& name, float seconds = 1.f) {
    // One channel at 8000 samples per second, so the default is 8000 samples long and a clip of
    // 2.5 s has 20000.
    return eng::AudioClip::Create(name, int(seconds * 8000), 1, 8000);
}

// A manifest of (original, spoken) pairs.
TextAsset Manifest(const std::vector<std::pair<std::string, std::string>>& entries) {
    nlohmann::json clips = nlohmann::json::array();
    // The entries share one file name on purpose: the bank pairs entries and clips by their order,
    // so the name plays no part in finding a clip.
    for (auto& [o, s] : entries) clips.push_back({{"original", o}, {"spoken", s}, {"filename", "x.wav"}});
    return {"test.json", nlohmann::json{{"clips", clips}}.dump()};
}

VoicePack Pack(const std::string& label, const std::vector<std::pair<std::string, std::string>>& entries) {
    VoicePack p;
    p.label = label;
    p.catalog = Manifest(entries);
    // Same order as the manifest, so entry i belongs to clip i. The clip's name holds the label
    // and the original text, which tells clips of different packs apart.
    for (auto& e : entries) p.clips.push_back(Clip(label + ":" + e.first));
    return p;
}

class VoiceTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Progress, the bank and the captured log outlive a single test. The log is cleared last,
        // so that warnings counted in a test are its own.
        GameSettings::ResetProgress();
        VoiceBank::Clear();
        eng::Log::ClearCaptured();
    }
    void TearDown() override {
        // The bank is static and would otherwise carry this test's clips past the end of the
        // engine they were made in.
        VoiceBank::Clear();
        EngineTest::TearDown();
    }
};

TEST_F(VoiceTest, LinesMatchByTheirLettersAndDigitsOnly) {
    EXPECT_EQ(VoiceBank::Slug("我们做到了!我就说我会开车."), VoiceBank::Slug("我们做到了 我就说我会开车"));
    // Spaces and full-width marks fall away just like the ASCII ones, so a line typed with either
    // punctuation finds the same recording.
    EXPECT_EQ(VoiceBank::Slug("我们做到了!我就说我会开车."), VoiceBank::Slug(" 我们 做到了，我就说我会开车。"));
    EXPECT_EQ(VoiceBank::Slug("Little LEFT, please!"), "littleleftplease");
    // Capitals become small beyond ASCII too, while a letter that is already small, such as the
    // sharp s, stays as it is and is not spelled out.
    EXPECT_EQ(VoiceBank::Slug("Ünïcode Straße 3"), "ünïcodestraße3");
    EXPECT_EQ(VoiceBank::Slug("ŸES Źle"), "ÿesźle"); // Ÿ's small letter lies outside its block
    // Text made only of punctuation has an empty slug. Get answers an empty line with null.
    EXPECT_EQ(VoiceBank::Slug("......!?"), "");
    EXPECT_EQ(VoiceBank::Slug("\xE4\xBD"), ""); // a cut-off character is dropped, not kept half
}

TEST_F(VoiceTest, BankFindsOriginalAndSpokenTextsForTheSisterOnly) {
    VoicePack p = Pack("A", {{"好的,出发!", "好的，出发！"}, {"停车!", "停一下车"}, {"Go now", "Go now"}});
    VoiceBank::Use(&*p.catalog, &p.clips, p.label);
    EXPECT_TRUE(VoiceBank::Available());
    // Counts clips and not texts: the three entries hold up to two wordings each, but both lead to
    // the same clip.
    EXPECT_EQ(VoiceBank::LoadedClips(), 3);
    EXPECT_EQ(VoiceBank::PackageLabel(), "A");
    EXPECT_EQ(VoiceBank::Get("sister", "好的 出发"), p.clips[0]);
    EXPECT_EQ(VoiceBank::Get("SISTER", "停一下车。"), p.clips[1]) << "the spoken text finds the clip too";
    EXPECT_EQ(VoiceBank::Get("Sister", "停车"), p.clips[1]);
    EXPECT_EQ(VoiceBank::Get("Sister", "go NOW!"), p.clips[2]);
    // The speaker is checked as well as the text: the same line from the player has no voice, even
    // though a clip for it is loaded. Upper and lower case in the speaker's name do not matter.
    EXPECT_EQ(VoiceBank::Get("Player", "好的,出发!"), nullptr);
    EXPECT_EQ(VoiceBank::Get("Sister", ""), nullptr);
    EXPECT_EQ(VoiceBank::GetAll("Sister", "停车!").size(), 1u);
    EXPECT_TRUE(VoiceBank::GetAll("Player", "停车!").empty());
    // The text comes back whole, full stops included: a line is looked up as one piece, with one
    // recording for all of it.
    EXPECT_EQ(VoiceBank::Sentences("a. b."), std::vector<std::string>{"a. b."});
}

TEST_F(VoiceTest, MissingLinesWarnOncePerPack) {
    VoicePack p = Pack("A", {{"停车!", "停车!"}});
    VoiceBank::Use(&*p.catalog, &p.clips, p.label);
    VoiceBank::Get("Sister", "没有录音的句子");
    // Differs from the line before only by its exclamation mark. Both have the same slug, so this
    // one counts as already reported.
    VoiceBank::Get("Sister", "没有录音的句子!");
    EXPECT_EQ(eng::Log::Count(eng::LogLevel::Warning), 1);
    EXPECT_TRUE(eng::Log::Contains("SISTER_VOICE: no recording for 没有录音的句子"));
    VoiceBank::Use(&*p.catalog, &p.clips, p.label); // a new load reports again
    VoiceBank::Get("Sister", "没有录音的句子");
    // The count is for the whole test: one warning from the first load and one from the second.
    // Loading the same pack again is enough to forget what was reported.
    EXPECT_EQ(eng::Log::Count(eng::LogLevel::Warning), 2);
}

TEST_F(VoiceTest, BrokenPacksLoadWhatTheyCanAndSayWhy) {
    struct Case {
        const char* name;
        // No value stands for a missing manifest and is passed to Use as a null pointer; an empty
        // or broken text is a different case with its own warning.
        std::optional<std::string> manifest;
        int clips;
        int loaded;
        const char* warning;
        const char* alsoWarning = nullptr;
    };
    // Ten entries against eight clips below. The shorter side wins, so eight pairs are loaded and
    // the last two entries are left out.
    std::string ten = Manifest({{"1", ""},
                                {"2", ""},
                                {"3", ""},
                                {"4", ""},
                                {"5", ""},
                                {"6", ""},
                                {"7", ""},
                                {"8", ""},
                                {"9", ""},
                                {"10", ""}})
                          .text;
    // In the broken cases the pack stays usable as far as it goes, and nothing throws. Text that
    // is not JSON gives two warnings, the parse error and then the empty list. A misspelt clips
    // key is only an empty list. The byte-order mark must be skipped silently.
    const Case cases[] = {
        {"count mismatch", ten, 8, 8,
         "SISTER_VOICE: P 清单 10 条，录音 8 条，按较短的匹配；请在语音切换组件里重新填充。"},
        {"with a byte-order mark", "\xEF\xBB\xBF" + Manifest({{"a", "b"}}).text, 1, 1, nullptr},
        {"not json", std::string("{clips: ["), 1, 0, "SISTER_VOICE: 语音清单解析失败：",
         "SISTER_VOICE: 语音清单为空：m.json"},
        {"no clips array", std::string("{\"clip\": []}"), 1, 0, "SISTER_VOICE: 语音清单为空：m.json"},
        {"no manifest", std::nullopt, 1, 0, "SISTER_VOICE: 语音包没有配置清单或录音：P"},
    };
    for (const Case& c : cases) {
        eng::Log::ClearCaptured();
        std::vector<eng::AudioClipPtr> clips;
        for (int i = 0; i < c.clips; ++i) clips.push_back(Clip("c" + std::to_string(i)));
        TextAsset m{"m.json", c.manifest.value_or("")};
        int changed = 0;
        int token = VoiceBank::Changed.Subscribe([&] { ++changed; });
        VoiceBank::Use(c.manifest ? &m : nullptr, &clips, "P");
        // The handler refers to a local counter, so it has to be gone before this pass of the loop
        // ends.
        VoiceBank::Changed.Unsubscribe(token);
        EXPECT_EQ(VoiceBank::LoadedClips(), c.loaded) << c.name;
        // Changed fires once even when nothing could be loaded, so listeners also learn that the
        // old pack is no longer there.
        EXPECT_EQ(changed, 1) << c.name;
        if (c.alsoWarning) {
            EXPECT_TRUE(eng::Log::Contains(c.alsoWarning)) << c.name;
        }
        if (c.warning) {
            EXPECT_TRUE(eng::Log::Contains(c.warning)) << c.name;
        } else {
            // A case without a warning text demands silence: not only the known messages but any
            // warning fails it.
            EXPECT_EQ(eng::Log::Count(eng::LogLevel::Warning), 0) << c.name;
        }
    }
}

// The sister with her voice player on the car.
class SisterVoiceTest : public VoiceTest {
protected:
    SisterPilot* pilot = nullptr;
    SisterVoice* voice = nullptr;
    VoicePack pack;
    void SetUp() override {
        VoiceTest::SetUp();
        eng::GameObject* go = eng::GameObject::Create("SisterCar");
        go->AddComponent<SisterCar>();
        pilot = go->AddComponent<SisterPilot>();
        voice = go->AddComponent<SisterVoice>();
        pack = Pack("A", {{"好的,出发!", "好的,出发!"}, {"停车!", "停车!"}});
        // Swapped in before the bank loads the pack, so the bank holds the long clip. Its 2.5 s
        // are easy to tell from the 1 s of the other one.
        pack.clips[0] = Clip("go", 2.5f);
        VoiceBank::Use(&*pack.catalog, &pack.clips, "A");
        Frame();
    }
};

TEST_F(SisterVoiceTest, HerLinesPlayTheirClipsAndLastAsLongAsThem) {
    // Her answer to go is the first line of the pack. It reaches the voice player through OnLine,
    // and the player finds the clip in the bank by its text.
    pilot->Hear("go");
    EXPECT_TRUE(voice->IsPlaying());
    EXPECT_EQ(voice->source->clip, pack.clips[0]);
    EXPECT_EQ(voice->nowText, "好的,出发!");
    EXPECT_NEAR(pilot->talkUntil - eng::Time::time(), 2.5f, 0.02f) << "she talks as long as the clip";
    std::string text;
    float progress = 0;
    Run(1.25f);
    ASSERT_TRUE(voice->Lips(text, progress));
    // Progress is the share of the clip already played: 1.25 s of 2.5 s is one half.
    EXPECT_NEAR(progress, 0.5f, 0.05f);
    pilot->Hear("stop");
    EXPECT_EQ(voice->source->clip, pack.clips[1]) << "a new line cuts off the old one";
    pilot->Hear("good job"); // no recording: the current line stops, nothing plays
    EXPECT_FALSE(voice->IsPlaying());
    EXPECT_FALSE(voice->Expecting());
    // Starts a clip to be left alone. The player's line that follows has the text of the other
    // clip, so voicing it by mistake would change the source.
    voice->Speak("停车!");
    pilot->OnLine.Invoke("YOU", "好的,出发!"); // the player's lines are never voiced
    EXPECT_EQ(voice->source->clip, pack.clips[1]);
}

TEST_F(SisterVoiceTest, SettingPausesAndPackChangesSilenceHer) {
    pilot->Hear("go");
    ASSERT_TRUE(voice->IsPlaying());
    eng::Time::SetTimeScale(0.f); // the lesson is paused
    Frame();
    EXPECT_FALSE(voice->IsPlaying());
    // IsPlaying tells whether sound is coming out now, Expecting whether a line is still under
    // way. A pause ends the first and must keep the second.
    EXPECT_TRUE(voice->Expecting()) << "held, not dropped";
    float at = voice->source->time();
    Frame();
    // A second paused frame must not move the playing position, or part of the line would be lost
    // on resuming.
    EXPECT_FLOAT_EQ(voice->source->time(), at);
    eng::Time::SetTimeScale(1.f);
    Frame();
    EXPECT_TRUE(voice->IsPlaying()) << "resumes where it was";
    // The app's own pause works at once, without waiting for a frame, which may not come while the
    // app is in the background.
    voice->OnApplicationPause(true);
    EXPECT_FALSE(voice->IsPlaying());
    voice->OnApplicationPause(false);
    EXPECT_TRUE(voice->IsPlaying());

    // The clips are the same and only the label differs. The line stops inside Use itself, with no
    // frame run in between.
    VoiceBank::Use(&*pack.catalog, &pack.clips, "B");
    EXPECT_FALSE(voice->Expecting()) << "a pack change stops the line at once";

    pilot->Hear("go");
    GameSettings::SetSisterVoice(false);
    Frame();
    EXPECT_FALSE(voice->Expecting()) << "switched off: stops within a frame";
    // Cleared, so that the talking time set by the line just cut off cannot pass for that of the
    // new one.
    pilot->talkUntil = 0.f;
    pilot->Hear("go");
    EXPECT_FALSE(voice->Expecting()) << "and nothing new plays";
    // The clip is 2.5 s long, so anything below 2 s shows that its length was not used.
    EXPECT_LT(pilot->talkUntil - eng::Time::time(), 2.f) << "without the voice her talking time follows the text";
}

// --- selector and shop ------------------------------------------------------------------

class SelectorTest : public VoiceTest {
protected:
    SisterVoiceSelector* selector = nullptr;
    std::vector<std::pair<int, std::string>> switched;
    int token = 0;
    void SetUp() override {
        VoiceTest::SetUp();
        selector = eng::GameObject::Create("Selector")->AddComponent<SisterVoiceSelector>();
        // Replaces the packs the selector comes with. The small ones are ready in memory, so
        // switching needs no files and no waiting.
        selector->packs = {Pack("甜", {{"a", "a"}}), Pack("羞", {{"b", "b"}}), Pack("凶", {{"c", "c"}}),
                           Pack("困", {{"d", "d"}})};
        token = SisterVoiceSelector::Switched.Subscribe([this](int i, const std::string& l) {
            switched.push_back({i, l});
        });
    }
    void TearDown() override {
        // Switched is static and its handler points to this fixture, so it must be removed before
        // the fixture goes away.
        SisterVoiceSelector::Switched.Unsubscribe(token);
        VoiceTest::TearDown();
    }
};

TEST_F(SelectorTest, LockedOrOutOfRangeChoicesFallBackToPackZero) {
    struct Case {
        std::vector<int> unlocked;
        int apply;
        int expect;
    };
    // Unlocked packs, the index asked for and the one expected. Pack 0 needs no unlock and is the
    // answer to each bad choice: a locked 2, a 7 past the end and a -1 all give 0. An index that
    // is too high is not pulled back to the last pack, even when that one is unlocked.
    const Case cases[] = {{{}, 2, 0}, {{2}, 2, 2}, {{1, 2, 3}, 7, 0}, {{3}, 7, 0}, {{1}, -1, 0}, {{3}, 3, 3}};
    for (const Case& c : cases) {
        // Unlocks add up, so without this the packs of an earlier case would still be open.
        GameSettings::ResetProgress();
        for (int u : c.unlocked) GameSettings::UnlockVoice(u);
        selector->Apply(c.apply);
        EXPECT_EQ(selector->active, c.expect) << "apply " << c.apply;
        EXPECT_EQ(VoiceBank::PackageLabel(), selector->packs[size_t(c.expect)].label);
        // The event carries the pack really in use and not the one asked for, so listeners see the
        // fallback.
        EXPECT_EQ(switched.back(), std::make_pair(c.expect, selector->packs[size_t(c.expect)].label));
    }
    // Three packs, pack 7 not unlocked: pack 0.
    selector->packs.resize(3);
    selector->Apply(7);
    EXPECT_EQ(selector->active, 0);
    // A stored choice whose unlock was lost reads back as pack 0.
    GameSettings::UnlockVoice(2);
    GameSettings::SetSelectedVoice(2);
    GameSettings::ResetProgress();
    selector->Apply(GameSettings::SelectedVoice());
    EXPECT_EQ(selector->active, 0);
    // With no packs at all there is still an event, with index 0 and an empty label, and the bank
    // is emptied instead of keeping the last pack.
    selector->packs.clear();
    selector->Apply(1);
    EXPECT_EQ(switched.back(), std::make_pair(0, std::string()));
    EXPECT_FALSE(VoiceBank::Available());
}

TEST_F(SelectorTest, NextSkipsLockedPacksAndTheChoiceIsStored) {
    GameSettings::UnlockVoice(2);
    selector->SetActive(2);
    EXPECT_EQ(GameSettings::SelectedVoice(), 2);
    // From 2 the search goes to 3, which is locked, wraps round to 0 and stops there. Pack 0 is
    // always open, so the search has an end.
    selector->Next();
    EXPECT_EQ(selector->active, 0) << "packs 3 and 1 are locked";
    EXPECT_EQ(GameSettings::SelectedVoice(), 0);
    selector->SetActive(3); // locked: nothing happens
    EXPECT_EQ(selector->active, 0);
    EXPECT_EQ(selector->ActiveLabel(), "甜");
}

class ShopTest : public SelectorTest {
protected:
    VoiceShop* shop = nullptr;
    void SetUp() override {
        SelectorTest::SetUp();
        // The shared instance and the shop's own field both point to the test's selector, so
        // either way of reaching it gives the same packs.
        SisterVoiceSelector::Instance = selector;
        eng::GameObject* canvas = eng::GameObject::Create("Canvas");
        shop = BuildVoiceShop(canvas->transform());
        shop->selector = selector;
        // A pack has to be in use before the shop is shown, since the cards mark it and the status
        // line names it.
        selector->Apply(0);
        shop->Show();
        Frame();
    }
    VoiceCard* Card(int i) { return shop->cards[size_t(i)].Get(); }
};

TEST_F(ShopTest, CardsShowWhatCanBeHeardChosenOrClaimed) {
    ASSERT_EQ(shop->cards.size(), 4u);
    EXPECT_EQ(shop->statusLabel->text, "当前使用：甜");
    EXPECT_TRUE(Card(0)->selectedBadge->activeSelf());
    EXPECT_FALSE(Card(0)->selectButton->interactable) << "the pack in use cannot be chosen again";
    EXPECT_EQ(Card(0)->selectLabel->text, "使用");
    EXPECT_FALSE(Card(0)->rewardBadge->activeSelf());
    // A locked card keeps its button active, because pressing it is how the pack is claimed; only
    // its label and badge differ from an open one.
    EXPECT_EQ(Card(1)->selectLabel->text, "领取");
    EXPECT_TRUE(Card(1)->rewardBadge->activeSelf());
    EXPECT_TRUE(Card(1)->selectButton->interactable);

    // Listening is free: pack 2 is locked and can still be tried. The pack in use does not change,
    // and the status line shows both names.
    shop->Preview(2);
    EXPECT_TRUE(shop->previewSource->isPlaying());
    EXPECT_EQ(shop->previewSource->clip, selector->packs[2].clips[0]);
    EXPECT_EQ(shop->statusLabel->text, "正在试听：凶\u3000当前使用：甜");

    GameSettings::SetSisterVoice(false);
    // The setting was changed behind the shop's back, so the cards and the status line are brought
    // up to date by hand.
    shop->Refresh();
    EXPECT_EQ(shop->statusLabel->text, "当前使用：甜（游戏内语音已关闭，可在设置中开启）");

    selector->packs[3].clips.clear(); // a pack without clips: no preview, no choice
    shop->Refresh();
    EXPECT_FALSE(Card(3)->previewButton->interactable);
    EXPECT_FALSE(Card(3)->selectButton->interactable);
}

TEST_F(ShopTest, AWatchedAdvertUnlocksOnceAndSelects) {
    // Pack 1 is locked, so this goes through the advert: its reward unlocks the pack, makes it
    // active, stores the choice and loads the bank. All of it has happened when Select returns.
    shop->Select(1); // off Android the advert counts as watched at once
    EXPECT_TRUE(GameSettings::VoiceUnlocked(1));
    EXPECT_EQ(selector->active, 1);
    EXPECT_EQ(GameSettings::SelectedVoice(), 1);
    EXPECT_EQ(VoiceBank::PackageLabel(), "羞");
    EXPECT_TRUE(Card(1)->selectedBadge->activeSelf());
    EXPECT_FALSE(Card(0)->selectedBadge->activeSelf());
    size_t before = switched.size();
    Constant::Ensure()->rewardEvent.Invoke(); // the host reports it a second time
    // The reward event is shared and can be raised again. The shop must have stopped listening
    // after the first report, or the pack would be switched to once more.
    EXPECT_EQ(switched.size(), before) << "only the first report counts";
    shop->Select(0);
    EXPECT_EQ(selector->active, 0) << "an unlocked pack is chosen at once";
}

TEST_F(ShopTest, FormatsAreFilledOrShownAsTheyAre) {
    EXPECT_EQ(VoiceShop::Format("当前使用：{0}", {"甜"}), "当前使用：甜");
    EXPECT_EQ(VoiceShop::Format("{1}/{0}", {"a", "b"}), "b/a");
    // Doubled braces stand for a plain one, so the first group stays as text and only the second
    // is filled.
    EXPECT_EQ(VoiceShop::Format("{{0}} {0}", {"a"}), "{0} a");
    // An unclosed brace, a name in place of a number, an index past the two values and a lone
    // closing brace. Each returns the whole text untouched, so a bad translation still shows
    // something.
    for (const char* bad : {"当前使用：{0", "当前使用：{x}", "{2}", "}"})
        EXPECT_EQ(VoiceShop::Format(bad, {"a", "b"}), bad);
    EXPECT_EQ(VoiceShop::Format("", {"a"}), "");
}

TEST_F(ShopTest, EscapeClosesAndOwnsCoversItsTexts) {
    EXPECT_TRUE(shop->Owns(shop->statusLabel.Get()));
    EXPECT_FALSE(shop->Owns(selector));
    eng::Input::BeginFrame();
    eng::Input::SetKey(eng::Key::Escape, true);
    // The engine is stepped directly, between the two input frames, so exactly this step sees the
    // key go down. The key is released afterwards because input state would carry over into later
    // tests.
    eng::Engine::Frame(1.f / 60.f);
    eng::Input::BeginFrame();
    eng::Input::SetKey(eng::Key::Escape, false);
    EXPECT_FALSE(shop->Shown());
}

// --- the generated packs and the offline voice --------------------------------------

bool WaitReal(const std::function<bool()>& pred, double seconds) {
    // For work done on other threads, which simulated time cannot hurry. The limit is measured on
    // a steady clock, while each pass also advances the engine so that finished work can be picked
    // up. The condition is tested first, so one that already holds costs no wait.
    auto start = std::chrono::steady_clock::now();
    while (!pred()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(seconds)) return false;
        eng::Engine::Advance(1.f / 60.f, 1.f / 60.f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST_F(VoiceTest, GeneratedPacksVoiceEveryLineInFourVoices) {
    std::vector<VoicePack> packs;
    for (auto& p : VoicePack::Generated()) packs.push_back(VoicePack::LoadFolder(p.folder));
    ASSERT_EQ(packs.size(), 4u);
    std::set<std::string> labels;
    std::vector<float> lengths;
    for (auto& p : packs) {
        ASSERT_TRUE(p.Ready()) << p.folder << ": built with the game (tools/voicepacks.cmake)";
        labels.insert(p.label);
        // The bank holds one pack at a time, so each is loaded in turn and then asked for the
        // whole catalogue of lines.
        VoiceBank::Use(&*p.catalog, &p.clips, p.label);
        for (auto& line : SisterLineCatalog::Lines())
            EXPECT_NE(VoiceBank::Get("Sister", line), nullptr) << p.folder << " has no clip for " << line;
        auto clip = VoiceBank::Get("Sister", SisterPilot::NoMatchReply);
        ASSERT_NE(clip, nullptr);
        lengths.push_back(clip->length());
        // The greatest sample, by size, of one and the same line in each pack: above 0.3 it is no
        // silent or failed clip, below 0.999 it does not reach full scale.
        float peak = 0.f;
        for (float s : clip->Data()) peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 0.3f) << p.folder << " is heard";
        EXPECT_LT(peak, 0.999f) << p.folder << " does not clip";
    }
    EXPECT_EQ(labels.size(), 4u);
    // The personalities speak at clearly different speeds (same line).
    auto [lo, hi] = std::minmax_element(lengths.begin(), lengths.end());
    // The slowest voice takes at least 30 percent longer than the fastest, so the packs cannot be
    // one voice under four names.
    EXPECT_GT(*hi / *lo, 1.3f);
}

TEST_F(VoiceTest, SelectorReadsTheGeneratedPackOffTheMainThread) {
    auto* selector = eng::GameObject::Create("Selector")->AddComponent<SisterVoiceSelector>();
    ASSERT_EQ(selector->packs.size(), 4u);
    // The selector comes with its four packs listed, but their sound is read in the background.
    // The bank is therefore empty at first and fills while the engine keeps running.
    ASSERT_TRUE(WaitReal([&] { return VoiceBank::Available(); }, 20));
    EXPECT_EQ(VoiceBank::PackageLabel(), "开朗妹妹");
    EXPECT_NE(VoiceBank::Get("Sister", SisterPilot::NoMatchReply), nullptr);
}

TEST_F(VoiceTest, OfflineVoiceSpeaksAndANewLineOrStopCutsItOff) {
    auto* tts = eng::GameObject::Create("Tts")->AddComponent<LocalAndroidVoice>();
    tts->Speak("你好"); // before the engine is ready: nothing
    EXPECT_FALSE(tts->Busy());
    ASSERT_TRUE(WaitReal([&] { return tts->ready; }, 10)) << "espeak-ng did not start";
    tts->Speak("我们慢慢开吧,今天天气很好.");
    // Follows at once, with no frame in between, so the first sentence is replaced before it is
    // heard.
    tts->Speak("停车!");
    ASSERT_TRUE(WaitReal([&] { return tts->Speaking(); }, 10));
    float shortLine = tts->source->clip->length();
    // The length tells which text was spoken: the first sentence is many times longer than this
    // two-syllable one and would not fit into 1.5 s.
    EXPECT_LT(shortLine, 1.5f) << "the second line replaced the first";
    tts->Stop();
    EXPECT_FALSE(tts->Speaking());
    EXPECT_FALSE(tts->Busy());
}

} // namespace
