// The game on screens of every shape (platform/view.*): the layout's rects and the pointer
// mapping from an area's pixels to the screen, and the real scene laid out on tall, wide,
// square and extreme screens at pixel ratios from 1 to 4, with and without a notch's insets:
// the backdrop and the panels' shades reach every edge, every control stays inside the safe
// area and takes its press, the board keeps its shape in the middle, and a press at an area
// pixel lands on the world point under it.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "apps/sim/Script.h"
#include "board/UserController.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/share.h"
#include "platform/ui.h"
#include "platform/view.h"

namespace tp {
namespace {

// --- The layout alone.

void ExpectInside(const ViewRect& inner, const ViewRect& outer, const std::string& what) {
  EXPECT_GE(inner.x, outer.x) << what;
  EXPECT_GE(inner.y, outer.y) << what;
  EXPECT_LE(inner.x + inner.w, outer.x + outer.w) << what;
  EXPECT_LE(inner.y + inner.h, outer.y + outer.h) << what;
}

TEST(ViewLayout, ThePlayViewIsTheLargest916RectCentredInTheSafeArea) {
  struct Case {
    int w, h;
    Insets insets;
    ViewRect safe, play;
  };
  const Case cases[] = {
      // The runner's screen: all of it.
      {1080, 1920, {}, {0, 0, 1080, 1920}, {0, 0, 1080, 1920}},
      // A phone of today, 390 x 844 at 3: bands of 226 pixels above and below the view...
      {1170, 2532, {}, {0, 0, 1170, 2532}, {0, 226, 1170, 2080}},
      // ...and with its notch (47 points) and home bar (34), the view in the rest.
      {1170, 2532, {141, 0, 102, 0}, {0, 141, 1170, 2289}, {0, 245, 1170, 2080}},
      // The same phone turned: the notch at the side.
      {2532, 1170, {0, 141, 63, 141}, {141, 0, 2250, 1107}, {954, 0, 623, 1107}},
      // A tablet in landscape: a centred column.
      {1024, 768, {}, {0, 0, 1024, 768}, {296, 0, 432, 768}},
      {768, 1024, {}, {0, 0, 768, 1024}, {96, 0, 576, 1024}},
      {200, 200, {}, {0, 0, 200, 200}, {43, 0, 113, 200}},
      {900, 960, {}, {0, 0, 900, 960}, {180, 0, 540, 960}},
      {540, 960, {}, {0, 0, 540, 960}, {0, 0, 540, 960}},
      // Extreme shapes, and the smallest.
      {4000, 200, {}, {0, 0, 4000, 200}, {1943, 0, 113, 200}},
      {200, 4000, {}, {0, 0, 200, 4000}, {0, 1822, 200, 356}},
      {1, 1, {}, {0, 0, 1, 1}, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const ViewLayout l = LayOutView(c.w, c.h, c.insets);
    EXPECT_FALSE(l.Empty());
    EXPECT_EQ(l.safe, c.safe);
    EXPECT_EQ(l.play, c.play);
  }
}

TEST(ViewLayout, EveryShapeLaysOutAPlayViewOf916InsideTheSafeArea) {
  // Sides from one pixel to far past any screen, every pairing, with and without insets.
  const int sides[] = {1, 2, 15, 90, 160, 200, 201, 389, 600, 768, 1024, 1170, 2532, 4000, 16384};
  for (int w : sides)
    for (int h : sides)
      for (const Insets& insets :
           {Insets{}, Insets{141, 0, 102, 0}, Insets{0, 141, 63, 141}, Insets{-5, 100000, -1, 3}}) {
        const std::string what = std::to_string(w) + "x" + std::to_string(h) + " insets " +
                                 std::to_string(insets.top) + "," + std::to_string(insets.right);
        const ViewLayout l = LayOutView(w, h, insets);
        const ViewRect area{0, 0, w, h};
        ExpectInside(l.safe, area, what);
        ExpectInside(l.play, l.safe, what);
        ASSERT_GE(l.play.w, 1) << what;
        ASSERT_GE(l.play.h, 1) << what;
        // 9:16 to the pixel, and as large as the safe area allows: it spans one of its sides.
        if (l.play.w > 1 && l.play.h > 1) {
          EXPECT_LE(std::abs(l.play.w * 16 - l.play.h * 9), 16) << what;
          EXPECT_TRUE(l.play.w == l.safe.w || l.play.h == l.safe.h) << what;
        }
        // Centred in the safe area, to half a pixel either way.
        const int left = l.play.x - l.safe.x, right = l.safe.x + l.safe.w - l.play.x - l.play.w;
        const int top = l.play.y - l.safe.y, bottom = l.safe.y + l.safe.h - l.play.y - l.play.h;
        EXPECT_LE(std::abs(left - right), 1) << what;
        EXPECT_LE(std::abs(top - bottom), 1) << what;
        // No inset takes more than a quarter of its side.
        EXPECT_GE(l.safe.w * 2, w) << what;
        EXPECT_GE(l.safe.h * 2, h) << what;
      }
}

TEST(ViewLayout, InsetsBelowZeroCountAsNoneAndBogusOnesAreHeldToAQuarterOfTheSide) {
  const ViewLayout l = LayOutView(1000, 2000, {-40, -1, 5000, 250});
  EXPECT_EQ(l.safe, (ViewRect{250, 0, 750, 1500}));
  EXPECT_EQ(l.play, (ViewRect{250, 83, 750, 1333}));
}

TEST(ViewLayout, AnAreaOfNoPixelsIsEmptyAndTakesNoPress) {
  for (const auto& [w, h] : {std::pair{0, 0}, {0, 500}, {500, 0}, {-3, -3}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const ViewLayout l = LayOutView(w, h, {10, 10, 10, 10});
    EXPECT_TRUE(l.Empty());
    EXPECT_EQ(l.play, ViewRect{});
    EXPECT_EQ(l.safe, ViewRect{});
    EXPECT_EQ(FitPlayView(w, h), ViewRect{});
    EXPECT_FALSE(InsideArea(l, AreaToScreen(l, 0, 0)));
    Scene scene;
    PointerRouter router(scene);
    EXPECT_FALSE(router.Down(PointerRouter::Source::Mouse, 0, AreaToScreen(l, 0, 0), l));
    EXPECT_FALSE(scene.HasQueuedInput());
    // Its screen is a pixel, never nothing: a scene laid out on it still divides by sizes.
    const ScreenInfo s = l.Screen(2);
    EXPECT_EQ(s.width, 1);
    EXPECT_EQ(s.height, 1);
  }
}

TEST(ViewLayout, AreaPixelsAreScreenPointsCountedFromTheBottom) {
  const ViewLayout l = LayOutView(1170, 2532, {141, 0, 102, 0});
  const ScreenInfo s = l.Screen(3);
  EXPECT_EQ(s.width, 1170);
  EXPECT_EQ(s.height, 2532);
  EXPECT_EQ(s.dpiScale, 3.f);
  // The play view's bottom edge is 2532 - 245 - 2080 = 207 pixels above the bottom.
  EXPECT_EQ(s.play, (Rect{0, 207, 1170, 2080}));
  EXPECT_EQ(s.safe, (Rect{0, 102, 1170, 2289}));
  EXPECT_EQ(l.ToArea(s.play), (Rect{0, 245, 1170, 2080}));
  EXPECT_EQ(AreaToScreen(l, 10.5f, 0), (Vec2{10.5f, 2532}));
  EXPECT_EQ(AreaToScreen(l, 0, 2532), (Vec2{0, 0}));
  // Every pixel of the area counts, the bands around the play view too; past it, none.
  Scene scene;
  PointerRouter router(scene);
  for (const Vec2 p : {Vec2{0, 0}, Vec2{5, 3}, Vec2{1169.9f, 2531.9f}, Vec2{585, 100},
                       Vec2{585, 2500}}) {
    EXPECT_TRUE(InsideArea(l, AreaToScreen(l, p.x, p.y))) << p.x << "," << p.y;
    ASSERT_TRUE(router.Down(PointerRouter::Source::Finger, 1, AreaToScreen(l, p.x, p.y), l));
    ASSERT_TRUE(router.Up(PointerRouter::Source::Finger, 1, AreaToScreen(l, p.x, p.y)));
  }
  for (const Vec2 p : {Vec2{1170, 10}, Vec2{10, 2532}, Vec2{-0.5f, 10}, Vec2{10, -1}})
    EXPECT_FALSE(router.Down(PointerRouter::Source::Finger, 1, AreaToScreen(l, p.x, p.y), l))
        << p.x << "," << p.y;
}

// --- The game on screens of every shape.

struct Shape {
  const char* name;
  int cssW, cssH;
  float dpr;
  Insets css;  // the safe area's insets in points, as a page reads them
};

const Shape kShapes[] = {
    {"runner", 1080, 1920, 1, {}},
    {"phone", 390, 844, 3, {}},
    {"phone with a notch", 390, 844, 3, {47, 0, 34, 0}},
    {"phone turned, notch at the side", 844, 390, 3, {0, 47, 21, 47}},
    {"android phone", 360, 800, 3, {24, 0, 0, 0}},
    {"tablet", 768, 1024, 2, {}},
    {"tablet turned", 1024, 768, 1, {}},
    {"desktop window", 540, 960, 1, {}},
    {"wide desktop window", 900, 960, 1, {}},
    {"smallest window", 200, 200, 1, {}},
    {"smallest window at 4", 200, 200, 4, {}},
    {"odd pixel ratio", 333, 577, 1.5f, {}},
    {"very tall", 200, 2000, 1, {}},
    {"very wide", 2000, 200, 2, {}},
};

int Px(int points, float dpr) {
  return static_cast<int>(std::lround(static_cast<float>(points) * dpr));
}

ViewLayout LayoutOf(const Shape& s) {
  return LayOutView(Px(s.cssW, s.dpr), Px(s.cssH, s.dpr),
                    {Px(s.css.top, s.dpr), Px(s.css.right, s.dpr), Px(s.css.bottom, s.dpr),
                     Px(s.css.left, s.dpr)});
}

// The desktop's own share sheet, with folders of its own and a clipboard that takes nothing:
// the game shows its panel.
class PanelSheet : public OwnShareSheet {
 public:
  std::string CacheFolder() const override { return "/nonexistent/tp-layout-cache"; }

 protected:
  std::string PicturesFolder() const override { return "/nonexistent/tp-layout-pictures"; }
  bool SetClipboard(const std::string&) override { return false; }
};

// The real scene on a screen of the shape: every frame lays the screen out as a backend does.
class OnScreen {
 public:
  explicit OnScreen(const Shape& shape, bool ownSheet = false)
      : layout(LayoutOf(shape)),
        screen(layout.Screen(shape.dpr)),
        runner(prefs, 1, out, [this](Game& g) {
          g.scene().SetScreen(screen);
          g.Tick(1.f / 60.f);
          if (ShareSheet* sh = g.scene().services.share; sh && sh->capture.Wanted())
            sh->capture.Deliver(Bitmap{});
        }) {
    if (ownSheet) runner.UseShareSheet(&sheet);
  }
  ::testing::AssertionResult Run(std::initializer_list<std::string> lines) {
    for (const std::string& l : lines)
      if (!runner.RunLine(l)) return ::testing::AssertionFailure() << l << ": " << runner.Error();
    return ::testing::AssertionSuccess();
  }
  Scene& scene() { return runner.game()->scene(); }

  ViewLayout layout;
  ScreenInfo screen;
  MemoryPreferenceStore prefs;
  std::ostringstream out;
  PanelSheet sheet;
  ScriptRunner runner;
};

bool Covers(const DrawCmd& c, const ScreenInfo& s) {
  return c.kind == DrawCmd::Kind::Sprite && c.x - c.w * 0.5f <= 0.01f &&
         c.y - c.h * 0.5f <= 0.01f && c.x + c.w * 0.5f >= static_cast<float>(s.width) - 0.01f &&
         c.y + c.h * 0.5f >= static_cast<float>(s.height) - 0.01f;
}

bool Inside(const Rect& r, const Rect& outer) {
  constexpr float e = 0.01f;
  return r.x >= outer.x - e && r.y >= outer.y - e && r.x + r.w <= outer.x + outer.w + e &&
         r.y + r.h <= outer.y + outer.h + e;
}

std::string Describe(const Rect& r) {
  std::ostringstream o;
  o << "(" << r.x << ", " << r.y << ", " << r.w << " x " << r.h << ")";
  return o.str();
}

// What a screen of the game must hold whatever its shape: the backdrop first, over the whole
// screen; a panel's shade over the whole screen too; every shown control inside the safe
// area; each of `pressable` shown and taking a press at its centre; the board's world centred
// in the play view, 12 units of it high.
void CheckScreen(OnScreen& g, const std::set<std::string>& pressable, bool shaded) {
  Scene& s = g.scene();
  DrawList list;
  BuildDrawList(s, list);
  ASSERT_FALSE(list.cmds.empty());
  EXPECT_EQ(list.width, g.screen.width);
  EXPECT_EQ(list.height, g.screen.height);
  EXPECT_EQ(list.cmds.front().sprite, s.sprites().Find("background"));
  EXPECT_TRUE(Covers(list.cmds.front(), g.screen)) << "the backdrop reaches every edge";
  if (shaded) {
    const SpriteId shade = s.sprites().Find("shade");
    bool covered = false;
    for (const DrawCmd& c : list.cmds)
      covered = covered || (c.sprite == shade && Covers(c, g.screen));
    EXPECT_TRUE(covered) << "a panel's shade reaches every edge";
  }
  const Rect safe = s.SafeRect();
  std::set<std::string> seen;
  for (const ShownControl& c : ShownControls(s)) {
    EXPECT_TRUE(Inside(c.rect, safe)) << c.button->handler << " at " << Describe(c.rect)
                                      << " is not inside the safe area " << Describe(safe);
    if (c.pressable) seen.insert(c.button->handler);
  }
  for (const std::string& h : pressable) EXPECT_TRUE(seen.count(h)) << h << " takes no press";
  // The board keeps its shape and its place: the world's origin at the play view's centre.
  const Rect play = s.PlayRect();
  const Vec3 origin = s.camera.WorldToScreenPoint({0, 0, 0});
  EXPECT_NEAR(origin.x, play.x + play.w * 0.5f, 1e-3);
  EXPECT_NEAR(origin.y, play.y + play.h * 0.5f, 1e-3);
  EXPECT_NEAR(s.camera.PixelsPerUnit(), play.h / 12.f, 1e-4);
}

const std::string kLostBoard = "0;1;0;1;0;1;|1;0;1;0;1;0;|0;1;0;1;0;1;|1;0;1;0;1;0;|0;1;0;1;0;1;|";

TEST(GameOnEveryScreen, TheBoardAndItsControls) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    OnScreen g(shape);
    ASSERT_TRUE(g.Run({"start", "shoot 2", "settle"}));  // the hammer button shows after a press
    CheckScreen(g, {"RestartGame", "HomeButtonClick", "PowerUpSelect", "ClickShare"}, false);
    // The hammer's banner waits wholly above the screen's top edge, and comes down inside
    // the safe area.
    const GameObject* banner = g.scene().Find("HummerPanel");
    ASSERT_NE(banner, nullptr);
    EXPECT_GE(banner->GetComponent<RectTransform>()->ScreenRect().y,
              static_cast<float>(g.screen.height));
    ASSERT_TRUE(g.Run({"tap PowerUpSelect", "settle"}));
    EXPECT_TRUE(Inside(banner->GetComponent<RectTransform>()->ScreenRect(), g.scene().SafeRect()));
    // On a screen taller than 9:16 the top bar and the buttons stand at the safe area's edges.
    const Rect safe = g.scene().SafeRect();
    const Rect bar = g.scene().Find("TopBarArea")->GetComponent<RectTransform>()->ScreenRect();
    const Rect foot = g.scene().Find("BottomBarArea")->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_NEAR(bar.y + bar.h, safe.y + safe.h, 0.01f);
    EXPECT_NEAR(foot.y, safe.y, 0.01f);
  }
}

TEST(GameOnEveryScreen, TheMainMenuThePauseAndTheLossPanel) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    OnScreen menu(shape);
    ASSERT_TRUE(menu.Run({"menu", "start", "settle"}));
    CheckScreen(menu,
                {"StartButtonClick", "DailyButtonClick", "SoundChangeStatus", "MusicChangeStatus",
                 "VibroChangeStatus"},
                true);
    ASSERT_TRUE(menu.Run({"tap StartButtonClick", "settle", "back", "settle"}));
    CheckScreen(menu, {}, true);  // the pause: its shade alone

    OnScreen lost(shape);
    ASSERT_TRUE(lost.Run({"pref currentLevelData \"" + kLostBoard + "\"", "pref currentBallValue 4",
                          "start", "settle"}));
    CheckScreen(lost, {"ByContinue", "LooseGame", "ClickShare"}, true);
    ASSERT_TRUE(
        lost.Run({"ad available true", "tap ShowRewardedVideoGameOverButtonClicked", "step 0.5"}));
    CheckScreen(lost, {"AdVideoClose"}, true);  // the video's overlay

    // The daily round's result panel, after a round played to its end.
    // (With an address for its links, as the page has, the copy row shows.)
    OnScreen daily(shape);
    daily.runner.UseLinkBase("https://tumbleplink.example/play/");
    ASSERT_TRUE(daily.Run({"daily 2026-06-01", "start", "settle"}));
    for (int i = 0; i < 150; ++i)
      ASSERT_TRUE(daily.Run({"shoot " + std::to_string((i * 7 + i / 5) % 5), "settle"}));
    CheckScreen(daily, {"DailyCopyReplayLink", "DailyPlayAgain", "DailyHome", "ClickShare"}, true);
  }
}

// The daily board's panels: Today's best with a full list, and the name panel. Every row and
// button there takes a finger: at least 44 points high on a phone.
TEST(GameOnEveryScreen, TodaysBestAndTheNamePanel) {
  std::string body = R"({"date":"2026-06-01","total":10,"entries":[)";
  for (int i = 1; i <= 10; ++i)
    body += std::string(i > 1 ? "," : "") + R"({"rank":)" + std::to_string(i) +
            R"(,"name":"WWWWWWWWWWWWWWWW","score":)" + std::to_string(2000 - i) +
            R"(,"replay":"BAABDBBBEABCBHZP"})";
  body += "]}";
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    OnScreen g(shape);
    ASSERT_TRUE(g.Run({"score on", "menu", "start", "settle"}));
    CheckScreen(g, {"StartButtonClick", "DailyButtonClick", "TodaysBestOpen"}, true);
    ASSERT_TRUE(g.Run({"tap TodaysBestOpen", "settle", "score answer 200 " + body, "settle"}));
    std::set<std::string> rows = {"TodaysBestClose", "TodaysBestChangeName"};
    for (int i = 1; i <= 10; ++i) rows.insert("TodaysBestWatch" + std::to_string(i));
    CheckScreen(g, rows, true);
    const bool phone = std::string(shape.name) == "phone";
    for (const ShownControl& c : ShownControls(g.scene())) {
      if (phone && c.pressable) {
        EXPECT_GE(c.rect.h / shape.dpr, 44.f) << c.button->handler << " is too small for a finger";
      }
    }
    ASSERT_TRUE(g.Run({"tap TodaysBestChangeName", "settle"}));
    CheckScreen(g, {"NameOk"}, true);
    for (const ShownControl& c : ShownControls(g.scene())) {
      if (phone && c.pressable) {
        EXPECT_GE(c.rect.h / shape.dpr, 44.f) << c.button->handler;
      }
    }
  }
}

// A watch: its bar part-way, and its end panel.
TEST(GameOnEveryScreen, AWatchsBarAndItsEnd) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    OnScreen g(shape);
    ASSERT_TRUE(g.Run({"watch BAABDBBBEABCBHZP", "start", "step 1"}));
    ASSERT_NE(g.runner.game()->watch(), nullptr);
    CheckScreen(g, {"WatchPlayPause", "WatchStep", "WatchFast"}, false);
    ASSERT_TRUE(g.Run({"step 20"}));
    CheckScreen(g, {"PlayThisBoard"}, true);
  }
}

TEST(GameOnEveryScreen, TheShopTheCelebrationAndTheShareSheet) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    OnScreen shop(shape);
    ASSERT_TRUE(shop.Run(
        {"pref HummerCount 0", "start", "shoot 1", "settle", "tap PowerUpSelect", "settle"}));
    CheckScreen(shop, {"ByX1Hummer", "ByX3Hummer", "HummerBankMenuOff"}, true);

    OnScreen won(shape);
    ASSERT_TRUE(
        won.Run({"pref levelId 2", "pref count 1990", "pref currentLevelData \"4;|1;|2;|3;|0;|\"",
                 "pref currentBallValue 4", "start", "shoot 0", "settle"}));
    CheckScreen(won, {"CoinUpAnimation"}, true);

    OnScreen shared(shape, /*ownSheet=*/true);
    ASSERT_TRUE(shared.Run({"start", "settle", "tap ClickShare", "settle"}));
    CheckScreen(shared, {"SavePicture", "CopyText", "CancelShare"}, true);
  }
}

// A press given as an area pixel, through the backends' shared routing, lands on the world
// point under it: the ball at the shooter flies up the column pressed.
TEST(GameOnEveryScreen, APressAtAnAreaPixelShootsTheColumnUnderIt) {
  for (const Shape& shape : kShapes) {
    for (int column = 0; column < 5; ++column) {
      SCOPED_TRACE(std::string(shape.name) + ", column " + std::to_string(column));
      OnScreen g(shape);
      ASSERT_TRUE(g.Run({"pref currentLevelData \"0;|1;|2;|3;|4;|\"", "pref currentBallValue 7",
                         "start", "settle"}));
      // The pixel worked out by hand from the layout: 12 world units over the play view's
      // height, the origin at its centre, area rows counted down from the top.
      const ViewRect& play = g.layout.play;
      const float ppu = static_cast<float>(play.h) / 12.f;
      const float ax = static_cast<float>(play.x) + static_cast<float>(play.w) * 0.5f +
                       (-2.4f + 1.2f * static_cast<float>(column)) * ppu;
      const float ay = static_cast<float>(play.y) + static_cast<float>(play.h) * 0.5f + 4.f * ppu;
      PointerRouter router(g.scene());
      const Vec2 at = AreaToScreen(g.layout, ax, ay);
      ASSERT_TRUE(router.Down(PointerRouter::Source::Finger, 7, at, g.layout));
      ASSERT_TRUE(g.Run({"step 0.05"}));
      ASSERT_TRUE(router.Up(PointerRouter::Source::Finger, 7, at));
      ASSERT_TRUE(g.Run({"settle"}));
      const UserController& board = *g.runner.game()->board();
      for (int c = 0; c < 5; ++c)
        EXPECT_EQ(board.balls[c].size(), c == column ? 2u : 1u) << "column " << c;
    }
  }
}

}  // namespace
}  // namespace tp
