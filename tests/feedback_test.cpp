// What the game tells the player back without changing any rule: a refused shot shakes and
// sounds, a price the wallet cannot pay looks unavailable and shakes when pressed, a lost
// round that beat the best says so, and the floating "+N" texts keep off every ball's number.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>

#include "effects/BonusTextManager.h"
#include "game_fixture.h"
#include "menus/LooseMenuButtonGroupController.h"
#include "menus/PricedButton.h"
#include "platform/font.h"
#include "platform/ui.h"
#include "scene/Art.h"

namespace tp::testing {
namespace {

using Prefs = std::vector<std::pair<std::string, PrefValue>>;

class Feedback : public GameTest {
 protected:
  // The handlers the runner's state names as shown and unaffordable.
  std::string UnaffordableState() {
    out.str("");
    Run({"state"});
    const std::string line = out.str();
    const size_t at = line.find("\"unaffordable\":[");
    if (at == std::string::npos) return "(no unaffordable key)";
    const size_t from = at + 16;
    return line.substr(from, line.find(']', from) - from);
  }
};

// --- A refused shot.

// Column 0 is full and ends in a 1; the 4 at the shooter cannot go there.
const std::string kFullFirstColumn = "0;1;2;3;0;1;|2;|3;|4;|1;|";

struct RefusalCase {
  const char* name;
  bool soundOn;
};

class Refusal : public Feedback, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, ChangesNothingShakesTheBallSoundsOnceWithSoundOnAndBringsItBackToTheCentre) {
  Run({std::string("pref soundParam ") + (GetParam().soundOn ? "1" : "0"),
       "pref currentLevelData \"" + kFullFirstColumn + "\"", "pref currentBallValue 4", "start",
       "settle"});
  const Columns before = Cols();
  const Prefs stored = prefs.All();
  const int score = Data().GetCount();
  Events();
  GameObject& ball = *Board().currentBall.Get();
  const float columnX = Board().ballPos[0][0].x;

  Run({"shoot 0"});
  // While it shakes it swings both ways about the column it was refused by.
  float least = std::numeric_limits<float>::infinity(), most = -least;
  for (int f = 0; f < 14; ++f) {
    Run({"step 0.0167"});
    least = std::min(least, ball.Position().x);
    most = std::max(most, ball.Position().x);
  }
  EXPECT_LT(least, columnX - 0.05f);
  EXPECT_GT(most, columnX + 0.05f);
  Run({"settle"});

  EXPECT_EQ(Cols(), before);
  EXPECT_EQ(Data().GetCount(), score);
  EXPECT_EQ(prefs.All(), stored) << "a refusal stores nothing";
  EXPECT_EQ(Board().currentBall.Get(), &ball) << "the same ball waits";
  EXPECT_FALSE(Board().isActiveBall);
  EXPECT_TRUE(Board().TouchSurfaceEnabled());
  EXPECT_FLOAT_EQ(ball.Position().x, 0.f) << "back at the shooter's centre";
  const auto events = Events();
  EXPECT_EQ(Count(events, "sound:RefusePlay"), GetParam().soundOn ? 1 : 0);
  EXPECT_EQ(Count(events, "sound:ShootPlay"), 0);
}

INSTANTIATE_TEST_SUITE_P(SoundSwitch, Refusal,
                         ::testing::Values(RefusalCase{"SoundOn", true},
                                           RefusalCase{"SoundOff", false}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Feedback, AFingerTakesTheBallFromARefusalsShakeAndShootsWhereItAims) {
  Run({"pref currentLevelData \"" + kFullFirstColumn + "\"", "pref currentBallValue 4", "start",
       "settle", "shoot 0", "step 0.05"});
  // Pressed under column 3 mid-shake: the shake must not pull the ball back from the finger.
  Run({"press 1.2 -4", "step 0.5"});
  EXPECT_FLOAT_EQ(Board().currentBall.Get()->Position().x, 1.2f);
  Run({"release", "settle"});
  EXPECT_EQ(Cols()[3], (std::vector<int>{5})) << "the 4 went up column 3 and merged";
}

// --- The aim line tells a refusal before the release.

// The colour of the aim line as drawn this frame; none when no line is drawn.
std::optional<Color> DrawnLineColor(Scene& s) {
  DrawList list;
  BuildDrawList(s, list);
  for (const DrawCmd& c : list.cmds)
    if (c.kind == DrawCmd::Kind::Line) return c.color;
  return std::nullopt;
}

std::string LineState(ScriptRunner& runner, std::ostringstream& out) {
  out.str("");
  EXPECT_TRUE(runner.RunLine("state"));
  const std::string line = out.str();
  const size_t at = line.find("\"line\":{");
  return at == std::string::npos ? "(no line key)" : line.substr(at, line.find('}', at) - at + 1);
}

struct AimCase {
  const char* name;
  const char* board;
  int shooter;
  float aimX;
  bool refused;
};

class AimLine : public Feedback, public ::testing::WithParamInterface<AimCase> {};

TEST_P(AimLine, MarksAColumnThatWouldRefuseTheShotAndOnlyThat) {
  const AimCase& c = GetParam();
  StartWith(c.board, c.shooter);
  Run({"settle", "press " + std::to_string(c.aimX) + " -4"});
  const std::optional<Color> drawn = DrawnLineColor(runner.game()->scene());
  ASSERT_TRUE(drawn) << "the aim line is drawn while the finger is down";
  const Color want = c.refused ? Board().refusedLineColor : Board().lineColor;
  EXPECT_FLOAT_EQ(drawn->r, want.r);
  EXPECT_FLOAT_EQ(drawn->g, want.g);
  EXPECT_FLOAT_EQ(drawn->a, want.a);
  EXPECT_NE(LineState(runner, out).find(c.refused ? "\"refused\":true" : "\"refused\":false"),
            std::string::npos)
      << LineState(runner, out);
  // The release does what the line said.
  const Columns before = Cols();
  Run({"release", "settle"});
  EXPECT_EQ(Cols() == before, c.refused);
}

INSTANTIATE_TEST_SUITE_P(
    Columns, AimLine,
    ::testing::Values(
        AimCase{"FullColumnWhoseBottomDiffers", "0;1;2;3;0;1;|2;|3;|4;|1;|", 4, -2.4f, true},
        AimCase{"FullColumnWhoseBottomMatches", "0;1;2;3;0;4;|2;|3;|4;|1;|", 4, -2.4f, false},
        AimCase{"ColumnOfFive", "0;1;2;3;0;|2;|3;|4;|1;|", 4, -2.4f, false},
        AimCase{"EmptyColumnBesideAFullOne", "0;1;2;3;0;1;||3;|4;|1;|", 4, -1.2f, false},
        AimCase{"FullColumnAtTheFarRight", "2;|3;|4;|1;|0;1;2;3;0;1;|", 2, 2.8f, true}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Feedback, TheAimLineFollowsTheFingerInAndOutOfARefusingColumn) {
  StartWith(kFullFirstColumn, 4);
  Run({"settle", "press 0 -4"});
  EXPECT_FALSE(Board().LineRefused());
  Run({"drag -2.3 -4"});
  EXPECT_TRUE(Board().LineRefused()) << "dragged under the full column";
  Run({"drag -1.1 -4"});
  EXPECT_FALSE(Board().LineRefused()) << "dragged on to column 1";
  Run({"drag -2.3 -4", "release"});
  EXPECT_FALSE(DrawnLineColor(runner.game()->scene())) << "the release hides the line";
  EXPECT_NE(LineState(runner, out).find("\"shown\":false,\"x\":-2.4,\"refused\":false"),
            std::string::npos)
      << "a hidden line marks nothing: " << LineState(runner, out);
  // The next aim under a column that takes the ball shows the line as it always was.
  Run({"settle", "press 1.2 -4"});
  const std::optional<Color> drawn = DrawnLineColor(runner.game()->scene());
  ASSERT_TRUE(drawn);
  EXPECT_FLOAT_EQ(drawn->g, Board().lineColor.g);
}

// --- Prices the wallet cannot pay.

// Six balls in every column, bottoms 0, 1, 2, 3, 0: a shooter ball of 4 has nowhere to go.
const std::string kFullBoard = "5;6;5;6;5;0;|5;6;5;6;5;1;|5;6;5;6;5;2;|5;6;5;6;5;3;|5;6;5;6;5;0;|";

GameObject* ShownButton(Scene& s, std::string_view handler) {
  GameObject* found = nullptr;
  s.ForEachObject([&](GameObject& o) {
    const auto* b = o.GetComponent<Button>();
    if (!found && b && b->handler == handler && IsShownUi(o)) found = &o;
  });
  return found;
}

struct PriceCase {
  const char* name;
  int coins;
  bool lossPanel;       // else the hammer shop
  const char* handler;  // the button that cannot be paid
  int coinsThatPay;     // what arriving makes it payable
};

class Unaffordable : public Feedback, public ::testing::WithParamInterface<PriceCase> {
 protected:
  void Open() {
    const PriceCase& c = GetParam();
    Run({"pref CoinCount " + std::to_string(c.coins), "pref bestCount 10"});
    if (c.lossPanel) {
      StartWith(kFullBoard, 4);
      Run({"settle"});
      ASSERT_TRUE(Board().LossPanelShown());
    } else {
      Run({"pref HummerCount 0", "start", "tap PowerUpSelect", "settle"});
      ASSERT_NE(runner.game()->scene().Find("HummerBankMenu"), nullptr);
    }
  }
};

TEST_P(Unaffordable, LooksDimmedShakesWhenPressedBuysNothingAndComesBackWhenCoinsArrive) {
  const PriceCase& c = GetParam();
  Open();
  Scene& s = runner.game()->scene();
  GameObject* button = ShownButton(s, c.handler);
  ASSERT_NE(button, nullptr);
  auto& priced = *button->GetComponent<PricedButton>();
  auto* face = button->GetComponent<Image>();
  auto* label = button->FindChild("Label")->GetComponent<Text>();
  EXPECT_TRUE(priced.Dimmed());
  EXPECT_NE(face->color, priced.color) << "its face is turned toward grey";
  EXPECT_LT(label->color.a, 0.6f);

  EXPECT_NE(UnaffordableState().find(std::string("\"") + c.handler + "\""), std::string::npos);

  const Columns columns = Cols();
  const Prefs stored = prefs.All();
  const float homeX = button->GetComponent<RectTransform>()->anchoredPosition.x;
  Events();
  Run({std::string("tap ") + c.handler});
  float farthest = 0;
  for (int f = 0; f < 12; ++f) {
    Run({"step 0.0167"});
    farthest = std::max(
        farthest, std::fabs(button->GetComponent<RectTransform>()->anchoredPosition.x - homeX));
  }
  EXPECT_GT(farthest, 8.f) << "it shakes";
  Run({"settle"});
  EXPECT_FLOAT_EQ(button->GetComponent<RectTransform>()->anchoredPosition.x, homeX);
  EXPECT_EQ(Data().GetCoinCount(), c.coins);
  EXPECT_EQ(Cols(), columns);
  EXPECT_EQ(prefs.All(), stored) << "nothing was bought";
  EXPECT_EQ(Count(Events(), "sound:BuyItemSoundPlay"), 0);
  EXPECT_EQ(ShownButton(s, c.handler), button) << "the panel stays open";

  // Coins arriving while the panel shows (a video's reward, the celebration's) make it
  // payable at once: no press and no reopening.
  Data().ByCoin(c.coinsThatPay - c.coins, false);
  EXPECT_FALSE(priced.Dimmed());
  EXPECT_EQ(face->color, priced.color);
  EXPECT_FLOAT_EQ(label->color.a, 1.f);
  EXPECT_EQ(UnaffordableState().find(c.handler), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Prices, Unaffordable,
    ::testing::Values(PriceCase{"ContinueFor250", 249, true, "ByContinue", 250},
                      PriceCase{"OneHammerFor100", 40, false, "ByX1Hummer", 100},
                      PriceCase{"ThreeHammersFor250", 120, false, "ByX3Hummer", 250}),
    [](const auto& i) { return std::string(i.param.name); });

// --- The ball at the shooter in front of the buttons beside it.

TEST_F(Feedback, TheBallAtTheShooterIsDrawnOverTheButtonsBesideItAndUnderEveryPanel) {
  // Column 0 takes one more ball; after it, the 8 at the shooter matches no column.
  Run({"pref bestCount 50", "pref hummerCount 2"});
  StartWith("0;1;0;1;0;|1;0;1;0;1;0;|0;1;0;1;0;1;|1;0;1;0;1;0;|0;1;0;1;0;1;|", 4);
  Run({"settle", "press 0 -4", "drag -2.4 -4", "step 0.2"});
  Scene& scene = runner.game()->scene();
  const Sprites& sprites = scene.sprites();
  DrawList list;
  // Where the first command of that sprite is in the list (the list's size when none is).
  auto at = [&](SpriteId sprite) {
    const auto it = std::find_if(list.cmds.begin(), list.cmds.end(), [&](const DrawCmd& c) {
      return c.kind == DrawCmd::Kind::Sprite && c.sprite == sprite;
    });
    return it - list.cmds.begin();
  };
  auto ball = [&](int value) { return sprites.Find("ball" + std::to_string(value)); };
  runner.game()->Draw(list);
  const auto aimed = at(ball(4));  // the 32, aimed at column 0, over the two round buttons
  ASSERT_LT(aimed, static_cast<long>(list.cmds.size()));
  for (const char* icon : {"iconRestart", "iconHome", "iconHammer"})
    EXPECT_GT(aimed, at(sprites.Find(icon))) << icon;

  Run({"release", "random 2", "settle"});
  runner.game()->Draw(list);
  const auto waiting = at(ball(2)), shade = at(sprites.Find("shade"));
  ASSERT_LT(shade, static_cast<long>(list.cmds.size())) << "the round is lost: its panel shows";
  EXPECT_GT(waiting, at(sprites.Find("iconRestart")));
  EXPECT_LT(waiting, shade) << "the loss panel's shade covers the ball";
}

TEST_F(Feedback, APricePaidLooksAvailableAndTheStateNamesOnlyWhatCannotBePaid) {
  Run({"pref CoinCount 120", "pref bestCount 10", "pref HummerCount 0", "start",
       "tap PowerUpSelect", "settle"});
  Scene& s = runner.game()->scene();
  EXPECT_FALSE(ShownButton(s, "ByX1Hummer")->GetComponent<PricedButton>()->Dimmed());
  EXPECT_TRUE(ShownButton(s, "ByX3Hummer")->GetComponent<PricedButton>()->Dimmed());
  EXPECT_EQ(UnaffordableState(), "\"ByX3Hummer\"");
  // Buying the one hammer leaves 20 coins: now neither can be paid.
  Run({"tap ByX1Hummer", "settle"});
  EXPECT_EQ(Data().GetCoinCount(), 20);
  EXPECT_TRUE(ShownButton(s, "ByX1Hummer")->GetComponent<PricedButton>()->Dimmed());
}

TEST_F(Feedback, APanelOpenedAfterTheWalletChangedShowsTheWalletAsItStands) {
  // The wallet changes while the loss panel is hidden: it must look right when it opens.
  // A checkerboard of 5s and 6s, one short in column 0.
  Run({"pref CoinCount 300",
       "pref currentLevelData \"5;6;5;6;5;|6;5;6;5;6;5;|5;6;5;6;5;6;|6;5;6;5;6;5;|5;6;5;6;5;6;|\"",
       "pref currentBallValue 4", "pref bestCount 10", "pref HummerCount 0", "start",
       "tap PowerUpSelect", "tap ByX1Hummer", "tap HummerBankMenuOff", "settle"});
  ASSERT_EQ(Data().GetCoinCount(), 200);
  // The 4 goes under the 5 and merges with nothing; the next ball, a 2, fits nowhere.
  Run({"random 0", "shoot 0", "settle"});
  ASSERT_TRUE(Board().LossPanelShown());
  EXPECT_TRUE(
      ShownButton(runner.game()->scene(), "ByContinue")->GetComponent<PricedButton>()->Dimmed());
}

// --- A new best.

struct BestCase {
  const char* name;
  int score, best;
  bool newBest;
};

class NewBest : public Feedback, public ::testing::WithParamInterface<BestCase> {};

TEST_P(NewBest, ShowsExactlyWhenTheLostRoundRaisesTheBest) {
  const BestCase& c = GetParam();
  Run({"pref count " + std::to_string(c.score), "pref bestCount " + std::to_string(c.best)});
  StartWith(kFullBoard, 4);
  Run({"settle"});
  ASSERT_TRUE(Board().LossPanelShown());
  const GameObject* line = runner.game()->scene().Find("LooseNewBest");
  EXPECT_EQ(line != nullptr, c.newBest);
  if (line) {
    EXPECT_EQ(line->GetComponent<Text>()->text, "New best!");
  }
  Run({"state"});
  EXPECT_NE(out.str().find(std::string("\"newBest\":") + (c.newBest ? "true" : "false")),
            std::string::npos);
  // Giving up raises the best exactly then.
  Run({"tap LooseGame", "settle"});
  EXPECT_EQ(Data().GetBestCount(), c.newBest ? c.score : c.best);
}

INSTANTIATE_TEST_SUITE_P(Scores, NewBest,
                         ::testing::Values(BestCase{"Higher", 901, 900, true},
                                           BestCase{"Equal", 900, 900, false},
                                           BestCase{"Lower", 899, 900, false},
                                           BestCase{"FirstRound", 40, 0, true},
                                           BestCase{"NothingScored", 0, 0, false}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Feedback, TheNewBestLineGoesWhenTheNextLossDoesNotBeatTheBest) {
  Run({"pref count 950", "pref bestCount 900", "pref CoinCount 250"});
  StartWith(kFullBoard, 4);
  Run({"settle"});
  ASSERT_NE(runner.game()->scene().Find("LooseNewBest"), nullptr);
  // Give up, raise the best to 950, then lose again at once with a lower score.
  Run({"tap LooseGame", "settle"});
  ASSERT_EQ(Data().GetBestCount(), 950);
  Board().LooseMenuOn(Data().GetCount(), Data().GetBestCount(), 4, 64);
  Run({"settle"});
  EXPECT_EQ(runner.game()->scene().Find("LooseNewBest"), nullptr);
}

// --- The "+N" texts and the balls' numbers.

struct Box {
  float x0, y0, x1, y1;
  bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// The ink of a ball's number in canvas units, as the art paints it: as large as fits the
// ball, its digits a capital's height, scaled and moved with the ball's image.
Box NumberBox(const Scene& s, const BallController& b) {
  const Font& font = Font::Default();
  const GameObject* image = b.gameObject().FindChild("BallImage");
  const float k = s.CanvasScale();
  const float r = 0.55f * s.camera.PixelsPerUnit() / k - 0.75f;
  const std::string face = BallFaceText(b._ballValue);
  const float unit = font.Width(face, 100.f) / 100.f;
  const float px = std::min(0.98f * r, 1.48f * r / unit);
  const float scale = image->LossyScale().y;
  const float w = font.Width(face, px) * scale, h = font.CapHeight(px) * scale;
  const Vec3 p = s.camera.WorldToScreenPoint(image->Position());
  const float x = p.x / k, y = p.y / k;
  return {x - w / 2, y - h / 2, x + w / 2, y + h / 2};
}

Box TextBox(const GameObject& o) {
  const Font& font = Font::Default();
  const auto* t = o.GetComponent<Text>();
  const Vec2 c = o.GetComponent<RectTransform>()->anchoredPosition;
  const float w = font.Width(t->text, t->fontSize), h = font.CapHeight(t->fontSize);
  return {c.x - w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2};
}

class BonusTexts : public ::testing::TestWithParam<uint64_t> {};

// Seeded games, shot by a player who likes merges and full columns, starting a new round at
// each loss. Every frame of every chain, until its texts are
// gone, each text's ink is checked against the ink of every ball's number on screen.
TEST_P(BonusTexts, NoTextCoversABallsNumberAtAnyFrameOfItsFlight) {
  ASSERT_TRUE(Font::Default().Loaded());
  MemoryPreferenceStore prefs;
  std::ostringstream out;
  ScriptRunner runner(prefs, GetParam(), out);
  ASSERT_TRUE(RunAll(runner, {"pref bestCount 10", "start"}));
  int texts = 0, crowded = 0, shots = 0;
  std::set<const GameObject*> seen;
  for (; shots < 80; ++shots) {
    const UserController& board = *runner.game()->board();
    if (board.LossPanelShown()) {
      ASSERT_TRUE(RunAll(runner, {"tap LooseGame", "settle"}));
    }
    if (!board.CurrentBall()) break;
    const int shooter = board.CurrentBall()->_ballValue;
    // Where the bottom ball matches, else the fullest column that takes it: full columns,
    // whose texts have the least room, come often.
    int column = -1, fullest = -1;
    for (int c = 0; c < 5; ++c) {
      const int n = static_cast<int>(board.balls[c].size());
      if (n > 0 && board.GetBallValue(c, n - 1) == shooter) {
        column = c;
        break;
      }
      if (n < 6 && (fullest < 0 || n > static_cast<int>(board.balls[fullest].size()))) fullest = c;
    }
    if (column < 0) column = fullest;
    ASSERT_GE(column, 0);
    ASSERT_TRUE(RunAll(runner, {"shoot " + std::to_string(column)}));
    for (int frame = 0; frame < 60 * 30; ++frame) {
      Scene& s = runner.game()->scene();
      std::vector<const GameObject*> shown;
      s.ForEachObject([&](GameObject& o) {
        if (o.name() == "BonusHit" && o.activeInHierarchy()) shown.push_back(&o);
      });
      if (shown.empty() && runner.game()->Settled()) break;
      crowded += shown.size() >= 2;
      std::vector<const BallController*> balls;
      s.ForEachObject([&](GameObject& o) {
        if (auto* b = o.GetComponent<BallController>(); b && o.activeInHierarchy())
          balls.push_back(b);
      });
      for (const GameObject* t : shown) {
        texts += seen.insert(t).second;
        const Box tb = TextBox(*t);
        for (const BallController* b : balls)
          ASSERT_FALSE(tb.Overlaps(NumberBox(s, *b)))
              << "seed " << GetParam() << ", shot " << shots << ", frame " << frame << ": "
              << t->GetComponent<Text>()->text << " over the ball of " << b->_ballValue;
      }
      ASSERT_TRUE(RunAll(runner, {"step 0.0167"}));
    }
  }
  EXPECT_GT(texts, 10) << "the game merged: there were texts to check";
  EXPECT_GT(crowded, 0) << "texts shared the screen";
}

INSTANTIATE_TEST_SUITE_P(Seeds, BonusTexts, ::testing::Values(1, 2, 3, 4, 5, 6, 7, 8));

}  // namespace
}  // namespace tp::testing
