// The way through the game, played by the real executable headless: start-up,
// the menu walked by button names and by keyboard focus, the play-setup flow,
// the advert-locked extras (through the desktop host's countdown advert), the
// daily ladder and the wheel on faked dates, the reset, and a lesson and back.
#include <gtest/gtest.h>
#include "tests/ScriptRunner.h"
#include <algorithm>
#include <string>

namespace {

// The prefixed wait adds no snapshot, so the states in the result are numbered from 0 by the
// script's own "state" lines. The default arguments jump straight to the menu scene; passing an
// empty string instead plays the normal launch.
ScriptRun Menu(const std::string& folder, const std::string& script, const std::string& args = "--scene MainMenu") {
    // The menu wires its buttons before its first frame: a player cannot tap earlier either.
    return RunTovrinScript(folder, args, "wait 0.05\n" + script);
}

// Matches the whole name. The tests read a missing name as "cannot be pressed now". The state is
// const, so nlohmann adds nothing for an absent key: "ui" and "buttons" must already be in the
// snapshot.
bool HasButton(const nlohmann::json& s, const std::string& name) {
    auto& b = s["ui"]["buttons"];
    return std::find(b.begin(), b.end(), name) != b.end();
}

// Uses at() so that a script which stopped early throws out_of_range instead of reading past the
// vector. The reference points into the run, which must outlive it.
const nlohmann::json& M(const ScriptRun& r, size_t i) { return r.states.at(i)["menu"]; }

// With the 0.05 s prefix the snapshots fall at about 1.05 s and 3.15 s, one inside the notice and
// one after it has given way to the menu.
TEST(MenuScenario, EveryLaunchPassesTheNoticeAndReachesTheMenuWithFirstStartValues) {
    ScriptRun r = Menu("menu-start", "wait 1\nstate\nwait 2.1\nstate\n", "");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    ASSERT_EQ(r.states.size(), 2u);
    EXPECT_EQ(r.states[0]["scene"], "health");
    EXPECT_EQ(r.states[0]["shell"]["notice"], true) << "the default channel is a Chinese store: the notice shows";
    EXPECT_EQ(r.states[0]["shell"]["lang"], "zh");
    EXPECT_EQ(r.states[1]["scene"], "MainMenu");
    EXPECT_EQ(M(r, 1)["page"], "main");
    // Coins are compared as the text on show, hence the quotes, while pickedLevel is a number
    // counted from 0. The stamp counts from 1, so index 0 reads 第 01 课.
    EXPECT_EQ(M(r, 1)["coins"], "100");
    EXPECT_EQ(M(r, 1)["pickedLevel"], 0);
    EXPECT_EQ(M(r, 1)["unlockStamp"], "第 01 课");
    EXPECT_EQ(M(r, 1)["night"], false);
    EXPECT_FALSE(HasButton(r.states[1], "levelsButton")) << "alternative entries start hidden";
    EXPECT_FALSE(HasButton(r.states[1], "privacyButton"));

    // On the overseas channel there is no notice: the menu comes at once, and the shell speaks English.
    ScriptRun o = Menu("menu-overseas", "wait 0.1\nstate\n", "--channel overseas");
    ASSERT_EQ(o.exitCode, 0) << o.errors;
    EXPECT_EQ(o.states[0]["scene"], "MainMenu");
    EXPECT_EQ(o.states[0]["shell"]["lang"], "en");
}

// The pages run time, weather, mode, map, and each close button goes back one of them. Every "wait
// 3.2" sits out one countdown advert, so a locked extra clicked without that wait and still
// picked, as in snapshot 6, must have been unlocked before.
TEST(MenuScenario, PlaySetupFlowGoesBackAndNextAndExtrasUnlockOnlyAfterAWatchedAdvert) {
    ScriptRun r = Menu("menu-flow", "click levelSettingsButton\nstate\n" // 0 time page
                                    "click closeTime\nstate\n"           // 1 back on the first page: main
                                    "click levelSettingsButton\nclick timeNext\nstate\n" // 2 weather
                                    "click closeWeather\nstate\n"                        // 3 one page back: time
                                    "click nightButton\nclick adSkip\nstate\n"           // 4 skipped: still day
                                    "click nightButton\nwait 3.2\nstate\n"               // 5 watched: night
                                    "click dayButton\nclick nightButton\nstate\n"        // 6 night again, no advert
                                    "click timeNext\nclick rainyButton\nwait 3.2\nclick weatherNext\nstate\n" // 7 mode
                                    "click modeLockedCard\nwait 3.2\nstate\n" // 8 free drive picked
                                    "click modeSelect\nstate\n"               // 9 map page
                                    "click continueButton\nstate\n"); // 10 start is ignored in the flow? (hidden)
    ASSERT_EQ(r.exitCode, 2) << "the start button is hidden while the flow runs, so the last click fails";
    // The script holds eleven "state" lines but only ten snapshots come back: the failed click
    // ends the run before the last one.
    ASSERT_EQ(r.states.size(), 10u) << r.errors;
    EXPECT_EQ(M(r, 0)["page"], "timePanel");
    EXPECT_EQ(M(r, 0)["playFlow"], true);
    EXPECT_EQ(M(r, 1)["page"], "main");
    EXPECT_EQ(M(r, 1)["playFlow"], false);
    EXPECT_EQ(M(r, 2)["page"], "weatherPanel");
    EXPECT_EQ(M(r, 3)["page"], "timePanel");
    EXPECT_EQ(M(r, 4)["night"], false) << "a skipped advert leaves night locked";
    EXPECT_TRUE(HasButton(r.states[4], "nightButton"));
    EXPECT_EQ(M(r, 5)["night"], true) << "the watched advert unlocks and picks night";
    EXPECT_EQ(M(r, 6)["night"], true) << "once unlocked, night is picked without an advert";
    EXPECT_FALSE(HasButton(r.states[6], "adSkip"));
    EXPECT_EQ(M(r, 7)["page"], "modePanel");
    EXPECT_EQ(M(r, 7)["rain"], true);
    EXPECT_EQ(M(r, 7)["modeChoice"], 0) << "the stored mode starts highlighted";
    EXPECT_EQ(M(r, 8)["modeChoice"], 1);
    // Clicking a card moves only the highlight. Snapshot 8 therefore has choice 1 beside stored
    // mode 0, and snapshot 9, taken after modeSelect, has stored mode 1.
    EXPECT_EQ(M(r, 8)["mode"], 0) << "the mode is stored only by the select button";
    EXPECT_EQ(M(r, 9)["page"], "mapPanel");
    EXPECT_EQ(M(r, 9)["mode"], 1);
    // Exit code 2 alone could come from another failed click, so the error text must also name the
    // button.
    EXPECT_NE(r.errors.find("continueButton"), std::string::npos);

    // Saving the map finishes the flow on the main column with the choices kept, and starts nothing.
    ScriptRun s = Menu("menu-flow", "click levelSettingsButton\nclick timeNext\nclick weatherNext\nclick modeSelect\n"
                                    "click mapLockedCard\nwait 3.2\nclick mapSelect\nstate\n");
    // This run depends on using the same folder name as the one above. It picks neither night nor
    // a mode itself and waits for a single advert, the one for the map.
    ASSERT_EQ(s.exitCode, 0) << s.errors;
    EXPECT_EQ(M(s, 0)["page"], "main");
    EXPECT_EQ(M(s, 0)["map"], 1);
    EXPECT_EQ(M(s, 0)["night"], true) << "the first run's unlocks and choices are stored";
    EXPECT_EQ(s.states[0]["scene"], "MainMenu");
}

// Twelve snapshots: index 0 on the first date, 1 to 8 after the claims, 9 during the spin, 10
// after it and 11 on the following day.
TEST(MenuScenario, DailyLadderPaysSevenStepsThenStartsAgainAndTheWheelSpinsOncePerDay) {
    std::string script = "today 2020-01-01\nclick dailyButton\nstate\nclick dailyClose\n"; // day 0: nothing available
    // Each pass moves the faked date on by one day and closes the panel again, so the next pass
    // can click dailyButton. The snapshot comes between claim and close, which lets one state show
    // both the new coins and the missing claim button.
    for (int day = 0; day < 8; ++day)
        script += "today +1\nclick dailyButton\nclick dailyClaim\nstate\nclick dailyClose\n";
    // The first snapshot comes 0.5 s into the spin and the second 2.2 s later. The close click has
    // to follow the second wait, because the button is not there while the wheel turns.
    script += "click spinButton\nclick spinGo\nwait 0.5\nstate\nwait 2.2\nstate\nclick spinClose\n"
              "today +1\nclick spinButton\nstate\n";
    ScriptRun r = Menu("menu-rewards", script, "--scene MainMenu --seed 7");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    ASSERT_EQ(r.states.size(), 12u);
    EXPECT_FALSE(HasButton(r.states[0], "dailyClaim")) << "on day number 0 the fresh store allows no claim";
    // The eighth entry is the first step again. From 100 coins the totals run 120, 150, 190, 240,
    // 300, 380, 480 and 500.
    const int ladder[8] = {20, 30, 40, 50, 60, 80, 100, 20};
    int coins = 100;
    for (int i = 0; i < 8; ++i) {
        coins += ladder[i];
        EXPECT_EQ(M(r, size_t(i + 1))["coins"], std::to_string(coins)) << "claim " << i + 1;
        EXPECT_FALSE(HasButton(r.states[size_t(i + 1)], "dailyClaim")) << "one claim a day";
    }
    const auto& spinning = r.states[9];
    EXPECT_EQ(M(r, 9)["spinning"], true);
    EXPECT_EQ(M(r, 9)["spinNote"], "转动中...");
    EXPECT_FALSE(HasButton(spinning, "spinGo")) << "a second tap during the spin does nothing";
    EXPECT_FALSE(HasButton(spinning, "spinClose"));
    std::string note = M(r, 10)["spinNote"];
    // Skips the prefix by its size in bytes (7 in UTF-8) and lets stoi stop at the space after the
    // digits, so "获得 50 金币!" gives 50. The later comparison with the rebuilt sentence covers the
    // part stoi ignores.
    int prize = std::stoi(note.substr(std::string("获得 ").size()));
    // Any of the four prizes passes, so the test does not rest on which one the seed gives.
    EXPECT_TRUE(prize == 20 || prize == 50 || prize == 100 || prize == 250) << note;
    EXPECT_EQ(note, "获得 " + std::to_string(prize) + " 金币!");
    // The running total stands at 500 after the ladder, so a prize of 50 must show 550.
    EXPECT_EQ(M(r, 10)["coins"], std::to_string(coins + prize));
    EXPECT_FALSE(HasButton(r.states[10], "spinGo")) << "spun for today";
    EXPECT_TRUE(HasButton(r.states[11], "spinGo")) << "the next day the wheel turns again";
}

TEST(MenuScenario, CoinAdvertPaysOnceSettingsToggleAndTheResetRedrawsTheMenu) {
    ScriptRun r = Menu("menu-settings", "click coinAdButton\nclick coinAdButton\nwait 3.2\nstate\n" // 0
                                        "click settingsButton\nclick voiceButton\nstate\n"          // 1
                                        "click voiceButton\nclick controlsButton\nstate\n"          // 2
                                        "click lessonListButton\n");
    // No snapshot follows the final click on lessonListButton. Only the zero exit code shows that
    // it could be pressed from the settings page.
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    // One advert pays 50 on top of the starting 100. Had both taps been paid, this would read 200.
    EXPECT_EQ(M(r, 0)["coins"], "150") << "two quick taps request one advert";
    EXPECT_EQ(M(r, 1)["page"], "settingsPanel");
    EXPECT_FALSE(HasButton(r.states[1], "micModeButton")) << "the microphone rows cannot be pressed";
    EXPECT_EQ(M(r, 1)["settings"]["voice"], false);
    EXPECT_EQ(M(r, 2)["settings"]["voice"], true) << "a second toggle stores the first value again";
    EXPECT_EQ(M(r, 2)["settings"]["voiceLabel"], "妹妹语音:开启");
    EXPECT_EQ(M(r, 2)["settings"]["controlsLabel"], "操作按钮:隐藏");

    // A locked lesson that is picked falls back to lesson 0: pick lesson 4 while open, reset, start.
    ScriptRun l = Menu("menu-locked", "pref Tovrin.Level.3 1\nclick lessonListButton\nclick levelButton4\nstate\n"
                                      "click closeLevels\nclick settingsButton\nclick resetButton\nstate\n"
                                      "click closeSettings\nclick continueButton\nstate\nwait 0.1\nstate\n");
    // Three numberings meet here: the stored key Tovrin.Level.3 and pickedLevel count from 0,
    // while levelButton4 and the stamp count from 1. All of them mean the same lesson.
    ASSERT_EQ(l.exitCode, 0) << l.errors;
    EXPECT_EQ(M(l, 0)["pickedLevel"], 3);
    EXPECT_EQ(M(l, 0)["unlockStamp"], "第 04 课");
    EXPECT_EQ(M(l, 1)["coins"], "100") << "the reset shows the starting coins";
    EXPECT_EQ(M(l, 1)["settings"]["voiceLabel"], "妹妹语音:开启");
    EXPECT_FLOAT_EQ(M(l, 1)["settings"]["sound"].get<float>(), 0.8f);
    EXPECT_FLOAT_EQ(M(l, 1)["settings"]["music"].get<float>(), 0.6f);
    // This snapshot is taken right after the click with no wait between, so it catches the loading
    // panel. The next one, 0.1 s later, is already in the lesson scene.
    EXPECT_EQ(M(l, 2)["page"], "loading") << "the lesson starts behind the loading panel";
    EXPECT_EQ(M(l, 2)["pickedLevel"], 0) << "the now locked lesson 4 falls back to lesson 0";
    EXPECT_EQ(l.states[3]["scene"], "tovrin env");
    EXPECT_EQ(l.states[3]["lesson"]["current"], 0);
}

// Snapshots 0 to 5 stay in the menu, 6 is in the lesson and 7 is back in the menu. The script
// mixes keyboard and pad on purpose of one focus: what the arrows selected, the pad's A presses.
TEST(MenuScenario, KeyboardAndGamepadWalkTheMenuAndALessonComesBackToItWithTheNewCoins) {
    ScriptRun r =
        Menu("menu-keys", "press down\nstate\n"             // 0 first arrow: the start button
                          "press down\nstate\n"             // 1 next one down
                          "press return\nwait 0.1\nstate\n" // 2 the flow opens, focus moves inside
                          "press escape\nstate\n"           // 3 back to the main column
                          "press escape\nstate\n"           // 4 Escape on the main column asks to exit
                          "pad press b\nstate\n"            // 5 the pad's B closes it again
                          "pad press a\nwait 0.2\nstate\n"  // 6 the focus went back to the start button
                          "pref Tovrin.Coins 260\npress escape\nwait 0.1\nclick menuButton\nwait 0.5\nstate\n");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    ASSERT_EQ(r.states.size(), 8u);
    EXPECT_EQ(M(r, 0)["focus"], "continueButton");
    EXPECT_EQ(M(r, 1)["focus"], "levelSettingsButton");
    EXPECT_EQ(M(r, 2)["page"], "timePanel");
    // Any control of the time page is accepted, since the rule under test is that focus does not
    // stay on the covered main column.
    std::string inside = M(r, 2)["focus"];
    EXPECT_TRUE(inside == "dayButton" || inside == "nightButton" || inside == "closeTime" || inside == "timeNext")
        << "the focus stays inside the open page, got " << inside;
    EXPECT_EQ(M(r, 3)["page"], "main");
    EXPECT_EQ(M(r, 4)["page"], "exitPanel");
    EXPECT_EQ(M(r, 5)["page"], "main");
    // This also proves where the focus was. Had it returned to levelSettingsButton, A would have
    // opened the time page and the scene would still be MainMenu.
    EXPECT_EQ(r.states[6]["scene"], "tovrin env");
    EXPECT_EQ(r.states[7]["scene"], "MainMenu");
    // The script changes the stored coins while the lesson runs, so 260 can only appear if the
    // menu reads the store again on its return.
    EXPECT_EQ(r.states[7]["menu"]["coins"], "260") << "back from the lesson the menu shows the stored coins";
}

// Starts directly in the lesson scene; its name contains a space, hence the inner quotes in the
// arguments. The stick stays pushed over from its command until "pad stick 0 0", which is why the
// wheel can be read half a second later.
TEST(MenuScenario, AGameControllerDrivesTheLessonAndWalksItsPanels) {
    ScriptRun r = Menu("menu-pad",
                       "lesson 4\nwait 0.1\npad press a\nwait 1\nstate\n"    // 0 A: "go"
                       "pad stick 1 0\nwait 0.5\nstate\n"                    // 1 the stick steers
                       "pad stick 0 0\npad press start\npress down\nstate\n" // 2 paused, the ring on the panel
                       "pad press b\nstate\n",                               // 3 B resumes, the ring goes
                       "--scene 'tovrin env'");
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    ASSERT_EQ(r.states.size(), 4u);
    EXPECT_EQ(r.states[0]["car"]["gear"], "Forward");
    EXPECT_EQ(r.states[0]["sister"]["lastLine"], "好的,出发!");
    EXPECT_GT(r.states[1]["car"]["wheel"].get<float>(), 0.5f);
    EXPECT_EQ(r.states[2]["lesson"]["state"], "Paused");
    // The ring is brought up by the keyboard's down arrow although the pad opened the panel, so
    // both devices act on the same panel here.
    EXPECT_EQ(r.states[2]["focus"], "resumeButton") << "the first arrow on the pause panel lands on resume";
    EXPECT_EQ(r.states[3]["lesson"]["state"], "Playing");
    EXPECT_EQ(r.states[3]["focus"], "") << "while driving the arrows steer and the ring hides";
}

} // namespace
