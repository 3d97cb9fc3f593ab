// Engine tests of clips: events fire once each in time order, a played clip replaces the one
// playing, poses are applied and kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/clip.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "scene/Clips.h"
#include "tests/engine_support.h"

namespace tp {
namespace {

using testkit::Frames;
using testkit::Hooks;
using testkit::MakeClip;
using testkit::MidFrame;

using Fired = std::vector<std::pair<std::string, uint64_t>>;  // event name and frame

// An object with an Animation and a handler logging its events with their frames.
struct Animated {
  GameObject& object;
  Animation& animation;
};
// The handler keeps a reference to fired, so the log must stay alive while frames run. It sits in
// a Hooks of its own, so a test can add a second one beside it.
Animated MakeAnimated(Scene& scene, std::vector<Shared<Clip>> clips, Fired& fired) {
  GameObject& o = scene.CreateObject("Animated");
  Animation& a = testkit::AddAnimation(o, std::move(clips));
  o.AddComponent<Hooks>().event = [&fired](Hooks& self, std::string_view name) {
    fired.emplace_back(std::string(name), self.Frame());
  };
  return {o, a};
}

// The first frame whose game time reaches t, counted from the frame after the play (a clip
// played in frame p, or between frames p and p + 1, first advances in frame p + 1).
uint64_t FrameReaching(double t, uint64_t playFrame) {
  // With t at 2.5 frames and playFrame 5, ceil(2.499999) is 3 and the result is 8. The 1e-6 keeps
  // a product such as 6.0000001 from rounding up to 7, and max turns time 0 into the frame after
  // the play.
  return playFrame + std::max<uint64_t>(1, static_cast<uint64_t>(std::ceil(t * 60 - 1e-6)));
}

// The four places differ in where Play is called from; the expected log comes from one formula
// based on the frame of that call, so the place itself must make no difference.
TEST(ClipEvents, FireOnceEachInTimeOrderWhereverTheClipIsPlayed) {
  const float length = MidFrame(20.5);
  // "a" and "b" both fall in the third frame after the play, which checks their order within one
  // frame. "begin" and "end" sit exactly on the clip's two bounds.
  const std::vector<ClipEvent> events = {{0, "begin"},
                                         {MidFrame(2.5), "a"},
                                         {MidFrame(2.75), "b"},
                                         {MidFrame(10.5), "c"},
                                         {length, "end"}};
  enum class Where { BeforeTheFirstFrame, PerFrameHook, TweenCallback, OwnEventHandler };
  const std::vector<std::pair<Where, const char*>> places = {
      {Where::BeforeTheFirstFrame, "before the first frame"},
      {Where::PerFrameHook, "in a per-frame hook of frame 5"},
      {Where::TweenCallback, "in a tween callback of frame 5"},
      {Where::OwnEventHandler, "in the handler of another clip's event in frame 5"},
  };
  for (const auto& [where, label] : places) {
    SCOPED_TRACE(label);
    Scene scene;
    Fired fired;
    auto pop = MakeClip("Pop", length, events);
    auto cue = MakeClip("Cue", 1, {{MidFrame(4.5), "cue"}});
    Animated a = MakeAnimated(scene, {pop, cue}, fired);
    uint64_t playFrame = 0;
    auto play = [&] {
      playFrame = scene.time.frame;
      a.animation.Play("Pop");
    };
    switch (where) {
      case Where::BeforeTheFirstFrame:
        play();
        break;
      case Where::PerFrameHook:
        a.object.AddComponent<Hooks>().update = [&](Hooks& self) {
          if (self.Frame() == 5) play();
        };
        break;
      case Where::TweenCallback:
        scene.tweens().NewSequence(&a.object).AppendInterval(MidFrame(4.5)).AppendCallback(play);
        break;
      case Where::OwnEventHandler:
        // This handler also hears Pop's events, so without the name check each of them would start
        // Pop again.
        a.object.AddComponent<Hooks>().event = [&](Hooks&, std::string_view name) {
          if (name == "cue") play();
        };
        a.animation.Play("Cue");
        break;
    }
    // Played in frame 5, the clip ends in frame 26, so 40 frames also leave time for a wrongly
    // repeated event to show.
    Frames(scene, 40);
    Fired expected;
    if (where == Where::OwnEventHandler) expected.emplace_back("cue", 5);
    // A play in frame 5 gives begin 6, a and b 8, c 16 and end 26.
    for (const ClipEvent& e : events)
      expected.emplace_back(e.function, FrameReaching(e.time, playFrame));
    EXPECT_EQ(fired, expected);
    EXPECT_FALSE(a.animation.IsPlaying());
    EXPECT_EQ(a.animation.CurrentClip(), "Pop");
  }
}

TEST(ClipPose, TracksApplyFromThePlayAndTheLastPoseStays) {
  Scene scene;
  const SpriteId sprite = scene.sprites().Add({"dot", {1, 1}, nullptr});
  GameObject& root = scene.CreateObject("Root");
  GameObject& body = scene.CreateObject("Body", &root);
  body.AddComponent<SpriteRenderer>().sprite = sprite;
  auto clip = MakeShared<Clip>();
  clip->name = "Grow";
  clip->length = MidFrame(10.5);
  // An empty path targets the object holding the Animation, and "Body" its child of that name. The
  // alpha track ends at half the length, so it gets through its keys twice as fast as the others.
  clip->tracks = {
      {"", ClipProperty::Scale, {{0, 1}, {clip->length, 2}}},
      {"Body", ClipProperty::PositionX, {{0, -1}, {clip->length, 3}}},
      {"Body", ClipProperty::Alpha, {{0, 0}, {clip->length * 0.5f, 1}}},
  };
  Animation& anim = testkit::AddAnimation(root, {clip});
  anim.Play("Grow");
  // The first pose is applied at once.
  EXPECT_FLOAT_EQ(root.localScale.x, 1);
  EXPECT_FLOAT_EQ(body.localPosition.x, -1);
  EXPECT_FLOAT_EQ(body.GetComponent<SpriteRenderer>()->color.a, 0);
  Frames(scene, 3);
  // u is 3 / 10.5, about 0.286, which puts the scale at 1.286, the position at 0.143 and the alpha
  // at 0.571.
  const float u = 3 * testkit::kDt / clip->length;
  EXPECT_NEAR(root.localScale.x, 1 + u, 1e-4);
  EXPECT_NEAR(root.localScale.y, 1 + u, 1e-4);
  EXPECT_NEAR(body.localPosition.x, -1 + 4 * u, 1e-4);
  EXPECT_NEAR(body.GetComponent<SpriteRenderer>()->color.a, 2 * u, 1e-4);
  EXPECT_TRUE(anim.IsBusy());
  Frames(scene, 10);
  EXPECT_FALSE(anim.IsPlaying());
  EXPECT_FALSE(scene.clips().AnyBusy());
  EXPECT_FLOAT_EQ(root.localScale.x, 2);
  EXPECT_FLOAT_EQ(body.localPosition.x, 3);
  // Once ended the clip no longer drives the object.
  root.localScale = {5, 5, 1};
  // A clip still writing its last pose would set the scale back to 2 here.
  Frames(scene, 5);
  EXPECT_FLOAT_EQ(root.localScale.x, 5);
}

TEST(ClipEvents, APlayedClipReplacesThePlayingOneWhoseRemainingEventsNeverFire) {
  // A plays from frame 1 with events due in frames 1, 3, 5 and 9; in frame 3 B replaces it.
  auto a = MakeClip(
      "A", 1, {{0, "a1"}, {MidFrame(2.5), "a3"}, {MidFrame(4.5), "a5"}, {MidFrame(8.5), "a9"}});
  // The names count from the play: played in frame 3, b+1 is due in frame 4 and b+2 in frame 5.
  auto b = MakeClip("B", MidFrame(3.5), {{0, "b+1"}, {MidFrame(1.5), "b+2"}});
  struct Case {
    const char* label;
    // Arms the replacement; gets the animation and what to play.
    std::function<void(Scene&, Animated&, std::string clip)> arm;
    Fired expected;
  };
  const std::vector<Case> cases = {
      {"replaced in a per-frame hook, before frame 3's events",
       [](Scene&, Animated& x, std::string clip) {
         // The per-frame hook runs before the clips advance, so A is replaced before it reaches
         // a3.
         x.object.AddComponent<Hooks>().update = [&x, clip](Hooks& self) {
           if (self.Frame() == 3) x.animation.Play(clip);
         };
       },
       {{"a1", 1}, {"b+1", 4}, {"b+2", 5}}},
      {"replaced by the handler of frame 3's event",
       [](Scene&, Animated& x, std::string clip) {
         x.object.AddComponent<Hooks>().event = [&x, clip](Hooks&, std::string_view name) {
           if (name == "a3") x.animation.Play(clip);
         };
       },
       {{"a1", 1}, {"a3", 3}, {"b+1", 4}, {"b+2", 5}}},
      {"replaced in a tween callback after frame 3's events",
       [](Scene& s, Animated& x, std::string clip) {
         // The interval counts from before frame 1, as A does, and runs out in frame 3 after that
         // frame's events, so a3 is already logged.
         s.tweens().NewSequence(&x.object).AppendInterval(MidFrame(2.5)).AppendCallback([&x, clip] {
           x.animation.Play(clip);
         });
       },
       {{"a1", 1}, {"a3", 3}, {"b+1", 4}, {"b+2", 5}}},
      {"stopped by playing an unknown clip",
       [](Scene&, Animated& x, std::string) {
         // Playing a name the animation lacks still stops the current clip, so a3 is missing and
         // nothing follows.
         x.object.AddComponent<Hooks>().update = [&x](Hooks& self) {
           if (self.Frame() == 3) x.animation.Play("NoSuchClip");
         };
       },
       {{"a1", 1}}},
      {"restarted by playing itself from its own event",
       [](Scene&, Animated& x, std::string) {
         x.object.AddComponent<Hooks>().event = [&x, done = false](Hooks&,
                                                                   std::string_view name) mutable {
           // Without done, the a3 of the second run in frame 6 would restart A again and a5 would
           // never come.
           if (name != "a3" || done) return;
           done = true;
           x.animation.Play("A");
         };
       },
       {{"a1", 1}, {"a3", 3}, {"a1", 4}, {"a3", 6}, {"a5", 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Scene scene;
    Fired fired;
    Animated x = MakeAnimated(scene, {a, b}, fired);
    // Arming comes before the play, so the hooks are in place for frame 1 and the tween's interval
    // starts in step with A.
    c.arm(scene, x, "B");
    x.animation.Play("A");
    // Ten frames reach past a9's frame 9, so a replaced A that kept running would show in the log.
    Frames(scene, 10);
    EXPECT_EQ(fired, c.expected);
  }
}

TEST(ClipEvents, PausedTimeHoldsTheClipAndFiresNothingTwice) {
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "looping" : "once");
    Scene scene;
    Fired fired;
    Animated x = MakeAnimated(
        scene, {MakeClip("A", MidFrame(6.5), {{0, "zero"}, {MidFrame(2.5), "mid"}}, loop)}, fired);
    scene.time.timeScale = 0;
    x.animation.Play("A");
    Frames(scene, 5);  // frames 1-5 paused: the clip has not advanced
    // Even the event at time 0 waits for the first real advance.
    EXPECT_TRUE(fired.empty());
    scene.time.timeScale = 1;
    Frames(scene, 3);  // frames 6-8
    scene.time.timeScale = 0;
    Frames(scene, 4);  // frames 9-12 paused again
    // Frames 6 to 8 advance the clip by three frames, which passes 2.5 in frame 8. It is then held
    // at 3 of its 6.5 frames, still playing.
    EXPECT_EQ(fired, (Fired{{"zero", 6}, {"mid", 8}}));
    EXPECT_TRUE(x.animation.IsPlaying());
  }
}

TEST(ClipEvents, ALoopFiresEachEventOncePerLoop) {
  // Loop lengths in frames; some land exactly on frame ends, one is shorter than a frame.
  for (double loopFrames : {4.5, 6.0, 10.0, 15.0, 30.0, 7.3, 0.45}) {
    SCOPED_TRACE("loop of " + std::to_string(loopFrames) + " frames");
    Scene scene;
    Fired fired;
    const float length = MidFrame(loopFrames);
    Animated x = MakeAnimated(
        scene, {MakeClip("Spin", length, {{0, "zero"}, {length * 0.5f, "half"}}, true)}, fired);
    x.animation.Play("Spin");
    // Stop where the last loop is well under way, away from both events.
    const int frames =
        static_cast<int>(std::floor(loopFrames * (std::floor(150 / loopFrames) + 0.25)));
    // For a loop of 4.5 frames this is floor(4.5 * 33.25) = 149 frames, or 33.11 loops: 34 zeros
    // and 33 halves.
    Frames(scene, frames);
    const double loops = frames / loopFrames;  // loops run, fractional
    const auto count = [&](const char* name) {
      return std::count_if(fired.begin(), fired.end(), [&](auto& f) { return f.first == name; });
    };
    // The added 1 is the zero that opens the first loop. A half comes half a loop later, so its
    // count is the same sum shifted by 0.5.
    EXPECT_EQ(count("zero"), static_cast<long>(std::floor(loops)) + 1);
    EXPECT_EQ(count("half"), static_cast<long>(std::floor(loops - 0.5)) + 1);
    // Zero and half alternate: never two of the same in a row.
    for (size_t i = 1; i < fired.size(); ++i) EXPECT_NE(fired[i].first, fired[i - 1].first) << i;
  }
}

TEST(ClipEvents, AHiddenObjectsClipWaitsAndGoesOnWhenShown) {
  Scene scene;
  Fired fired;
  Animated x = MakeAnimated(scene, {MakeClip("A", 1, {{MidFrame(4.5), "five"}})}, fired);
  x.animation.Play("A");
  Frames(scene, 2);
  x.object.SetActive(false);
  Frames(scene, 10);
  EXPECT_TRUE(fired.empty());
  x.object.SetActive(true);
  // The hidden frames 3 to 12 do not count: frames 1, 2, 13, 14 and 15 are the clip's first five,
  // and the fifth passes 4.5.
  Frames(scene, 3);
  EXPECT_EQ(fired, (Fired{{"five", 15}}));
}

}  // namespace
}  // namespace tp

namespace tp {
namespace {

TEST(ClipCopy, ACopyOfAPlayingObjectGoesOnPlayingFromWhereTheOriginalIs) {
  Scene scene;
  GameObject& original = scene.CreateObject("Original");
  auto clip = MakeShared<Clip>();
  clip->name = "Grow";
  clip->length = 1.f;
  clip->tracks.push_back({"", ClipProperty::Scale, {{0, 1}, {1, 3}}});
  original.AddComponent<Animation>().clips = {clip};
  scene.Begin();
  original.GetComponent<Animation>()->Play("Grow");
  // Thirty ticks are half the clip, where the scale is 1 + 2 * 0.5 = 2.
  for (int i = 0; i < 30; ++i) scene.Tick(1.f / 60);
  GameObject& copy = scene.Instantiate(original);
  const float at = copy.localScale.x;
  EXPECT_NEAR(at, 2.f, 0.05f);
  for (int i = 0; i < 15; ++i) scene.Tick(1.f / 60);
  EXPECT_GT(copy.localScale.x, at + 0.3f) << "the copy's clip advances";
  // Going on from the original's 30 ticks, the copy is now at 75 of 60 and has ended. Started from
  // zero it would be at 45 and still playing.
  for (int i = 0; i < 30; ++i) scene.Tick(1.f / 60);
  EXPECT_FALSE(copy.GetComponent<Animation>()->IsPlaying());
  EXPECT_FLOAT_EQ(copy.localScale.x, 3.f);
}

// The scene's clips are read from tables: each named clip is made once at its length, and a
// key counted into the track before or after its own shows as keys out of time order.
TEST(SceneClips, EachIsMadeOnceAtItsLengthWithTracksInTimeOrder) {
  std::vector<Shared<const Clip>> clips = BallClips(1.2f);
  for (const auto& set : {MenuClips(), HummerClips(), LevelUpTextClips()})
    clips.insert(clips.end(), set.begin(), set.end());
  clips.push_back(FingerClip());
  clips.push_back(NextLevelClip());
  std::vector<std::string> made;
  for (const auto& c : clips) {
    SCOPED_TRACE(c->name);
    made.push_back(c->name);
    EXPECT_GT(c->length, 0.f);
    EXPECT_EQ(c->length, ClipLengthOf(c->name));
    EXPECT_FALSE(c->tracks.empty());
    for (const ClipTrack& t : c->tracks) {
      // ASSERT leaves the test on failure, because front and back below must not be called on an
      // empty vector.
      ASSERT_GE(t.keys.size(), 2u);
      EXPECT_EQ(t.keys.front().time, 0.f);
      EXPECT_LE(t.keys.back().time, c->length);
      for (size_t k = 1; k < t.keys.size(); ++k) EXPECT_LT(t.keys[k - 1].time, t.keys[k].time);
    }
    for (const ClipEvent& e : c->events) EXPECT_LE(e.time, c->length);
  }
  std::vector<std::string> named;
  for (const ClipLength& l : kClipLengths) named.emplace_back(l.name);
  // Once sorted, the lists compare regardless of order: a clip made twice, missing from the table
  // or listed but never made fails the test.
  std::sort(made.begin(), made.end());
  std::sort(named.begin(), named.end());
  EXPECT_EQ(made, named);
}

}  // namespace
}  // namespace tp
