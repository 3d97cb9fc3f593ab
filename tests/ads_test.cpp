// The ad placements and our ad clients: rewarded videos pay once, at the right event and only
// for the video the game asked for; the three video buttons follow availability; every
// interstitial request asks for a load; the video overlay covers the board while a video
// shows and never outstays it; the simulated client keeps its times in real seconds.
#include "platform/ads.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "platform/config.h"
#include "platform/ui.h"
#include "services/AdPlacements.h"

namespace tp::testing {
namespace {

// Six balls in every column, bottoms 0, 1, 2, 3, 0: a shooter ball of 4 has nowhere to go.
const std::string kFullBoard = "5;6;5;6;5;0;|5;6;5;6;5;1;|5;6;5;6;5;2;|5;6;5;6;5;3;|5;6;5;6;5;0;|";
// kFullBoard after a continue: each column of six loses its last two balls and keeps the first
// four. A column cut twice would hold two, so comparing with this also proves that the continue
// ran once.
const Columns kTrimmed{{5, 6, 5, 6}, {5, 6, 5, 6}, {5, 6, 5, 6}, {5, 6, 5, 6}, {5, 6, 5, 6}};

// The reward's name and amount are fixed; only the placement varies. It is taken as given, so the
// tests can also send rewards for a wrong, misspelt or empty placement.
AdEvent Reward(const std::string& placement) {
  return AdEvent::Placement(AdEvent::Kind::RewardedRewarded, {placement, "Virtual Item", 1});
}

// Drives the runner's scripted client. Its videos move only when a test says so, by a runner line
// such as "ad watch" or by a raw event posted to the client, so each order of events can be played
// exactly.
class Ads : public GameTest {
 protected:
  // Asks the runner each time instead of keeping a reference, so after a reload it names the new
  // game's scene.
  Scene& S() { return runner.game()->scene(); }
  ShowRewardedVideoScript& Rewarded() {
    return *S().Find("AdsManager")->GetComponent<ShowRewardedVideoScript>();
  }
  ScriptedAdClient& Client() { return runner.ads(); }
  // One step at 60 frames a second. A posted event waits for the next frame, so a test posts,
  // steps, and only then looks at the result.
  void Frame() { runner.StepSeconds(1.0 / 60.0); }
  // Starts on the full board with a shooter ball that fits no column, so the round is lost as soon
  // as it settles. The player has no coins, so a continue seen later was not bought.
  void Lose() {
    Run({"pref CoinCount 0", "pref currentLevelData \"" + kFullBoard + "\"",
         "pref currentBallValue 4", "start", "settle"});
    // A failed ASSERT in a helper returns from the helper only; the test that called it goes on.
    ASSERT_TRUE(Board().LossPanelShown());
  }
  // With no hammers left, the press on PowerUpSelect opens the hammer shop instead of picking one
  // up.
  void OpenShopWithoutHammers() {
    Run({"pref bestCount 10", "pref HummerCount 0", "pref currentLevelData \"1;|0;||3;|4;|\"",
         "pref currentBallValue 3", "start", "settle", "tap PowerUpSelect", "settle"});
    ASSERT_NE(S().Find("HummerBankMenu"), nullptr);
  }
  // The overlay is over everything: a press on the board or on the loss panel's new game
  // reaches nothing of the game (a press on an image without a handler is swallowed).
  bool OverlayTakesPresses() {
    // With no overlay the answer is false, so a caller that expects the presses to be taken also
    // learns that the overlay is up.
    GameObject* overlay = Client().Overlay();
    if (!overlay) return false;
    std::vector<Vec2> at = {runner.backend()->WorldToScreen({0, -2})};
    if (GameObject* giveUp = S().Find("GiveUpButton"))
      at.push_back(giveUp->GetComponent<RectTransform>()->ScreenRect().Center());
    // Climbs from the object hit to the overlay or to the root. The loop ends with null both when
    // nothing was hit and when the hit lies outside the overlay, so the target is asked for again:
    // only the second case is a failure.
    for (Vec2 p : at) {
      GameObject* hit = S().PointerTargetAt(p);
      while (hit && hit != overlay) hit = hit->Parent();
      if (S().PointerTargetAt(p) && hit != overlay) return false;
    }
    return true;
  }
  bool InputOpen() {
    // Searches the state's text as the runner prints it, so the spelling here, with no space after
    // the colon, must match that output.
    const std::string s = runner.StateJson();
    return s.find("\"inputOpen\":true") != std::string::npos;
  }
};

// The reward is posted alone, without the close that "ad watch" would bring with it. That holds
// the video open between the two events and shows that the board is cut at the first of them.
TEST_F(Ads, TheContinueVideoPaysAtItsRewardBeforeTheClose) {
  Lose();
  Run({"ad available true", "tap ShowRewardedVideoGameOverButtonClicked"});
  ASSERT_EQ(Client().Showing(), "Game_Over");
  EXPECT_TRUE(OverlayTakesPresses());
  // The show has used up the offered video, so availability is already false while it plays.
  EXPECT_NE(runner.StateJson().find("\"ad\":{\"available\":false,\"showing\":\"Game_Over\"}"),
            std::string::npos);
  Client().Post(Reward("Game_Over"));
  Frame();
  EXPECT_EQ(Cols(), kTrimmed) << "continued at the reward, with the video still up";
  EXPECT_TRUE(Client().Showing());
  EXPECT_EQ(Count(Events(), "ads:reward:Game_Over"), 1);
  Run({"ad close", "settle"});
  EXPECT_EQ(Client().Overlay(), nullptr);
  EXPECT_FALSE(Board().LossPanelShown());
  EXPECT_TRUE(InputOpen());
  EXPECT_EQ(Data().GetCoinCount(), 0) << "a video continue costs no coins";
  // The saved board is the cut one too, four balls a column, not the board that was lost.
  EXPECT_EQ(prefs.GetString("currentLevelData", ""),
            "5;6;5;6;|5;6;5;6;|5;6;5;6;|5;6;5;6;|5;6;5;6;|");
}

TEST_F(Ads, TheRunnersAdLinesTakeOnlyTheirOwnWords) {
  EXPECT_FALSE(runner.RunLine("ad watch")) << "not before start";
  Run({"start"});
  // Each line has a word missing, a wrong word or one too many. "ad available true false" must be
  // refused whole, not read as true with a word left over; the check after the loop shows that
  // none of them changed the availability.
  for (const char* line : {"ad", "ad available", "ad available yes", "ad available true false",
                           "ad watch now", "ad show", "ad close 1"}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(runner.RunLine(line));
    EXPECT_NE(runner.Error().find("ad takes"), std::string::npos) << runner.Error();
  }
  EXPECT_FALSE(Client().Available());
  Run({"ad available true", "state"});
  EXPECT_NE(out.str().find("\"ad\":{\"available\":true,\"showing\":null}"), std::string::npos);
}

TEST_F(Ads, WhileAVideoShowsTheGameUnderItTakesNoPress) {
  Lose();
  Run({"ad available true", "tap ShowRewardedVideoGameOverButtonClicked"});
  // RunLine is called directly because the tap is meant to fail; its error must say that the
  // button is covered, not that it is missing.
  EXPECT_FALSE(runner.RunLine("tap LooseGame"));
  EXPECT_NE(runner.Error().find("covered"), std::string::npos) << runner.Error();
  EXPECT_TRUE(Board().LossPanelShown());
  // The overlay's own close button ends the video early: the close alone.
  Run({"tap AdVideoClose", "settle"});
  EXPECT_FALSE(Client().Showing());
  EXPECT_EQ(Client().Overlay(), nullptr);
  // Still six balls: the early close has continued nothing, and the loss panel below waits for a
  // choice as before.
  EXPECT_EQ(Cols()[0].size(), 6u);
  EXPECT_TRUE(Board().LossPanelShown());
  Run({"tap LooseGame", "settle"});
  EXPECT_TRUE(InputOpen());
}

// Each step is a runner line, or a raw event of the client: "reward:P" (a reward for P),
// "closed" (a close with no video shown).
struct Order {
  const char* name;
  std::vector<std::string> steps;
  // Whether exactly one Game_Over reward is paid; the first column then holds 4 balls, otherwise
  // it keeps its 6.
  bool continued;
  // Zero in all the cases, also where a Powerup_Hammer reward arrives: a reward for a video the
  // game did not ask for must give no hammer.
  int hammersAfter;
};

class EventOrders : public Ads {
 protected:
  void Play(const std::vector<std::string>& steps) {
    for (const std::string& step : steps) {
      if (step.starts_with("reward:")) {
        Client().Post(Reward(step.substr(7)));
        Frame();
      } else if (step == "closed") {
        Client().Post(AdEvent::Of(AdEvent::Kind::RewardedClosed));
        Frame();
      } else {
        Run({step});
      }
    }
    Run({"settle"});
  }
};

// The orders mix true runs with late, doubled and foreign events. In "two rewards, then the close"
// the first reward cuts the board and the second must find nothing to pay: one entry in the call
// log, four balls in the column. In "closed early, then a late reward" the close has already ended
// the wait, so the reward pays nothing and all six stay.
TEST_F(EventOrders, TheContinueVideoPaysOnceAndNeverLeavesTheBoardBlocked) {
  const Order orders[] = {
      {"played to its end", {"ad watch"}, true, 0},
      {"closed early", {"ad close"}, false, 0},
      {"closed early, then a late reward", {"ad close", "reward:Game_Over"}, false, 0},
      {"closed early, then a late watch", {"ad close", "ad watch"}, false, 0},
      {"played twice over", {"ad watch", "ad watch"}, true, 0},
      {"two rewards, then the close",
       {"reward:Game_Over", "reward:Game_Over", "ad close"},
       true,
       0},
      {"two closes", {"ad watch", "closed", "closed"}, true, 0},
      {"availability flapping during the show",
       {"ad available false", "ad available true", "ad available false", "ad watch"},
       true,
       0},
      {"a reward for another placement", {"reward:Powerup_Hammer", "ad close"}, false, 0},
      {"a reward for an unknown placement, then the real one",
       {"reward:game_over", "reward:", "ad watch"},
       true,
       0},
  };
  for (const Order& o : orders) {
    SCOPED_TRACE(o.name);
    // Each case has its own store and runner, so no saved board, coin, hammer or logged call
    // carries over from the case before.
    MemoryPreferenceStore store;
    std::ostringstream out;
    ScriptRunner r(store, 1, out);
    ASSERT_TRUE(RunAll(
        r, {"pref CoinCount 0", "pref HummerCount 0",
            "pref currentLevelData \"" + kFullBoard + "\"", "pref currentBallValue 4", "start",
            "settle", "ad available true", "tap ShowRewardedVideoGameOverButtonClicked"}));
    ASSERT_TRUE(r.ads().Showing());
    for (const std::string& step : o.steps) {
      // The prefix is seven characters long, so substr(7) leaves the placement; the step "reward:"
      // alone gives an empty one. A runner line must be accepted even when no video shows, as in
      // the second "ad watch" of "played twice over".
      if (step.starts_with("reward:"))
        r.ads().Post(Reward(step.substr(7)));
      else if (step == "closed")
        r.ads().Post(AdEvent::Of(AdEvent::Kind::RewardedClosed));
      else
        ASSERT_TRUE(r.RunLine(step)) << step << ": " << r.Error();
      // A frame after each step delivers its events before the next step is played; without it a
      // reward and a close posted one after the other would reach the game together.
      r.StepSeconds(1.0 / 60.0);
    }
    ASSERT_TRUE(r.RunLine("settle"));
    const auto events = r.game()->calls().Take();
    EXPECT_EQ(std::count(events.begin(), events.end(), "ads:reward:Game_Over"),
              o.continued ? 1 : 0);
    EXPECT_EQ(r.game()->data()->GetHummerCount(), o.hammersAfter);
    EXPECT_EQ(r.game()->board()->balls[0].size(), o.continued ? 4u : 6u);
    EXPECT_EQ(r.ads().Overlay(), nullptr) << "the overlay is gone";
    EXPECT_FALSE(r.ads().Showing());
    // Not blocked: a continued round takes shots; a round not continued still offers its
    // panel, whose new game opens the board.
    if (!o.continued) {
      EXPECT_TRUE(r.game()->board()->LossPanelShown());
      ASSERT_TRUE(RunAll(r, {"tap LooseGame", "settle"}));
    }
    EXPECT_NE(r.StateJson().find("\"inputOpen\":true"), std::string::npos);
  }
}

TEST_F(Ads, AContinueRewardPaysNothingWhenNoRoundAwaitsIt) {
  // A round that plays on: nothing to continue, nothing cut.
  StartWith("1;2;|0;||3;|4;|", 3);
  Run({"settle", "ad available true"});
  const Columns before = Cols();
  // The handler is called directly: with the round still going on the loss panel is not open, so
  // there is no button to tap.
  Rewarded().ShowRewardedVideoGameOverButtonClicked();
  ASSERT_EQ(Client().Showing(), "Game_Over");
  Run({"ad watch", "settle"});
  EXPECT_EQ(Cols(), before);
  EXPECT_EQ(Count(Events(), "ads:reward:Game_Over"), 0);
  EXPECT_TRUE(InputOpen());
}

TEST_F(Ads, AContinueRewardPaysNothingWhileThePanelClosesAfterAPaidContinue) {
  // The sum is set so that the payment shows: the continue takes 250 of the 300 coins and leaves
  // 50. The video's reward comes after it and must neither cut the board again nor touch the
  // coins.
  Run({"pref CoinCount 300", "pref currentLevelData \"" + kFullBoard + "\"",
       "pref currentBallValue 4", "start", "settle", "ad available true",
       "tap ShowRewardedVideoGameOverButtonClicked"});
  Board().ByContinue();  // the coins' continue, come first by some other road
  // No settle stands between the paid continue and the reward, so the reward arrives while the
  // panel is still closing.
  Run({"ad watch", "settle"});
  EXPECT_EQ(Count(Events(), "ads:reward:Game_Over"), 0);
  EXPECT_EQ(Cols(), kTrimmed);
  EXPECT_EQ(Data().GetCoinCount(), 50);
  EXPECT_FALSE(Board().LossPanelShown());
  EXPECT_TRUE(InputOpen());
}

TEST_F(Ads, TheHammerVideoPaysOneHammerAtItsRewardAndOnlyOnce) {
  OpenShopWithoutHammers();
  // Taking the events empties the log, so the count at the end covers only what follows.
  Events();
  Run({"ad available true", "tap ShowRewardedVideoPowerupHammerButtonClicked"});
  Client().Post(Reward("Powerup_Hammer"));
  Frame();
  EXPECT_EQ(Data().GetHummerCount(), 1) << "paid at the reward, before the close";
  EXPECT_EQ(prefs.GetInt("HummerCount", -1), 1);
  // The reward above was a raw event, so the client still has its video up, and the first "ad
  // watch" sends a second reward for the same show. The second "ad watch" and the close come with
  // no video left. The count must stay at 1 through all of them.
  Run({"ad watch", "ad watch", "ad close", "settle"});
  EXPECT_EQ(Data().GetHummerCount(), 1);
  EXPECT_EQ(Count(Events(), "ads:reward:Powerup_Hammer"), 1);
  // A video closed early pays nothing.
  Run({"ad available true", "tap ShowRewardedVideoPowerupHammerButtonClicked", "ad close",
       "settle"});
  EXPECT_EQ(Data().GetHummerCount(), 1);
  EXPECT_EQ(Client().Overlay(), nullptr);
  EXPECT_NE(S().Find("HummerBankMenu"), nullptr) << "the shop is still open under it";
}

// Unlike the other two placements, this one only notes its reward and pays at the close. A close
// that comes first therefore pays nothing, and a reward for another placement before the close
// takes the note back. The placement name is compared with its case.
TEST_F(Ads, TheTripleRewardPaysOnceAtTheCloseAfterItsReward) {
  struct Case {
    const char* name;
    std::vector<std::string> steps;  // "reward:P", "close"
    int tripled;
  } cases[] = {
      {"reward, then close", {"reward:X3_Reward", "close"}, 1},
      {"close, then reward", {"close", "reward:X3_Reward"}, 0},
      {"reward, close, close", {"reward:X3_Reward", "close", "close"}, 1},
      {"two rewards, then close", {"reward:X3_Reward", "reward:X3_Reward", "close"}, 1},
      {"a name in another case", {"reward:x3_reward", "close"}, 0},
      {"another placement's reward", {"reward:Game_Over", "close"}, 0},
      {"the triple's reward, then another's", {"reward:X3_Reward", "reward:Game_Over", "close"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPreferenceStore store;
    std::ostringstream out;
    ScriptRunner r(store, 1, out);
    ASSERT_TRUE(RunAll(r, {"start", "settle", "ad available true"}));
    auto* rewarded = r.game()->scene().Find("AdsManager")->GetComponent<ShowRewardedVideoScript>();
    // Called directly, since the panel that holds this button is not open here.
    rewarded->ShowRewardedVideoGetX3RewardButtonClicked();
    ASSERT_EQ(r.ads().Showing(), "X3_Reward");
    for (const std::string& s : c.steps) {
      if (s == "close")
        r.ads().Close();
      else
        r.ads().Post(Reward(s.substr(7)));
      r.StepSeconds(1.0 / 60.0);
    }
    const auto events = r.game()->calls().Take();
    EXPECT_EQ(std::count(events.begin(), events.end(), "ads:reward:X3_Reward"), c.tripled);
    // The note must be cleared in every case; left set, it could make the close of some later
    // video pay for this one.
    EXPECT_FALSE(rewarded->x3Reward);
    EXPECT_EQ(r.ads().Overlay(), nullptr);
  }
}

TEST_F(Ads, AvailabilityShowsAndHidesAllThreeVideoButtonsWhereverTheirPanelsAre) {
  Lose();
  // A bare object takes the place of the third button, so that all three references can be checked
  // at once from the lost round.
  GameObject& triple = S().CreateObject("TripleButtonStandIn");
  Rewarded().adButtonX3Reward = triple.Ref();
  const ObjectRef buttons[] = {Rewarded().adButtonContinue, Rewarded().adButtonByHummer,
                               Rewarded().adButtonX3Reward};
  for (const ObjectRef& b : buttons) ASSERT_TRUE(b.Get());
  Run({"ad available false"});
  // activeSelf reads the button's own switch. Whether it is seen on screen also depends on its
  // panel, and the loss panel is the only one opened here.
  for (const ObjectRef& b : buttons) EXPECT_FALSE(b.Get()->activeSelf());
  EXPECT_FALSE(runner.RunLine("tap ShowRewardedVideoGameOverButtonClicked"));
  EXPECT_NE(runner.Error().find("no control"), std::string::npos) << runner.Error();
  Run({"ad available true"});
  for (const ObjectRef& b : buttons) EXPECT_TRUE(b.Get()->activeSelf());
  Run({"tap ShowRewardedVideoGameOverButtonClicked"});
  EXPECT_EQ(Client().Showing(), "Game_Over");
}

// A fresh start has no video (the runner's client offers none until told; a missing key
// never starts one): a video button would promise what a press cannot give, so each panel
// opens without its video button, which comes with the availability event and goes with it.
struct VideoPanel {
  // The name the button is tapped by in a runner line.
  const char* handler;
  // Runner lines that lead from an empty store to the open panel. None of them offers a video, so
  // the panel opens with its video button hidden.
  std::vector<std::string> openPanel;
  const char* placement;
  const char* caption;  // what the video's overlay tells the player it pays
};

const std::vector<VideoPanel>& VideoPanels() {
  // Built at the first call and then shared; the tests below only read it, so a panel added here
  // is covered by each of them.
  static const std::vector<VideoPanel> cases = {
      {"ShowRewardedVideoGameOverButtonClicked",
       {"pref CoinCount 0", "pref currentLevelData \"" + kFullBoard + "\"",
        "pref currentBallValue 4", "start", "settle"},
       "Game_Over",
       "Watch to continue"},
      {"ShowRewardedVideoPowerupHammerButtonClicked",
       {"pref bestCount 10", "pref HummerCount 0", "pref currentLevelData \"1;|0;||3;|4;|\"",
        "pref currentBallValue 3", "start", "settle", "tap PowerUpSelect", "settle"},
       "Powerup_Hammer",
       "Watch for a hammer"},
      // The shot merges two 32s, which fills the level bar: the celebration waits at its choice.
      {"ShowRewardedVideoGetX3RewardButtonClicked",
       {"pref levelId 2", "pref count 1990", "pref currentLevelData \"4;|1;|2;|3;|0;|\"",
        "pref currentBallValue 4", "start", "shoot 0", "settle"},
       "X3_Reward",
       "Watch for 3× coins"},
  };
  return cases;
}

TEST(VideoButtons, EachPanelShowsItsVideoButtonOnlyWhileAVideoIsAvailable) {
  for (const VideoPanel& c : VideoPanels()) {
    SCOPED_TRACE(c.handler);
    MemoryPreferenceStore store;
    std::ostringstream out;
    ScriptRunner r(store, 1, out);
    for (const std::string& line : c.openPanel)
      ASSERT_TRUE(r.RunLine(line)) << line << ": " << r.Error();
    const std::string tap = std::string("tap ") + c.handler;
    // True only when the press fails because no such control is there; another error counts as not
    // hidden. The check is a real press: when the button is shown, it starts the video.
    auto hidden = [&] {
      const bool tapped = r.RunLine(tap);
      return !tapped && r.Error().find("no control") != std::string::npos;
    };
    EXPECT_TRUE(hidden()) << "shown with no video available: " << r.Error();
    ASSERT_TRUE(RunAll(r, {"ad available true"}));
    // This call is also the press that opens the video, which the next line relies on. Taking it
    // out would leave nothing showing and no request in the log.
    EXPECT_FALSE(hidden()) << "the availability event brings it: " << r.Error();
    EXPECT_EQ(r.ads().Showing(), c.placement);
    ASSERT_TRUE(RunAll(r, {"ad close", "settle"}));
    // The show took the video: the button went with it until the next comes.
    EXPECT_TRUE(hidden()) << "shown after the video was used";
    ASSERT_TRUE(RunAll(r, {"ad available true", "ad available false"}));
    EXPECT_TRUE(hidden()) << "shown after the video went";
    const auto events = r.game()->calls().Take();
    // The lambda has pressed four times, three of them with the button hidden; only the one that
    // found it may have reached the client.
    EXPECT_EQ(std::count(events.begin(), events.end(), std::string("ads:rewarded:") + c.placement),
              1)
        << "only the press while a video was there asked for one";
  }
}

// How a panel's shown buttons stand on screen: the space between each and the next under it,
// and the margin under the last one (from the bottom of the panel drawn behind them).
struct ButtonColumn {
  // From top to bottom, one fewer than the buttons shown; a gap is negative when two buttons
  // overlap.
  std::vector<float> gaps;
  float bottomMargin = 0;
  int shown = 0;
};

ButtonColumn ColumnOf(const GameObject& group) {
  std::vector<Rect> rects;
  // Looks only at the group's direct children, and of those only at buttons that are shown, so
  // captions, icons and a hidden video button do not count.
  for (ObjectId id : group.Children()) {
    const GameObject* o = group.scene().Get(id);
    if (o && o->GetComponent<Button>() && IsShownUi(*o))
      rects.push_back(o->GetComponent<RectTransform>()->ScreenRect());
  }
  // The order of the children need not be their order on screen. Screen y grows upwards here, so
  // the largest y comes first and the list runs from the top button down.
  std::sort(rects.begin(), rects.end(), [](const Rect& a, const Rect& b) { return a.y > b.y; });
  ButtonColumn c;
  c.shown = static_cast<int>(rects.size());
  // A rect's y is its lower edge, so the gap is the upper button's y less the lower one's top.
  // With the upper at y 300 and the lower at y 200 and 80 high, that is 300 - 280 = 20.
  for (size_t i = 1; i < rects.size(); ++i)
    c.gaps.push_back(rects[i - 1].y - (rects[i].y + rects[i].h));
  if (!rects.empty())
    c.bottomMargin = rects.back().y - group.GetComponent<RectTransform>()->ScreenRect().y;
  return c;
}

// A hidden video button leaves no hole: the buttons close up and the panel keeps its margins;
// the video's coming opens the place again.
TEST(VideoButtons, AHiddenVideoButtonLeavesNoGapInItsPanel) {
  for (const VideoPanel& c : VideoPanels()) {
    SCOPED_TRACE(c.placement);
    MemoryPreferenceStore store;
    std::ostringstream out;
    ScriptRunner r(store, 1, out);
    for (const std::string& line : c.openPanel)
      ASSERT_TRUE(r.RunLine(line)) << line << ": " << r.Error();
    ASSERT_TRUE(RunAll(r, {"settle"}));
    const ShowRewardedVideoScript* rewarded =
        r.game()->scene().Find("AdsManager")->GetComponent<ShowRewardedVideoScript>();
    // The placements are made strings for the comparison because == on two char pointers compares
    // addresses, not text.
    const ObjectRef button = std::string(c.placement) == "Game_Over" ? rewarded->adButtonContinue
                             : std::string(c.placement) == "Powerup_Hammer"
                                 ? rewarded->adButtonByHummer
                                 : rewarded->adButtonX3Reward;
    ASSERT_TRUE(button.Get());
    // The button's parent is the group that lays the buttons out, so measuring its children covers
    // the neighbours that must close up.
    const GameObject& group = *button.Get()->Parent();
    const ButtonColumn hidden = ColumnOf(group);
    ASSERT_TRUE(RunAll(r, {"ad available true"}));
    const ButtonColumn open = ColumnOf(group);
    ASSERT_TRUE(RunAll(r, {"ad available false"}));
    const ButtonColumn closedAgain = ColumnOf(group);

    // Exactly the video button has come. Without this check a button that never appeared would
    // make the comparisons below pass with nothing tested.
    ASSERT_EQ(open.shown, hidden.shown + 1);
    // The widest gap of the full panel is the limit. With buttons 80 high and gaps of 20, a hole
    // left by a hidden middle button would measure 20 + 80 + 20 = 120, far over 20.5.
    const float widest =
        open.gaps.empty() ? 0 : *std::max_element(open.gaps.begin(), open.gaps.end());
    for (float g : hidden.gaps)
      EXPECT_LE(g, widest + 0.5f) << "a hole where the video button stood";
    // The margin is compared only where the group itself draws a panel; without an image there is
    // no visible edge for the buttons to keep their distance from.
    if (group.GetComponent<Image>()) {
      EXPECT_NEAR(hidden.bottomMargin, open.bottomMargin, 0.5f) << "the panel fits its buttons";
    }
    // Equal without a tolerance: hiding the button again must bring back the very same layout,
    // with no drift from one change to the next.
    EXPECT_EQ(closedAgain.gaps, hidden.gaps);
    EXPECT_EQ(closedAgain.bottomMargin, hidden.bottomMargin);
  }
}

// The overlay speaks the player's language: what the video pays, never the name the
// service knows the placement by.
TEST(VideoOverlay, SaysWhatEachVideoPaysAndNeverNamesItsPlacement) {
  for (const VideoPanel& c : VideoPanels()) {
    SCOPED_TRACE(c.placement);
    MemoryPreferenceStore store;
    std::ostringstream out;
    ScriptRunner r(store, 1, out);
    for (const std::string& line : c.openPanel)
      ASSERT_TRUE(r.RunLine(line)) << line << ": " << r.Error();
    ASSERT_TRUE(RunAll(r, {"ad available true", std::string("tap ") + c.handler}));
    GameObject* overlay = r.ads().Overlay();
    ASSERT_NE(overlay, nullptr);
    std::vector<std::string> shown;
    // Visits the whole scene and climbs from each text to the root, keeping those that pass
    // through the overlay. Inactive texts are left out, as the player does not see them.
    r.game()->scene().ForEachObject([&](GameObject& o) {
      const Text* t = o.GetComponent<Text>();
      for (const GameObject* up = &o; t && up; up = up->Parent())
        if (up == overlay && o.activeInHierarchy()) shown.push_back(t->text);
    });
    EXPECT_NE(std::find(shown.begin(), shown.end(), c.caption), shown.end())
        << "the overlay's texts: " << ::testing::PrintToString(shown);
    for (const std::string& t : shown) {
      // The underscore check is wider than the one for this placement: it also catches another
      // placement's name, such as Game_Over shown in the hammer's video.
      EXPECT_EQ(t.find(c.placement), std::string::npos) << t;
      EXPECT_EQ(t.find('_'), std::string::npos) << "a service's name on screen: " << t;
    }
  }
}

// Words set for one placement belong to it alone; a placement with none shows no name.
TEST(VideoOverlay, APlacementWithoutWordsShowsNoNameAndNewerWordsReplaceOlder) {
  struct Step {
    const char* caption;  // set for "Game_Over" before the show; null: none set
    const char* placement;
    const char* shown;
  } steps[] = {
      {nullptr, "Game_Over", ""},
      {"Watch to continue", "Game_Over", "Watch to continue"},
      {"Play on", "Game_Over", "Play on"},
      {nullptr, "Achievements", ""},
      {"", "Game_Over", ""},
  };
  Scene scene;
  ScriptedAdClient client;
  client.Attach(scene);
  for (const Step& st : steps) {
    SCOPED_TRACE(std::string(st.placement) + " " + (st.caption ? st.caption : "(none)"));
    if (st.caption) client.SetPlacementCaption("Game_Over", st.caption);
    // Each show uses up the video, so every step has to offer a new one.
    client.SetAvailable(true);
    client.Pump();
    client.ShowRewardedVideo(st.placement);
    GameObject* line = scene.Find("AdVideoPlacement");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetComponent<Text>()->text, st.shown);
    client.Close();
    client.Pump();
    // A step of the scene between two shows lets the closed overlay go, so the next search does
    // not meet its old line.
    scene.Tick(1.f / 60.f);
  }
}

TEST_F(Ads, ARewardedButtonWithNoVideoAvailableOnlySaysSo) {
  Lose();
  std::vector<std::string> lines;
  S().services.log = [&](const std::string& l) { lines.push_back(l); };
  // Set beforehand so that the check below means something: the refused press has to clear a
  // triple reward still noted from before.
  Rewarded().x3Reward = true;
  // The button is hidden without a video; a press that reaches the handler anyway (one
  // landing in the frame the video goes) asks for nothing.
  Rewarded().ShowRewardedVideoGameOverButtonClicked();
  Run({"step 1"});
  EXPECT_FALSE(Client().Showing());
  EXPECT_EQ(Client().Overlay(), nullptr);
  EXPECT_FALSE(Rewarded().x3Reward);
  EXPECT_EQ(Cols()[0].size(), 6u);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("no rewarded video available") != std::string::npos;
  }));
}

TEST_F(Ads, EveryInterstitialRequestEndsInALoadRequest) {
  Run({"start"});
  // Takes the start-up events out of the log, so that each request below can be compared with the
  // whole of what it caused.
  const auto atStart = Events();
  EXPECT_EQ(Count(atStart, "ads:interstitial:load"), 1) << "one load at start-up";
  std::vector<std::string> lines;
  S().services.log = [&](const std::string& l) { lines.push_back(l); };
  auto& interstitial = *S().Find("AdsManager")->GetComponent<ShowInterstitialVideoScript>();
  const std::vector<std::pair<std::function<void()>, std::string>> requests = {
      {[&] { interstitial.ShowInterstitialVideoStartButtonClicked(); }, "Startup"},
      {[&] { interstitial.ShowInterstitialVideoLevelCompleteButtonClicked(); }, "Level_Complete"},
      {[&] { interstitial.ShowInterstitialVideoAchievementsButtonClicked(); }, "Achievements"},
      {[&] { interstitial.ShowInterstitialVideoGameOverButtonClicked(); }, "Game_Over"},
  };
  for (const auto& [request, placement] : requests) {
    SCOPED_TRACE(placement);
    lines.clear();
    request();
    Frame();
    // The full list is compared, so the order counts as well: first the request under its
    // placement, then the load, and nothing else.
    EXPECT_EQ(Events(),
              (std::vector<std::string>{"ads:interstitial:" + placement, "ads:interstitial:load"}));
    // No interstitial is ever ready here, so each request says so exactly once; the lines are
    // cleared at the top of the loop to keep the counts apart.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                              return l.find("no interstitial available") != std::string::npos;
                            }),
              1);
  }
  // A closed interstitial (one the service showed after all) asks for the next.
  Client().Post(AdEvent::Of(AdEvent::Kind::InterstitialClosed));
  Frame();
  EXPECT_EQ(Events(), (std::vector<std::string>{"ads:interstitial:load"}));
}

TEST_F(Ads, AnEndingGameTakesItsVideoWithIt) {
  Lose();
  Run({"ad available true", "tap ShowRewardedVideoGameOverButtonClicked"});
  ASSERT_TRUE(Client().Showing());
  Run({"reload", "settle"});
  EXPECT_FALSE(Client().Showing());
  EXPECT_EQ(Client().Overlay(), nullptr);
  // Asks the scene as well as the client: the client could have forgotten its overlay while the
  // object stayed behind and went on taking presses.
  EXPECT_EQ(S().Find("AdVideoOverlay"), nullptr);
  // The old video's events find nobody to pay in the new game.
  Run({"ad watch", "settle"});
  // The new game starts from the same saved board and loses again, so a loss panel is waiting. Had
  // the old video's reward reached it, the column would be down to four balls.
  EXPECT_EQ(Cols()[0].size(), 6u);
  EXPECT_TRUE(Board().LossPanelShown());
}

// A listener that writes down what it hears.
struct Heard : AdListener {
  std::vector<std::string> events;
  void RewardedVideoAdOpenedEvent() override { events.push_back("opened"); }
  void RewardedVideoAdClosedEvent() override { events.push_back("closed"); }
  void RewardedVideoAvailabilityChangedEvent(bool v) override {
    events.push_back(v ? "available" : "unavailable");
  }
  void RewardedVideoAdStartedEvent() override { events.push_back("started"); }
  void RewardedVideoAdEndedEvent() override { events.push_back("ended"); }
  void RewardedVideoAdRewardedEvent(const AdPlacementInfo& p) override {
    events.push_back("rewarded:" + p.placementName);
  }
  void RewardedVideoAdShowFailedEvent(const AdError&) override { events.push_back("failed"); }
};

// Calls only queue events, and Pump hands them out in the order they were made. The first show
// queues opened, unavailable and started, the second is refused with failed, and Watch adds ended,
// rewarded and closed: seven in all. A listener called inside the show would run in the middle of
// the game's own press handler.
TEST(AdClient, EventsWaitForThePumpAndNeverComeInsideACallOfTheGame) {
  Scene scene;
  ScriptedAdClient client;
  client.Attach(scene);
  Heard heard;
  client.AddListener(&heard);
  client.SetAvailable(true);
  EXPECT_TRUE(heard.events.empty());
  client.Pump();
  EXPECT_EQ(heard.events, (std::vector<std::string>{"available"}));
  heard.events.clear();
  client.ShowRewardedVideo("Powerup_Hammer");
  client.ShowRewardedVideo("Game_Over");  // one video at a time
  EXPECT_TRUE(heard.events.empty());
  EXPECT_EQ(client.Showing(), "Powerup_Hammer");
  client.Watch();
  client.Pump();
  EXPECT_EQ(heard.events, (std::vector<std::string>{"opened", "unavailable", "started", "failed",
                                                    "ended", "rewarded:Powerup_Hammer", "closed"}));
  // A listener removed is told nothing more.
  client.RemoveListener(&heard);
  client.SetAvailable(true);
  client.Pump();
  // Still the seven from before; the new "available" went to nobody.
  EXPECT_EQ(heard.events.size(), 7u);
}

TEST(AdClient, MovingToAnotherSceneLeavesNoVideoInTheFirst) {
  Scene first, second;
  ScriptedAdClient client;
  client.Attach(first);
  client.SetAvailable(true);
  client.Pump();
  client.ShowRewardedVideo("Game_Over");
  ASSERT_NE(first.Find("AdVideoOverlay"), nullptr);
  // The move happens while a video is up, so the client has to take its overlay out of the first
  // scene and not only change its pointer.
  client.Attach(second);
  first.Tick(1.f / 60.f);
  EXPECT_EQ(first.Find("AdVideoOverlay"), nullptr);
  // Both ends of the link are checked: a first scene that still named the client could ask it for
  // videos which would then show in the second.
  EXPECT_EQ(first.services.ads, nullptr);
  EXPECT_EQ(second.services.ads, &client);
  EXPECT_EQ(client.AttachedScene(), &second);
}

// The client is declared outside the block, so it outlives its scene. After that it must hold no
// pointer to the scene, the overlay or a waiting event, and calls on it must do nothing.
TEST(AdClient, ASceneThatEndsDetachesTheClient) {
  ScriptedAdClient client;
  Heard heard;
  {
    Scene scene;
    client.Attach(scene);
    client.AddListener(&heard);
    client.SetAvailable(true);
    client.Pump();
    // No Pump follows, so this show's events are still queued when the scene ends.
    client.ShowRewardedVideo("Game_Over");
    ASSERT_NE(client.Overlay(), nullptr);
  }
  EXPECT_EQ(client.AttachedScene(), nullptr);
  EXPECT_FALSE(client.Showing());
  EXPECT_FALSE(client.Available());
  client.Watch();
  client.Pump();
  EXPECT_EQ(heard.events, (std::vector<std::string>{"available"}))
      << "what was queued went with the scene, and nothing came after";
}

// The simulated client on the headless backend: its times are real seconds, which the
// fixed step advances by 1/60 s a frame, and the game's time scale does not slow.
class SimulatedAds : public ::testing::Test {
 protected:
  void SetUp() override {
    // A key the client accepts: eight characters, letters in lower case. Wrong lengths and upper
    // case are tried in a test of their own below.
    config.Set(ConfigKey::AdAppKey, "0a1b2c3d");
    prefs.SetInt("bestCount", 10);
    prefs.SetInt("HummerCount", 0);
    game = std::make_unique<Game>(prefs, 1);
    // The configuration and the client are in place before the game starts, so whatever runs at
    // start-up already finds them.
    game->scene().services.config = &config;
    client.Attach(game->scene());
    backend = std::make_unique<HeadlessBackend>(game->scene());
    game->Start();
  }
  void Seconds(double s) {
    // Rounds because a product such as 2.9 * 60 may fall just under 174, and cutting it off would
    // lose a frame.
    for (long i = 0, n = std::lround(s * 60); i < n; ++i) backend->Frame();
  }
  ShowRewardedVideoScript& Rewarded() {
    return *game->scene().Find("AdsManager")->GetComponent<ShowRewardedVideoScript>();
  }
  // The three video buttons as they stand: "shown", "hidden", or "mixed".
  std::string VideoButtons() {
    // "missing" is a fourth answer, for a reference that names no object; it fails a comparison
    // with "shown" or "hidden" instead of passing for a hidden button.
    int shown = 0, hidden = 0;
    for (const ObjectRef& b :
         {Rewarded().adButtonContinue, Rewarded().adButtonByHummer, Rewarded().adButtonX3Reward}) {
      if (!b.Get()) return "missing";
      ++(b.Get()->activeSelf() ? shown : hidden);
    }
    return hidden == 0 ? "shown" : shown == 0 ? "hidden" : "mixed";
  }
  std::string Countdown() {
    GameObject* o = game->scene().Find("AdVideoCountdown");
    return o ? o->GetComponent<Text>()->text : "";
  }

  // Members are destroyed in reverse order, so the backend goes before the game whose scene it
  // drives, and the game before the client, the store and the configuration it uses. Keep the
  // order when adding one.
  AppConfig config;
  MemoryPreferenceStore prefs;
  SimulatedAdClient client;  // outlives the game
  std::unique_ptr<Game> game;
  std::unique_ptr<HeadlessBackend> backend;
};

// The checks stand just before and just after each moment. The video is offered between 2.9 and
// 3.1 s. After the press the countdown rounds up: 4.9 s left shows 5, and 2.9 s left shows 3. At
// 4.95 s nothing is paid yet, and at 5.05 s the hammer is there and the overlay gone.
TEST_F(SimulatedAds, AVideoComesAfterAFewSecondsPlaysFiveAndPaysThenComesAgain) {
  Seconds(2.9);
  EXPECT_FALSE(client.IsRewardedVideoAvailable());
  EXPECT_EQ(VideoButtons(), "hidden");
  Seconds(0.2);
  EXPECT_TRUE(client.IsRewardedVideoAvailable());
  EXPECT_EQ(VideoButtons(), "shown") << "the desktop's and the page's client offers a video";
  game->scene().time.timeScale = 0;  // the back key's pause: real time runs on
  Rewarded().ShowRewardedVideoPowerupHammerButtonClicked();
  Seconds(0.1);
  EXPECT_EQ(Countdown(), "5");
  EXPECT_NE(client.Overlay(), nullptr);
  Seconds(2.0);
  EXPECT_EQ(Countdown(), "3");
  EXPECT_EQ(game->data()->GetHummerCount(), 0);
  Seconds(2.85);
  EXPECT_EQ(game->data()->GetHummerCount(), 0) << "not before the countdown ends";
  Seconds(0.1);
  EXPECT_EQ(game->data()->GetHummerCount(), 1);
  EXPECT_EQ(client.Overlay(), nullptr);
  EXPECT_FALSE(client.IsRewardedVideoAvailable());
  EXPECT_EQ(VideoButtons(), "hidden");
  Seconds(3.1);
  EXPECT_TRUE(client.IsRewardedVideoAvailable()) << "available again after the show";
  EXPECT_EQ(VideoButtons(), "shown");
  // Closed early: the close alone, and no hammer.
  Rewarded().ShowRewardedVideoPowerupHammerButtonClicked();
  Seconds(1.0);
  GameObject* close = game->scene().Find("AdVideoCloseButton");
  ASSERT_NE(close, nullptr);
  const Vec2 at = close->GetComponent<RectTransform>()->ScreenRect().Center();
  // A press and its release, each followed by a frame, go through the scene's pointer handling as
  // a player's would. The time scale is still 0, so the close button has to work in a paused game.
  game->scene().PointerDown(at);
  backend->Frame();
  game->scene().PointerUp(at);
  backend->Frame();
  EXPECT_EQ(client.Overlay(), nullptr);
  // Longer than the whole five-second countdown, so a reward that the close had failed to cancel
  // would have been paid by now.
  Seconds(6);
  EXPECT_EQ(game->data()->GetHummerCount(), 1);
}

TEST_F(SimulatedAds, WithoutAWellFormedKeyTheClientNeverStarts) {
  for (const char* key : {"", "0A1B2C3D", "0a1b2c3", "0a1b2c3d4"}) {
    SCOPED_TRACE(key);
    AppConfig bad;
    // The first case sets no key at all; the others are one in upper case, one a character short
    // and one a character long.
    if (*key) bad.Set(ConfigKey::AdAppKey, key);
    // The configuration never holds a malformed key; the client checks on its own too.
    Game g(prefs, 1);
    g.scene().services.config = &bad;
    // Moves the fixture's client from the fixture's own game to this one, whose configuration is
    // the bad one.
    client.Attach(g.scene());
    HeadlessBackend b(g.scene());
    g.Start();
    // 600 frames are ten seconds, over three times the wait after which a client with a good key
    // offers its video.
    for (int i = 0; i < 600; ++i) b.Frame();
    EXPECT_FALSE(client.Initialized());
    EXPECT_FALSE(client.IsRewardedVideoAvailable());
    auto& rewarded = *g.scene().Find("AdsManager")->GetComponent<ShowRewardedVideoScript>();
    for (const ObjectRef& button :
         {rewarded.adButtonContinue, rewarded.adButtonByHummer, rewarded.adButtonX3Reward}) {
      ASSERT_NE(button.Get(), nullptr);
      EXPECT_FALSE(button.Get()->activeSelf()) << button.Get()->name() << " promises a video";
    }
  }
}

// Only the time outside the pause counts: 2.0 s before it and 2.9 s after make 4.9, too early, and
// 0.2 more make 5.1, past the five-second end. The backend keeps making frames through the ten
// paused seconds, so the client itself has to stop its clock.
TEST_F(SimulatedAds, ThePausedAppHoldsTheVideoThroughTheEnginesPauseHook) {
  Seconds(3.1);
  Rewarded().ShowRewardedVideoPowerupHammerButtonClicked();
  Seconds(2.0);
  game->scene().ApplicationPause(true);  // as a backend reports the app going away
  Seconds(10);
  EXPECT_NE(client.Overlay(), nullptr);
  EXPECT_EQ(game->data()->GetHummerCount(), 0);
  game->scene().ApplicationPause(false);
  Seconds(2.9);
  EXPECT_EQ(game->data()->GetHummerCount(), 0);
  Seconds(0.2);
  EXPECT_EQ(game->data()->GetHummerCount(), 1);
}

}  // namespace
}  // namespace tp::testing
