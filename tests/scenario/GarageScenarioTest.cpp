// The garage and the wardrobe played by the real executable headless, by button
// names: browsing both lists with wrap-around, buying with too few and with
// enough coins, the advert unlock, choosing, trying clothes on and off, buying
// and the advert for clothes, the choice reaching the lesson and surviving
// a restart of the game, and the feature layer's wardrobe popup dressing her.
#include <gtest/gtest.h>
#include "tests/ScriptRunner.h"
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A fresh store for each test; later runs in the same folder are restarts of the game.
std::string Fresh(const std::string& folder) {
    const char* base = std::getenv("TOVRIN_DATA_DIR");
    std::filesystem::remove_all(std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) /
                                folder);
    return folder;
}

ScriptRun Menu(const std::string& folder, const std::string& script) {
    return RunTovrinScript(folder, "--scene MainMenu", "wait 0.05\n" + script);
}

bool HasButton(const nlohmann::json& s, const std::string& name) {
    auto& b = s["ui"]["buttons"];
    return std::find(b.begin(), b.end(), name) != b.end();
}

const nlohmann::json& G(const ScriptRun& r, size_t i) { return r.states.at(i)["menu"]["garage"]; }

TEST(GarageScenario, BrowseBuyUnlockAndChooseThenTheLessonDrivesTheChoice) {
    std::string f = Fresh("garage-cars");
    ScriptRun r = Menu(f, "pref Tovrin.Coins 150\n"
                          "click carShopButton\nstate\n" // 0 car 0
                          "click prevButton\nstate\n"    // 1 wrapped to the last car
                          "click nextButton\nclick nextButton\nclick nextButton\nclick nextButton\nstate\n" // 2 car 3
                          "click buyButton\nstate\n"                                  // 3 too few coins
                          "pref Tovrin.Coins 1000\nclick buyButton\nstate\n"          // 4 bought
                          "click nextButton\nclick unlockAdButton\nwait 3.2\nstate\n" // 5 car 4 by advert
                          "click selectButton\nstate\n"                               // 6 chosen, back in the menu
                          "click sisterShopButton\nclick nextButton\nstate\n"         // 7 sister 1, not hers
                          "click selectButton\nstate\n"                               // 8 not chosen
                          "click continueButton\nwait 1.5\nstate\n");                 // 9 the lesson
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    ASSERT_EQ(r.states.size(), 10u);
    EXPECT_EQ(G(r, 0)["open"], true);
    EXPECT_EQ(G(r, 0)["list"], "cars");
    EXPECT_EQ(G(r, 0)["buyLabel"], "已拥有");
    EXPECT_FALSE(HasButton(r.states[0], "buyButton")) << "car 0 is always owned: nothing to buy";
    EXPECT_FALSE(HasButton(r.states[0], "unlockAdButton"));
    EXPECT_EQ(G(r, 1)["browseCar"], 8) << "back from the first car shows the last";
    EXPECT_EQ(G(r, 2)["browseCar"], 3);
    EXPECT_EQ(G(r, 2)["price"], 450);
    EXPECT_NE(G(r, 2)["previewCar"], G(r, 0)["previewCar"]) << "the turntable shows the browsed car";
    EXPECT_TRUE(HasButton(r.states[2], "buyButton"));
    EXPECT_EQ(G(r, 3)["info"], "金币不足,还差 300 枚.");
    EXPECT_EQ(r.states[3]["coins"], 150) << "too few coins change nothing";
    EXPECT_EQ(G(r, 3)["owned"], false);
    EXPECT_EQ(r.states[4]["coins"], 550);
    EXPECT_EQ(G(r, 4)["owned"], true);
    EXPECT_EQ(G(r, 4)["selectedCar"], 0) << "buying does not choose";
    EXPECT_EQ(G(r, 5)["browseCar"], 4);
    EXPECT_EQ(G(r, 5)["owned"], true) << "the watched advert unlocks the car";
    EXPECT_EQ(r.states[5]["coins"], 550);
    EXPECT_EQ(r.states[6]["menu"]["page"], "main");
    EXPECT_EQ(G(r, 6)["selectedCar"], 4);
    EXPECT_EQ(G(r, 6)["previewCar"], G(r, 5)["previewCar"]) << "the menu shows the chosen car";
    EXPECT_EQ(G(r, 7)["list"], "girls");
    EXPECT_EQ(G(r, 7)["browseGirl"], 1);
    EXPECT_EQ(G(r, 7)["price"], 150);
    EXPECT_EQ(G(r, 8)["selectedGirl"], 0) << "a sister not owned is not chosen";
    EXPECT_EQ(G(r, 8)["browseGirl"], 0) << "and the garage browses back to the chosen one";
    EXPECT_EQ(r.states[9]["scene"], "tovrin env");
    EXPECT_EQ(r.states[9]["rig"]["car"], 4) << "the lesson builds the chosen car";
    EXPECT_EQ(r.states[9]["rig"]["girl"], 0);
}

TEST(GarageScenario, WardrobeTriesOnBuysAndStoresPerSisterAndSlotAcrossARestart) {
    std::string f = Fresh("garage-wear");
    ScriptRun r = Menu(f, "pref Tovrin.Coins 250\n"
                          "click sisterShopButton\nclick 服装\nstate\n" // 0 page open on dresses
                          "click Item2\nstate\n"                        // 1 tried on
                          "click wearBuy\nstate\n"                      // 2 too few coins
                          "click wearClose\nstate\n"                    // 3 try taken off
                          "pref Tovrin.Coins 1000\nclick 服装\nclick Item2\nclick wearBuy\nstate\n" // 4 bought and worn
                          "click 发型\nclick Item1\nclick wearAd\nwait 3.2\nstate\n"                // 5 hair by advert
                          "press escape\nstate\n"                                // 6 back: the page closes first
                          "click 鞋子\nclick Item3\nclick garageBack\nstate\n"); // 7 shoes tried, then left
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    ASSERT_EQ(r.states.size(), 8u);
    EXPECT_EQ(G(r, 0)["wearOpen"], true);
    EXPECT_EQ(G(r, 0)["wearTry"], 0) << "the stored item starts as the try";
    EXPECT_EQ(G(r, 0)["wearButton"], "已穿戴");
    EXPECT_EQ(G(r, 1)["wearButton"], "购买 300");
    EXPECT_TRUE(HasButton(r.states[1], "wearAd")) << "an item she does not own can be had by advert";
    EXPECT_EQ(r.states[1]["outfit"]["Dress"], 2) << "the tap puts it on the preview at once";
    EXPECT_EQ(G(r, 2)["wearTitle"], "金币不足");
    EXPECT_EQ(r.states[2]["coins"], 250);
    EXPECT_EQ(G(r, 2)["worn"]["Dress"], 0);
    EXPECT_EQ(r.states[2]["outfit"]["Dress"], 2) << "the try stays on after a failed purchase";
    EXPECT_EQ(G(r, 3)["wearOpen"], false);
    EXPECT_EQ(r.states[3]["outfit"]["Dress"], 0) << "closing the page puts the stored dress back";
    EXPECT_EQ(r.states[4]["coins"], 700);
    EXPECT_EQ(G(r, 4)["worn"]["Dress"], 2);
    EXPECT_EQ(G(r, 4)["wearButton"], "已穿戴");
    EXPECT_EQ(G(r, 5)["worn"]["Hair"], 1);
    EXPECT_EQ(r.states[5]["coins"], 700) << "the advert item costs nothing";
    EXPECT_EQ(r.states[6]["menu"]["page"], "garage");
    EXPECT_EQ(G(r, 6)["wearOpen"], false);
    EXPECT_EQ(r.states[7]["menu"]["page"], "main");
    EXPECT_EQ(G(r, 7)["worn"]["Shoes"], 0);
    EXPECT_EQ(r.states[7]["outfit"]["Shoes"], 0) << "leaving the garage takes the shoes only tried off";
    EXPECT_EQ(r.states[7]["outfit"]["Dress"], 2);

    // A restart: the menu's sister wears what was stored; another sister keeps her own;
    // the lesson dresses her the same way.
    ScriptRun s = Menu(f, "state\n"
                          "click sisterShopButton\nclick nextButton\nclick buyButton\nstate\n"
                          "click prevButton\nclick selectButton\nclick continueButton\nwait 1.5\nstate\n");
    ASSERT_EQ(s.exitCode, 0) << s.errors;
    ASSERT_EQ(s.states.size(), 3u);
    EXPECT_EQ(s.states[0]["outfit"]["Dress"], 2);
    EXPECT_EQ(s.states[0]["outfit"]["Hair"], 1);
    EXPECT_EQ(G(s, 1)["browseGirl"], 1);
    EXPECT_EQ(G(s, 1)["worn"]["Dress"], 0) << "worn items are stored per sister";
    EXPECT_EQ(s.states[1]["outfit"]["Dress"], 0);
    EXPECT_EQ(s.states[2]["scene"], "tovrin env");
    EXPECT_EQ(s.states[2]["outfit"]["Dress"], 2);
    EXPECT_EQ(s.states[2]["outfit"]["Hair"], 1);
}

TEST(GarageScenario, WardrobePopupShowsHerInTheStoredOutfitAndWearsWhatIsPressed) {
    std::string f = Fresh("garage-popup");
    ScriptRun r = Menu(f, "pref Tovrin.Coins 1000\n"
                          "click sisterShopButton\nclick 服装\nclick Item2\nclick wearBuy\nclick garageBack\n"
                          "popup wardrobe\nstate\n" // 0 dress 2 stored: the popup's sister wears it
                          "click 1\nstate\n"        // 1 her own dress, owned: worn at once, nothing paid
                          "click ✓ 1\nstate\n");    // 2 pressing the worn one again changes nothing
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    ASSERT_EQ(r.states.size(), 3u);
    const auto& p0 = r.states[0]["popup"];
    EXPECT_EQ(p0["open"], "姐妹衣橱 - " + G(r, 0)["name"].get<std::string>()) << "her name as the garage shows it";
    EXPECT_EQ(p0["girl"], G(r, 0)["girl"]) << "her choices stay under her stored name";
    EXPECT_EQ(p0["wearing"]["Dress"], 2);
    EXPECT_EQ(p0["wearing"]["Hair"], 0);
    EXPECT_TRUE(HasButton(r.states[0], "✓ 3")) << "the stored dress is ticked";
    EXPECT_EQ(r.states[0]["coins"], 700);
    EXPECT_EQ(r.states[1]["popup"]["wearing"]["Dress"], 0);
    EXPECT_EQ(G(r, 1)["worn"]["Dress"], 0) << "stored as worn";
    EXPECT_EQ(r.states[1]["outfit"]["Dress"], 0) << "and the menu's sister wears it too";
    EXPECT_EQ(r.states[1]["coins"], 700);
    EXPECT_TRUE(HasButton(r.states[1], "3")) << "the bought dress stays hers, now without a price";
    EXPECT_EQ(r.states[2]["popup"]["wearing"]["Dress"], 0);
    EXPECT_EQ(r.states[2]["coins"], 700);
}

// The lesson's pause panel offers the popup: by mouse, then by keys alone (the arrows
// walk the focus ring to it and through her items); she is dressed in the car at once,
// and the popup goes when the lesson resumes.
TEST(GarageScenario, PausePanelOffersTheWardrobePopupByMouseAndByKeysAndDressesHerInTheCar) {
    std::string f = Fresh("garage-pause-popup");
    ScriptRun r = RunTovrinScript(f, "--scene 'tovrin env'",
                                  "pref Tovrin.Wear.Sofia.Dress.2 1\npref Tovrin.Wear.Sofia.Hair.1 1\nwait 1\n"
                                  "press escape\nwait 0.1\nstate\n"         // 0 paused: the button is there
                                  "click wardrobeButton\nwait 0.1\nstate\n" // 1 the popup over the pause panel
                                  "click 3\nstate\n"                        // 2 her third dress, owned: worn
                                  "click 关闭\nwait 0.1\n"
                                  "press down\npress down\npress down\npress down\npress right\nstate\n" // 3
                                  "press return\nwait 0.1\nstate\n"              // 4 opened by keys
                                  "press down\npress down\npress right\nstate\n" // 5 two rows down: the hair
                                  "press return\nstate\n"                        // 6 worn by keys
                                  "press escape\nwait 0.1\nstate\n");            // 7 resumed: the popup is gone
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    ASSERT_EQ(r.states.size(), 8u);
    EXPECT_EQ(r.states[0]["lesson"]["state"], "Paused");
    EXPECT_TRUE(HasButton(r.states[0], "wardrobeButton"));
    EXPECT_EQ(r.states[0]["popup"]["open"], "");
    EXPECT_EQ(r.states[1]["popup"]["open"], "姐妹衣橱 - 索菲娅");
    EXPECT_TRUE(HasButton(r.states[1], "3")) << "its buttons work while the lesson stands paused";
    EXPECT_EQ(r.states[2]["popup"]["wearing"]["Dress"], 2);
    EXPECT_EQ(r.states[2]["outfit"]["Dress"], 2) << "the sister in the car is dressed at once";
    EXPECT_EQ(r.states[3]["popup"]["open"], "");
    EXPECT_EQ(r.states[3]["focus"], "wardrobeButton");
    EXPECT_EQ(r.states[4]["popup"]["open"], "姐妹衣橱 - 索菲娅");
    EXPECT_EQ(r.states[4]["focus"], "1") << "the focus starts on her first dress";
    EXPECT_EQ(r.states[5]["focus"], "2");
    EXPECT_EQ(r.states[6]["outfit"]["Hair"], 1);
    EXPECT_EQ(r.states[6]["outfit"]["Dress"], 2);
    EXPECT_EQ(r.states[7]["lesson"]["state"], "Playing");
    EXPECT_EQ(r.states[7]["popup"]["open"], "");
    EXPECT_EQ(r.states[7]["outfit"]["Hair"], 1) << "what she wears stays on";
}

} // namespace
