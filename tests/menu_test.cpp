// The main menu over the board and the pause that the back key opens and closes.
#include <algorithm>

#include "backends/headless/Headless.h"
#include "game_fixture.h"
#include "menus/MainMenuController.h"
#include "platform/ui.h"

namespace tp::testing {
namespace {

// Each helper asks the runner for its game anew and keeps no pointer, so the answers stay right
// after a script's "reload".
class Menu : public GameTest {
 protected:
  bool Shown(std::string_view name) { return runner.game()->scene().Find(name) != nullptr; }
  float TimeScale() { return runner.game()->scene().time.timeScale; }
  std::string T(std::string_view name) {
    std::string out = "<none>";
    runner.game()->scene().ForEachObject([&](GameObject& o) {
      if (o.name() == name)
        if (auto* t = o.GetComponent<Text>()) out = t->text;
    });
    return out;
  }
};

// Level 1 is just below the limit, 2 is on it and 7 is well past it. Each level gets its own store
// and runner, so no count carries over to the next.
TEST(MainMenu, StartAsksForTheStartupInterstitialFromLevelTwoOnEveryPress) {
  for (int level : {1, 2, 7}) {
    SCOPED_TRACE(level);
    MemoryPreferenceStore prefs;
    std::ostringstream out;
    ScriptRunner r(prefs, 1, out);
    ASSERT_TRUE(RunAll(r, {"pref levelId " + std::to_string(level), "menu", "start", "step 0.1"}));
    ASSERT_NE(r.game()->scene().Find("MainMenu"), nullptr);
    // Empties the call log, so the counts below cover only the three taps and nothing logged by
    // the start.
    r.game()->calls().Take();
    // Home has to come between the two presses of Start, because the first press takes the menu
    // away. From level 2 on, this gives two interstitials, one for each Start, while all three
    // taps make the click sound.
    ASSERT_TRUE(RunAll(r, {"tap StartButtonClick", "tap HomeButtonClick", "tap StartButtonClick"}));
    EXPECT_EQ(r.game()->scene().Find("MainMenu"), nullptr);
    const auto events = r.game()->calls().Take();
    EXPECT_EQ(std::count(events.begin(), events.end(), "ads:interstitial:Startup"),
              level >= 2 ? 2 : 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "sound:ButtonClickedSoundPlay"), 3);
  }
}

TEST_F(Menu, ScriptsStartOnTheBoardAndMenuFirstOpensAsTheGameDoes) {
  Run({"start"});
  EXPECT_NE(runner.StateJson().find("\"mainMenu\":false"), std::string::npos);
  EXPECT_FALSE(runner.RunLine("menu")) << "too late once started";

  // A second runner is needed here: "menu" is accepted only before "start", and the fixture's
  // runner has already started.
  MemoryPreferenceStore prefs2;
  std::ostringstream out2;
  ScriptRunner opened(prefs2, 1, out2);
  ASSERT_TRUE(RunAll(opened, {"menu", "start"}));
  EXPECT_NE(opened.StateJson().find("\"mainMenu\":true"), std::string::npos);
  ASSERT_TRUE(RunAll(opened, {"tap StartButtonClick"}));
  EXPECT_NE(opened.StateJson().find("\"mainMenu\":false"), std::string::npos);
}

TEST_F(Menu, TheHomeButtonCoversThePlayAndLeavesItAsItWas) {
  Run({"pref bestCount 10", "start", "shoot 2", "step 0.1", "tap HomeButtonClick"});
  EXPECT_TRUE(Shown("MainMenu"));
  EXPECT_FALSE(runner.RunLine("tap RestartGame")) << "the menu covers the board's controls";
  const auto before = Cols();
  // This shot is made while the menu is up and must make no sound. The count of 1 below is the
  // shot fired before Home was tapped.
  Run({"shoot 0", "settle"});
  EXPECT_EQ(Count(Events(), "sound:ShootPlay"), 1) << "only the shot before the menu";
  Run({"tap StartButtonClick", "shoot 0", "settle"});
  // The count is 1 again and not 2, so the test relies on Events() giving only what was logged
  // since the previous call.
  EXPECT_EQ(Count(Events(), "sound:ShootPlay"), 1) << "the board takes shots again";
  EXPECT_NE(Cols(), before);
}

TEST_F(Menu, TheBackKeyPausesAndResumesAndGameTimeStandsStillMeanwhile) {
  Run({"start", "back"});
  EXPECT_TRUE(Shown("PauseMenu"));
  EXPECT_EQ(TimeScale(), 0.f);
  EXPECT_TRUE(FailMenu::GameIsPaused);
  // The score's count-up stands still while paused.
  Data().AddResultCount(64);
  // Two seconds would be ample if game time ran, since after the resume below a single second
  // takes the label to 64.
  Run({"step 2"});
  EXPECT_NE(T("ResultCount"), "64");
  // Nothing on the panel resumes: a press on it is taken by the panel.
  Run({"press 0 0", "release", "step 0.5"});
  EXPECT_TRUE(Shown("PauseMenu"));
  Run({"back", "step 1"});
  EXPECT_FALSE(Shown("PauseMenu"));
  EXPECT_EQ(TimeScale(), 1.f);
  EXPECT_FALSE(FailMenu::GameIsPaused);
  EXPECT_EQ(T("ResultCount"), "64");
}

TEST_F(Menu, TheBackKeyPausesOverTheMainMenuToo) {
  Run({"menu", "start", "step 0.1"});
  ASSERT_TRUE(Shown("MainMenu"));
  Run({"back"});
  EXPECT_TRUE(Shown("PauseMenu"));
  EXPECT_TRUE(Shown("MainMenu")) << "the pause leaves the menu where it was";
  EXPECT_EQ(TimeScale(), 0.f);
  EXPECT_TRUE(FailMenu::GameIsPaused);
  // RunLine returns false when a tap cannot be carried out. The same tap goes through further
  // down, once the pause has closed, which shows that the panel was what blocked it.
  EXPECT_FALSE(runner.RunLine("tap StartButtonClick")) << "the pause panel covers Play";
  Run({"back", "step 0.1"});
  EXPECT_FALSE(Shown("PauseMenu"));
  EXPECT_EQ(TimeScale(), 1.f);
  EXPECT_FALSE(FailMenu::GameIsPaused);
  EXPECT_TRUE(Shown("MainMenu"));
  Run({"tap StartButtonClick"});
  EXPECT_FALSE(Shown("MainMenu"));
}

TEST_F(Menu, BackKeysBetweenTwoFramesAreEachSeen) {
  Run({"start"});
  // The keys go straight to the scene, with no script step between them, so all three are waiting
  // when the next frame runs.
  runner.game()->scene().BackKey();
  runner.game()->scene().BackKey();
  runner.game()->scene().BackKey();
  Run({"step 0.1"});
  EXPECT_TRUE(Shown("PauseMenu")) << "three presses: paused, played on, paused";
  EXPECT_EQ(TimeScale(), 0.f);
  // An even number tells the two behaviours apart. If presses between frames were merged into one,
  // the three above would still end paused, but these two would act as a single press and resume
  // the game.
  runner.game()->scene().BackKey();
  runner.game()->scene().BackKey();
  Run({"step 0.1"});
  EXPECT_TRUE(Shown("PauseMenu")) << "two more: back where it was";
}

TEST_F(Menu, AReloadedGameRunsWhateverThePauseOfTheOneBefore) {
  Run({"start", "back", "reload"});
  EXPECT_FALSE(Shown("PauseMenu"));
  EXPECT_EQ(TimeScale(), 1.f);
  // If the old game's paused state had carried over, this press would resume instead of pausing,
  // and no panel would appear.
  Run({"back"});
  EXPECT_TRUE(Shown("PauseMenu")) << "the first back key of the new game pauses it";
}

// The hint names the key the player has: the platform says which, the game only words it.
TEST(PauseHint, NamesTheBackKeyOfThePlatformItRunsOn) {
  struct Case {
    const char* key;  // what the platform calls its back key; null: what the runner sets
    const char* hint;
  } cases[] = {
      {nullptr, "Press Esc to play on"},
      {"back", "Press back to play on"},
      {"", "Press back to play on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key ? c.key : "(the runner's)");
    MemoryPreferenceStore prefs;
    std::ostringstream out;
    ScriptRunner r(prefs, 1, out);
    ASSERT_TRUE(RunAll(r, {"start", "back"}));
    // Looks the hint up at each call, since the reload below starts a new game and an object found
    // earlier would belong to the old one.
    auto hint = [&] {
      const GameObject* o = r.game()->scene().Find("PauseHint");
      return o ? o->GetComponent<Text>()->text : std::string("<no hint shown>");
    };
    if (!c.key) {
      EXPECT_EQ(hint(), c.hint);
      // A reload is a new start of the app: the same key again.
      ASSERT_TRUE(RunAll(r, {"reload", "back"}));
      EXPECT_EQ(hint(), c.hint);
      continue;
    }
    // Another platform's game, as the page makes it: its key is set before the first frame.
    Game g(prefs, 2);
    g.scene().services.backKeyName = c.key;
    HeadlessBackend backend(g.scene());
    g.Start();
    g.scene().BackKey();
    // The press is followed by one frame, so the pause has opened by the time its hint is looked
    // up.
    backend.Frame();
    const GameObject* o = g.scene().Find("PauseHint");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetComponent<Text>()->text, c.hint);
  }
}

}  // namespace
}  // namespace tp::testing

namespace tp::testing {
namespace {

TEST(MainMenuToggles, EachSwitchStoresItsStateAndShowsItOnItsButton) {
  // One row ties together the four names of a switch: the handler that "tap" calls, the preference
  // it writes, the object whose icon changes and the key in the runner's state.
  struct Case {
    const char* handler;
    const char* key;
    const char* button;
    const char* state;  // the runner's state key
  } cases[] = {{"SoundChangeStatus", "soundParam", "SoundToggle", "sound"},
               {"MusicChangeStatus", "musicParam", "MusicToggle", "music"},
               {"VibroChangeStatus", "vibroParam", "VibrationToggle", "vibration"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handler);
    MemoryPreferenceStore prefs;
    std::ostringstream out;
    ScriptRunner r(prefs, 1, out);
    ASSERT_TRUE(RunAll(r, {"menu", "start", "step 0.1"}));
    const auto shows = [&](bool on) {
      return r.StateJson().find("\"" + std::string(c.state) + "\":" + (on ? "true" : "false")) !=
             std::string::npos;
    };
    // The store is still empty here, so this is the default: a switch that was never set is on.
    EXPECT_TRUE(shows(true));
    auto icon = [&] {
      GameObject* b = r.game()->scene().Find(c.button);
      return b ? b->FindChild("Icon")->GetComponent<Image>()->sprite : kNoSprite;
    };
    const SpriteId on = icon();
    // Without this check a missing button would give kNoSprite both here and at the end, and the
    // last comparison would pass.
    EXPECT_NE(on, kNoSprite);
    ASSERT_TRUE(RunAll(r, {std::string("tap ") + c.handler}));
    // The fallback of -1 is neither of the stored values, so a key that was never written cannot
    // pass for off or on.
    EXPECT_EQ(prefs.GetInt(c.key, -1), 0);
    EXPECT_TRUE(shows(false));
    EXPECT_NE(icon(), on) << "the button shows the switch off";
    ASSERT_TRUE(RunAll(r, {std::string("tap ") + c.handler}));
    EXPECT_EQ(prefs.GetInt(c.key, -1), 1);
    EXPECT_EQ(icon(), on);
  }
}

// The values 2 and -1 show that the switch tests for exactly 1 and not for any non-zero number.
TEST(MainMenuToggles, OnlyAStoredOneIsOn) {
  // What the store holds for a switch, and whether the game plays with it on. Missing and
  // mistyped values read as the store's default, which is on.
  const struct {
    // The inner quotes are part of the script line and make the value a text. That is why "0" in
    // quotes still plays with the switch on: it has the wrong type, so the default is used.
    const char* stored;  // the pref line's value, or null for none
    bool on;
  } values[] = {{"1", true},     {"0", false},    {"2", false},   {"-1", false},
                {nullptr, true}, {"\"1\"", true}, {"\"0\"", true}};
  const struct {
    const char* key;
    const char* state;
  } switches[] = {{"soundParam", "sound"}, {"musicParam", "music"}, {"vibroParam", "vibration"}};
  for (const auto& sw : switches) {
    for (const auto& v : values) {
      SCOPED_TRACE(std::string(sw.key) + " " + (v.stored ? v.stored : "(none)"));
      MemoryPreferenceStore prefs;
      std::ostringstream out;
      ScriptRunner r(prefs, 1, out);
      if (v.stored) {
        // The value is stored before "start", so the game finds it there when it comes up.
        ASSERT_TRUE(RunAll(r, {std::string("pref ") + sw.key + " " + v.stored}));
      }
      ASSERT_TRUE(RunAll(r, {"start"}));
      // For soundParam stored as 2, for example, the state must contain "sound":false.
      const std::string want = "\"" + std::string(sw.state) + "\":" + (v.on ? "true" : "false");
      EXPECT_NE(r.StateJson().find(want), std::string::npos) << r.StateJson();
    }
  }
}

}  // namespace
}  // namespace tp::testing
