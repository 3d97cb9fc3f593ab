// Losing and continuing, and the hammer: its mode, its strike, its shop, and the input held
// while a strike runs.
#include <set>
#include <utility>

#include "game_fixture.h"
#include "platform/clip.h"
#include "platform/ui.h"

namespace tp::testing {
namespace {

// Six balls in every column, bottoms 0, 1, 2, 3, 0: a shooter ball of 4 has nowhere to go.
const std::string kFullBoard = "5;6;5;6;5;0;|5;6;5;6;5;1;|5;6;5;6;5;2;|5;6;5;6;5;3;|5;6;5;6;5;0;|";

// The tests here start from Lose, which leaves the loss panel open over a full board, with the
// number of coins as the one thing that differs.
class Loss : public GameTest {
 protected:
  // The preferences must be written before "start", which loads the round from them. The 4 matches
  // none of the bottoms 0, 1, 2, 3, 0 and the columns are full, so the round is lost as soon as it
  // settles. The ASSERT leaves only this helper: a calling test runs on after it fails.
  void Lose(int coins) {
    Run({"pref CoinCount " + std::to_string(coins), "pref bestValue 64", "pref count 900",
         "pref currentLevelData \"" + kFullBoard + "\"", "pref currentBallValue 4", "start",
         "settle"});
    ASSERT_TRUE(Board().LossPanelShown());
  }
};

TEST_F(Loss, AContinueTrimsEveryColumnToItsTopFourAndKeepsTheBall) {
  // The continue costs 250, so 300 coins leave the 50 checked below.
  Lose(300);
  const ObjectRef shooter = Board().currentBall;
  Run({"tap ByContinue", "settle"});
  EXPECT_FALSE(Board().LossPanelShown()) << "hidden at the end of its closing clip";
  // Row 0 is the first value in a column's text, so 5;6;5;6;5;0; keeps 5;6;5;6 and loses the 5 and
  // the 0 at its lower end.
  EXPECT_EQ(Cols(),
            (Columns{{5, 6, 5, 6}, {5, 6, 5, 6}, {5, 6, 5, 6}, {5, 6, 5, 6}, {5, 6, 5, 6}}));
  // The 4 still matches no bottom, as they are all 6 now, but the shorter columns have room for
  // it.
  EXPECT_FALSE(Board().GetLooseStatus(4));
  EXPECT_EQ(Board().currentBall, shooter) << "the same ball waits";
  EXPECT_EQ(Data().GetCoinCount(), 50);
  EXPECT_EQ(Data().GetCount(), 900);
  // The continue is paid for, so a restart of the app finds the trimmed board, not the loss.
  const std::string trimmed = "5;6;5;6;|5;6;5;6;|5;6;5;6;|5;6;5;6;|5;6;5;6;|";
  // Read before the reload, so these values come from the continue itself and not from a save made
  // while the app starts again.
  EXPECT_EQ(prefs.GetString("currentLevelData", ""), trimmed);
  EXPECT_EQ(prefs.GetInt("currentBallValue", -1), 4);
  EXPECT_EQ(prefs.GetInt("count", 0), 900);
  Run({"reload", "settle"});
  EXPECT_FALSE(Board().LossPanelShown());
  EXPECT_EQ(Board().BoardText(), trimmed);
  EXPECT_EQ(Board().CurrentBall()->_ballValue, 4);
  EXPECT_EQ(Data().GetCoinCount(), 50);
}

TEST_F(Loss, TooFewCoinsLeaveThePanelOpen) {
  // One coin short of the price of 250.
  Lose(249);
  Run({"tap ByContinue", "settle"});
  EXPECT_TRUE(Board().LossPanelShown());
  EXPECT_EQ(Data().GetCoinCount(), 249);
  EXPECT_EQ(Cols()[0].size(), 6u);
}

TEST_F(Loss, GivingUpStoresTheNewBoardAtOnceAndRecordsTheBests) {
  Lose(0);
  // The result is dropped on purpose: taking the events empties the record, so the count below
  // covers the tap alone.
  Events();
  // No "settle" follows yet: the advert, the stored board and the bests must all be there at the
  // press, before the panel's closing clip has run.
  Run({"tap LooseGame"});
  EXPECT_EQ(Count(Events(), "ads:interstitial:Game_Over"), 1);
  EXPECT_EQ(prefs.GetString("currentLevelData", ""), Board().BoardText());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Board().balls[i].size(), 1u);
  // Up from the stored 64. The highest ball on the lost board is a 6, and 128 is 2 to the power 7.
  EXPECT_EQ(Data().GetBestValue(), 128);
  EXPECT_EQ(Data().GetBestCount(), 900);
  EXPECT_EQ(Data().GetCount(), 0);
  Run({"settle"});
  EXPECT_FALSE(Board().LossPanelShown());
}

TEST_F(Loss, ALostGameStaysLostAcrossAReload) {
  // Nothing is tapped before the reload, so the loss has to be found again from the stored board
  // and ball.
  Lose(0);
  Run({"reload", "settle"});
  EXPECT_TRUE(Board().LossPanelShown());
  EXPECT_EQ(Cols()[3].size(), 6u);
}

TEST_F(Loss, ThePanelTakesEveryPressItCovers) {
  Lose(0);
  // The shot is a press at a place, so the line itself succeeds and the panel swallows it. A "tap"
  // names its control and fails when that is covered, which is why the next one goes through
  // RunLine and its error is read.
  Events();
  // A press on the board and one on the hammer button both land on the panel.
  Run({"shoot 2", "settle"});
  EXPECT_EQ(Cols()[2].size(), 6u);
  EXPECT_FALSE(runner.RunLine("tap PowerUpSelect"));
  EXPECT_NE(runner.Error().find("covered"), std::string::npos) << runner.Error();
  EXPECT_EQ(Count(Events(), "sound:ShootPlay"), 0);
}

// While the panel's closing clip plays, its buttons are still on screen: a second press of
// any of them does nothing.
TEST(LossPanel, ItsButtonsTakeOnePressPerShowing) {
  // The taps of a case run with no step between them, so the later ones fall within the closing
  // clip. With 600 coins a second continue could be paid for, and would leave 100 instead of 350.
  // The last case shows that a continue refused for lack of coins does not use up the press:
  // LooseGame still works after two of them.
  struct Case {
    int coins;
    std::vector<std::string> taps;
    int coinsAfter;
    int interstitials;
    size_t columnSize;  // 4 after a continue, 1 in a new round
  } cases[] = {
      {600, {"tap ByContinue", "tap ByContinue"}, 350, 0, 4},
      {600, {"tap ByContinue", "tap LooseGame"}, 350, 0, 4},
      {0, {"tap LooseGame", "tap LooseGame"}, 0, 1, 1},
      {0, {"tap LooseGame", "tap ByContinue"}, 0, 1, 1},
      {100, {"tap ByContinue", "tap ByContinue", "tap LooseGame"}, 100, 1, 1},  // too few coins
  };
  for (const Case& c : cases) {
    // Each case gets its own store and runner, since a round writes its board and coins back to
    // the preferences.
    MemoryPreferenceStore prefs;
    std::ostringstream out;
    ScriptRunner r(prefs, 1, out);
    std::string taps;
    for (const auto& t : c.taps) taps += t + "; ";
    SCOPED_TRACE(std::to_string(c.coins) + " coins, " + taps);
    ASSERT_TRUE(RunAll(r, {"pref CoinCount " + std::to_string(c.coins),
                           "pref currentLevelData \"" + kFullBoard + "\"",
                           "pref currentBallValue 4", "start", "settle"}));
    // Drops the calls made up to the loss, so the interstitials counted are those of the taps.
    r.game()->calls().Take();
    for (const auto& t : c.taps) ASSERT_TRUE(r.RunLine(t)) << t << ": " << r.Error();
    ASSERT_TRUE(r.RunLine("settle"));
    const UserController& board = *r.game()->board();
    EXPECT_FALSE(board.LossPanelShown());
    EXPECT_EQ(r.game()->data()->GetCoinCount(), c.coinsAfter);
    const auto events = r.game()->calls().Take();
    EXPECT_EQ(std::count(events.begin(), events.end(), "ads:interstitial:Game_Over"),
              c.interstitials);
    for (const auto& column : board.balls) EXPECT_EQ(column.size(), c.columnSize);
    EXPECT_EQ(board.BoardText(), prefs.GetString("currentLevelData", ""));
  }
}

TEST_F(Loss, TheVideoButtonAsksForTheGameOverPlacement) {
  Lose(0);
  Events();
  // The advert is made available before the tap and is never finished here, so the panel must
  // still be waiting afterwards.
  Run({"ad available true", "tap ShowRewardedVideoGameOverButtonClicked"});
  EXPECT_EQ(Count(Events(), "ads:rewarded:Game_Over"), 1);
  EXPECT_TRUE(Board().LossPanelShown());
}

// Begin lays out a board with hammers in stock. The tests then arm with "tap PowerUpSelect" and
// strike with "ball column row", where row 0 is the top of the column.
class Hammer : public GameTest {
 protected:
  // In the board text an empty stretch between two bars is an empty column: 1;2;|0;||3;|4;| leaves
  // column 2 without balls. The shooter ball is a 3, and two hammers let a test tell one spent
  // from none left.
  void Begin(const std::string& board, int hammers = 2) {
    Run({"pref bestCount 10", "pref HummerCount " + std::to_string(hammers),
         "pref currentLevelData \"" + board + "\"", "pref currentBallValue 3", "start", "settle"});
  }
  // The ring's scale is 0.12 at rest and 0.14 while the ball is marked as a target. There must be
  // a ball at i, j, as the result of Ball is used unchecked.
  float Ring(int i, int j) {
    return Board().Ball(i, j)->gameObject().FindChild("Circle")->localScale.x;
  }
  // The banner rests at 250, out of view, and comes down to -70 while the hammer is armed.
  float PanelY() { return Board().hummerPanel.Get<RectTransform>()->anchoredPosition.y; }
};

TEST_F(Hammer, EnteringAndLeavingSpendsNothingAndRestoresTheBoard) {
  Begin("1;2;|0;||3;|4;|");
  Events();
  Run({"tap PowerUpSelect", "step 0.4"});
  EXPECT_EQ(Count(Events(), "sound:ButtonClickedSoundPlay"), 1) << "arming clicks";
  EXPECT_TRUE(Board().isActivePowerUp);
  EXPECT_FALSE(Board().TouchSurfaceEnabled());
  EXPECT_FLOAT_EQ(PanelY(), -70.f);
  EXPECT_FLOAT_EQ(Ring(0, 1), 0.14f);
  EXPECT_TRUE(Board().Ball(3, 0)->isPulseActive);
  EXPECT_FLOAT_EQ(Board().CurrentBall()->gameObject().FindChild("Circle")->localScale.x, 0.12f)
      << "the shooter ball is not marked";
  // The same button leaves the mode again. Two seconds are stepped first so that a pulse still
  // running would have time to show in the scales below.
  Run({"tap PowerUpSelect", "step 2", "settle"});
  EXPECT_EQ(Count(Events(), "sound:ButtonClickedSoundPlay"), 0) << "disarming is silent";
  EXPECT_FALSE(Board().isActivePowerUp);
  EXPECT_TRUE(Board().TouchSurfaceEnabled());
  EXPECT_FLOAT_EQ(PanelY(), 250.f);
  EXPECT_EQ(Data().GetHummerCount(), 2);
  EXPECT_EQ(Cols(), (Columns{{1, 2}, {0}, {}, {3}, {4}}));
  // Column 2 is left out because it is empty and has no ball at row 0.
  for (int i : {0, 1, 3, 4}) {
    EXPECT_FLOAT_EQ(Ring(i, 0), 0.12f);
    EXPECT_FALSE(Board().Ball(i, 0)->isPulseActive);
    EXPECT_FLOAT_EQ(Board().Ball(i, 0)->gameObject().localScale.x, 1.f)
        << "no pulse cycle left running";
  }
}

TEST_F(Hammer, StrikingABallClosesItsColumnAndKeepsTheShooterBall) {
  Begin("1;2;3;|0;||3;|4;|");
  const ObjectRef shooter = Board().currentBall;
  Events();
  // Not settled yet: the hammer is spent and the crash sounds at the press, not when the chain
  // ends.
  Run({"tap PowerUpSelect", "ball 0 1"});
  EXPECT_EQ(Data().GetHummerCount(), 1) << "spent at the press";
  EXPECT_EQ(Count(Events(), "sound:HummerCrashSoundPlay"), 1);
  Run({"settle"});
  EXPECT_EQ(Cols(), (Columns{{1, 3}, {0}, {}, {3}, {4}}));
  // The 3 was in row 2 and has risen into the slot of the smashed 2, so its index and its place
  // must both have moved.
  EXPECT_EQ(Board().Ball(0, 1)->_yIndex, 1);
  EXPECT_NEAR(Board().Ball(0, 1)->gameObject().Position().y, 2.3f, 1e-5);
  EXPECT_EQ(Board().currentBall, shooter);
  EXPECT_FALSE(Board().isActivePowerUp);
  EXPECT_TRUE(Board().TouchSurfaceEnabled());
  EXPECT_FALSE(Board().isActiveBall);
  // The smashed board is stored with the spent hammer: a restart of the app finds both.
  EXPECT_EQ(prefs.GetString("currentLevelData", ""), "1;3;|0;||3;|4;|");
  // The value is kept rather than the reference, since the comparison has to hold across a reload.
  const int ball = Board().CurrentBall()->_ballValue;
  Run({"reload", "settle"});
  EXPECT_EQ(Cols(), (Columns{{1, 3}, {0}, {}, {3}, {4}}));
  EXPECT_EQ(Board().CurrentBall()->_ballValue, ball);
  EXPECT_EQ(Data().GetHummerCount(), 1);
}

// Every ball that rises after a strike comes to rest in a slot of its own, however the
// chain it sets off pulls the column together under it.
TEST(HammerLanding, BallsRisingTogetherEachLandInTheirOwnSlot) {
  // In the first case the 4 at row 1 goes, which puts the 2 under it against the top 2. Those
  // merge while the 0, 5 and 2 below are still rising, so these have to end one slot higher than
  // the strike alone would bring them.
  struct Case {
    const char* board;
    int column, row;
  } cases[] = {
      {"3;|2;4;2;0;5;2;|5;2;3;|1;|3;2;4;2;|", 1, 1},  // the 2 below merges into the top 2
      {"3;|2;4;2;0;5;2;|5;2;3;|1;|3;2;4;2;|", 1, 0},
      {"0;1;2;3;4;5;|1;|2;|3;|4;|", 0, 0},
      {"3;|1;|2;3;2;2;1;0;|4;|1;|", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.board) + " struck at " + std::to_string(c.column) + "," +
                 std::to_string(c.row));
    MemoryPreferenceStore prefs;
    std::ostringstream out;
    ScriptRunner r(prefs, 1, out);
    ASSERT_TRUE(
        RunAll(r, {"pref bestCount 10", "pref currentLevelData \"" + std::string(c.board) + "\"",
                   "pref currentBallValue 1", "start", "settle", "tap PowerUpSelect",
                   "ball " + std::to_string(c.column) + " " + std::to_string(c.row), "settle"}));
    const UserController& board = *r.game()->board();
    // The set compares exact floats, so it catches two balls at the very same point; the tolerance
    // check against ballPos catches a ball that stopped short of its slot.
    std::set<std::pair<float, float>> taken;
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < static_cast<int>(board.balls[i].size()); ++j) {
        const BallController* b = board.Ball(i, j);
        EXPECT_EQ(b->_xIndex, i);
        EXPECT_EQ(b->_yIndex, j) << "column " << i;
        const Vec3 p = b->gameObject().Position();
        EXPECT_NEAR(p.y, board.ballPos[i][j].y, 1e-5) << i << "," << j;
        EXPECT_TRUE(taken.insert({p.x, p.y}).second) << "two balls at " << i << "," << j;
      }
    // The board stored last must be the settled one, not a stage in the middle of the chain.
    EXPECT_EQ(prefs.GetString("currentLevelData", ""), board.BoardText());
  }
}

TEST_F(Hammer, StrikingTheOnlyBallOfAColumnEmptiesIt) {
  Begin("1;|0;||3;|4;|");
  // No ball is below the struck one, so the strike has to end properly with nothing rising.
  Run({"tap PowerUpSelect", "ball 3 0", "settle"});
  EXPECT_EQ(Cols(), (Columns{{1}, {0}, {}, {}, {4}}));
}

TEST_F(Hammer, AStrikeThatBringsEqualBallsTogetherMergesThemAndScores) {
  Begin("2;1;2;|0;||3;|4;|");
  // Without the 1 the two 2s touch and become one 3, which scores 16. The 0 in the next column
  // does not match it, so the chain ends there.
  Run({"tap PowerUpSelect", "ball 0 1", "settle"});
  EXPECT_EQ(Cols(), (Columns{{3}, {0}, {}, {3}, {4}}));
  EXPECT_EQ(Data().GetCount(), 16);
  EXPECT_FALSE(Board().isActivePowerUp);
  EXPECT_EQ(Board().CurrentBall()->_ballValue, 3);
}

TEST_F(Hammer, NoHammersOpensTheShopWhichSellsThem) {
  Begin("1;|0;||3;|4;|", 0);
  Events();
  Run({"tap PowerUpSelect"});
  EXPECT_EQ(Count(Events(), "sound:ButtonClickedSoundPlay"), 1);
  EXPECT_FALSE(Board().isActivePowerUp);
  GameObject* group = runner.game()->scene().Find("HummerBankMenuButtonGroup");
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->GetComponent<Animation>()->IsPlaying("MenuOnAnimation"));
  // Begin sets no coins, so the shop sells from the balance a new store starts with. One hammer
  // costs 100, as the later purchase from 100 down to 0 shows.
  Run({"tap ByX1Hummer"});
  EXPECT_EQ(Data().GetHummerCount(), 1);
  EXPECT_EQ(Data().GetCoinCount(), 100);
  Run({"tap ByX3Hummer"});
  EXPECT_EQ(Data().GetHummerCount(), 1) << "100 coins do not buy three";
  Run({"ad available true", "tap ShowRewardedVideoPowerupHammerButtonClicked"});
  EXPECT_EQ(Count(Events(), "ads:rewarded:Powerup_Hammer"), 1);
  Run({"ad close"});  // closed early: no hammer
  EXPECT_EQ(Data().GetHummerCount(), 1);
  Run({"tap HummerBankMenuOff", "settle"});
  EXPECT_EQ(runner.game()->scene().Find("HummerBankMenu"), nullptr);
  // The shop opens again and sells again; closing, it sells nothing more.
  Board().HummerBankMenuOn();
  Run({"settle", "tap ByX1Hummer"});
  EXPECT_EQ(Data().GetHummerCount(), 2);
  EXPECT_EQ(Data().GetCoinCount(), 0);
  // Puts the price of one hammer back, so that the refusal below can come only from the shop
  // closing and not from a lack of coins.
  Data().ByCoin(100, false);
  Run({"tap HummerBankMenuOff", "tap ByX1Hummer", "settle"});
  EXPECT_EQ(Data().GetHummerCount(), 2) << "a closing shop takes no press";
  EXPECT_EQ(Data().GetCoinCount(), 100);
  // Opened once more to show that the press during closing left nothing behind that keeps the shop
  // from opening or closing.
  Board().HummerBankMenuOn();
  Run({"settle"});
  EXPECT_NE(runner.game()->scene().Find("HummerBankMenu"), nullptr);
  Run({"tap HummerBankMenuOff", "settle"});
  EXPECT_EQ(runner.game()->scene().Find("HummerBankMenu"), nullptr);
  Run({"tap PowerUpSelect"});
  EXPECT_TRUE(Board().isActivePowerUp) << "with a hammer the button arms it";
}

TEST_F(Hammer, NothingElseIsTakenWhileAStrikeRuns) {
  // Three hammers, so that a second strike could be paid for: if it were taken, 1 would be left
  // instead of 2.
  Begin("1;2;3;|0;2;||3;|4;|", 3);
  Run({"tap PowerUpSelect", "ball 0 1"});
  // A second strike, the hammer button and a shot, all before the strike's chain ends.
  Run({"ball 1 1", "tap PowerUpSelect", "shoot 2", "step 0.2", "shoot 2"});
  EXPECT_EQ(Data().GetHummerCount(), 2) << "one hammer for one strike";
  Run({"settle"});
  EXPECT_EQ(Cols(), (Columns{{1, 3}, {0, 2}, {}, {3}, {4}}));
  EXPECT_FALSE(Board().isActivePowerUp);
  // Input is open again afterwards.
  Run({"shoot 2", "settle"});
  // The shot 3 flies up the empty column 2 to row 0, next to the 3 of column 3. They become a 4 in
  // column 2 and column 3 empties, which keeps that 4 apart from the one in column 4.
  EXPECT_EQ(Cols(), (Columns{{1, 3}, {0, 2}, {4}, {}, {4}}))
      << "the 3 lands beside the 3 and they merge";
}

TEST_F(Hammer, APressOnABallThatIsGoneStrikesNothing) {
  Begin("1;|0;||3;|4;|");
  Run({"tap PowerUpSelect"});
  // Called on the board directly, as there is no ball on screen to press. Column 0 has a ball at
  // row 0 only, and 7 is past the last column, 4.
  Board().PowerUpSelectBall(0, 4);
  Board().PowerUpSelectBall(7, 0);
  EXPECT_EQ(Data().GetHummerCount(), 2);
  EXPECT_TRUE(Board().isActivePowerUp) << "still choosing";
}

TEST_F(Hammer, ARestartInTheMiddleOfAStrikeLeavesAPlayableRound) {
  // The three moments are armed with no ball struck, right after the strike's press, and 0.45
  // seconds into it. Each one gets a fresh store and runner.
  for (const char* moment : {"choosing", "striking", "resolving"}) {
    MemoryPreferenceStore p;
    std::ostringstream o;
    ScriptRunner r(p, 1, o);
    ASSERT_TRUE(RunAll(r, {"pref bestCount 10", "pref currentLevelData \"2;1;2;|0;||3;|4;|\"",
                           "start", "settle", "tap PowerUpSelect"}));
    if (std::string(moment) != "choosing") {
      ASSERT_TRUE(r.RunLine("ball 0 1"));
    }
    // Steps the clock without settling, so the restart comes before the strike has been waited
    // out.
    if (std::string(moment) == "resolving") r.StepSeconds(0.45);
    ASSERT_TRUE(r.RunLine("tap RestartGame")) << moment << ": " << r.Error();
    ASSERT_TRUE(r.Settle()) << moment;
    UserController& b = *r.game()->board();
    EXPECT_FALSE(b.isActivePowerUp) << moment;
    EXPECT_TRUE(b.TouchSurfaceEnabled()) << moment;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(b.balls[i].size(), 1u) << moment;
    // The next shot ends with a new ball, as a shot should.
    const ObjectRef before = b.currentBall;
    ASSERT_TRUE(r.RunLine("shoot 0"));
    ASSERT_TRUE(r.Settle());
    // A strike keeps the shooter ball and a shot replaces it, so strike state that outlived the
    // restart would show here as the same ball.
    EXPECT_FALSE(b.currentBall == before) << moment;
    EXPECT_FALSE(b.isActiveBall) << moment;
  }
}

}  // namespace
}  // namespace tp::testing

namespace tp::testing {
namespace {

TEST(RunnerState, InputIsClosedUnderAPanelAndOpenAgainAfterAContinue) {
  MemoryPreferenceStore prefs;
  std::ostringstream out;
  ScriptRunner r(prefs, 1, out);
  ASSERT_TRUE(RunAll(r, {"pref CoinCount 300",
                         "pref currentLevelData "
                         "\"5;6;5;6;5;0;|5;6;5;6;5;1;|5;6;5;6;5;2;|5;6;5;6;5;3;|5;6;5;6;5;0;|\"",
                         "pref currentBallValue 4", "start", "settle"}));
  // The state is searched as text, so the check depends on the JSON having no space after the
  // colon.
  EXPECT_NE(r.StateJson().find("\"inputOpen\":false"), std::string::npos);
  // The 300 coins cover the price of 250; with fewer the panel would stay and input would remain
  // closed.
  ASSERT_TRUE(r.RunLine("tap ByContinue"));
  ASSERT_TRUE(r.Settle());
  EXPECT_NE(r.StateJson().find("\"inputOpen\":true"), std::string::npos);
}

}  // namespace
}  // namespace tp::testing
