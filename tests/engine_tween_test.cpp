// Engine tests of tween sequences: steps, joins, intervals and callbacks on time, completion,
// snapping, and sequences dying with their owner.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/render.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "tests/engine_support.h"

namespace tp {
namespace {

using testkit::Frames;
using testkit::Hooks;
using testkit::MidFrame;

using Fired = std::vector<std::pair<std::string, uint64_t>>;  // callback and frame

// The expected list is built in the same loop as the sequence, so each case checks the names, the
// order and the frame numbers together.
TEST(TweenSequence, CallbacksFireOnTimeWithLeftoverTimeCarriedToTheNextStep) {
  // Each case is a list of intervals in frames, each followed by a callback. A callback is due
  // in the first frame whose game time reaches the sum of the intervals before it; a sequence
  // first advances in the frame after it was made.
  const std::vector<std::vector<double>> cases = {
      {30.1, 10.5},                    // dropping the leftover would fire the second in 42
      {1.5, 1.5, 1.5, 1.5, 1.5, 1.5},  // every other step carries half a frame
      {0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3},  // several in one frame, in order
      {0, 0, 2.5, 0},                            // callbacks at the start fire on the first advance
  };
  for (const auto& intervals : cases) {
    std::string label;
    for (double i : intervals) label += std::to_string(i) + " ";
    SCOPED_TRACE(label);
    Scene scene;
    Fired fired;
    GameObject& owner = scene.CreateObject("Owner");
    Sequence& s = scene.tweens().NewSequence(&owner);
    Fired expected;
    double sum = 0;
    for (size_t k = 0; k < intervals.size(); ++k) {
      const std::string name = "cb" + std::to_string(k);
      // A zero interval is not appended at all, so its callback directly follows the previous
      // step. In the last case cb0 and cb1 open the sequence with nothing before them.
      if (intervals[k] > 0) s.AppendInterval(MidFrame(intervals[k]));
      // The name is captured by value because it belongs to this pass of the loop, while the
      // callback runs later, inside Frames.
      s.AppendCallback([&fired, &scene, name] { fired.emplace_back(name, scene.time.frame); });
      sum += intervals[k];
      // Rounding the sum up gives the first frame that reaches it: 30.1 gives 31, and 30.1 + 10.5
      // = 40.6 gives 41. A sum of 0 would give frame 0, before any advance, hence the floor of 1.
      expected.emplace_back(name, std::max<uint64_t>(1, static_cast<uint64_t>(std::ceil(sum))));
    }
    s.OnComplete([&fired, &scene] { fired.emplace_back("complete", scene.time.frame); });
    // No time is left after the last callback, so completion is due in that same frame and after
    // it in the list.
    expected.emplace_back("complete", expected.back().second);
    EXPECT_NEAR(s.Duration(), sum / 60, 1e-5);
    // Runs a few frames past the end (45 for a sum of 40.6), so a callback that fired twice or
    // late would show up in the list.
    Frames(scene, static_cast<int>(sum) + 5);
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(scene.tweens().Count(), 0u);
  }
}

// The first step lasts as long as its longest tweener, so the fade waits for the move, not for the
// shorter scale joined to it.
TEST(TweenSequence, JoinedTweenersRunTogetherAndAnAppendedStepStartsFromWhereThingsAre) {
  Scene scene;
  const SpriteId sprite = scene.sprites().Add({"dot", {1, 1}, nullptr});
  GameObject& owner = scene.CreateObject("Owner");
  GameObject& target = scene.CreateObject("Target");
  target.AddComponent<SpriteRenderer>().sprite = sprite;
  Fired fired;
  // Makes a callback that records its name and the current frame. The name must be copied, as the
  // parameter is gone once log returns.
  auto log = [&](std::string name) {
    return [&fired, &scene, name] { fired.emplace_back(name, scene.time.frame); };
  };
  // The move ends at 20.5 frames, so in frame 21, and the scale in frame 11. The fade ends at 20.5
  // + 10.2 = 30.7, so in frame 31.
  const float moveTime = MidFrame(20.5), scaleTime = MidFrame(10.5), fadeTime = MidFrame(10.2);
  scene.tweens()
      .NewSequence(&owner)
      .Append(Tweener::Move(&target, {6, 0, 0}, moveTime)
                  .SetEase(Ease::Linear)
                  .OnComplete(log("moved")))
      .Join(Tweener::Scale(&target, 2, scaleTime).SetEase(Ease::Linear).OnComplete(log("scaled")))
      .Append(Tweener::Fade(&target, 0, fadeTime).SetEase(Ease::Linear))
      .OnComplete(log("complete"));
  float alphaAtFadeStart = 1;
  for (int frame = 1; frame <= 35; ++frame) {
    Frames(scene, 1);
    SCOPED_TRACE("frame " + std::to_string(frame));
    // The sequence was made before frame 1 and first advances in it, so its own time equals the
    // game time after each frame.
    const float t = static_cast<float>(frame) * testkit::kDt;
    EXPECT_NEAR(target.Position().x, 6 * std::min(1.f, t / moveTime), 1e-4);
    EXPECT_NEAR(target.localScale.x, 1 + std::min(1.f, t / scaleTime), 1e-4);
    const float alpha = target.GetComponent<SpriteRenderer>()->color.a;
    if (t < moveTime) {
      EXPECT_EQ(alpha, alphaAtFadeStart);  // the fade has not begun
    } else {
      // The fade gets the move's leftover time: in frame 21 it is already half a frame in, so
      // alpha is 0.5 * (1 - 0.5 / 10.2), about 0.475.
      EXPECT_NEAR(alpha, alphaAtFadeStart * (1 - std::min(1.f, (t - moveTime) / fadeTime)), 1e-4);
    }
    // Changed by the game while the first step runs: the fade starts from this.
    if (frame == 15) target.GetComponent<SpriteRenderer>()->color.a = alphaAtFadeStart = 0.5f;
  }
  EXPECT_EQ(fired, (Fired{{"scaled", 11}, {"moved", 21}, {"complete", 31}}));
}

TEST(TweenSequence, TheDefaultEaseIsAQuadraticEaseOut) {
  Scene scene;
  GameObject& o = scene.CreateObject("O");
  // No ease is set here. Halfway through the step, a quadratic ease out gives 1 - 0.5 * 0.5 = 0.75
  // of the way, so x is 6 after 10 of the 20 frames.
  scene.tweens().NewSequence(&o).Append(Tweener::Move(&o, {8, 0, 0}, MidFrame(20)));
  Frames(scene, 10);
  EXPECT_NEAR(o.Position().x, 8 * 0.75f, 1e-4);
}

TEST(TweenEase, CurvesRunFromZeroToOneAndClampOutsideTheStep) {
  struct Case {
    Ease ease;
    float half;  // value at t = 0.5
  };
  const std::vector<Case> cases = {
      {Ease::Linear, 0.5f}, {Ease::OutQuad, 0.75f}, {Ease::InQuad, 0.25f}, {Ease::InOutQuad, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ease));
    EXPECT_FLOAT_EQ(Evaluate(c.ease, 0), 0);
    EXPECT_FLOAT_EQ(Evaluate(c.ease, 1), 1);
    EXPECT_FLOAT_EQ(Evaluate(c.ease, -1), 0);
    EXPECT_FLOAT_EQ(Evaluate(c.ease, 2), 1);
    EXPECT_FLOAT_EQ(Evaluate(c.ease, 0.5f), c.half);
    // These curves must never fall between samples 0.05 apart. OutBack is kept out of the table
    // because it goes above 1 and comes back.
    for (float t = 0.05f; t < 1; t += 0.05f)
      EXPECT_LE(Evaluate(c.ease, t - 0.05f), Evaluate(c.ease, t));
  }
  EXPECT_NEAR(Evaluate(Ease::OutBack, 0), 0, 1e-6);
  EXPECT_NEAR(Evaluate(Ease::OutBack, 1), 1, 1e-6);
  EXPECT_GT(Evaluate(Ease::OutBack, 0.8f), 1);  // it overshoots before settling
}

TEST(TweenSequence, SnappingKeepsValuesOnWholeUnitsEveryFrame) {
  enum class What { Move, AnchorY };
  for (What what : {What::Move, What::AnchorY}) {
    for (bool snapping : {true, false}) {
      SCOPED_TRACE(std::string(what == What::Move ? "move" : "anchored y") +
                   (snapping ? " snapped" : ""));
      Scene scene;
      GameObject& o = scene.CreateObject("O");
      // Both kinds of tween get the RectTransform, since the loop below reads the anchored
      // position whichever one is running.
      auto& rt = o.AddComponent<RectTransform>();
      const float duration = MidFrame(20.5);
      scene.tweens().NewSequence(&o).Append(what == What::Move
                                                ? Tweener::Move(&o, {7, -3, 0}, duration, snapping)
                                                : Tweener::AnchorPosY(&o, 250, duration, snapping));
      // One fractional value in any frame clears this for good. The runs without snapping must
      // clear it, which proves that the snapped runs had fractions to remove.
      bool allWhole = true;
      for (int i = 0; i < 25; ++i) {
        Frames(scene, 1);
        for (float v : {o.Position().x, o.Position().y, rt.anchoredPosition.y})
          allWhole = allWhole && v == std::round(v);
      }
      EXPECT_EQ(allWhole, snapping);
      if (what == What::Move) {
        // The end value is compared exactly, with and without snapping: the last frame must land
        // on the target itself.
        EXPECT_EQ(o.Position(), (Vec3{7, -3, 0}));
      } else {
        EXPECT_EQ(rt.anchoredPosition.y, 250);
      }
    }
  }
}

TEST(TweenSequence, DiesWithItsOwnerLeavingTheTargetWhereItWas) {
  struct Case {
    const char* label;
    int destroyAfter;  // frames run before the owner is destroyed
  };
  // The move ends in frame 21 and the interval after it at 22.5, so destroying the owner after 21
  // frames falls inside the interval, with "moved" and "callback" already fired.
  for (const Case& c :
       {Case{"before its first frame", 0}, Case{"mid-step", 10}, Case{"between steps", 21}}) {
    SCOPED_TRACE(c.label);
    Scene scene;
    GameObject& owner = scene.CreateObject("Owner");
    GameObject& target = scene.CreateObject("Target");
    std::vector<std::string> fired;
    scene.tweens()
        .NewSequence(&owner)
        .Append(Tweener::Move(&target, {5, 0, 0}, MidFrame(20.5)).OnComplete([&] {
          fired.push_back("moved");
        }))
        .AppendCallback([&] { fired.push_back("callback"); })
        .AppendInterval(MidFrame(2))
        .Append(Tweener::Move(&target, {5, 5, 0}, MidFrame(10)))
        .OnComplete([&] { fired.push_back("complete"); });
    // A sequence with no steps has only its completion to run. When the owner goes before the
    // first frame, even that must not fire.
    scene.tweens().NewSequence(&owner).OnComplete([&] { fired.push_back("empty complete"); });
    Frames(scene, c.destroyAfter);
    // What has fired differs from case to case, so the test keeps a copy and only requires that
    // nothing is added to it later.
    const std::vector<std::string> firedBefore = fired;
    const Vec3 at = target.Position();
    scene.Destroy(&owner);
    // Checked before another frame runs: the owner's sequences must stop counting as busy as soon
    // as it is destroyed.
    EXPECT_FALSE(scene.tweens().AnyBusy());
    // The whole sequence would take 32.5 frames, so 40 more would finish it in every case if it
    // were still alive.
    Frames(scene, 40);
    EXPECT_EQ(fired, firedBefore);
    EXPECT_EQ(target.Position(), at);
    EXPECT_EQ(scene.tweens().Count(), 0u);
  }
}

TEST(TweenSequence, KilledSequencesStopAndKillAllTouchesOnlyThatOwner) {
  Scene scene;
  GameObject& a = scene.CreateObject("A");
  GameObject& b = scene.CreateObject("B");
  std::vector<std::string> fired;
  auto make = [&](GameObject& owner, std::string name) -> Sequence& {
    return scene.tweens()
        .NewSequence(&owner)
        .AppendInterval(MidFrame(3.5))
        .AppendCallback([&fired, name] { fired.push_back(name); })
        .OnComplete([&fired, name] { fired.push_back(name + " complete"); });
  };
  // The reference is kept so that this one can be killed by itself, leaving "a2" for KillAll to
  // stop.
  Sequence& killed = make(a, "a1");
  make(a, "a2");
  make(b, "b");
  make(b, "b ambient").SetAmbient();
  Frames(scene, 1);
  killed.Kill();
  // Read before the next frame runs, while the reference to the killed sequence is still used.
  EXPECT_FALSE(killed.IsActive());
  scene.tweens().KillAll(&a);
  EXPECT_TRUE(scene.tweens().AnyBusy());  // b's sequence still runs
  Frames(scene, 5);
  // Each sequence fires its callback and its completion in one go before the next one advances, in
  // the order they were made. Both are due in frame 4, and six frames have run.
  EXPECT_EQ(fired,
            (std::vector<std::string>{"b", "b complete", "b ambient", "b ambient complete"}));
  EXPECT_FALSE(scene.tweens().AnyBusy());
}

TEST(TweenSequence, AdvancesFromTheFrameAfterItIsMade) {
  enum class Where { BetweenFrames, PerFrameHook, TweenCallback };
  for (Where where : {Where::BetweenFrames, Where::PerFrameHook, Where::TweenCallback}) {
    SCOPED_TRACE(static_cast<int>(where));
    Scene scene;
    GameObject& o = scene.CreateObject("O");
    Fired fired;
    // Stays 0 if make never runs. The check below would then stop the test instead of comparing
    // against a meaningless frame.
    uint64_t madeIn = 0;
    auto make = [&] {
      madeIn = scene.time.frame;
      scene.tweens().NewSequence(&o).AppendCallback(
          [&] { fired.emplace_back("first", scene.time.frame); });
    };
    // Two frames run first, so a sequence made between frames is made in frame 2 and fires in 3.
    Frames(scene, 2);
    switch (where) {
      case Where::BetweenFrames:
        make();
        break;
      case Where::PerFrameHook:
        o.AddComponent<Hooks>().update = [&](Hooks& self) {
          // The hook runs every frame, so the test on the frame number makes only one sequence, in
          // frame 3, which fires in 4.
          if (self.Frame() == 3) make();
        };
        break;
      case Where::TweenCallback:
        // The half-frame interval ends in frame 3, so make runs while the tweens are being
        // advanced. The new sequence must still wait for frame 4 and not join the advance in
        // progress.
        scene.tweens().NewSequence(&o).AppendInterval(MidFrame(0.5)).AppendCallback(make);
        break;
    }
    Frames(scene, 4);
    ASSERT_NE(madeIn, 0u);
    EXPECT_EQ(fired, (Fired{{"first", madeIn + 1}}));
  }
}

}  // namespace
}  // namespace tp
