// The floating bonus texts over merged balls and the bubbles behind the board, on the real
// scene, stepped frame by frame.
#include <algorithm>
#include <cmath>

#include "effects/BackGroundBabblesController.h"
#include "effects/BonusTextManager.h"
#include "game_fixture.h"
#include "platform/font.h"
#include "platform/ui.h"

namespace tp::testing {
namespace {

// One frame as the expected bubble travel counts it. The steps below run 0.0167 s, a hair longer,
// and at speed 2 that differs by under 0.0001 units, well inside the 1e-3 tolerance where this is
// used.
constexpr float kFrame = 1.f / 60.f;

// The helpers look objects up by name in the running scene and dereference what they find, so each
// test runs "start" before it calls one.
class Effects : public GameTest {
 protected:
  // Each frame is a script step of its own, so n frames last n * 0.0167 s: 30 frames are 0.501 s.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Run({"step 0.0167"});
  }
  // Every bonus text on screen (the template is not in the running scene).
  std::vector<GameObject*> Texts() {
    // These are bare pointers, good until a step destroys a text. A test that steps on and still
    // needs the text holds it through an ObjectRef.
    std::vector<GameObject*> out;
    runner.game()->scene().ForEachObject([&](GameObject& o) {
      if (o.name() == "BonusHit" && o.activeInHierarchy()) out.push_back(&o);
    });
    return out;
  }
  BonusTextManager& Bonus() {
    return *runner.game()->scene().Find("BonusTextManager")->GetComponent<BonusTextManager>();
  }
  // A ball's "+N", placed in the lanes the board gives, as a merge shows it.
  void Show(GameObject& ball, int value) {
    // The lanes are asked for at the moment of the call, so they fit the board as it stands then.
    Bonus().BonusTextShow(ball, value, Board().BonusLanesFor(ball));
  }
  BackGroundBabblesController& Bubbles() {
    return *runner.game()->scene().Find("BackGround")->GetComponent<BackGroundBabblesController>();
  }
  GameObject& Bubble(int i) { return *Bubbles().backGroundBubbles[static_cast<size_t>(i)].Get(); }
  // A ball's centre in canvas units: its text stands in its column, under it.
  Vec2 CanvasAt(const GameObject& ball) {
    // The camera answers in screen pixels; dividing by the canvas scale gives the units of
    // anchoredPosition, so the two can be compared directly.
    const Scene& s = runner.game()->scene();
    const Vec3 p = s.camera.WorldToScreenPoint(ball.Position());
    return {p.x / s.CanvasScale(), p.y / s.CanvasScale()};
  }
};

// A value is an exponent less one: the text is 2 to the power value + 1, so 0 gives 2, 2 gives 8
// and 19 gives 2^20 = 1048576.
TEST_F(Effects, ABonusTextShowsAPlusAndTheBallsNumber) {
  struct Case {
    int value;
    const char* text;
  } cases[] = {{0, "+2"}, {2, "+8"}, {10, "+2048"}, {19, "+1048576"}};
  Run({"start"});
  for (const Case& c : cases) {
    Show(Board().Ball(2, 0)->gameObject(), c.value);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 1u) << c.text;
    EXPECT_EQ(texts[0]->GetComponent<Text>()->text, c.text);
    // Three seconds outlast a text's 2.7, so the next case starts with no text on screen and its
    // count of one stays true.
    Run({"step 3"});
    EXPECT_TRUE(Texts().empty()) << c.text;
  }
}

TEST_F(Effects, EachTextStandsByItsOwnBallAndGoesTwoPointSevenSecondsAfterItsStart) {
  Run({"start"});
  GameObject& left = Board().Ball(0, 0)->gameObject();
  GameObject& right = Board().Ball(4, 0)->gameObject();
  Show(left, 1);
  Frames(30);  // half a second later, a second text by another ball
  Show(right, 3);
  auto texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  // The references turn false once their objects are destroyed, which is how the checks below see
  // a text go without touching a dead pointer.
  const ObjectRef first(texts[0]), second(texts[1]);
  const Vec2 firstAt = first.Get<RectTransform>()->anchoredPosition;
  const Vec2 secondAt = second.Get<RectTransform>()->anchoredPosition;
  EXPECT_NEAR(secondAt.x, CanvasAt(right).x, 0.5f);
  // Canvas y grows upwards, so the start plus the rise is the highest point the text reaches.
  EXPECT_LT(secondAt.y + BonusTextManager::kRise, CanvasAt(right).y)
      << "its whole rise stays under its ball";
  EXPECT_NEAR(firstAt.x, CanvasAt(left).x, 0.5f);
  // Both columns hold one ball, so both texts start at one height.
  EXPECT_GT(firstAt.y, secondAt.y) << "the first has risen for half a second";
  EXPECT_EQ(first.Get<Text>()->text, "+4");
  EXPECT_EQ(second.Get<Text>()->text, "+16");

  // 2.7 s after each start, each goes; not a frame before.
  Frames(2 * 60 + 10);  // 2.67 s after the first
  EXPECT_TRUE(first) << "still there just before its time";
  Frames(4);  // 2.73 s
  EXPECT_FALSE(first);
  EXPECT_TRUE(second);
  Frames(30);  // 2.73 s after the second
  EXPECT_FALSE(second);
  EXPECT_TRUE(Texts().empty()) << "no copy is left behind";
}

TEST_F(Effects, ATextRises260UnitsWhileItFadesOutOverTwoAndAHalfSeconds) {
  Run({"start"});
  Show(Board().Ball(1, 0)->gameObject(), 4);
  const ObjectRef text(Texts().at(0));
  auto y = [&] { return text.Get<RectTransform>()->anchoredPosition.y; };
  auto alpha = [&] { return AlphaOf(*text.Get()); };
  const float y0 = y();
  EXPECT_FLOAT_EQ(alpha(), 1.f) << "shown at once";
  float lastY = y0, lastAlpha = alpha();
  for (int f = 0; f < 150; ++f) {
    Frames(1);
    // Equal heights are allowed because the rise is rounded to whole units, and two frames may
    // round to the same one.
    EXPECT_GE(y(), lastY) << "frame " << f;
    EXPECT_LE(alpha(), lastAlpha) << "frame " << f;
    EXPECT_FLOAT_EQ(y(), std::round(y())) << "the rise snaps to whole units";
    lastY = y();
    lastAlpha = alpha();
    // Frame 74 is the 75th step, 1.25 s in, half of the 2.5 s. The bounds are wide, so they hold
    // the motion to a rough course and not to one exact easing curve.
    if (f == 74) {
      EXPECT_GT(y(), y0 + 100.f) << "half way";
      EXPECT_LT(alpha(), 0.6f);
      EXPECT_GT(alpha(), 0.05f);
    }
  }
  Frames(2);
  EXPECT_NEAR(y(), y0 + 260.f, 0.5f);
  EXPECT_NEAR(alpha(), 0.f, 1e-4);
}

// A board lists its columns from the left, each closed by a bar, with the balls of a column from
// the top down. In the second case the shot, a 1, lands at row 1 of column 2, under a 1 and
// between two more, so four balls are selected and each shows its own +4, not the merged number.
TEST(MergeTexts, AMergeShowsOneTextForEachBallItSelects) {
  struct Case {
    const char* what;
    const char* board;
    int shooter, column;
    std::vector<std::string> texts;  // in the order the balls are selected
  } cases[] = {
      {"the shot and the ball above it", "0;|4;|1;|0;|4;|", 1, 2, {"+4", "+4"}},
      {"the shot, the ball above and both beside",
       "0;|3;1;|1;|3;1;|0;|",
       1,
       2,
       {"+4", "+4", "+4", "+4"}},
      {"three 8s in a row", "0;|3;2;|1;|3;2;|0;|", 2, 2, {"+8", "+8", "+8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryPreferenceStore prefs;
    std::ostringstream out;
    ScriptRunner r(prefs, 1, out);
    // Both prefs are set ahead of "start", so that the game begins on this board with this ball to
    // shoot.
    ASSERT_TRUE(RunAll(r, {std::string("pref currentLevelData \"") + c.board + "\"",
                           "pref currentBallValue " + std::to_string(c.shooter), "start",
                           "shoot " + std::to_string(c.column)}));
    // The calls logged so far are discarded, so the later Take returns what the shot's merge
    // logged.
    r.game()->calls().Take();
    std::vector<std::string> shown;
    // The loop stops at the first frame that shows any text. A text that came a frame later would
    // be missing from the list, so the comparison also proves they appear together.
    for (int f = 0; f < 120 && shown.empty(); ++f) {
      ASSERT_TRUE(r.RunLine("step 0.0167"));
      r.game()->scene().ForEachObject([&](GameObject& o) {
        if (o.name() == "BonusHit" && o.activeInHierarchy())
          shown.push_back(o.GetComponent<Text>()->text);
      });
    }
    // The scene is not walked in the order of selection, so what is on screen is compared sorted;
    // the order itself is checked on the logged calls below.
    std::vector<std::string> sorted = c.texts;
    std::sort(sorted.begin(), sorted.end());
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, sorted) << "all in the frame the merge selects its balls";
    std::vector<std::string> bonus;
    // An entry opens with the six characters "bonus:", then one more that is skipped, then the
    // number, hence the 7.
    for (const std::string& e : r.game()->calls().Take())
      if (e.rfind("bonus:", 0) == 0) bonus.push_back("+" + e.substr(7));
    EXPECT_EQ(bonus, c.texts);
  }
}

TEST(MergeTexts, EachEndsItsRiseJustUnderTheLowestNumberOfItsLane) {
  // The shot merges into its left neighbour at row d: two texts, one in each lane, under
  // columns as deep as d + 1 balls; the other columns hold one ball.
  for (int d = 1; d <= 4; ++d) {
    SCOPED_TRACE("merge at row " + std::to_string(d));
    std::string left, right;
    // The two columns alternate 3 and 4 in opposite phase, so no two neighbours match and only the
    // shot can merge. For d = 2 the left is "3;4;1;" and the right "4;3;": the shot lands at row
    // 2, beside the 1.
    for (int j = 0; j < d; ++j) {
      left += std::to_string(j % 2 == 0 ? 3 : 4) + ";";
      right += std::to_string(j % 2 == 0 ? 4 : 3) + ";";
    }
    left += "1;";
    MemoryPreferenceStore prefs;
    std::ostringstream out;
    ScriptRunner r(prefs, 1, out);
    ASSERT_TRUE(RunAll(r, {"pref currentLevelData \"0;|" + left + "|" + right + "|0;|4;|\"",
                           "pref currentBallValue 1", "start", "shoot 2"}));
    const Scene& scene = r.game()->scene();
    auto canvasAt = [&](const GameObject& o) {
      const Vec3 p = scene.camera.WorldToScreenPoint(o.Position());
      return Vec2{p.x / scene.CanvasScale(), p.y / scene.CanvasScale()};
    };
    std::vector<GameObject*> texts;
    for (int f = 0; f < 120 && texts.empty(); ++f) {
      ASSERT_TRUE(r.RunLine("step 0.0167"));
      r.game()->scene().ForEachObject([&](GameObject& o) {
        if (o.name() == "BonusHit" && o.activeInHierarchy()) texts.push_back(&o);
      });
    }
    ASSERT_EQ(texts.size(), 2u);
    const UserController& board = *r.game()->board();
    // Half the ball's world size, turned into pixels and then into canvas units, to be measured
    // against text positions.
    const float radius = board.ballSize * 0.5f * scene.camera.PixelsPerUnit() / scene.CanvasScale();
    // The centre of each column's lowest ball as the texts start.
    std::vector<Vec2> lowest;
    // The positions are taken now, while the merging balls are still in their columns; the merge
    // changes the columns during the step that follows.
    for (int c = 0; c < 5; ++c) {
      ASSERT_FALSE(board.balls[c].empty());
      lowest.push_back(canvasAt(*board.balls[c].back().Get()));
    }
    EXPECT_EQ(board.balls[1].size(), static_cast<size_t>(d + 1));
    struct Start {
      ObjectRef text;
      Vec2 at;
      float h;
    };
    std::vector<Start> starts;
    for (GameObject* t : texts)
      starts.push_back({ObjectRef(t), t->GetComponent<RectTransform>()->anchoredPosition,
                        Font::Default().CapHeight(t->GetComponent<Text>()->fontSize)});
    // 2.55 s lies between the end of the rise at 2.5 s and the removal at 2.7 s, so the text is at
    // its final height and still exists.
    ASSERT_TRUE(r.RunLine("step 2.55"));
    std::vector<int> lanes;
    for (const Start& s : starts) {
      ASSERT_TRUE(s.text);
      const Vec2 end = s.text.Get<RectTransform>()->anchoredPosition;
      EXPECT_NEAR(end.y, s.at.y + BonusTextManager::kRise, 0.5f);
      // A text does not say which ball it belongs to, so its lane is the column nearest to its
      // starting x; the check below then demands a match within half a unit.
      int lane = 0;
      for (int c = 1; c < 5; ++c)
        if (std::abs(lowest[c].x - s.at.x) < std::abs(lowest[lane].x - s.at.x)) lane = c;
      lanes.push_back(lane);
      SCOPED_TRACE("the text of column " + std::to_string(lane));
      EXPECT_NEAR(s.at.x, lowest[lane].x, 0.5f) << "in its ball's column";
      // The position is the text's middle, so half the capital height above it is the top of the
      // digits. With a radius of 100, that top must lie between 30 and 72 units under the ball's
      // centre.
      const float top = end.y + s.h * 0.5f;
      EXPECT_LT(top, lowest[lane].y - 0.3f * radius) << "under the lowest ball's number";
      // A swelling ball's number reaches about half a radius under its centre.
      EXPECT_GT(top, lowest[lane].y - 0.6f * radius - 12.f) << "just under it";
    }
    std::sort(lanes.begin(), lanes.end());
    EXPECT_EQ(lanes, (std::vector<int>{1, 2}));
  }
}

TEST_F(Effects, ABubblePastTheTopComesBackAtTheBottomInTheSameFrame) {
  Run({"start"});
  Bubbles().SetBubblesAnimation(true);
  GameObject& b = Bubble(1);  // full speed 2: 0.033 units a frame
  // From 14.49 a frame leads to about 14.523, past the edge at 14.5. The bubble restarts at -14.5
  // exactly, without the overshoot, and the x of 0.3 is there to show that the wrap also brings it
  // back to the background's x.
  b.SetPosition({0.3f, 14.49f, 9});
  Frames(1);
  EXPECT_NEAR(b.Position().y, -14.5f, 1e-4);
  EXPECT_NEAR(b.Position().x, Bubbles().gameObject().Position().x, 1e-4);
  b.SetPosition({0.3f, 14.46f, 9});
  Frames(1);
  EXPECT_NEAR(b.Position().y, 14.46f + 2.f * kFrame, 1e-3) << "at 14.493 it has not crossed";
}

TEST_F(Effects, EveryBubbleKeepsCrossingTheView) {
  // Tilted bubbles rise straight up: after any number of wraps each is back in the view.
  Run({"start"});
  Bubbles().SetBubblesAnimation(true);
  const float x = Bubbles().gameObject().Position().x;
  std::vector<int> seen(5, 0);
  // This is 90 s of frames, counted only in the second half. From -14.5 to 14.5 is 29 units, so a
  // bubble of speed 1 makes a full crossing within those 45 s.
  for (int f = 0; f < 60 * 90; ++f) {
    Run({"step 0.0167"});
    for (int i = 0; i < 5; ++i) {
      const Vec3 p = Bubble(i).Position();
      ASSERT_NEAR(p.x, x, 1e-3) << "bubble " << i << " drifted sideways at frame " << f;
      if (f > 60 * 45 && std::fabs(p.y) < 6.f) ++seen[static_cast<size_t>(i)];
    }
  }
  for (int i = 0; i < 5; ++i) EXPECT_GT(seen[static_cast<size_t>(i)], 0) << "bubble " << i;
  EXPECT_NE(Bubble(4).localRotation, 0.f) << "the picture keeps its tilt";
}

// A slow-down takes one unit a second off each speed, not a share of it: after half a second full
// speeds of 1 and 2 are 0.5 and 1.5. The faster bubble is therefore still near 1 when the second
// is up, and drops from there to 0 at once.
TEST_F(Effects, ASlowDownTakesOneSecondAndAShotDuringItRestoresFullSpeed) {
  Run({"start"});
  auto& bubbles = Bubbles();
  bubbles.SetBubblesAnimation(true);
  Frames(10);
  EXPECT_FLOAT_EQ(bubbles.CurrentSpeed(1), 2.f);
  bubbles.SetBubblesAnimation(false);
  Frames(30);
  EXPECT_NEAR(bubbles.CurrentSpeed(0), 0.5f, 0.05f);
  EXPECT_NEAR(bubbles.CurrentSpeed(1), 1.5f, 0.05f);
  // A shot in the middle of the slow-down: full speeds at once, and they stay.
  bubbles.SetBubblesAnimation(true);
  EXPECT_FLOAT_EQ(bubbles.CurrentSpeed(0), 1.f);
  // Two seconds pass, well beyond the moment at which the interrupted slow-down would have brought
  // the bubbles to rest.
  Frames(120);
  EXPECT_FLOAT_EQ(bubbles.CurrentSpeed(0), 1.f) << "the interrupted slow-down stops nothing";
  EXPECT_FLOAT_EQ(bubbles.CurrentSpeed(1), 2.f);
  EXPECT_TRUE(bubbles._isActiveEnd);
  const float y = Bubble(0).Position().y;
  Frames(1);
  EXPECT_NE(Bubble(0).Position().y, y) << "and they move";

  // The next slow-down runs its full second.
  bubbles.SetBubblesAnimation(false);
  // 57 frames are 0.95 s and the 6 after them make 1.05 s, so the two groups of checks stand on
  // either side of the end.
  Frames(57);
  EXPECT_TRUE(bubbles._isActiveEnd);
  EXPECT_GT(bubbles.CurrentSpeed(1), 1.f);
  Frames(6);
  EXPECT_FALSE(bubbles._isActiveEnd);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(bubbles.CurrentSpeed(i), 0.f);
  const float still = Bubble(0).Position().y;
  Frames(10);
  EXPECT_EQ(Bubble(0).Position().y, still) << "at rest";
}

TEST_F(Effects, ASecondSlowDownRunsBesideTheFirstAndEndsAtRest) {
  Run({"start"});
  auto& bubbles = Bubbles();
  bubbles.SetBubblesAnimation(true);
  Frames(5);
  bubbles.SetBubblesAnimation(false);
  Frames(30);
  bubbles.SetBubblesAnimation(false);  // the bubbles are still slowing: a second routine
  // 63 frames, 1.05 s, after the first call but only 0.55 s after the second, so a stop here can
  // come only from the first routine.
  Frames(33);
  EXPECT_FALSE(bubbles._isActiveEnd) << "they stop when the first routine ends";
  const float still = Bubble(1).Position().y;
  Frames(10);
  EXPECT_EQ(Bubble(1).Position().y, still);
  Frames(30);  // the second ends later, and leaves them at rest
  EXPECT_FALSE(bubbles._isActiveEnd);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(bubbles.CurrentSpeed(i), 0.f);
}

TEST_F(Effects, AShotStartsTheBubblesAndTheNextBallCalmsThem) {
  Run({"pref bestCount 10", "start", "settle"});
  auto& bubbles = Bubbles();
  EXPECT_FALSE(bubbles._isActiveEnd) << "at rest before the first shot";
  Run({"shoot 2"});
  // The two flags part while slowing: _isActive tells whether the bubbles were last told to run,
  // and _isActiveEnd stays true until they have come to rest.
  EXPECT_TRUE(bubbles._isActive);
  EXPECT_FLOAT_EQ(bubbles.CurrentSpeed(1), 2.f);
  int frames = 0;
  // The limit of 600 frames, about 10 s, keeps a shot that does not finish from hanging the test;
  // the assertion after the loop then reports it.
  while (Board().isActiveBall && frames < 600) {
    Frames(1);
    ++frames;
  }
  ASSERT_FALSE(Board().isActiveBall) << "the next ball is made";
  EXPECT_FALSE(bubbles._isActive);
  EXPECT_TRUE(bubbles._isActiveEnd) << "slowing";
  Frames(50);
  EXPECT_GT(bubbles.CurrentSpeed(1), 1.f);
  Frames(13);
  EXPECT_FALSE(bubbles._isActiveEnd) << "at rest a second after the next ball";
  EXPECT_EQ(bubbles.CurrentSpeed(1), 0.f);
}

}  // namespace
}  // namespace tp::testing
