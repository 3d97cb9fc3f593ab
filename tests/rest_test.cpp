// Rest: a scene that stands still says so (and for how long), the frame clock then skips the
// frames that would change nothing without making a timed wait late, and the game itself
// comes to rest once its play has settled.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "apps/sim/Script.h"
#include "engine_support.h"
#include "platform/clip.h"
#include "platform/frameclock.h"
#include "platform/render.h"
#include "platform/routine.h"
#include "platform/tween.h"
#include "tests/game_fixture.h"

namespace tp::testing {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kStep = FrameClock::kStep;

// It has no behaviour of its own, so when a case adds one to a running scene, the only thing left
// to keep that scene awake is that the component has not started yet.
struct Quiet : ComponentOf<Quiet> {};

// What a scene says about its rest, by what stands in it.
struct RestCase {
  // Shown through SCOPED_TRACE, so a failure names the case; the comparison itself carries no hint
  // of which setup ran.
  const char* name;
  // A plain function pointer, so the lambdas in the table must capture nothing and can work only
  // on the scene and the object they are handed.
  void (*setup)(Scene& s, GameObject& o);
  double expected;  // real seconds; kInf for input only
};

Routine WaitGame(float seconds) {
  co_await WaitForSeconds{seconds};
}
Routine WaitReal(float seconds) {
  co_await WaitForSecondsRealtime{seconds};
}
// Never finishes: whenever it is resumed it asks for the next frame again, so a scene running it
// has no frame it could skip.
Routine EveryFrame() {
  for (;;) co_await NextFrame{};
}

Shared<Clip> LoopingClip() {
  auto c = MakeShared<Clip>();
  c->name = "Pulse";
  c->length = 1;
  c->loop = true;
  return c;
}

// The waits are given in the routine's own time and expected in real seconds: 2 game seconds at a
// timeScale of 0.5 take 2 / 0.5 = 4, and at a timeScale of 0 they never pass, which leaves
// infinity. Anything that moves or is still to be handled expects 0, even the tween that is just a
// 5 second interval.
const RestCase kRestCases[] = {
    {"an empty scene waits for input", [](Scene&, GameObject&) {}, kInf},
    {"a routine waiting game time", [](Scene& s, GameObject& o) {
       s.routines().Start(o.Ref(), WaitGame(2.f));
     }, 2.0},
    {"game time at half speed", [](Scene& s, GameObject& o) {
       s.time.timeScale = 0.5f;
       s.routines().Start(o.Ref(), WaitGame(2.f));
     }, 4.0},
    {"game time standing still never comes", [](Scene& s, GameObject& o) {
       s.time.timeScale = 0.f;
       s.routines().Start(o.Ref(), WaitGame(2.f));
     }, kInf},
    {"real time runs while the game stands", [](Scene& s, GameObject& o) {
       s.time.timeScale = 0.f;
       s.routines().Start(o.Ref(), WaitReal(1.5f));
     }, 1.5},
    {"the soonest of two waits", [](Scene& s, GameObject& o) {
       s.routines().Start(o.Ref(), WaitGame(3.f));
       // The shorter wait is started second and as ambient, so the answer must be the minimum over
       // both, 0.75, and neither the first one started nor only the ones that are not ambient.
       s.routines().Start(o.Ref(), WaitReal(0.75f), /*ambient=*/true);
     }, 0.75},
    {"a routine waiting a frame", [](Scene& s, GameObject& o) {
       s.routines().Start(o.Ref(), EveryFrame(), /*ambient=*/true);
     }, 0},
    {"a looping clip moves", [](Scene&, GameObject& o) {
       auto& a = o.AddComponent<Animation>();
       a.clips = {LoopingClip()};
       a.Play("Pulse");
     }, 0},
    {"an ambient tween moves", [](Scene& s, GameObject& o) {
       s.tweens().NewSequence(o.Ref()).Append(Tweener::Interval(5.f)).SetAmbient();
     }, 0},
    {"input not yet delivered", [](Scene& s, GameObject&) { s.PointerDown({10, 10}); }, 0},
    {"a back key not yet seen", [](Scene& s, GameObject&) { s.BackKey(); }, 0},
    {"a component that has not started", [](Scene& s, GameObject&) {
       s.CreateObject("late").AddComponent<Quiet>();
     }, 0},
    {"an Update that says nothing keeps the game awake", [](Scene&, GameObject& o) {
       o.AddComponent<testkit::Hooks>();
     }, 0},
};

TEST(Rest, TheSceneSaysHowLongNothingChanges) {
  for (const RestCase& c : kRestCases) {
    SCOPED_TRACE(c.name);
    Scene s;
    GameObject& o = s.CreateObject("o");
    // Begin and one tick come before the setup, so the start of `o` itself is over and cannot make
    // the scene look busy. What the setup adds has not been ticked yet when the question is asked.
    s.Begin();
    s.Tick(static_cast<float>(kStep));
    c.setup(s, o);
    const double got = s.SecondsUntilChange();
    // Infinity minus infinity is not a number, so the infinite cases ask isinf instead of asking
    // for a difference within 1e-6.
    if (std::isinf(c.expected))
      EXPECT_TRUE(std::isinf(got)) << got;
    else
      EXPECT_NEAR(got, c.expected, 1e-6);
  }
}

// Plays the scene as a backend does: it sleeps as long as the clock's Idle allows (one
// display frame while something moves), or until `end`, when the test wakes it; then the
// clock runs what is due.
struct SimulatedLoop {
  explicit SimulatedLoop(Scene& s) : scene(s) {}
  Scene& scene;
  FrameClock clock;
  double now = 0;  // real seconds
  int ticks = 0;
  // `now` and `ticks` carry on from one call to the next, so a test can run to 10 s, act, and run
  // on. `stop` is asked before each sleep, and an empty one means only `end` stops the loop.
  void RunUntil(double end, const std::function<bool()>& stop = {}) {
    while (now < end && !(stop && stop())) {
      const double idle = clock.Idle(scene);
      const double last = now;
      // An idle time of infinity gives `end`, so a scene waiting for input alone sleeps through in
      // one pass. An idle time of 0 still moves on by kStep, without which `now` would stand still
      // and the loop would never finish.
      now = std::min(end, now + (idle > 0 ? idle : kStep));
      // The clock gets the real time slept and decides itself how many ticks are due and how long
      // each is; the lambda just passes them on and counts them.
      clock.Advance(scene, now - last, [&](float dt) {
        scene.Tick(dt);
        ++ticks;
      });
    }
  }
};

struct Stamped {
  // -1 means not resumed yet. Scene time does not go below 0 here, so the tests take `game >= 0`
  // as the sign that the wait has ended.
  double game = -1, real = -1;
};
// The coroutine keeps copies of the two pointers, not of what they point at, so the Stamped and
// the Scene must both be alive when the wait ends.
Routine Stamp(float seconds, Stamped* at, const Scene* s) {
  co_await WaitForSeconds{seconds};
  *at = {s->time.time, s->time.realTime};
}

TEST(Rest, AWaitEndsOnTimeWhileTheFramesBetweenAreSkipped) {
  Scene s;
  GameObject& o = s.CreateObject("o");
  s.Begin();
  Stamped resumed;
  s.routines().Start(o.Ref(), Stamp(0.5f, &resumed, &s));
  SimulatedLoop loop(s);
  // The 5 s are only a bound for a wait that never ends; normally the stop condition ends the run
  // soon after 0.5 s.
  loop.RunUntil(5.0, [&] { return resumed.game >= 0; });
  ASSERT_GE(resumed.game, 0) << "the wait never ended";
  EXPECT_GE(resumed.game, 0.5 - 1e-6);
  EXPECT_LT(resumed.game, 0.5 + kStep + 1e-6) << "a rest must not make a wait late";
  EXPECT_NEAR(resumed.real, resumed.game, 1e-6) << "the clocks moved on together";
  EXPECT_NEAR(loop.now, resumed.real, kStep + 1e-6) << "the loop woke when the wait ended";
  EXPECT_LE(loop.ticks, 4) << "the frames of the wait change nothing and are skipped";
}

TEST(Rest, InputAfterALongRestFindsTheClocksMovedOn) {
  // A wait of 30 s with a press 10 s in: the press comes in the next frame, and the wait
  // still ends 30 s after it began, not 30 s of frames later.
  Scene s;
  GameObject& o = s.CreateObject("o");
  s.Begin();
  Stamped resumed;
  s.routines().Start(o.Ref(), Stamp(30.f, &resumed, &s));
  SimulatedLoop loop(s);
  // The 30 s wait is still pending here, so it is the end of the run that wakes the loop, and the
  // scene's real time must have caught up although hardly a tick was run.
  loop.RunUntil(10.0);
  EXPECT_NEAR(s.time.realTime, 10.0, kStep + 1e-6);
  const int before = loop.ticks;
  s.PointerDown({5, 5});
  // Exactly one step more, so that one tick is due; a second would mean that the time slept was
  // being made up frame by frame.
  loop.RunUntil(10.0 + kStep);
  EXPECT_EQ(loop.ticks, before + 1) << "input wakes one frame";
  EXPECT_FALSE(s.HasQueuedInput());
  loop.RunUntil(40.0, [&] { return resumed.game >= 0; });
  EXPECT_NEAR(resumed.game, 30.0, kStep + 1e-6);
  EXPECT_LT(loop.ticks, 12);
}

TEST(Rest, APictureDrawnAgainIsSeenAsTheSame) {
  DrawList a;
  a.width = 100;
  a.height = 200;
  DrawCmd text;
  text.kind = DrawCmd::Kind::Text;
  // Named strings that stay alive through every Changed call, so the test holds whether a command
  // copies its text or only refers to it.
  const std::string one = "1 234", other = "1 235";
  text.text = one;
  a.cmds.push_back(text);
  FrameClock clock;
  EXPECT_TRUE(clock.Changed(a)) << "the first picture is always drawn";
  // Changed also remembers the list it was given, which is why the same list asked about twice
  // answers true and then false.
  EXPECT_FALSE(clock.Changed(a));
  DrawList b = a;
  b.cmds[0].text = other;
  EXPECT_TRUE(clock.Changed(b)) << "a changed text is a new picture";
  b.cmds[0].x = 0.5f;
  EXPECT_TRUE(clock.Changed(b)) << "so is a moved command";
  clock.Invalidate();
  EXPECT_TRUE(clock.Changed(b)) << "a lost picture is drawn again";
}

// --- The game.

class GameRest : public GameTest {
 protected:
  // Frames until the game says only input can change it; -1 if it never does in `limit`.
  int FramesToRest(int limit) {
    Scene& s = runner.game()->scene();
    // The question comes before the frame, so a game already at rest gives 0. A finite wait does
    // not count as rest: the frames go on until the answer is infinity.
    for (int f = 0; f < limit; ++f) {
      if (std::isinf(s.SecondsUntilChange())) return f;
      runner.backend()->Frame();
    }
    return -1;
  }
};

TEST_F(GameRest, ABoardThatStandsStillRestsAndAShotWakesIt) {
  // The stored best score makes this a returning player; without it the finger hint of the next
  // test would keep the board moving.
  Run({"pref bestCount 120", "start"});
  const int first = FramesToRest(600);
  ASSERT_GE(first, 0) << "a returning player's new board never came to rest";
  Scene& s = runner.game()->scene();
  // The hash is kept rather than the list, to be compared once later frames have replaced the last
  // one drawn.
  const uint64_t still = DrawListHash(runner.backend()->LastDrawList());
  runner.backend()->Frame();
  EXPECT_EQ(DrawListHash(runner.backend()->LastDrawList()), still);

  Run({"shoot 2"});
  EXPECT_EQ(s.SecondsUntilChange(), 0) << "a ball in flight moves";
  ASSERT_GE(FramesToRest(1200), 0) << "the board never came to rest after a shot";
  EXPECT_NE(DrawListHash(runner.backend()->LastDrawList()), still);
}

TEST_F(GameRest, ANewPlayersFingerHintKeepsMoving) {
  Run({"start"});
  EXPECT_EQ(FramesToRest(600), -1);
}

TEST_F(GameRest, ANewPlayersFingerHintWaitsWhileTheMainMenuCoversTheBoard) {
  Run({"menu", "start"});
  EXPECT_GE(FramesToRest(600), 0) << "the menu over a new player's board rests";
  Run({"tap StartButtonClick"});
  EXPECT_EQ(FramesToRest(600), -1) << "on the board the hint moves";
  Run({"tap HomeButtonClick"});
  EXPECT_GE(FramesToRest(600), 0) << "the menu back over it: at rest again";
  Run({"tap StartButtonClick"});
  EXPECT_EQ(FramesToRest(600), -1) << "and moving again without it";
}

// Random play: whenever the game says it rests, the next frame draws exactly what is shown.
TEST(RestFuzz, AGameThatSaysItRestsDrawsTheSameNextFrame) {
  int restingFrames = 0;
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    MemoryPreferenceStore prefs;
    std::ostringstream out;
    ScriptRunner runner(prefs, seed, out);
    ASSERT_TRUE(runner.RunLine("pref bestCount 50"));
    ASSERT_TRUE(runner.RunLine("start"));
    Scene& s = runner.game()->scene();
    std::mt19937 rng(static_cast<uint32_t>(seed));
    // Three of the 300 values act, so 4000 frames bring about 40 actions per seed, with long
    // enough gaps between them for the play to settle.
    std::uniform_int_distribution<int> action(0, 299), column(0, 4);
    for (int frame = 0; frame < 4000; ++frame) {
      const int a = action(rng);
      if (a == 0) {
        // Column centres lie 1.2 apart around 0: columns 0 to 4 give -2.4, -1.2, 0, 1.2 and 2.4.
        const float cx = -2.4f + 1.2f * static_cast<float>(column(rng));
        runner.backend()->PointerDownAt({cx, -4.f});
        runner.backend()->PointerUpAt({cx, -4.f});
      } else if (a == 1) {
        runner.RunLine("tap RestartGame");  // refused while a panel covers it
      } else if (a == 2) {
        s.BackKey();
      }
      // Asked after the action, so input just queued counts as a change. A wait shorter than kStep
      // may end within the next frame, so only one of at least kStep promises an unchanged
      // picture.
      const bool resting = s.SecondsUntilChange() >= kStep;
      const uint64_t shown = DrawListHash(runner.backend()->LastDrawList());
      runner.backend()->Frame();
      if (!resting) continue;
      ++restingFrames;
      ASSERT_EQ(DrawListHash(runner.backend()->LastDrawList()), shown)
          << "seed " << seed << ", frame " << frame << ": the game said it rested";
    }
  }
  // Guards against a fuzz that passes because it never compares: of the 24000 frames over six
  // seeds, more than 1000 must have been checked.
  EXPECT_GT(restingFrames, 1000) << "the play should come to rest often";
}

}  // namespace
}  // namespace tp::testing
