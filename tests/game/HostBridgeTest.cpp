/*
 * Checks the game's side of its link with the host, using the answers it gives itself on desktop.
 * An advert request runs its callback before returning, and a later success message goes to the
 * newest callback only. Panels bound to a number announce it through the log, which is where the
 * tests count it.
 */
#include "tests/TestSupport.h"
#include "game/shell/Constant.h"
#include "game/shell/WindowStateReporter.h"

using namespace eng;
using namespace Tovrin;

namespace {
// Compares the whole line, so 4 does not also match 40. The count is a running total.
int ReportsOf(int n) {
    int count = 0;
    for (auto& e : Log::Captured())
        if (e.text == "changeState " + std::to_string(n)) ++count;
    return count;
}
} // namespace

TEST_F(EngineTest, RewardedAdvertIsGrantedLocallyAndOnlyTheLatestRequestCounts) {
    Constant* c = Constant::Ensure();
    ASSERT_EQ(Constant::instance, c);
    int first = 0, second = 0;
    c->openVideo([&] { ++first; });
    EXPECT_EQ(first, 1) << "off Android the advert counts as watched before openVideo returns";
    c->openVideo([&] { ++second; });
    // A late host message only reaches the most recent request.
    FindObjectOfType<RewardNode>(true)->RewardSuccess();
    EXPECT_EQ(first, 1);
    // Once from openVideo itself and once from the late message.
    EXPECT_EQ(second, 2);

    // Local answers: desktop keeps the defaults, test mode answers fixed values.
    EXPECT_EQ(c->getChannel(), "xiaomi");
    EXPECT_EQ(c->getAge(), 8);
    c->isAutoPipeline = false;
    c->isTest = true;
    EXPECT_EQ(c->getChannel(), "none");
    EXPECT_EQ(c->getAge(), 18);
    EXPECT_FALSE(c->getReward());
}

TEST_F(EngineTest, PanelReportsItsNumberEachTimeItComesOnScreen) {
    Constant::Ensure();
    GameObject* hidden = GameObject::Create("pause");
    hidden->SetActive(false);
    // Bound while inactive, so the first report has to come from the activation below.
    WindowStateReporter::Bind(hidden, 4);
    EXPECT_EQ(ReportsOf(4), 0) << "a hidden panel reports when first shown, not when bound";
    hidden->SetActive(true);
    EXPECT_EQ(ReportsOf(4), 1);
    Frame();
    EXPECT_EQ(ReportsOf(4), 1) << "one report per showing";
    hidden->SetActive(false);
    hidden->SetActive(true);
    EXPECT_EQ(ReportsOf(4), 2);

    GameObject* shown = GameObject::Create("complete");
    WindowStateReporter::Bind(shown, 3);
    EXPECT_EQ(ReportsOf(3), 1) << "a visible panel reports at once";
}
