// The offline game's screens at 1280 x 720, measured from the laid-out interface:
// no control or text is covered by anything drawn after it that is not part of it.
#include "tests/TestSupport.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/offline/OfflineRebuildBootstrap.h"
#include <sstream>

using namespace eng;
using Game = Tovrin::OfflineRebuildBootstrap;

namespace {

struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    // Overlap of more than a pixel's rounding either way.
    bool Overlaps(const Box& o) const {
        return std::min(x1, o.x1) - std::max(x0, o.x0) > 0.5f && std::min(y1, o.y1) - std::max(y0, o.y0) > 0.5f;
    }
};

// One drawn element: its box in screen pixels and what it is.
struct Drawn {
    GameObject* go = nullptr;
    Box box;
    bool control = false; // a button, or a text: must be seen whole
    bool opaque = false;  // draws something that can hide what lies under it
    std::string what;
};

bool IsAncestor(const GameObject* a, const GameObject* b) {
    for (Transform* t = b->transform()->parent(); t; t = t->parent())
        if (t->gameObject() == a) return true;
    return false;
}

Box ScreenBox(RectTransform* rt, const Rect& local) {
    RectLayout l = rt->Layout();
    Vec2 a = l.world.Apply({local.xMin(), local.yMin()}), b = l.world.Apply({local.xMax(), local.yMax()});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The lines of glyphs a text draws (each glyph's advance by the line's height).
Box TextBox(Text* t, RectTransform* rt) {
    const TextLayoutResult& l = t->CurrentLayout();
    if (l.glyphs.empty()) return {};
    float fs = float(l.fontSize);
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (const LaidGlyph& g : l.glyphs) {
        b.x0 = std::min(b.x0, g.x);
        b.x1 = std::max(b.x1, g.x + g.glyph.advance * fs);
        b.y0 = std::min(b.y0, g.baseline + l.descent);
        b.y1 = std::max(b.y1, g.baseline + l.ascent);
    }
    return ScreenBox(rt, Rect::MinMax(b.x0, b.y0, b.x1, b.y1));
}

std::string NameOf(GameObject* go) {
    std::string n = go->name;
    if (auto* t = go->GetComponent<Text>()) n += " \"" + t->text.substr(0, 30) + "\"";
    for (Transform* p = go->transform()->parent(); p && p->parent(); p = p->parent())
        n = p->gameObject()->name + "/" + n;
    return n;
}

// Every element under root in drawing order (parents before children, siblings in order).
void Collect(GameObject* go, std::vector<Drawn>& out) {
    if (!go->activeInHierarchy()) return;
    auto* rt = go->GetComponent<RectTransform>();
    if (rt) {
        Drawn d{go, {}, false, false, NameOf(go)};
        if (auto* t = go->GetComponent<Text>(); t && t->enabled() && t->color.a > 0) {
            d.box = TextBox(t, rt);
            d.control = d.opaque = true;
        } else if (auto* img = go->GetComponent<Image>(); img && img->enabled()) {
            d.box = ScreenBox(rt, rt->rect());
            d.opaque = img->color.a > 0.05f;
            d.control = go->GetComponent<Button>() != nullptr;
        }
        if (!d.box.empty() && (d.control || d.opaque)) out.push_back(d);
    }
    for (Transform* c : go->transform()->Children()) Collect(c->gameObject(), out);
}

// What covers a control (anything opaque drawn after it that is not inside it),
// and buttons a click does not reach.
std::vector<std::string> Covered(GameObject* root) {
    std::vector<Drawn> all;
    Collect(root, all);
    std::vector<std::string> faults;
    for (size_t i = 0; i < all.size(); ++i) {
        if (!all[i].control) continue;
        for (size_t j = i + 1; j < all.size(); ++j)
            if (all[j].opaque && !IsAncestor(all[i].go, all[j].go) && all[i].box.Overlaps(all[j].box))
                faults.push_back(all[j].what + " covers " + all[i].what);
    }
    // Pressable: a click at a button's centre reaches it (or its caption) first.
    for (const Drawn& d : all) {
        if (!d.go->GetComponent<Button>()) continue;
        auto hits = EventSystem::RaycastAll({(d.box.x0 + d.box.x1) / 2, (d.box.y0 + d.box.y1) / 2});
        GameObject* top = hits.empty() ? nullptr : hits[0].gameObject;
        if (top != d.go && !(top && IsAncestor(d.go, top)))
            faults.push_back(d.what + " is not what a click at its centre hits (" + (top ? NameOf(top) : "nothing") +
                             ")");
    }
    return faults;
}

class OfflineLayout : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Screen::SetSize(1280, 720);
        PlayerPrefs::DeleteAll();
        PlayerPrefs::Save();
        ASSERT_TRUE(SceneManager::LoadSceneNow("offline"));
        Frame();
        game = Game::Instance();
        ASSERT_NE(game, nullptr);
    }
    static std::string Join(const std::vector<std::string>& v) {
        std::ostringstream s;
        for (auto& x : v) s << "\n  " << x;
        return s.str();
    }
    Game* game = nullptr;
};

// Every car, passenger and lesson the menu can show.
TEST_F(OfflineLayout, GarageMenuShowsEveryControlAndTextWhole) {
    size_t n = std::max({Game::Cars.size(), Game::Sisters.size(), Game::Levels.size()});
    for (size_t i = 0; i < n; ++i) {
        game->selectedCar = int(i % Game::Cars.size());
        game->selectedSister = int(i % Game::Sisters.size());
        game->selectedLevel = int(i % Game::Levels.size());
        game->ShowMenu();
        Frame();
        ASSERT_TRUE(game->menuRoot);
        EXPECT_EQ(Join(Covered(game->menuRoot.Get())), "") << "selection " << i;
    }
}

TEST_F(OfflineLayout, DriveScreenPauseAndResultShowEveryControlAndTextWhole) {
    for (int level = 0; level < int(Game::Levels.size()); ++level) {
        game->selectedLevel = level;
        game->selectedSister = level % int(Game::Sisters.size());
        game->BeginDrive(level == 0);
        Run(0.5f); // the status line shows the distance to the next gate
        ASSERT_TRUE(game->driveRoot);
        EXPECT_EQ(Join(Covered(game->driveRoot.Get())), "") << "lesson " << level;
    }
    game->BeginDrive(false);
    Run(0.5f);
    game->TogglePause();
    Frame();
    ASSERT_TRUE(game->resultPanel);
    EXPECT_EQ(Join(Covered(game->resultPanel.Get())), "") << "pause panel";
    game->TogglePause();
    game->ShowResult(true, "LESSON COMPLETE", "All gates passed.\n+50 coins");
    Frame();
    ASSERT_TRUE(game->resultPanel);
    EXPECT_EQ(Join(Covered(game->resultPanel.Get())), "") << "result panel";
}

} // namespace
