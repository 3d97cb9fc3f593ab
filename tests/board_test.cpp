// The board: new rounds, queries, shooting, landing, merges and chains, restart and resume,
// played on the real scene.
#include <cmath>
#include <set>

#include "effects/BonusTextManager.h"
#include "game_fixture.h"
#include "platform/clip.h"
#include "platform/physics.h"
#include "platform/tween.h"
#include "scene/GameScene.h"

namespace tp::testing {
namespace {

// Six balls in every column, bottoms 0, 1, 2, 3, 0 (values above them do not matter).
const std::string kFullBoard = "5;6;5;6;5;0;|5;6;5;6;5;1;|5;6;5;6;5;2;|5;6;5;6;5;3;|5;6;5;6;5;0;|";

// Counts the objects that carry a BallController, whether they sit on the board or wait as the
// shooter. A resting game with seven balls on the board therefore gives 8, and a leftover or
// doubled ball shows up as a wrong total.
int LiveBallObjects(Scene& scene) {
  int n = 0;
  scene.ForEachObject([&](GameObject& o) { n += o.GetComponent<BallController>() != nullptr; });
  return n;
}

// Lays out a new round for 40 seeds and checks the rules a random row must keep, rather than fixed
// values.
TEST(BoardNewRound, FirstRowIsOneBallPerColumnWithDifferentNeighbours) {
  std::set<std::vector<int>> distinct;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    // A fresh store for each seed keeps the board saved by the previous pass from being resumed in
    // place of a new round.
    MemoryPreferenceStore prefs;
    std::ostringstream out;
    ScriptRunner r(prefs, seed, out);
    ASSERT_TRUE(r.RunLine("start"));
    UserController& b = *r.game()->board();
    std::vector<int> row;
    for (int i = 0; i < 5; ++i) {
      ASSERT_EQ(b.balls[i].size(), 1u) << "seed " << seed;
      const int v = b.GetBallValue(i, 0);
      EXPECT_GE(v, 0);
      EXPECT_LE(v, 4);
      if (i > 0) {
        EXPECT_NE(v, b.GetBallValue(i - 1, 0)) << "seed " << seed;
      }
      row.push_back(v);
    }
    distinct.insert(row);
    const int shooter = b.CurrentBall()->_ballValue;
    EXPECT_GE(shooter, 0);
    EXPECT_LE(shooter, 4);
    // The largest value so far starts at 4, the top of the range a new round draws from, even when
    // no 4 was drawn. A first merge up to 4 then does not count as a new maximum.
    EXPECT_EQ(b.maxBallValue, 4);
    // The new board is saved at once, with its shooter ball and a score of 0.
    EXPECT_EQ(prefs.GetString("currentLevelData", "?"), b.BoardText());
    EXPECT_EQ(prefs.GetInt("currentBallValue", -9), shooter);
    EXPECT_EQ(prefs.GetInt("count", -9), 0);
  }
  // Two seeds may well give the same row, so the test asks for more than 20 different rows out of
  // 40 instead of 40.
  EXPECT_GT(distinct.size(), 20u) << "the first row should vary with the seed";
}

// Replaces the random draws with a queue of seven values, which makes both the layout and the
// number of draws predictable. One redraw more or less would shift the values that follow it.
TEST(BoardNewRound, QueuedRandomValuesLayOutTheRowAndRedrawEqualNeighbours) {
  Columns expected{{3}, {1}, {3}, {0}, {4}};
  MemoryPreferenceStore prefs;
  std::ostringstream out;
  ScriptRunner r(prefs, 7, out);
  // Column 1 draws 3 (equal to its left neighbour) and redraws 1; columns 0 and 2 may match.
  ASSERT_TRUE(RunAll(r, {"random 3 3 1 3 0 4 2", "start"}));
  UserController& b = *r.game()->board();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(b.GetBallValue(i, 0), expected[i][0]);
  // The row uses up 3, 3, 1, 3, 0 and 4, one of them for the redraw. The last value, 2, is left
  // for the shooter, so the row has to be drawn before the shooter ball.
  EXPECT_EQ(b.CurrentBall()->_ballValue, 2);
}

// The fixture classes without a body add nothing to GameTest; they give each group of tests its
// own suite name.
class BoardQueries : public GameTest {};

TEST_F(BoardQueries, BallValueReadsMinusOneOffTheBoardAndPastAColumn) {
  // The columns hold {0, 1}, {2}, nothing, nothing and {3, 4, 5}. The cases cover indices off each
  // side, one past the end of a column, an empty column and the last ball of a column.
  StartWith("0;1;|2;|||3;4;5;|", 0);
  struct Case {
    int i, j, value;
  } cases[] = {{-1, 0, -1}, {5, 0, -1}, {0, -1, -1}, {0, 7, -1}, {0, 2, -1},
               {1, 1, -1},  {3, 0, -1}, {0, 1, 1},   {1, 0, 2},  {4, 2, 5}};
  for (const Case& c : cases)
    EXPECT_EQ(Board().GetBallValue(c.i, c.j), c.value) << c.i << "," << c.j;
}

// GetMaxBallIndex returns the largest ball value and GetMaxBallValue the number for it, two to the
// power of that value plus one. A 3 gives 16, and the -1 of an empty board gives 2 to the power 0,
// which is 1.
TEST_F(BoardQueries, LargestBallOfEmptyAndSingleBallBoards) {
  StartWith("|||||", 0);
  EXPECT_EQ(Board().GetMaxBallIndex(), -1);
  EXPECT_EQ(Board().GetMaxBallValue(), 1);
  // The fixture's own game is already running on the empty board, so the second board gets its own
  // store and runner.
  MemoryPreferenceStore p2;
  std::ostringstream o2;
  ScriptRunner r2(p2, 1, o2);
  ASSERT_TRUE(RunAll(r2, {"pref currentLevelData \"|||3;|\"", "start"}));
  EXPECT_EQ(r2.game()->board()->GetMaxBallIndex(), 3);
  EXPECT_EQ(r2.game()->board()->GetMaxBallValue(), 16);
}

TEST_F(BoardQueries, LossTestNeedsEveryColumnFullAndNoMatchingBottom) {
  StartWith(kFullBoard, 1);
  // The argument is the value of the ball to be shot. A 5 loses although each column contains 5s
  // higher up, because just the bottoms 0, 1, 2, 3 and 0 can take a ball when the columns are
  // full.
  EXPECT_TRUE(Board().GetLooseStatus(4));
  EXPECT_TRUE(Board().GetLooseStatus(5));
  EXPECT_FALSE(Board().GetLooseStatus(0));
  EXPECT_FALSE(Board().GetLooseStatus(3));
  // One column of five is enough to go on.
  Board().MooveBall(2, 5, 1);
  // Column 2 is down to five balls, so a 4 can be shot there although it still matches no bottom.
  EXPECT_FALSE(Board().GetLooseStatus(4));
}

// The shooter 4 matches none of the bottoms 0, 1, 2, 3 and 0, so the round is lost as soon as it
// is loaded, without a shot.
TEST_F(BoardQueries, ALostBoardOpensTheLossAtStartWithTheBoardsLargestBall) {
  StartWith(kFullBoard, 4);
  EXPECT_EQ(Count(Events(), "haptic:Failure"), 1);
  EXPECT_TRUE(Board().LossPanelShown());
  // Score, best score, the largest ball now on the board (value 6) and the best ball.
  EXPECT_EQ(runner.StateJson().find(
                "\"lossPanel\":{\"shown\":true,\"score\":\"0\",\"bestScore\":\"-\","
                "\"maxBallValue\":\"128\",\"bestMaxBallValue\":\"-\"}") != std::string::npos,
            true)
      << runner.StateJson();
}

class Shooting : public GameTest {};

// A touch that arrives between two frames (as a page's or a window's does) is play still to
// come: settle plays it instead of finding the game at rest.
TEST_F(Shooting, SettleRightAfterATouchPlaysTheTouch) {
  // With a best score stored, the round starts without the tutorial finger.
  Run({"pref bestCount 10"});
  StartWith("0;|1;|2;|3;|4;|", 0);
  Run({"settle"});
  // The touch goes straight into the scene instead of through the script's press and release. The
  // pointer calls take screen positions, so the world point at x = 0, in column 2, is converted
  // first.
  const Vec2 at = runner.backend()->WorldToScreen({0, -4.f});
  runner.game()->scene().PointerDown(at);
  runner.game()->scene().PointerUp(at);
  // Reading the events also empties the log. A ShootPlay counted further down must therefore come
  // from the settle after the touch.
  Events();
  Run({"settle"});
  EXPECT_EQ(Count(Events(), "sound:ShootPlay"), 1);
  EXPECT_EQ(Cols()[2], (std::vector<int>{2, 0}));
}

// Checks which column an x belongs to. The cases fit columns 1.2 wide around x = 0, with edges at
// -1.8, -0.6, 0.6 and 1.8: -1.7 is still column 1, while 1.9 is already column 4.
TEST_F(Shooting, ColumnFollowsTheBallsX) {
  StartWith("||||", 0);
  struct Case {
    float x;
    int column;
  } cases[] = {{-2.9f, 0}, {-1.7f, 1}, {-0.61f, 1}, {0.5f, 2}, {1.7f, 3}, {1.9f, 4}, {2.9f, 4}};
  for (const Case& c : cases) {
    Run({"press " + std::to_string(c.x) + " 0"});
    EXPECT_EQ(Board().GetCurrentBallPositionIndex(), c.column) << c.x;
    // While it is held, the ball stays at the exact x of the touch and is not moved to the middle
    // of the column.
    EXPECT_FLOAT_EQ(Board().CurrentBall()->gameObject().Position().x, c.x);
    Run({"drag 0 5", "release"});  // released outside the area: no shot
  }
  // The ball was never shot, so it keeps the tag CurrentBall; a ball that has landed is tagged
  // Ball instead.
  EXPECT_TRUE(Board().CurrentBall()->gameObject().CompareTag("CurrentBall"));
}

// The same point, x = 2.8, is accepted for a press but refused for a drag, which shows that the
// two use different areas.
TEST_F(Shooting, PressReachesFurtherThanDragAndReleaseShootsTheLastAcceptedColumn) {
  StartWith("|||||", 1);
  Run({"press 2.8 0"});
  EXPECT_FLOAT_EQ(Board().CurrentBall()->gameObject().Position().x, 2.8f);
  Run({"drag 0 0", "drag 2.8 0"});  // outside the drag area: the ball stays at 0
  EXPECT_FLOAT_EQ(Board().CurrentBall()->gameObject().Position().x, 0.f);
  // The shot goes to column 2, where the ball was last allowed to be, and not to column 4, where
  // the finger was lifted.
  Run({"release", "settle"});
  EXPECT_EQ(Cols(), (Columns{{}, {}, {1}, {}, {}}));
}

TEST_F(Shooting, ReleaseOutsideTheAreaDoesNotShoot) {
  // These points leave the area at the top, the bottom, the right and the left, with one more far
  // above it.
  const std::string ends[] = {"0 3.4", "0 -4.5", "3 0", "-3 0", "0 6"};
  StartWith("|||||", 1);
  for (const std::string& end : ends) {
    // The drag to x = 0.2 is inside the area and moves the ball; the next one ends outside and
    // must not. Since no pass shoots, the same ball serves all the end points.
    Run({"press 1.2 0", "drag 0.2 1", "drag " + end});
    EXPECT_TRUE(Board().line.Get()->activeSelf());
    Run({"release"});
    EXPECT_FALSE(Board().isActiveBall) << end;
    EXPECT_FALSE(Board().line.Get()->activeSelf()) << "the line hides after every release";
    EXPECT_FLOAT_EQ(Board().CurrentBall()->gameObject().Position().x, 0.2f) << end;
  }
  EXPECT_EQ(Cols(), (Columns{{}, {}, {}, {}, {}}));
  EXPECT_EQ(Count(Events(), "sound:ShootPlay"), 0);
}

// A column of six normally takes no more balls. The exception is a shot equal to its bottom ball,
// since the two merge at once and the column is back to six.
TEST_F(Shooting, AFullColumnTakesOnlyItsBottomValueAndSnapsTheBallEitherWay) {
  StartWith("0;1;0;1;0;2;||||", 3);
  Run({"shoot 0"});
  EXPECT_EQ(Cols()[0].size(), 6u);
  EXPECT_FALSE(Board().isActiveBall);
  // The shot is refused, yet the ball has moved to -2.4, the middle of column 0.
  EXPECT_FLOAT_EQ(Board().CurrentBall()->gameObject().Position().x, -2.4f);
  EXPECT_EQ(Count(Events(), "sound:ShootPlay"), 0);

  // The same full column with a shooter of 2, which equals the bottom ball, so this time the shot
  // is taken.
  MemoryPreferenceStore p2;
  std::ostringstream o2;
  ScriptRunner r2(p2, 1, o2);
  ASSERT_TRUE(RunAll(r2, {"pref currentLevelData \"0;1;0;1;0;2;||||\"", "pref currentBallValue 2",
                          "start", "shoot 0", "settle"}));
  // It came to rest in row 6 and merged at once with the ball above.
  EXPECT_EQ(r2.game()->board()->BoardText(), "0;1;0;1;0;3;|||||");
}

// A player without a best score starts with the finger shown and the hammer button hidden. The
// press at y = 4 is outside the area: it swaps the two but must leave the ball where it is.
TEST_F(Shooting, FirstPressOfANewPlayerRemovesTheFingerEvenOutsideTheArea) {
  Run({"start"});
  EXPECT_TRUE(Board().currentFinger);
  EXPECT_FALSE(Board().hummerPowerupButton.Get()->activeSelf());
  const float x = Board().CurrentBall()->gameObject().Position().x;
  Run({"press 0 4", "release"});
  EXPECT_FALSE(Board().currentFinger);
  EXPECT_TRUE(Board().hummerPowerupButton.Get()->activeSelf());
  EXPECT_FLOAT_EQ(Board().CurrentBall()->gameObject().Position().x, x);
}

TEST(BoardTutorial, APlayerWithABestScoreSeesTheHammerAndNoFinger) {
  MemoryPreferenceStore prefs;
  std::ostringstream out;
  ScriptRunner r(prefs, 1, out);
  ASSERT_TRUE(RunAll(r, {"pref bestCount 10", "start"}));
  EXPECT_FALSE(r.game()->board()->currentFinger);
  EXPECT_TRUE(r.game()->board()->hummerPowerupButton.Get()->activeSelf());
}

// Only what a template holds is ever copied, so every component on the scene's templates
// must copy: each template's copy has the same tree with the same kinds of component.
void ExpectSameTree(const GameObject& a, const GameObject& b) {
  EXPECT_EQ(a.name(), b.name());
  // Components are compared by position, so their order counts too. The assertion leaves this call
  // when the sizes differ, which keeps the loop below from reading past the shorter list.
  ASSERT_EQ(a.Components().size(), b.Components().size()) << a.name();
  for (size_t i = 0; i < a.Components().size(); ++i)
    EXPECT_EQ(a.Components()[i]->Type(), b.Components()[i]->Type()) << a.name() << " " << i;
  ASSERT_EQ(a.Children().size(), b.Children().size()) << a.name();
  // Children are stored as references, so each one is looked up through the scene of its own
  // parent before the two subtrees are compared.
  for (size_t i = 0; i < a.Children().size(); ++i)
    ExpectSameTree(*a.scene().Get(a.Children()[i]), *b.scene().Get(b.Children()[i]));
}

TEST_F(BoardQueries, EveryTemplateOfTheSceneCopiesWithAllItsComponents) {
  Run({"start"});
  Scene& scene = runner.game()->scene();
  GameObject* bonus = scene.Find("BonusTextManager");
  ASSERT_NE(bonus, nullptr);
  for (ObjectRef ref :
       {Board().ballsObject, Board().finger, bonus->GetComponent<BonusTextManager>()->_bonusHit}) {
    GameObject* tpl = ref.Get();
    ASSERT_NE(tpl, nullptr);
    ASSERT_TRUE(tpl->IsTemplate());
    // The comparison covers names, tree shape and the kinds of component, not the values inside
    // them. A component that was not copied shows up as a different count or type under the name
    // of its object.
    ExpectSameTree(*tpl, scene.Instantiate(*tpl));
  }
}

class Landing : public GameTest {};

// Rows are 1.2 apart and row 0 rests at y = 3.5, so row 1 is at 2.3 and row 2 at 1.1. Landing also
// sets the ball's indices, changes its tag and stops its body.
TEST_F(Landing, AShotComesToRestOneSlotBelowTheLowestBallOrAtTheTopOfAnEmptyColumn) {
  StartWith("1;|||||", 3);
  Run({"shoot 0", "settle"});
  BallController* landed = Board().Ball(0, 1);
  ASSERT_NE(landed, nullptr);
  EXPECT_EQ(landed->_xIndex, 0);
  EXPECT_EQ(landed->_yIndex, 1);
  EXPECT_EQ(landed->gameObject().tag(), "Ball");
  EXPECT_FLOAT_EQ(landed->gameObject().Position().x, -2.4f);
  EXPECT_NEAR(landed->gameObject().Position().y, 2.3f, 1e-5);
  EXPECT_FALSE(landed->gameObject().GetComponent<Rigidbody2D>()->IsMoving());
  const auto e = Events();
  EXPECT_EQ(Count(e, "haptic:LightImpact"), 1);
  EXPECT_EQ(Count(e, "sound:KickPlay"), 1);

  // The new shooter is random, so its value is read before the shot. Column 3 is empty with empty
  // columns on both sides, so whatever the value is, it cannot merge.
  const int shooter = Board().CurrentBall()->_ballValue;
  Run({"shoot 3", "settle"});
  BallController* top = Board().Ball(3, 0);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->_ballValue, shooter);
  EXPECT_EQ(top->_xIndex, 3);
  EXPECT_EQ(top->_yIndex, 0);
  EXPECT_NEAR(top->gameObject().Position().y, 3.5f, 1e-5);
}

TEST_F(Landing, ABallClosingAGapLandsWithoutStartingAMergeScan) {
  StartWith("1;0;1;||||", 3);
  // Three balls on the board and the shooter, 4 in all. Afterwards 3 are expected, because closing
  // a gap uses up no shooter and so must not make a new one.
  const int before = LiveBallObjects(runner.game()->scene());
  Board().MooveBall(0, 1, 1);  // the 0 goes; the lower 1 flies up under the upper 1
  Run({"settle"});
  EXPECT_EQ(Cols()[0], (std::vector<int>{1, 1})) << "equal balls meet but nothing merges";
  EXPECT_EQ(Board().Ball(0, 1)->gameObject().tag(), "Ball");
  EXPECT_NEAR(Board().Ball(0, 1)->gameObject().Position().y, 2.3f, 1e-5);
  EXPECT_EQ(LiveBallObjects(runner.game()->scene()), before - 1) << "no new shooter ball";
  // Merging two balls of value 1 would score 4 for each of them, so this event would give away a
  // merge.
  EXPECT_EQ(Count(Events(), "score:+4"), 0);
}

// With both flags off, SetValue changes the value and the sprite but plays no clip and raises no
// event.
TEST_F(Landing, SetValueWithoutAnimationOnlyChangesTheSprite) {
  StartWith("1;||||", 0);
  // Empties the log of what the start raised, so that the check for no events below sees SetValue
  // alone.
  Events();
  BallController* b = Board().Ball(0, 0);
  const SpriteId before = b->spriteRenderer->sprite;
  b->SetValue(4, false, false);
  EXPECT_NE(b->spriteRenderer->sprite, before);
  EXPECT_EQ(b->_ballValue, 4);
  EXPECT_TRUE(Events().empty());
  EXPECT_FALSE(b->gameObject().GetComponent<Animation>()->IsPlaying());
  b->SetValue(1000, false, false);  // past the sprite table: the last sprite, no crash
  EXPECT_EQ(b->spriteRenderer->sprite, b->ballsType.back());
}

// The running tween is still there about 0.58 s after the pulse began and is gone one second
// later, so a cycle must end between those times. It has to finish for the scale to return to
// exactly 1.
TEST_F(Landing, PulseOffLetsTheRunningCycleFinish) {
  StartWith("1;||||", 0);
  BallController* b = Board().Ball(0, 0);
  b->Pulse(true);
  Run({"step 0.08"});
  EXPECT_GT(b->gameObject().localScale.x, 1.f);
  b->Pulse(false);
  Run({"step 0.5"});
  EXPECT_EQ(runner.game()->scene().tweens().Count(), 1u) << "the cycle runs to its end";
  Run({"step 1.0"});
  EXPECT_EQ(runner.game()->scene().tweens().Count(), 0u) << "and no new cycle starts";
  EXPECT_FLOAT_EQ(b->gameObject().localScale.x, 1.f);
}

class Merging : public GameTest {};

// The shot lands under the 2 in column 2 and merges into a 3 in row 1, scoring 8 + 8. That 3 now
// lies beside the 3 in column 1 and merges into it as a 4, scoring 16 + 16, which makes 48. The 4
// has no equal neighbour, so the chain ends.
TEST_F(Merging, WorkedExampleChainsTwoMergesAndScores48) {
  StartWith("2;1;|0;3;|1;2;|4;|0;|", 2);
  Run({"shoot 2", "settle"});
  EXPECT_EQ(Cols(), (Columns{{2, 1}, {0, 4}, {1}, {4}, {0}}));
  EXPECT_EQ(Data().GetCount(), 48);
  const auto e = Events();
  // Keeps the score events in the order they were raised; rfind with position 0 matches just at
  // the start of the text.
  const std::vector<std::string> scores = [&] {
    std::vector<std::string> s;
    for (const auto& x : e)
      if (x.rfind("score:", 0) == 0) s.push_back(x);
    return s;
  }();
  EXPECT_EQ(scores, (std::vector<std::string>{"score:+8", "score:+8", "score:+16", "score:+16"}));
  EXPECT_EQ(Count(e, "sound:ChangeValuePlay"), 2);
  EXPECT_EQ(Count(e, "sound:MaxBallPlay"), 0) << "merges up to 4 on a new round are ordinary";
  EXPECT_EQ(Count(e, "sound:MergePlay"), 2);
  EXPECT_EQ(LiveBallObjects(runner.game()->scene()), 8)
      << "seven on the board and one new shooter ball";
  // The saved text is the board after the whole chain, not the one the shot landed on.
  EXPECT_EQ(prefs.GetString("currentLevelData", ""), "2;1;|0;4;|1;|4;|0;|");
  EXPECT_EQ(prefs.GetInt("count", 0), 48);
}

TEST_F(Merging, OnlyTheBallsThatSlideIntoTheCentreSoundTheMerge) {
  // The merge sound comes with each side or lower neighbour sliding in and with the centre
  // rising into its upper neighbour alone; a centre that rises while others slide in, or
  // that stays where it is, is silent. Each board holds one merge and no chain after it.
  struct Case {
    const char* what;
    const char* board;
    int shooter, column;
    Columns after;
    int sounds;
  } cases[] = {
      {"top only: the centre rises", "0;|4;|1;|0;|4;|", 1, 2, {{0}, {4}, {2}, {0}, {4}}, 1},
      {"a side only: the shot slides into its left neighbour, which stays",
       "0;|3;1;|2;|0;|4;|",
       1,
       2,
       {{0}, {3, 2}, {2}, {0}, {4}},
       1},
      {"top, left and right: the sides slide, the centre's long rise is silent",
       "0;|3;1;|1;|3;1;|0;|",
       1,
       2,
       {{0}, {3}, {4}, {3}, {0}},
       2},
  };
  // Each case plays in a game of its own, so no score, saved board or largest value carries over.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryPreferenceStore store;
    std::ostringstream log;
    ScriptRunner r(store, 1, log);
    ASSERT_TRUE(RunAll(r, {std::string("pref currentLevelData \"") + c.board + "\"",
                           "pref currentBallValue " + std::to_string(c.shooter), "start"}));
    // Drops the events of the start, leaving just those of the shot to be counted.
    r.game()->calls().Take();
    ASSERT_TRUE(RunAll(r, {"shoot " + std::to_string(c.column), "settle"}));
    const auto events = r.game()->calls().Take();
    EXPECT_EQ(Count(events, "sound:MergePlay"), c.sounds);
    // A merge plays one of these two sounds, depending on whether it sets a new largest value.
    // Their sum is thus the number of merges, and 1 rules out a chain.
    EXPECT_EQ(Count(events, "sound:ChangeValuePlay") + Count(events, "sound:MaxBallPlay"), 1)
        << "one merge";
    Columns cols(5);
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < static_cast<int>(r.game()->board()->balls[i].size()); ++j)
        cols[i].push_back(r.game()->board()->GetBallValue(i, j));
    EXPECT_EQ(cols, c.after);
  }
}

struct MergeCase {
  // Becomes part of the GoogleTest name, so it must be unique in the table and made of letters,
  // digits or underscores.
  const char* name;
  const char* board;
  int shooter;
  int column;
  Columns after;
  int score;
  const char* centreClip;  // the clip the merge centre plays
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name on a
// failure instead of the raw bytes of the struct.
void PrintTo(const MergeCase& c, std::ostream* os) {
  *os << c.name;
}

class MergeCases : public ::testing::TestWithParam<MergeCase> {};

// Plays one shot and checks the board, the score and the clip of the first merge. The clip has to
// be caught frame by frame, because settling straight away would run past it.
TEST_P(MergeCases, ResolvesToTheExpectedBoard) {
  const MergeCase& c = GetParam();
  MemoryPreferenceStore prefs;
  std::ostringstream out;
  ScriptRunner r(prefs, 1, out);
  for (const std::string& l : {std::string("pref currentLevelData \"") + c.board + "\"",
                               "pref currentBallValue " + std::to_string(c.shooter),
                               std::string("start"), "shoot " + std::to_string(c.column)})
    ASSERT_TRUE(r.RunLine(l)) << l << ": " << r.Error();
  // Let the shot land and the selection clip end: the centre is then playing its move clip.
  UserController& b = *r.game()->board();
  std::string centreClip;
  // Looks for up to 120 frames, which is 2 seconds, and stops at the first clip found. NoMatch has
  // no merge centre, so it uses all the frames and leaves the text empty, as its table row
  // expects.
  for (int f = 0; f < 120 && centreClip.empty(); ++f) {
    r.StepSeconds(1.0 / 60);
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < static_cast<int>(b.balls[i].size()); ++j)
        if (BallController* ball = b.Ball(i, j); ball && ball->_collBack) {
          auto clip = ball->gameObject().GetComponent<Animation>()->CurrentClip();
          if (clip != "SelectedAnimation") centreClip = std::string(clip);
        }
  }
  ASSERT_TRUE(r.Settle());
  Columns cols(5);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < static_cast<int>(b.balls[i].size()); ++j)
      cols[i].push_back(b.GetBallValue(i, j));
  EXPECT_EQ(cols, c.after);
  EXPECT_EQ(r.game()->data()->GetCount(), c.score);
  EXPECT_EQ(centreClip, c.centreClip);
}

// Each ball merged into the centre raises the value by one, and each ball taking part scores its
// old number. Four 2s give 2 + 3 = 5 and 4 x 8 = 32; three 1s give 3 and 3 x 4 = 12. The chain
// scores 2 x 8 = 16 for the pair of 2s, then 2 x 16 = 32 for the pair of 3s.
INSTANTIATE_TEST_SUITE_P(
    Board, MergeCases,
    ::testing::Values(
        MergeCase{
            "EqualToTheBallAbove", "1;||||", 1, 0, {{2}, {}, {}, {}, {}}, 8, "MoveTopAnimation"},
        MergeCase{"AboveAndBothSides",
                  "0;2;|2;|0;2;||",
                  2,
                  1,
                  {{0}, {5}, {0}, {}, {}},
                  32,
                  "MoveLongTopAnimation"},
        MergeCase{"ThreeInARow",
                  "0;1;|4;|3;1;||",
                  1,
                  1,
                  {{0}, {4, 3}, {3}, {}, {}},
                  12,
                  "EmptyAnimation"},
        MergeCase{"ThreeInAColumn",
                  "2;1;1;||||",
                  1,
                  0,
                  {{2, 3}, {}, {}, {}, {}},
                  12,
                  "MoveLongTopAnimation"},
        MergeCase{"APairOfTwosScoresTwoAndTwo",
                  "0;||||",
                  0,
                  0,
                  {{1}, {}, {}, {}, {}},
                  4,
                  "MoveTopAnimation"},
        MergeCase{"NoMatch", "0;||||", 3, 0, {{0, 3}, {}, {}, {}, {}}, 0, ""},
        MergeCase{"ChainIntoTheNextColumn",
                  "3;|2;||||",
                  2,
                  1,
                  {{4}, {}, {}, {}, {}},
                  16 + 32,
                  "MoveTopAnimation"}),
    [](const ::testing::TestParamInfo<MergeCase>& p) { return std::string(p.param.name); });

TEST_F(Merging, ALowerNeighbourMatchingWithoutTheUpperOneMergesIntoTheCentre) {
  // Only a chain makes this shape; start the merge at the centre (0, 1) by hand.
  StartWith("1;2;2;0;||||", 4);
  Run({"step 0.02"});  // the loaded balls start in the frame after they were made
  const int before = LiveBallObjects(runner.game()->scene());
  // The centre is the upper 2, and the one flag set is for the neighbour below. The two 2s become
  // a 3 and score 8 + 8 = 16.
  Board().SelectMerge(rules::Merge{0, 1, false, false, false, true});
  Run({"settle"});
  EXPECT_EQ(Cols()[0], (std::vector<int>{1, 3, 0})) << "the lower 2 goes, the 0 below moves up";
  // The 0 moved from row 3 to row 2, so its stored index and its height must both follow: 3.5 - 2
  // x 1.2 = 1.1.
  EXPECT_EQ(Board().Ball(0, 2)->_yIndex, 2);
  EXPECT_NEAR(Board().Ball(0, 2)->gameObject().Position().y, 1.1f, 1e-5);
  EXPECT_EQ(Data().GetCount(), 16);
  // No shot was made, so the first shooter is still in the scene when the end of the merge adds
  // another. That makes up for the ball merged away.
  EXPECT_EQ(LiveBallObjects(runner.game()->scene()), before - 1 + 1)
      << "one merged away, one new shooter";
}

// Both shots turn two 4s into a 5. The first 5 is above the largest value so far, 4, and gets the
// special sound and haptic; the second merely equals it and gets the ordinary ones. Columns 0 and
// 3 are not neighbours, so the shots cannot affect each other.
TEST_F(Merging, OnlyAValueAboveTheLargestSoFarPlaysTheMaxEffect) {
  StartWith("4;|||4;|", 4);
  EXPECT_EQ(Board().maxBallValue, 4) << "a resumed board starts from its largest value";
  Events();
  Run({"shoot 0", "settle"});
  auto e = Events();
  EXPECT_EQ(Count(e, "sound:MaxBallPlay"), 1);
  EXPECT_EQ(Count(e, "haptic:Success"), 1);
  EXPECT_EQ(Board().maxBallValue, 5);
  // The next ball is random; make it a 4 for the second merge.
  Board().CurrentBall()->SetValue(4, false, false);
  Run({"shoot 3", "settle"});
  e = Events();
  EXPECT_EQ(Count(e, "sound:MaxBallPlay"), 0);
  EXPECT_EQ(Count(e, "sound:ChangeValuePlay"), 1);
  EXPECT_EQ(Count(e, "haptic:MediumImpact"), 1);
  EXPECT_EQ(Cols(), (Columns{{5}, {}, {}, {5}, {}}));
}

TEST_F(Merging, OneMergeTakesAboutEightTenthsOfASecondFromReleaseToTheNextBall) {
  StartWith("1;||||", 1);
  Run({"press -2.4 -4"});
  Run({"release"});  // the shot leaves in this frame
  int frames = 1;
  // The turn is over when no shot is active and touches are accepted again. The cap of 600 frames,
  // 10 seconds, makes a board that never gets there fail the upper limit below instead of looping
  // for ever.
  while (!(Board().isActiveBall == false && Board().TouchSurfaceEnabled()) && frames < 600) {
    runner.StepSeconds(1.0 / 60);
    ++frames;
  }
  const double seconds = frames / 60.0;
  // At 60 frames a second the limits allow 40 to 56 frames, leaving room for small timing changes.
  EXPECT_GT(seconds, 0.65);
  EXPECT_LT(seconds, 0.95);
}

class Rounds : public GameTest {};

// The bests have to be taken from the old round before its score and balls are cleared: 48 points,
// and 32 for the largest ball, a 4, as two to the power 5.
TEST_F(Rounds, RestartRecordsTheBestsClearsTheScoreAndSavesTheNewBoard) {
  StartWith("2;1;|0;3;|1;2;|4;|0;|", 2);
  Run({"shoot 2", "settle"});
  ASSERT_EQ(Data().GetCount(), 48);
  Run({"tap RestartGame", "settle"});
  EXPECT_EQ(Data().GetCount(), 0);
  EXPECT_EQ(Data().GetBestCount(), 48);
  EXPECT_EQ(Data().GetBestValue(), 32) << "the largest ball then on the board was a 4";
  EXPECT_EQ(prefs.GetInt("bestCount", 0), 48);
  EXPECT_EQ(prefs.GetInt("bestValue", 0), 32);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Board().balls[i].size(), 1u);
  EXPECT_EQ(prefs.GetString("currentLevelData", ""), Board().BoardText());
  EXPECT_EQ(prefs.GetInt("count", -1), 0);
  // One ball in each of the five columns and the shooter; more would mean that balls of the old
  // round were left behind.
  EXPECT_EQ(LiveBallObjects(runner.game()->scene()), 6);
}

TEST(BoardRestart, RestartDuringAFlightOrAChainLeavesACleanBoard) {
  // The waits are spread over the flight and the two merges of the worked example, so the restart
  // cuts in at different steps.
  for (double wait : {0.05, 0.3, 0.45, 0.6, 0.75, 1.2}) {
    MemoryPreferenceStore prefs;
    std::ostringstream out;
    ScriptRunner r(prefs, 1, out);
    ASSERT_TRUE(RunAll(r, {"pref currentLevelData \"2;1;|0;3;|1;2;|4;|0;|\"",
                           "pref currentBallValue 2", "start", "shoot 2"}));
    r.StepSeconds(wait);
    ASSERT_TRUE(r.RunLine("tap RestartGame")) << r.Error();
    ASSERT_TRUE(r.Settle());
    UserController& b = *r.game()->board();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(b.balls[i].size(), 1u) << wait;
    // The interrupted shot must not leave input blocked, or the new round could not be played.
    EXPECT_TRUE(b.TouchSurfaceEnabled());
    EXPECT_FALSE(b.isActiveBall);
    EXPECT_EQ(LiveBallObjects(r.game()->scene()), 6) << "after a restart at " << wait << " s";
    EXPECT_EQ(r.game()->data()->GetCount(), 0);
  }
}

struct LoadCase {
  const char* name;
  const char* text;
  bool resumed;     // false: a new round was laid out instead
  Columns columns;  // when resumed
  // The text in the store after loading. It can differ from the input because the board is written
  // out again in full: a value that is not a number becomes 0, and a missing last bar is added.
  const char* storedAfter;
};
void PrintTo(const LoadCase& c, std::ostream* os) {
  *os << c.name;
}

class LoadCases : public ::testing::TestWithParam<LoadCase> {};

// A usable text brings back the board, the score of 150 and the shooter 2. Otherwise a new round
// is laid out, recognised by one ball in each column and a largest value of 4.
TEST_P(LoadCases, RebuildsWhatTheGameWroteAndIgnoresWhatItNeverWould) {
  const LoadCase& c = GetParam();
  MemoryPreferenceStore prefs;
  std::ostringstream out;
  ScriptRunner r(prefs, 3, out);
  ASSERT_TRUE(RunAll(r, {std::string("pref currentLevelData \"") + c.text + "\"",
                         "pref currentBallValue 2", "pref count 150", "start"}));
  UserController& b = *r.game()->board();
  if (c.resumed) {
    Columns cols(5);
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < static_cast<int>(b.balls[i].size()); ++j)
        cols[i].push_back(b.GetBallValue(i, j));
    EXPECT_EQ(cols, c.columns);
    EXPECT_EQ(r.game()->data()->GetCount(), 150);
    EXPECT_EQ(b.CurrentBall()->_ballValue, 2);
    EXPECT_EQ(prefs.GetString("currentLevelData", ""), c.storedAfter);
  } else {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(b.balls[i].size(), 1u);
    EXPECT_EQ(b.maxBallValue, 4);
    EXPECT_EQ(prefs.GetString("currentLevelData", ""), b.BoardText())
        << "the new round is saved over it";
  }
}

// A semicolon closes each value and a bar separates the columns, so a value without its semicolon
// is dropped. Too few columns, more than six balls in one, or a value that is negative or has no
// sprite rejects the whole text; the good values are not kept on their own.
INSTANTIATE_TEST_SUITE_P(
    Board, LoadCases,
    ::testing::Values(
        LoadCase{"Example",
                 "3;1;|0;|2;4;1;||4;|",
                 true,
                 {{3, 1}, {0}, {2, 4, 1}, {}, {4}},
                 "3;1;|0;|2;4;1;||4;|"},
        LoadCase{"EmptyBoard", "|||||", true, {{}, {}, {}, {}, {}}, "|||||"},
        LoadCase{"NotANumberIsZero", "3;a;|0;|||", true, {{3, 0}, {0}, {}, {}, {}}, "3;0;|0;||||"},
        LoadCase{"MissingLastSemicolonLosesTheLastValue",
                 "2;4;1|||||",
                 true,
                 {{2, 4}, {}, {}, {}, {}},
                 "2;4;|||||"},
        LoadCase{"NoText", "", false, {}, ""}, LoadCase{"TooFewColumns", "1;|2;|3;", false, {}, ""},
        LoadCase{"SevenInAColumn", "1;1;1;1;1;1;1;|||||", false, {}, ""},
        LoadCase{"NegativeValue", "1;-2;||||", false, {}, ""},
        LoadCase{"ValueWithoutASprite", "1;99;||||", false, {}, ""}),
    [](const ::testing::TestParamInfo<LoadCase>& p) { return std::string(p.param.name); });

// A bad shooter value does not cost the player the board. The largest value of 3 shows that the
// board was resumed, since a new round would start from 4, while the shooter is drawn from 0 to 4.
TEST(BoardLoad, ResumedBoardTakesItsLargestValueAndAStoredShooterWithoutASpriteIsRandom) {
  for (int stored : {-7, 999}) {
    MemoryPreferenceStore prefs;
    std::ostringstream out;
    ScriptRunner r(prefs, 5, out);
    ASSERT_TRUE(RunAll(r, {"pref currentLevelData \"1;|3;|||\"",
                           "pref currentBallValue " + std::to_string(stored), "start"}));
    const int v = r.game()->board()->CurrentBall()->_ballValue;
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 4);
    EXPECT_EQ(r.game()->board()->maxBallValue, 3);
  }
}

}  // namespace
}  // namespace tp::testing

namespace tp::testing {
namespace {

// The number is two to the power of the value plus one. Value 12 gives 8192, still written in
// full; 13 gives 16384, divided by 1024 to 16K; 19 gives 1048576, which reads 1M.
TEST(BallFace, NumbersAreTwoToTheValuePlusOneShortenedFromFiveDigits) {
  struct Case {
    int value;
    const char* face;
  } cases[] = {{0, "2"},    {1, "4"},    {4, "32"},    {9, "1024"}, {12, "8192"},
               {13, "16K"}, {15, "64K"}, {18, "512K"}, {19, "1M"},  {20, "2M"}};
  for (const Case& c : cases) EXPECT_EQ(BallFaceText(c.value), c.face) << c.value;
  std::set<std::string> faces;
  std::set<uint32_t> colours;
  for (int v = 0; v <= 20; ++v) {
    faces.insert(BallFaceText(v));
    const Color c = BallColor(v);
    // Packs the colour into one number with 8 bits for each channel. The fractions are cut off, so
    // two colours closer than one step of 255 would count as the same and fail the test.
    colours.insert(static_cast<uint32_t>(c.r * 255) << 16 | static_cast<uint32_t>(c.g * 255) << 8 |
                   static_cast<uint32_t>(c.b * 255));
  }
  EXPECT_EQ(faces.size(), 21u) << "every value reads differently";
  EXPECT_EQ(colours.size(), 21u) << "every value has its own colour";
}

}  // namespace
}  // namespace tp::testing
