/*
 * Checks how English interface text is turned into Chinese, from the plain lookup up to whole
 * scenes, buttons and titles. Strings are looked up in one table; the scene pass rewrites labels
 * through it and adds patterns for numbered levels and speeds. Where there is no label that can
 * simply be rewritten, a Chinese plate is laid over the English art. The builders may be called
 * again on the same object, and the plate they left the first time keeps them from adding another.
 * The font is kept between calls and shared between tests, so the test that takes it away has to
 * put it back.
 */
#include "tests/engine/UiTestSupport.h"
#include "game/localization/ChineseLocalization.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Outline.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiResources.h"

using namespace eng;
using Tovrin::ChineseLocalization;

namespace {

class ChineseLocalizationTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        canvas = ui::CreateCanvas("Canvas");
    }
    Text* Label(const std::string& text, Transform* parent = nullptr) {
        return ui::CreateText(parent ? parent : canvas->transform(), text, 20, Color::White());
    }
    GameObject* canvas = nullptr;
};

TEST(ChineseLocalizationTable, HoldsTheWholeTableExactly) {
    const auto& m = ChineseLocalization::Map();
    // The count catches an entry added or dropped anywhere in the table, while the cases below
    // compare the wording of a sample. A change to the number of entries has to change this number
    // too.
    EXPECT_EQ(m.size(), 191u);
    struct Case {
        const char* en;
        const char* zh;
    };
    // Lookup is case-sensitive, so DUCK CROSSING and Duck Crossing need an entry each. P maps to
    // itself: TryGet still returns true for it, so its result means that an entry was found, not
    // that the text changed.
    const Case cases[] = {
        {"Mom Meter", "妈妈的心情"},
        {"SISTER'S WARDROBE", "妹妹的衣橱 ›"},
        {"0 km/h", "0 公里/时"},
        {"Control: off", "控制:关"},
        {"Fast - same way she is going (back stays back).", "快--保持前进方向."},
        {"Tap the mic and say \"go forward\" - it shows right away.", "点麦克风说\"向前走\",会立即显示."},
        {"SPIN WHEEL AND\nCHECK YOUR <color=#FFE14A>LUCK!</color>", "转动转盘\n看看你的<color=#FFE14A>运气!</color>"},
        {"Say:  <b>\"stop. back\"</b>", "说:<b>\"停,后退\"</b>"},
        {"HOME", "车库"},
        {"DUCK CROSSING", "鸭子过街"},
        {"Duck Crossing", "鸭子过街"},
        {"Guide her through the mine field to the gate. One touch = BOOM.", "带她穿过雷区到达大门,碰到一颗就会爆炸."},
        {"Your ad would play here.\n(Add an ad network in AdService to show real ads.)",
         "这里会显示广告.\n(当前离线版不显示广告.)"},
        {"P", "P"},
        {"CAMERA: INSIDE", "视角:车内"},
    };
    for (const Case& c : cases) {
        std::string zh;
        ASSERT_TRUE(ChineseLocalization::TryGet(c.en, zh)) << c.en;
        EXPECT_EQ(zh, c.zh) << c.en;
    }
    // Every lesson title form and objective maps to the same lesson's Chinese.
    EXPECT_EQ(ChineseLocalization::T("FIRST DRIVE"), ChineseLocalization::LevelTitles[0]);
    EXPECT_EQ(ChineseLocalization::T("Driving Test"), ChineseLocalization::LevelTitles[9]);
    EXPECT_EQ(ChineseLocalization::LevelTitles[1], "S 形路线");
    EXPECT_EQ(ChineseLocalization::LevelIntros[6], "我们没油了.我说的'我们'是指车,还有我.我想吃零食.");
    EXPECT_EQ(ChineseLocalization::T("THE DRIVING TEST: belt, engine, cone slalom, watch out for surprises, then "
                                     "park in the green box and STOP."),
              ChineseLocalization::LevelObjectives[9]);
}

// TryGet tries the text as it is, then without the white space around it, then with each
// written-out \n turned into a line break. T goes the same way but gives the text back when
// nothing is found.
TEST(ChineseLocalizationTable, TryGetLooksUpExactThenTrimmedThenUnescaped) {
    std::string zh;
    EXPECT_FALSE(ChineseLocalization::TryGet("", zh));
    EXPECT_TRUE(ChineseLocalization::TryGet(" GO ", zh));
    EXPECT_EQ(zh, "走");
    EXPECT_FALSE(ChineseLocalization::TryGet("go", zh)); // keys are case-sensitive
    // A key with a line break matches a real break and the two characters backslash-n.
    EXPECT_TRUE(ChineseLocalization::TryGet("YOU DON'T HAVE ENOUGH\nCASH!", zh));
    EXPECT_EQ(zh, "金币不足!");
    // Emptied so that the answer from the lookup above cannot pass for the answer to the next one.
    zh.clear();
    EXPECT_TRUE(ChineseLocalization::TryGet("YOU DON'T HAVE ENOUGH\\nCASH!", zh));
    EXPECT_EQ(zh, "金币不足!");
    // The two repairs are separate: padding and an escaped break together find nothing.
    EXPECT_FALSE(ChineseLocalization::TryGet(" YOU DON'T HAVE ENOUGH\\nCASH! ", zh));
    EXPECT_EQ(ChineseLocalization::T("unknown words"), "unknown words");
    EXPECT_EQ(ChineseLocalization::T(""), "");
}

// A name with no entry comes back unchanged, so comparing the result with the input shows whether
// a translation exists. The garage test uses this to check its cars.
TEST(ChineseLocalizationTable, NameTables) {
    EXPECT_EQ(ChineseLocalization::CarName("Aqua Flash"), "碧水疾风");
    EXPECT_EQ(ChineseLocalization::CarName("GOLD TAXI"), "GOLD TAXI");
    EXPECT_EQ(ChineseLocalization::GirlName("Zara"), "扎拉");
    EXPECT_EQ(ChineseLocalization::GirlName("zara"), "zara");
    EXPECT_EQ(ChineseLocalization::GirlTagline("Reads the manual. Ignores it."), "看过说明书,但不听.");
    EXPECT_EQ(ChineseLocalization::GirlTagline("Loves ducks."), "Loves ducks.");
    EXPECT_EQ(ChineseLocalization::GirlTagline("Seat belt first. Mom checks!"), "先系安全带,妈妈会检查!");
}

TEST_F(ChineseLocalizationTest, LocalizeSceneTranslatesLabelsAndPatterns) {
    struct Case {
        const char* before;
        const char* after;
    };
    // Level or lesson in any case, followed by white space and some text, keeps that text as it
    // stands: 01 keeps its zero, and it need not be a number. The level pattern has to win over
    // the speed pattern. Otherwise "Level 2 km/h" would become "Level 2 公里/时", and the next pass
    // would change it again to "第 2 公里/时 课".
    const Case cases[] = {
        {"Level 12", "第 12 课"},
        {"lesson  3 ", "第 3 课"},
        {"LESSON 01", "第 01 课"},
        {"80 km/h", "80 公里/时"},
        {"0 km/h", "0 公里/时"},
        {"NEXT", "下一步"},
        {"Top speed", "Top speed"},
        {"", ""},
        {"level", "level"},
        // White space around a pattern is no part of it: a second pass must find nothing more to change.
        {"\nLevel 2 km/h", "第 2 km/h 课"},
        {" 80 km/h ", "80 公里/时"},
        {"LESSON\r\n  km/h", "第 km/h 课"},
    };
    std::vector<Text*> labels;
    GameObject* hidden = ui::CreateRect(canvas->transform(), "Hidden");
    // The labels hang under an inactive object, so the pass has to reach those that are hidden
    // when the scene starts.
    hidden->SetActive(false);
    for (const Case& c : cases) labels.push_back(Label(c.before, hidden->transform()));
    GameObject* titleGo = ui::CreateRect(canvas->transform(), "Caption");
    auto* sdf = titleGo->AddComponent<SdfText>();
    sdf->text = "PAUSED";

    ChineseLocalization::LocalizeScene();

    for (size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(labels[i]->text, cases[i].after) << cases[i].before;
        // The font is replaced on every label, including those whose text has no translation, such
        // as "Top speed".
        EXPECT_EQ(labels[i]->font, ChineseLocalization::Font());
    }
    EXPECT_EQ(sdf->font, UiResources::LoadFont("KelpSans SDF"));
    EXPECT_EQ(sdf->text, "PAUSED"); // distance-field captions get the font only
    ASSERT_TRUE(ChineseLocalization::Font());
    EXPECT_NE(ChineseLocalization::Font()->familyName().find("CJK"), std::string::npos);
    // Every scene start localizes what is loaded again: nothing more changes.
    ChineseLocalization::LocalizeScene();
    for (size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(labels[i]->text, cases[i].after) << cases[i].before;
}

TEST_F(ChineseLocalizationTest, MissingFontLogsOnceAndLeavesLabelsAlone) {
    UiResources::Unregister("KelpSansFont");
    // The font found earlier is kept, so taking the asset away is not enough. Without this call
    // Font() could still return the one an earlier test loaded.
    ChineseLocalization::ReloadFont();
    Log::ClearCaptured();
    Text* t = Label("RETRY");
    auto own = t->font;
    // The failure is remembered as well: two direct calls and the scene pass together log one
    // error. The label's text is still translated, but it keeps its own font rather than being
    // given a null one.
    EXPECT_EQ(ChineseLocalization::Font(), nullptr);
    EXPECT_EQ(ChineseLocalization::Font(), nullptr);
    ChineseLocalization::LocalizeScene();
    EXPECT_EQ(t->text, "重试");
    EXPECT_EQ(t->font, own);
    EXPECT_EQ(Log::Count(LogLevel::Error), 1);
    EXPECT_TRUE(Log::Contains("Missing KelpSans font reference.", LogLevel::Error));
    // Back to the real asset for the other tests.
    UiResources::RegisterSkin("KelpSansFont", [] {
        auto s = std::make_shared<UISkin>();
        s->font = Font::Chinese();
        return s;
    });
    // Clears the remembered failure so that the font registered again is looked up. Without it the
    // tests that run later would still find no font.
    ChineseLocalization::ReloadFont();
    EXPECT_TRUE(ChineseLocalization::Font());
}

TEST_F(ChineseLocalizationTest, LocalizeButtonTranslatesOrCoversOnce) {
    Button* next = ui::CreateButton(canvas->transform(), "next", "NEXT", Color(0.2f, 0.3f, 0.4f, 1.f));
    // NEXT is in the table, so the label is rewritten in place, and the text and colour passed
    // here go unused. They serve only a caption with no entry, like DOUBLE IT below.
    ChineseLocalization::LocalizeButton(next, "随便", Color(1, 0, 0, 1));
    EXPECT_EQ(next->GetComponentInChildren<Text>()->text, "下一步");
    EXPECT_EQ(next->transform()->Find("ChineseLabel"), nullptr);

    Button* art = ui::CreateButton(canvas->transform(), "art", "DOUBLE IT", Color(0.2f, 0.3f, 0.4f, 1.f));
    Text* english = art->GetComponentInChildren<Text>();
    ChineseLocalization::LocalizeButton(art, "双倍奖励", Color(0.1f, 0.6f, 0.3f, 0.2f));
    Transform* cover = art->transform()->Find("ChineseLabel");
    ASSERT_NE(cover, nullptr);
    EXPECT_FALSE(english->enabled());                   // the English caption is hidden
    EXPECT_TRUE(art->GetComponent<Image>()->enabled()); // the button's own plate stays
    auto* plate = cover->gameObject()->GetComponent<Image>();
    EXPECT_EQ(plate->color, Color(0.1f, 0.6f, 0.3f, 1.f)); // full opacity whatever was passed
    // The plate lies over the whole button, so it takes the pointer hits and becomes the button's
    // targetGraphic. The text on it takes none, which leaves the click at the end of this test to
    // the plate and, through it, to the button.
    EXPECT_TRUE(plate->raycastTarget);
    EXPECT_EQ(art->targetGraphic.Get(), plate);
    RectTransform* crt = cover->gameObject()->GetComponent<RectTransform>();
    EXPECT_EQ(crt->WorldRect(), art->GetComponent<RectTransform>()->WorldRect());
    Transform* label = cover->Find("Text");
    ASSERT_NE(label, nullptr);
    auto* t = label->gameObject()->GetComponent<Text>();
    EXPECT_EQ(t->text, "双倍奖励");
    EXPECT_EQ(t->alignment, TextAnchor::MiddleCenter);
    EXPECT_FALSE(t->raycastTarget);
    EXPECT_TRUE(t->resizeTextForBestFit);
    EXPECT_EQ(t->resizeTextMinSize, 9);
    EXPECT_EQ(t->resizeTextMaxSize, 30);
    EXPECT_EQ(t->font, ChineseLocalization::Font());
    auto* o = label->gameObject()->GetComponent<Outline>();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->effectColor, Color(0, 0, 0, 0.75f));
    EXPECT_EQ(o->effectDistance, Vec2(1.2f, -1.2f));
    EXPECT_EQ(label->gameObject()->GetComponent<RectTransform>()->anchorMin, Vec2(0.02f, 0.02f));

    // A second call changes nothing; the covered button still clicks.
    ChineseLocalization::LocalizeButton(art, "别的", Color(0, 0, 1, 1));
    // Counted by name, since a second cover would lie exactly over the first. The first text has
    // to stay too, although the second call passed another.
    int covers = 0;
    for (Transform* c : art->transform()->Children()) covers += c->gameObject()->name == "ChineseLabel";
    EXPECT_EQ(covers, 1);
    EXPECT_EQ(t->text, "双倍奖励");
    ui::CreateEventSystem();
    int clicks = 0;
    art->onClick.Subscribe([&] { ++clicks; });
    Click(Center(art->gameObject()));
    EXPECT_EQ(clicks, 1);
    ChineseLocalization::LocalizeButton(nullptr, "x", Color()); // nothing happens
}

TEST_F(ChineseLocalizationTest, TitleBuildersLayGoldHeadingsOnPlates) {
    // A title with its own label just takes the text.
    Text* own = Label("GARAGE");
    // The text passed in is set directly, and no plate is added because the object has a Text of
    // its own.
    ChineseLocalization::LocalizeTitle(own->gameObject(), "车库");
    EXPECT_EQ(own->text, "车库");
    EXPECT_EQ(own->transform()->childCount(), 0);

    GameObject* artTitle = ui::CreateRect(canvas->transform(), "Banner", 0.2f, 0.8f, 0.8f, 0.95f);
    ChineseLocalization::LocalizeTitle(artTitle, "选择关卡");
    ChineseLocalization::LocalizeTitle(artTitle, "again");
    ASSERT_EQ(artTitle->transform()->childCount(), 1);
    GameObject* plate = artTitle->transform()->Find("ChineseTitle")->gameObject();
    EXPECT_EQ(plate->GetComponent<Image>()->color, Color(0.04f, 0.07f, 0.12f, 1.f));
    // Unlike a button's cover, a title's plate lets the pointer through, so it does not block what
    // lies beneath it.
    EXPECT_FALSE(plate->GetComponent<Image>()->raycastTarget);
    EXPECT_EQ(plate->GetComponent<RectTransform>()->WorldRect(), artTitle->GetComponent<RectTransform>()->WorldRect());
    auto* t = plate->transform()->Find("Text")->gameObject()->GetComponent<Text>();
    EXPECT_EQ(t->text, "选择关卡");
    EXPECT_EQ(t->color, Color(1.f, 0.82f, 0.18f, 1.f));
    EXPECT_EQ(t->resizeTextMinSize, 14);
    EXPECT_EQ(t->resizeTextMaxSize, 52);
    EXPECT_FALSE(t->raycastTarget);
    EXPECT_EQ(t->gameObject()->GetComponent<Outline>()->effectDistance, Vec2(2, -2));

    GameObject* panel = ui::CreateRect(canvas->transform(), "SettingsPanel");
    ChineseLocalization::LocalizeTopTitle(panel, "设置");
    ChineseLocalization::LocalizeTopTitle(panel, "设置");
    ASSERT_EQ(panel->transform()->childCount(), 1);
    auto* top = panel->transform()->Find("ChineseTopTitle")->gameObject()->GetComponent<RectTransform>();
    EXPECT_EQ(top->anchorMin, Vec2(0.28f, 0.875f));
    EXPECT_EQ(top->anchorMax, Vec2(0.88f, 0.99f));
    auto* tt = top->transform()->Find("Text")->gameObject()->GetComponent<Text>();
    EXPECT_EQ(tt->resizeTextMaxSize, 36);
    EXPECT_EQ(tt->gameObject()->GetComponent<Outline>()->effectColor, Color(0.2f, 0.08f, 0.f, 0.95f));
    ChineseLocalization::LocalizeTitle(nullptr, "x");
    ChineseLocalization::LocalizeTopTitle(nullptr, "x");
}

// The host is the child with the largest area among those that are not stretched and are wide
// enough, searched at any depth and with inactive ones included. The first found wins a tie: frame
// is 400 x 300 = 120000 and inner 600 x 200 = 120000, so frame is chosen.
TEST_F(ChineseLocalizationTest, PanelTitleChoosesTheLargestFramedChildAsHost) {
    GameObject* panel = ui::CreateRect(canvas->transform(), "Panel");
    // With all four anchors at the parent's centre, sizeDelta is the child's real size. With
    // stretched anchors it is added to the parent's size instead, so it says little about how
    // large the child is.
    auto child = [&](Transform* parent, const char* name, Vec2 size, bool stretched) {
        GameObject* g = ui::CreateRect(parent, name, 0.5f, 0.5f, 0.5f, 0.5f);
        auto* r = g->GetComponent<RectTransform>();
        if (stretched) r->SetAnchorRect(0, 0, 1, 1);
        r->sizeDelta = size;
        return g;
    };
    child(panel->transform(), "full", Vec2(900, 900), true);   // stretched over its parent: never the host
    child(panel->transform(), "small", Vec2(149, 500), false); // too narrow
    GameObject* frame = child(panel->transform(), "frame", Vec2(400, 300), false);
    GameObject* inner = child(frame->transform(), "inner", Vec2(600, 200), false); // 120000 = frame's area
    inner->SetActive(false);                                                       // inactive ones count too
    EXPECT_EQ(ChineseLocalization::PanelTitleHost(panel), frame);                  // equal sizes: the first found
    // Inner is now 600 x 250 = 150000, more than the frame that holds it, so nesting does not
    // count against it.
    inner->GetComponent<RectTransform>()->sizeDelta = Vec2(600, 250);
    EXPECT_EQ(ChineseLocalization::PanelTitleHost(panel), inner);

    ChineseLocalization::LocalizePanelTitle(panel, "每日奖励", 0.8f, 0.95f);
    ChineseLocalization::LocalizePanelTitle(panel, "每日奖励", 0.8f, 0.95f);
    int titles = 0;
    for (Transform* c : inner->transform()->Children()) titles += c->gameObject()->name == "ChinesePanelTitle";
    EXPECT_EQ(titles, 1);
    auto* r = inner->transform()->Find("ChinesePanelTitle")->gameObject()->GetComponent<RectTransform>();
    // The sides are fixed at 0.05 and 0.95 of the host; the caller chooses only the bottom and
    // top.
    EXPECT_EQ(r->anchorMin, Vec2(0.05f, 0.8f));
    EXPECT_EQ(r->anchorMax, Vec2(0.95f, 0.95f));
    EXPECT_EQ(r->transform()->Find("Text")->gameObject()->GetComponent<Text>()->resizeTextMaxSize, 38);

    // With nothing that qualifies the panel itself is the host.
    GameObject* plain = ui::CreateRect(canvas->transform(), "Plain");
    child(plain->transform(), "tiny", Vec2(100, 100), false);
    ChineseLocalization::LocalizePanelTitle(plain, "暂停", 0.85f, 0.98f);
    EXPECT_NE(plain->transform()->Find("ChinesePanelTitle"), nullptr);
    ChineseLocalization::LocalizePanelTitle(nullptr, "x", 0, 1);
}

} // namespace
