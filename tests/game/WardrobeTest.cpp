/*
 * Drives Wardrobe through real objects and judges it by which parts end up active and which
 * materials the renderers hold. The fixture gives each test an empty data folder, so worn choices
 * saved by one test cannot reach another. Two tests build small wardrobes by hand, to pin down
 * index clamping, material swaps and loading from the store. The last one walks the shipped sister
 * catalog and wears every item of every slot in turn.
 */
#include "tests/TestSupport.h"
#include "content/sister/Sisters.h"
#include "engine/platform/Paths.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/GameSettings.h"
#include "game/sister/Wardrobe.h"
#include <filesystem>
#include <set>

using namespace eng;
using namespace Tovrin;

namespace {

// A wardrobe whose store is a fresh folder of its own.
class WardrobeTest : public EngineTest {
protected:
    std::string original;
    void SetUp() override {
        EngineTest::SetUp();
        original = Paths::DataDir();
        // The running test's name keeps the folders apart, and deleting the folder first drops
        // choices left by an earlier run.
        std::string dir = original + "/wardrobe-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir);
        // The store is closed before the directory changes, so preferences opened under the old
        // path do not carry over into the new one. TearDown keeps the same order on the way back.
        PlayerPrefs::Close(false);
        Paths::SetDataDir(dir);
    }
    void TearDown() override {
        PlayerPrefs::Close(false);
        Paths::SetDataDir(original);
        EngineTest::TearDown();
    }
    static GameObject* Part(const char* name) { return GameObject::Create(name); }
};

TEST_F(WardrobeTest, WearClampsKeepsSharedPartsAndSwapsMaterials) {
    auto* w = GameObject::Create("girl")->AddComponent<Wardrobe>();
    GameObject *a = Part("a"), *b = Part("b"), *shared = Part("shared");
    auto* r = Part("body")->AddComponent<MeshRenderer>();
    auto m0 = Material::Create("Toon"), m1 = Material::Create("Toon"), red = Material::Create("Toon");
    r->SetSharedMaterials({m0, m1});
    w->dresses = {WearItem{"A", {a, shared}, {}, {}, {}}, WearItem{"B", {b, shared}, {r}, {1}, {red}}};
    // With two dresses the valid indices are 0 and 1, so -5 must land on A and 7 on B. The shared
    // part belongs to both items and must survive every change, including the hiding of the item
    // taken off.
    struct Case {
        int index;
        bool aOn, bOn;
    } cases[] = {{1, false, true}, {-5, true, false}, {7, false, true}, {0, true, false}};
    for (auto& k : cases) {
        w->Wear(WearSlot::Dress, k.index);
        EXPECT_EQ(a->activeSelf(), k.aOn) << k.index;
        EXPECT_EQ(b->activeSelf(), k.bOn) << k.index;
        EXPECT_TRUE(shared->activeSelf()) << k.index;
    }
    // B's swap went into slot 1 and stays after A is worn again; slot 0 is untouched.
    EXPECT_EQ(r->sharedMaterials()[1], red);
    EXPECT_EQ(r->sharedMaterials()[0], m0);
    // A swap with a slot outside the renderer's list, and empty slots, change nothing.
    w->shoes = {WearItem{"odd", {}, {r}, {5}, {m1}}};
    w->Wear(WearSlot::Shoes, 0);
    // No glasses were added, so index 3 has no item to clamp to and the call must simply do
    // nothing.
    w->Wear(WearSlot::Glasses, 3);
    EXPECT_EQ(r->sharedMaterials()[1], red);
    EXPECT_EQ(w->Count(WearSlot::Hair), 0);
}

TEST_F(WardrobeTest, WearSavedDressesEachSlotFromTheStore) {
    auto* w = GameObject::Create("girl")->AddComponent<Wardrobe>();
    GameObject* on[4][2];
    for (int s = 0; s < 4; ++s) {
        for (int i = 0; i < 2; ++i) on[s][i] = Part("p");
        w->Items(WearSlot(s)) = {WearItem{"0", {on[s][0]}, {}, {}, {}}, WearItem{"1", {on[s][1]}, {}, {}, {}}};
    }
    GameSettings::SetWorn("Mia", WearSlot::Shoes, 1);
    GameSettings::SetWorn("Mia", WearSlot::Glasses, 1);
    // Saved under another girl's name: if choices were not kept per girl, Mia's dress would come
    // out as item 1 below.
    GameSettings::SetWorn("Sofia", WearSlot::Dress, 1);
    w->WearSaved("Mia");
    // Item 1 is expected just in the two slots saved for Mia; the slots without a saved choice
    // fall back to item 0.
    bool want[4] = {false, true, false, true};
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(on[s][1]->activeSelf(), want[s]) << s;
        EXPECT_NE(on[s][0]->activeSelf(), want[s]) << s;
    }
}

// Every sister carries at least four items in every slot, and each item, worn, shows
// its own parts and hides the others of its slot.
TEST_F(WardrobeTest, EverySisterHasFourItemsPerSlotThatSwapCleanly) {
    for (const GirlStyle& s : SisterCatalog().girls) {
        GameObject* m = s.bodyModel(nullptr);
        auto* w = m->GetComponent<Wardrobe>();
        ASSERT_NE(w, nullptr) << s.name;
        for (int slot = 0; slot < WearSlotCount; ++slot) {
            auto& items = w->Items(WearSlot(slot));
            ASSERT_GE(items.size(), 4u) << s.name << " " << WearSlotName(WearSlot(slot));
            for (size_t i = 0; i < items.size(); ++i) {
                w->Wear(WearSlot(slot), int(i));
                // Compared by object rather than by item, because a part listed by several items
                // must stay visible while any one of them is worn.
                std::set<GameObject*> mine;
                for (auto& p : items[i].parts) mine.insert(p.Get());
                for (auto& other : items)
                    for (auto& p : other.parts) {
                        if (!p) continue;
                        EXPECT_EQ(p->activeSelf(), mine.count(p.Get()) > 0) << s.name << " " << slot << " " << i;
                    }
            }
            // Items must differ from each other: parts or a material swap.
            for (size_t i = 1; i < items.size(); ++i)
                EXPECT_TRUE(!items[i].materials.empty() || items[i].parts.size() != items[0].parts.size() ||
                            (items[i].parts.empty() ? false : items[i].parts[0] != items[0].parts[0]))
                    << s.name << " " << slot << " " << i;
        }
        Destroy(m);
    }
}

} // namespace
