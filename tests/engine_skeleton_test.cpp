// Engine tests of skeletons: events fire once each in time order (once per loop), never for a
// destroyed or hidden owner nor for a replaced animation; poses at known times; slots become
// draw commands in draw order with the bone's transform and the slot's colour. Last, the two
// skeletons of the celebration hold what the level-complete sequence relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/clip.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/skeleton.h"
#include "platform/tween.h"
#include "scene/Skeletons.h"
#include "tests/engine_support.h"

namespace tp {
namespace {

using testkit::Frames;
using testkit::Hooks;
using testkit::MidFrame;

using Fired = std::vector<std::pair<std::string, uint64_t>>;  // event name and frame

// Two bones (a root and an arm one unit to its right), two slots (back on the root, front on
// the arm) and these animations:
//   Pop   (20.5 frames): events begin at 0, a and b in frame 3, c in frame 11, end at its end
//   Other (3.5 frames):  events o1 at 0, o2 in frame 2
//   Spin  (10 frames, for looping): events x in frame 3 of each loop, y in frame 8
//   Pose  (1 s): arm moves, turns and grows; front switches to "big" at 0.5 s and to nothing
//                at 0.75 s; back fades out; no events
struct Rig {
  SpriteId disc, dot, big;
  Shared<SkeletonData> data;
};

Rig MakeRig(Scene& scene) {
  Rig r;
  r.disc = scene.sprites().Add({"disc", {2, 2}, nullptr});
  r.dot = scene.sprites().Add({"dot", {1, 1}, nullptr});
  r.big = scene.sprites().Add({"big", {1, 1}, nullptr});
  auto d = MakeShared<SkeletonData>();
  const int root = d->AddBone({.name = "root"});
  const int arm = d->AddBone({.name = "arm", .parent = root, .position = {1, 0}});
  const int back = d->AddSlot({.name = "back", .bone = root, .attachment = "disc"});
  const int front = d->AddSlot({.name = "front", .bone = arm, .attachment = "dot"});
  d->AddAttachment({.name = "disc", .slot = back, .sprite = r.disc});
  d->AddAttachment({.name = "dot", .slot = front, .sprite = r.dot, .size = {0.5f, 0.25f}});
  d->AddAttachment({.name = "big", .slot = front, .sprite = r.big, .offset = {0.5f, 0}});
  d->AddAnimation("Pop", MidFrame(20.5))
      .Event(0, "begin")
      .Event(MidFrame(2.5), "a")
      .Event(MidFrame(2.75), "b")
      .Event(MidFrame(10.5), "c")
      .Event(MidFrame(20.5), "end");
  d->AddAnimation("Other", MidFrame(3.5)).Event(0, "o1").Event(MidFrame(1.5), "o2");
  d->AddAnimation("Spin", MidFrame(10)).Event(MidFrame(2.5), "x").Event(MidFrame(7.5), "y");
  d->AddAnimation("Pose", 1)
      .Translate(arm, {{0, {0, 0}}, {1, {2, 1}}})
      .Rotate(arm, {{0, {0}}, {1, {90}}})
      .Scale(arm, {{0, {1, 1}}, {1, {2, 3}}})
      .Attach(front, {{0.5f, "big"}, {0.75f, ""}})
      .Tint(back, {{0, {1, 1, 1, 1}}, {1, {1, 0.5f, 0, 0}}});
  r.data = d;
  return r;
}

// An object with a skeleton of the rig and a handler logging its events with their frames.
struct Skel {
  GameObject& object;
  SkeletonAnimation& skeleton;
};
Skel MakeSkel(Scene& scene, const Rig& rig, Fired& fired, std::string name = "Skel") {
  GameObject& o = scene.CreateObject(std::move(name));
  auto& s = o.AddComponent<SkeletonAnimation>();
  s.SetSkeleton(rig.data);
  s.Subscribe([&fired, &scene](const SkeletonTrackEntry&, const SkeletonEvent& e) {
    fired.emplace_back(e.name, scene.time.frame);
  });
  return {o, s};
}

// The first frame whose game time reaches t, counted from the frame after the set (an
// animation set in frame p, or between frames p and p + 1, first advances in frame p + 1).
uint64_t FrameReaching(double t, uint64_t setFrame) {
  return setFrame + std::max<uint64_t>(1, static_cast<uint64_t>(std::ceil(t * 60 - 1e-6)));
}

Fired PopFrom(uint64_t setFrame, const Rig& rig) {
  Fired out;
  for (const SkeletonEvent& e : rig.data->FindAnimation("Pop")->events)
    out.emplace_back(e.name, FrameReaching(e.time, setFrame));
  return out;
}

TEST(SkeletonEvents, FireOnceEachInTimeOrderWhereverTheAnimationIsSet) {
  enum class Where { BeforeTheFirstFrame, PerFrameHook, TweenCallback, ClipEvent, OwnEvent };
  const std::vector<std::pair<Where, const char*>> places = {
      {Where::BeforeTheFirstFrame, "before the first frame"},
      {Where::PerFrameHook, "in a per-frame hook of frame 5"},
      {Where::TweenCallback, "in a tween callback of frame 5"},
      {Where::ClipEvent, "in the handler of a clip event of frame 5 (before skeletons step)"},
      {Where::OwnEvent, "in the handler of the skeleton's own event in frame 5"},
  };
  for (const auto& [where, label] : places) {
    SCOPED_TRACE(label);
    Scene scene;
    const Rig rig = MakeRig(scene);
    Fired fired;
    Skel s = MakeSkel(scene, rig, fired);
    uint64_t setFrame = 0;
    auto set = [&] {
      setFrame = scene.time.frame;
      s.skeleton.SetAnimation(0, "Pop", false);
    };
    Fired expected;
    switch (where) {
      case Where::BeforeTheFirstFrame:
        set();
        break;
      case Where::PerFrameHook:
        s.object.AddComponent<Hooks>().update = [&](Hooks& self) {
          if (self.Frame() == 5) set();
        };
        break;
      case Where::TweenCallback:
        scene.tweens().NewSequence(&s.object).AppendInterval(MidFrame(4.5)).AppendCallback(set);
        break;
      case Where::ClipEvent:
        testkit::AddAnimation(s.object, {testkit::MakeClip("Cue", 1, {{MidFrame(4.5), "cue"}})})
            .Play("Cue");
        s.object.AddComponent<Hooks>().event = [&](Hooks&, std::string_view) { set(); };
        break;
      case Where::OwnEvent:
        // Spin's x comes in frame 3; the logger hears it before this handler sets Pop.
        s.skeleton.SetAnimation(0, "Spin", true);
        s.skeleton.Subscribe([&](const SkeletonTrackEntry& t, const SkeletonEvent& e) {
          if (t.Name() == "Spin" && e.name == "x") set();
        });
        expected.emplace_back("x", 3);
        break;
    }
    Frames(scene, 40);
    for (auto& e : PopFrom(setFrame, rig)) expected.push_back(e);
    if (where == Where::OwnEvent) {
      EXPECT_EQ(setFrame, 3u);
    }
    EXPECT_EQ(fired, expected);
    EXPECT_FALSE(s.skeleton.IsBusy());
    EXPECT_EQ(s.skeleton.CurrentAnimation(0), "Pop") << "an ended animation stays on its track";
  }
}

TEST(SkeletonEvents, ALongFrameFiresEveryEventItCrossesInOrder) {
  Scene scene;
  const Rig rig = MakeRig(scene);
  Fired fired;
  Skel once = MakeSkel(scene, rig, fired, "Once");
  once.skeleton.SetAnimation(0, "Pop", false);
  Frames(scene, 1);  // frame 1: "begin"
  scene.Tick(2.f);   // frame 2: everything else, far past the end
  Frames(scene, 3);
  EXPECT_EQ(fired, (Fired{{"begin", 1}, {"a", 2}, {"b", 2}, {"c", 2}, {"end", 2}}));

  fired.clear();
  Skel loop = MakeSkel(scene, rig, fired, "Loop");
  loop.skeleton.SetAnimation(0, "Spin", true);
  scene.Tick(MidFrame(35));  // frame 6: three and a half loops of ten frames
  EXPECT_EQ(fired, (Fired{{"x", 6}, {"y", 6}, {"x", 6}, {"y", 6}, {"x", 6}, {"y", 6}, {"x", 6}}));
}

TEST(SkeletonEvents, AnEventMarkedOutsideTheAnimationFiresAtItsNearerEnd) {
  Scene scene;
  auto d = MakeShared<SkeletonData>();
  d->AddBone({.name = "b"});
  d->AddAnimation("A", MidFrame(5.5)).Event(5, "late").Event(-1, "early");
  auto& s = scene.CreateObject("O").AddComponent<SkeletonAnimation>();
  s.SetSkeleton(d);
  Fired fired;
  s.Subscribe([&](const SkeletonTrackEntry&, const SkeletonEvent& e) {
    fired.emplace_back(e.name, scene.time.frame);
  });
  s.SetAnimation(0, "A", false);
  Frames(scene, 20);
  EXPECT_EQ(fired, (Fired{{"early", 1}, {"late", 6}}));
}

TEST(SkeletonEvents, ALoopFiresEachEventOncePerLoop) {
  for (float speed : {1.f, 0.37f, 2.f, 11.f}) {
    SCOPED_TRACE("time scale " + std::to_string(speed));
    Scene scene;
    const Rig rig = MakeRig(scene);
    Fired fired;
    Skel s = MakeSkel(scene, rig, fired);
    s.skeleton.timeScale = speed;
    s.skeleton.SetAnimation(0, "Spin", true);
    const int frames = 300;
    Frames(scene, frames);
    const double loops = frames * speed / 10.0;  // Spin is 10 frames long
    const auto count = [&](const char* name) {
      return std::count_if(fired.begin(), fired.end(), [&](auto& f) { return f.first == name; });
    };
    EXPECT_EQ(count("x"), static_cast<long>(std::floor(loops - 0.25)) + 1);
    EXPECT_EQ(count("y"), static_cast<long>(std::floor(loops - 0.75)) + 1);
    for (size_t i = 1; i < fired.size(); ++i) EXPECT_NE(fired[i].first, fired[i - 1].first) << i;
    EXPECT_FALSE(s.skeleton.IsBusy()) << "a loop never counts as busy";
    EXPECT_FALSE(scene.skeletons().AnyBusy());
  }
}

TEST(SkeletonEvents, PausedGameTimeStopsTheSkeleton) {
  Scene scene;
  const Rig rig = MakeRig(scene);
  Fired fired;
  Skel s = MakeSkel(scene, rig, fired);
  scene.time.timeScale = 0;
  s.skeleton.SetAnimation(0, "Pose", false);
  Frames(scene, 5);  // frames 1-5 paused: nothing advances, "begin"-type events wait
  EXPECT_EQ(s.skeleton.GetCurrent(0)->trackTime, 0);
  EXPECT_TRUE(s.skeleton.IsBusy());
  s.skeleton.SetAnimation(0, "Other", false);
  Frames(scene, 3);
  EXPECT_TRUE(fired.empty());
  scene.time.timeScale = 1;
  Frames(scene, 2);  // frames 9 and 10
  scene.time.timeScale = 0;
  Frames(scene, 4);
  EXPECT_EQ(fired, (Fired{{"o1", 9}, {"o2", 10}}));
  EXPECT_TRUE(s.skeleton.IsBusy());
}

// Who gets rid of the skeleton, and when; what must still have fired.
TEST(SkeletonEvents, NeverFireForAGoneOrHiddenOwner) {
  struct Case {
    const char* label;
    std::function<void(Scene&, Skel&, Fired&)> arm;
    Fired expected;
  };
  const std::vector<Case> cases = {
      {"a handler destroys the owner at a (b is due in the same frame)",
       [](Scene& scene, Skel& s, Fired&) {
         s.skeleton.Subscribe([&scene, &s](const SkeletonTrackEntry&, const SkeletonEvent& e) {
           if (e.name == "a") scene.Destroy(&s.object);
         });
       },
       {{"begin", 1}, {"a", 3}}},
      {"the first handler destroys the owner: the logging one never sees a",
       [](Scene& scene, Skel& s, Fired& fired) {
         // The destroying handler first, then a logger again.
         s.skeleton.Unsubscribe(1);
         s.skeleton.Subscribe([&scene, &s](const SkeletonTrackEntry&, const SkeletonEvent& e) {
           if (e.name == "a") scene.Destroy(&s.object);
         });
         s.skeleton.Subscribe([&fired, &scene](const SkeletonTrackEntry&, const SkeletonEvent& e) {
           fired.emplace_back(e.name, scene.time.frame);
         });
       },
       {{"begin", 1}}},
      {"the owner is destroyed between frames 2 and 3",
       [](Scene& scene, Skel& s, Fired&) {
         GameObject& timer = scene.CreateObject("Timer");
         scene.tweens()
             .NewSequence(&timer)
             .AppendInterval(MidFrame(1.5))
             .AppendCallback([&scene, &s] { scene.Destroy(&s.object); });
       },
       {{"begin", 1}}},
      {"the owner's parent is destroyed by a handler at begin",
       [](Scene& scene, Skel& s, Fired&) {
         GameObject& parent = scene.CreateObject("Parent");
         s.object.SetParent(&parent);
         s.skeleton.Subscribe(
             [&scene, ref = parent.Ref()](const SkeletonTrackEntry&, const SkeletonEvent& e) {
               if (e.name == "begin") scene.Destroy(ref);
             });
       },
       {{"begin", 1}}},
      {"a handler hides the owner at a",
       [](Scene&, Skel& s, Fired&) {
         s.skeleton.Subscribe([&s](const SkeletonTrackEntry&, const SkeletonEvent& e) {
           if (e.name == "a") s.object.SetActive(false);
         });
       },
       {{"begin", 1}, {"a", 3}}},
      {"a handler disables the component at a",
       [](Scene&, Skel& s, Fired&) {
         s.skeleton.Subscribe([&s](const SkeletonTrackEntry&, const SkeletonEvent& e) {
           if (e.name == "a") s.skeleton.enabled = false;
         });
       },
       {{"begin", 1}, {"a", 3}}},
      {"a handler gives the skeleton other data at a",
       [](Scene&, Skel& s, Fired&) {
         s.skeleton.Subscribe([&s](const SkeletonTrackEntry&, const SkeletonEvent& e) {
           if (e.name == "a") s.skeleton.SetSkeleton(MakeShared<SkeletonData>());
         });
       },
       {{"begin", 1}, {"a", 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Scene scene;
    const Rig rig = MakeRig(scene);
    Fired fired;
    Skel s = MakeSkel(scene, rig, fired);
    c.arm(scene, s, fired);
    s.skeleton.SetAnimation(0, "Pop", false);
    Frames(scene, 30);
    EXPECT_EQ(fired, c.expected);
    EXPECT_FALSE(scene.skeletons().AnyBusy());
  }
}

TEST(SkeletonEvents, AGoneSubscriberIsSkippedAndTheOthersStillHear) {
  Scene scene;
  const Rig rig = MakeRig(scene);
  Fired fired;
  Skel s = MakeSkel(scene, rig, fired);
  GameObject& listener = scene.CreateObject("Listener");
  int heard = 0;
  s.skeleton.Subscribe([&heard](const SkeletonTrackEntry&, const SkeletonEvent&) { ++heard; },
                       listener.Ref());
  s.skeleton.SetAnimation(0, "Pop", false);
  Frames(scene, 2);
  EXPECT_EQ(heard, 1);  // begin
  scene.Destroy(&listener);
  Frames(scene, 30);
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(fired, PopFrom(0, rig));
}

TEST(SkeletonEvents, HandlersAddedOrRemovedDuringAnEventCountFromTheNext) {
  Scene scene;
  const Rig rig = MakeRig(scene);
  Fired fired;
  Skel s = MakeSkel(scene, rig, fired);
  std::vector<std::string> late;
  int second = 0;
  // Handlers in order: the logger (1), this one (2), a counter (3). At a, this one removes
  // the counter before its turn and adds a fourth, which hears from b on.
  const int self = s.skeleton.Subscribe([&](const SkeletonTrackEntry&, const SkeletonEvent& e) {
    if (e.name != "a") return;
    s.skeleton.Unsubscribe(3);
    s.skeleton.Subscribe(
        [&late](const SkeletonTrackEntry&, const SkeletonEvent& x) { late.push_back(x.name); });
  });
  EXPECT_EQ(self, 2);
  s.skeleton.Subscribe([&second](const SkeletonTrackEntry&, const SkeletonEvent&) { ++second; });
  s.skeleton.SetAnimation(0, "Pop", false);
  Frames(scene, 30);
  EXPECT_EQ(second, 1) << "removed during a, before its turn: it heard begin only";
  EXPECT_EQ(late, (std::vector<std::string>{"b", "c", "end"}));
  EXPECT_EQ(fired, PopFrom(0, rig));
}

TEST(SkeletonEvents, AReplacedAnimationFiresNoneOfItsLaterEvents) {
  // Pop is set before frame 1 (begin in frame 1, a and b in frame 3, c in frame 11); Other
  // replaces it in frame 3 (o1 then one frame later, o2 the frame after).
  struct Case {
    const char* label;
    std::function<void(Scene&, Skel&)> arm;
    Fired expected;
  };
  const std::vector<Case> cases = {
      {"replaced in a per-frame hook of frame 3",
       [](Scene&, Skel& s) {
         s.object.AddComponent<Hooks>().update = [&s](Hooks& self) {
           if (self.Frame() == 3) s.skeleton.SetAnimation(0, "Other", false);
         };
       },
       {{"begin", 1}, {"o1", 4}, {"o2", 5}}},
      {"replaced by the handler of a: b, due in the same frame, never fires",
       [](Scene&, Skel& s) {
         s.skeleton.Subscribe([&s](const SkeletonTrackEntry&, const SkeletonEvent& e) {
           if (e.name == "a") s.skeleton.SetAnimation(0, "Other", false);
         });
       },
       {{"begin", 1}, {"a", 3}, {"o1", 4}, {"o2", 5}}},
      {"restarted by setting itself at a",
       [](Scene&, Skel& s) {
         s.skeleton.Subscribe(
             [&s, done = false](const SkeletonTrackEntry&, const SkeletonEvent& e) mutable {
               if (e.name != "a" || done) return;
               done = true;
               s.skeleton.SetAnimation(0, "Pop", false);
             });
       },
       {{"begin", 1}, {"a", 3}, {"begin", 4}, {"a", 6}, {"b", 6}, {"c", 14}, {"end", 24}}},
      {"cleared by an unknown name in frame 3",
       [](Scene&, Skel& s) {
         s.object.AddComponent<Hooks>().update = [&s](Hooks& self) {
           if (self.Frame() == 3) s.skeleton.SetAnimation(0, "NoSuchAnimation", false);
         };
       },
       {{"begin", 1}}},
      {"another track set at a leaves track 0 playing",
       [](Scene&, Skel& s) {
         s.skeleton.Subscribe([&s](const SkeletonTrackEntry& t, const SkeletonEvent& e) {
           if (t.trackIndex == 0 && e.name == "a") s.skeleton.SetAnimation(1, "Other", false);
         });
       },
       {{"begin", 1}, {"a", 3}, {"b", 3}, {"o1", 4}, {"o2", 5}, {"c", 11}, {"end", 21}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Scene scene;
    const Rig rig = MakeRig(scene);
    Fired fired;
    Skel s = MakeSkel(scene, rig, fired);
    c.arm(scene, s);
    s.skeleton.SetAnimation(0, "Pop", false);
    Frames(scene, 30);
    EXPECT_EQ(fired, c.expected);
  }
}

TEST(SkeletonEvents, HandlersGetTheEntryTheEventCameFrom) {
  Scene scene;
  const Rig rig = MakeRig(scene);
  Fired fired;
  Skel s = MakeSkel(scene, rig, fired);
  std::vector<std::string> seen;
  s.skeleton.Subscribe([&](const SkeletonTrackEntry& t, const SkeletonEvent& e) {
    // The entry stays the one that fired even once the handler has replaced it.
    if (e.name == "o1") s.skeleton.SetAnimation(1, "Pop", false);
    seen.push_back(std::to_string(t.trackIndex) + ":" + std::string(t.Name()) + ":" + e.name);
  });
  s.skeleton.SetAnimation(1, "Other", false);
  Frames(scene, 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"1:Other:o1", "1:Pop:begin"}));
  EXPECT_EQ(s.skeleton.GetCurrent(1)->serial, 2u);
}

// --- Pose and drawing.

TEST(SkeletonPose, KeysAreSampledRelativeToTheSetupPose) {
  struct Case {
    double time;  // seconds into Pose
    Vec2 armPosition;
    float armRotation;
    Vec2 armScale;
    const char* front;  // the front slot's attachment
    float backAlpha;
  };
  // Pose moves the arm from (1, 0) by up to (2, 1), turns it to 90 degrees, scales it to
  // (2, 3), and fades the back slot from 1 to 0.
  const std::vector<Case> cases = {
      {0, {1, 0}, 0, {1, 1}, "dot", 1},
      {0.25, {1.5f, 0.25f}, 22.5f, {1.25f, 1.5f}, "dot", 0.75f},
      {0.5, {2, 0.5f}, 45, {1.5f, 2}, "big", 0.5f},
      {0.7, {2.4f, 0.7f}, 63, {1.7f, 2.4f}, "big", 0.3f},
      {0.8, {2.6f, 0.8f}, 72, {1.8f, 2.6f}, "", 0.2f},
      {3, {3, 1}, 90, {2, 3}, "", 0},  // held at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("at " + std::to_string(c.time) + " s");
    Scene scene;
    const Rig rig = MakeRig(scene);
    Fired fired;
    Skel s = MakeSkel(scene, rig, fired);
    s.skeleton.SetAnimation(0, "Pose", false);
    if (c.time > 0) scene.Tick(static_cast<float>(c.time));
    const auto& arm = s.skeleton.Bone(1);
    EXPECT_NEAR(arm.position.x, c.armPosition.x, 1e-4);
    EXPECT_NEAR(arm.position.y, c.armPosition.y, 1e-4);
    EXPECT_NEAR(arm.rotation, c.armRotation, 1e-3);
    EXPECT_NEAR(arm.scale.x, c.armScale.x, 1e-4);
    EXPECT_NEAR(arm.scale.y, c.armScale.y, 1e-4);
    const int front = s.skeleton.SlotAttachment(1);
    EXPECT_EQ(front < 0 ? "" : rig.data->attachments[static_cast<size_t>(front)].name,
              std::string(c.front));
    EXPECT_NEAR(s.skeleton.SlotColor(0).a, c.backAlpha, 1e-4);
    EXPECT_EQ(s.skeleton.IsBusy(), c.time < 1);
  }
}

TEST(SkeletonPose, CurvesShapeTheWayBetweenKeys) {
  struct Case {
    SkeletonCurve curve;
    float at25, at75;  // the value at a quarter and three quarters of the way from 0 to 1
  };
  const std::vector<Case> cases = {
      {SkeletonCurve::Linear, 0.25f, 0.75f},          {SkeletonCurve::Stepped, 0, 0},
      {SkeletonCurve::EaseIn, 0.0625f, 0.5625f},      {SkeletonCurve::EaseOut, 0.4375f, 0.9375f},
      {SkeletonCurve::EaseInOut, 0.15625f, 0.84375f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.curve));
    Scene scene;
    auto d = MakeShared<SkeletonData>();
    const int b = d->AddBone({.name = "b"});
    d->AddAnimation("A", 2).Translate(b, {{0, {0, 0}, c.curve}, {1, {1, 0}}});
    GameObject& o = scene.CreateObject("O");
    auto& s = o.AddComponent<SkeletonAnimation>();
    s.SetSkeleton(d);
    s.SetAnimation(0, "A", false);
    scene.Tick(0.25f);
    EXPECT_NEAR(s.Bone(b).position.x, c.at25, 1e-4);
    scene.Tick(0.5f);
    EXPECT_NEAR(s.Bone(b).position.x, c.at75, 1e-4);
    scene.Tick(0.5f);
    EXPECT_NEAR(s.Bone(b).position.x, 1, 1e-6) << "at and past the last key: its value";
  }
}

TEST(SkeletonPose, BoneWorldComposesTheParentChain) {
  Scene scene;
  auto d = MakeShared<SkeletonData>();
  const int root = d->AddBone({.name = "root", .position = {1, 2}, .rotation = 90});
  const int child =
      d->AddBone({.name = "child", .parent = root, .position = {2, 0}, .scale = {1, 2}});
  const int tip = d->AddBone({.name = "tip", .parent = child, .position = {0, 1}});
  GameObject& o = scene.CreateObject("O");
  auto& s = o.AddComponent<SkeletonAnimation>();
  s.SetSkeleton(d);
  // The root turned a quarter: the child's +x is world +y, its +y (scaled 2) is world -x.
  const Affine2 c = s.BoneWorld(child);
  EXPECT_NEAR(c.x, 1, 1e-5);
  EXPECT_NEAR(c.y, 4, 1e-5);
  const Affine2 t = s.BoneWorld(tip);
  EXPECT_NEAR(t.x, -1, 1e-5);
  EXPECT_NEAR(t.y, 4, 1e-5);
  EXPECT_EQ(d->FindBone("tip"), tip);
  EXPECT_EQ(d->FindBone("none"), -1);
}

// The draw commands of the skeleton's object, in list order.
std::vector<DrawCmd> SpriteCmds(const Scene& scene) {
  DrawList list;
  BuildDrawList(scene, list);
  std::vector<DrawCmd> out;
  for (const DrawCmd& c : list.cmds)
    if (c.kind == DrawCmd::Kind::Sprite) out.push_back(c);
  return out;
}

TEST(SkeletonDraw, SlotsAreDrawnInDrawOrderWithTheBonesTransformAndTheSlotsColour) {
  Scene scene;
  const Rig rig = MakeRig(scene);
  Fired fired;
  Skel s = MakeSkel(scene, rig, fired);
  s.object.localPosition = {1, -1, 0};
  s.object.localScale = {2, 2, 1};
  s.skeleton.color = {1, 1, 1, 0.5f};
  const float ppu = scene.camera.PixelsPerUnit();  // 160 on the 1080 x 1920 view
  auto viewX = [&](float x) { return 540 + x * ppu; };
  auto viewY = [&](float y) { return 960 - y * ppu; };

  // Setup pose: the disc on the root, then the dot on the arm two world units to the right.
  std::vector<DrawCmd> cmds = SpriteCmds(scene);
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(cmds[0].sprite, rig.disc);
  EXPECT_NEAR(cmds[0].x, viewX(1), 1e-3);
  EXPECT_NEAR(cmds[0].y, viewY(-1), 1e-3);
  EXPECT_NEAR(cmds[0].w, 4 * ppu, 1e-3) << "the sprite's own size when the attachment has none";
  EXPECT_FLOAT_EQ(cmds[0].color.a, 0.5f);
  EXPECT_EQ(cmds[1].sprite, rig.dot);
  EXPECT_NEAR(cmds[1].x, viewX(3), 1e-3);
  EXPECT_NEAR(cmds[1].y, viewY(-1), 1e-3);
  EXPECT_NEAR(cmds[1].w, 1 * ppu, 1e-3);
  EXPECT_NEAR(cmds[1].h, 0.5f * ppu, 1e-3);
  EXPECT_NEAR(cmds[1].rotation, 0, 1e-4);

  // Half way through Pose: the arm at (2, 0.5), turned 45 degrees, scaled (1.5, 2); "big"
  // sits half a unit along the arm; the back slot at half alpha, times the tint.
  s.skeleton.SetAnimation(0, "Pose", false);
  scene.Tick(0.5f);
  cmds = SpriteCmds(scene);
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(cmds[0].sprite, rig.disc);
  EXPECT_NEAR(cmds[0].color.a, 0.25f, 1e-4);
  EXPECT_NEAR(cmds[0].color.g, 0.75f, 1e-4);
  EXPECT_EQ(cmds[1].sprite, rig.big);
  const float k = std::sqrt(0.5f);
  const Vec2 big{1 + 2 * (2 + 0.5f * 1.5f * k), -1 + 2 * (0.5f + 0.5f * 1.5f * k)};
  EXPECT_NEAR(cmds[1].x, viewX(big.x), 1e-2);
  EXPECT_NEAR(cmds[1].y, viewY(big.y), 1e-2);
  EXPECT_NEAR(cmds[1].rotation, -45, 1e-3) << "counter-clockwise in the world: clockwise < 0";
  EXPECT_NEAR(cmds[1].w, 2 * 1.5f * ppu, 1e-2);
  EXPECT_NEAR(cmds[1].h, 2 * 2 * ppu, 1e-2);

  // Past 0.75 s the front slot shows nothing; at the end the back slot is clear too.
  scene.Tick(0.3f);
  cmds = SpriteCmds(scene);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].sprite, rig.disc);
  scene.Tick(0.3f);
  EXPECT_TRUE(SpriteCmds(scene).empty());

  // Hidden, nothing is drawn.
  s.skeleton.ClearTrack(0);
  EXPECT_EQ(SpriteCmds(scene).size(), 2u);
  s.object.SetActive(false);
  EXPECT_TRUE(SpriteCmds(scene).empty());
}

TEST(SkeletonDraw, AMirroredBoneFlipsItsSprite) {
  Scene scene;
  const SpriteId dot = scene.sprites().Add({"dot", {1, 1}, nullptr});
  auto d = MakeShared<SkeletonData>();
  const int b = d->AddBone({.name = "b", .scale = {-1, 1}});
  d->AddSlot({.name = "s", .bone = b, .attachment = "dot"});
  d->AddAttachment({.name = "dot", .slot = 0, .sprite = dot, .size = {1, 0.5f}});
  auto& s = scene.CreateObject("O").AddComponent<SkeletonAnimation>();
  s.SetSkeleton(d);
  const std::vector<DrawCmd> cmds = SpriteCmds(scene);
  ASSERT_EQ(cmds.size(), 1u);
  // Turned half a turn and flipped top to bottom is the sprite mirrored left to right.
  EXPECT_NEAR(std::fabs(cmds[0].rotation), 180, 1e-3);
  EXPECT_GT(cmds[0].w, 0);
  EXPECT_LT(cmds[0].h, 0);
}

TEST(SkeletonDraw, SkeletonsSortWithSpritesAndKeepTheirSlotsTogether) {
  Scene scene;
  const Rig rig = MakeRig(scene);
  const SpriteId mark = scene.sprites().Add({"mark", {1, 1}, nullptr});
  Fired fired;
  Skel far = MakeSkel(scene, rig, fired, "Far");
  Skel near = MakeSkel(scene, rig, fired, "Near");
  far.object.localPosition.z = 1;  // farther from the camera: drawn first
  GameObject& between = scene.CreateObject("Between");
  between.localPosition.z = 0.5f;
  between.AddComponent<SpriteRenderer>().sprite = mark;
  GameObject& over = scene.CreateObject("Over");
  auto& overSr = over.AddComponent<SpriteRenderer>();
  overSr.sprite = mark;
  overSr.sortingOrder = 1;
  near.skeleton.sortingOrder = 2;  // above everything else
  std::vector<SpriteId> order;
  for (const DrawCmd& c : SpriteCmds(scene)) order.push_back(c.sprite);
  EXPECT_EQ(order, (std::vector<SpriteId>{rig.disc, rig.dot, mark, mark, rig.disc, rig.dot}));
}

// --- Busy, copies, hidden objects.

TEST(SkeletonState, BusyWhileAnAnimationThatDoesNotLoopRuns) {
  Scene scene;
  const Rig rig = MakeRig(scene);
  Fired fired;
  Skel s = MakeSkel(scene, rig, fired);
  EXPECT_FALSE(scene.skeletons().AnyBusy());
  s.skeleton.SetAnimation(0, "Other", false);
  EXPECT_TRUE(scene.skeletons().AnyBusy());
  s.object.SetActive(false);
  EXPECT_FALSE(scene.skeletons().AnyBusy()) << "a hidden skeleton keeps no one waiting";
  Frames(scene, 10);
  EXPECT_TRUE(fired.empty()) << "and it does not advance";
  s.object.SetActive(true);
  Frames(scene, 3);
  EXPECT_TRUE(scene.skeletons().AnyBusy());
  Frames(scene, 1);  // Other is 3.5 frames long
  EXPECT_FALSE(scene.skeletons().AnyBusy());
  EXPECT_EQ(fired, (Fired{{"o1", 11}, {"o2", 12}}));
  s.skeleton.SetAnimation(0, "Spin", true);
  EXPECT_FALSE(scene.skeletons().AnyBusy());
  s.skeleton.SetAnimation(1, "Other", false);
  EXPECT_TRUE(s.skeleton.IsBusy());
  EXPECT_EQ(s.skeleton.CurrentAnimation(0), "Spin");
  EXPECT_EQ(s.skeleton.CurrentAnimation(1), "Other");
  EXPECT_EQ(s.skeleton.CurrentAnimation(2), "");
  EXPECT_EQ(s.skeleton.SetAnimation(SkeletonAnimation::kTracks, "Spin", true), nullptr);
}

TEST(SkeletonState, ACopyPlaysOnFromWhereTheOriginalIsWithoutItsHandlers) {
  Scene scene;
  const Rig rig = MakeRig(scene);
  Fired fired;
  Skel s = MakeSkel(scene, rig, fired);
  scene.Begin();
  s.skeleton.SetAnimation(0, "Pop", false);
  Frames(scene, 5);  // begin, a, b
  GameObject& copy = scene.Instantiate(s.object);
  auto* cs = copy.GetComponent<SkeletonAnimation>();
  ASSERT_NE(cs, nullptr);
  Fired copyFired;
  cs->Subscribe([&](const SkeletonTrackEntry&, const SkeletonEvent& e) {
    copyFired.emplace_back(e.name, scene.time.frame);
  });
  EXPECT_EQ(cs->CurrentAnimation(0), "Pop");
  Frames(scene, 30);
  EXPECT_EQ(copyFired, (Fired{{"c", 11}, {"end", 21}}));
  EXPECT_EQ(fired, PopFrom(0, rig)) << "the original's handler heard only the original";
}

// --- The celebration's skeletons (scene/Skeletons): what the level-complete sequence waits
// for from them, and poses that follow on from one animation to the next without a jump.

struct Played {
  std::vector<std::pair<std::string, double>> events;  // name and the entry's time
  bool busyAtEnd = true;
};

// Plays one animation for `seconds` in frames of 1/60 s and logs its events.
Played Play(Shared<const SkeletonData> data, const char* name, bool loop, double seconds,
            std::function<void(SkeletonAnimation&, const SkeletonEvent&)> at = {}) {
  Scene scene;
  auto& s = scene.CreateObject("S").AddComponent<SkeletonAnimation>();
  s.SetSkeleton(std::move(data));
  Played out;
  s.Subscribe([&](const SkeletonTrackEntry& t, const SkeletonEvent& e) {
    out.events.emplace_back(e.name, t.trackTime);
    if (at) at(s, e);
  });
  EXPECT_NE(s.SetAnimation(0, name, loop), nullptr) << name;
  Frames(scene, static_cast<int>(std::ceil(seconds * 60)));
  out.busyAtEnd = s.IsBusy();
  return out;
}

TEST(CelebrationSkeletons, EachAnimationFiresWhatTheSequenceWaitsFor) {
  Scene scene;
  const auto hero = MakeHeroSkeleton(scene.sprites());
  const auto box = MakeGiftBoxSkeleton(scene.sprites());
  struct Case {
    Shared<const SkeletonData> data;
    const char* animation;
    bool loop;
    std::vector<std::string> events;  // over three seconds
  };
  const std::vector<Case> cases = {
      {hero, "idle", false, {"end_animation"}},
      {box, "gift_2", false, {"blyam"}},
      {box, "gift_2_idle", true, {}},
      {box, "gift_2_end", false, {"gift_2_end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.animation);
    const Played p = Play(c.data, c.animation, c.loop, 3);
    std::vector<std::string> names;
    for (const auto& e : p.events) names.push_back(e.first);
    EXPECT_EQ(names, c.events);
    EXPECT_FALSE(p.busyAtEnd) << "ended, or a loop";
    const SkeletonAnimationData* a = c.data->FindAnimation(c.animation);
    ASSERT_NE(a, nullptr);
    EXPECT_GT(a->duration, 0.5f);
    EXPECT_LT(a->duration, 2.f);
  }
  // "gift_2_end" fires when the box has closed and shrunk away: nothing of it is drawn then.
  GameObject& o = MakeGiftBox(scene);
  auto& s = *o.GetComponent<SkeletonAnimation>();
  s.SetAnimation(0, "gift_2_end", false);
  bool emptyAtEvent = false;
  s.Subscribe([&](const SkeletonTrackEntry&, const SkeletonEvent&) {
    std::vector<DrawCmd> cmds;
    s.AppendDrawCmds(scene, cmds);
    emptyAtEvent = cmds.empty();
  });
  Frames(scene, 60);
  EXPECT_TRUE(emptyAtEvent);
}

// The pose of one animation at a time, as bone transforms and slot states.
struct Snapshot {
  std::vector<SkeletonAnimation::BonePose> bones;
  std::vector<int> attachments;
  std::vector<Color> colors;
};
Snapshot PoseAt(Shared<const SkeletonData> data, const char* name, bool loop, float time) {
  Scene scene;
  auto& s = scene.CreateObject("S").AddComponent<SkeletonAnimation>();
  s.SetSkeleton(data);
  if (name) s.SetAnimation(0, name, loop);
  if (time > 0) scene.Tick(time);
  Snapshot out;
  for (size_t b = 0; b < data->bones.size(); ++b) out.bones.push_back(s.Bone(static_cast<int>(b)));
  for (size_t i = 0; i < data->slots.size(); ++i) {
    out.attachments.push_back(s.SlotAttachment(static_cast<int>(i)));
    out.colors.push_back(s.SlotColor(static_cast<int>(i)));
  }
  return out;
}

void ExpectSamePose(const Snapshot& a, const Snapshot& b, float tolerance) {
  ASSERT_EQ(a.bones.size(), b.bones.size());
  for (size_t i = 0; i < a.bones.size(); ++i) {
    SCOPED_TRACE("bone " + std::to_string(i));
    EXPECT_NEAR(a.bones[i].position.x, b.bones[i].position.x, tolerance);
    EXPECT_NEAR(a.bones[i].position.y, b.bones[i].position.y, tolerance);
    EXPECT_NEAR(a.bones[i].rotation, b.bones[i].rotation, tolerance * 50);  // degrees
    EXPECT_NEAR(a.bones[i].scale.x, b.bones[i].scale.x, tolerance);
    EXPECT_NEAR(a.bones[i].scale.y, b.bones[i].scale.y, tolerance);
  }
  EXPECT_EQ(a.attachments, b.attachments);
  for (size_t i = 0; i < a.colors.size(); ++i) EXPECT_NEAR(a.colors[i].a, b.colors[i].a, tolerance);
}

TEST(CelebrationSkeletons, EachPoseFollowsOnFromTheOneBeforeIt) {
  Scene scene;
  const auto hero = MakeHeroSkeleton(scene.sprites());
  const auto box = MakeGiftBoxSkeleton(scene.sprites());
  const float loop = box->FindAnimation("gift_2_idle")->duration;
  {
    SCOPED_TRACE("the hero lands back in the pose he stood in");
    ExpectSamePose(PoseAt(hero, nullptr, false, 0), PoseAt(hero, "idle", false, 2), 1e-4f);
  }
  {
    SCOPED_TRACE("the box opens into the first pose of its loop");
    ExpectSamePose(PoseAt(box, "gift_2", false, 2), PoseAt(box, "gift_2_idle", true, 0), 1e-4f);
  }
  {
    SCOPED_TRACE("the loop ends where it begins");
    ExpectSamePose(PoseAt(box, "gift_2_idle", true, loop - 1e-4f),
                   PoseAt(box, "gift_2_idle", true, 0), 2e-3f);
  }
  {
    SCOPED_TRACE("the closing starts from the open box");
    ExpectSamePose(PoseAt(box, "gift_2_idle", true, 0), PoseAt(box, "gift_2_end", false, 0), 1e-4f);
  }
}

TEST(CelebrationSkeletons, TheHeroLandsAsHeFiresAndTheBoxStandsOpenAsItFires) {
  Scene scene;
  const auto hero = MakeHeroSkeleton(scene.sprites());
  const auto box = MakeGiftBoxSkeleton(scene.sprites());
  const int jump = hero->FindBone("jump");
  float heightAtEvent = -1;
  Play(hero, "idle", false, 2, [&](SkeletonAnimation& s, const SkeletonEvent&) {
    heightAtEvent = s.Bone(jump).position.y;
  });
  EXPECT_NEAR(heightAtEvent, 0, 0.02f) << "his feet are on the ground";
  // In the air before it: the jump is a real one.
  EXPECT_GT(PoseAt(hero, "idle", false, 0.5f).bones[static_cast<size_t>(jump)].position.y, 1.f);

  const int lid = box->FindBone("lid");
  const int boxSlot = box->FindSlot("box");
  Snapshot atEvent;
  Play(box, "gift_2", false, 2, [&](SkeletonAnimation& s, const SkeletonEvent&) {
    atEvent.bones = {s.Bone(lid)};
    atEvent.attachments = {s.SlotAttachment(boxSlot)};
  });
  const Snapshot end = PoseAt(box, "gift_2", false, 2);
  ASSERT_EQ(atEvent.bones.size(), 1u);
  EXPECT_EQ(atEvent.attachments[0], box->FindAttachment(boxSlot, "open"));
  EXPECT_NEAR(atEvent.bones[0].position.y, end.bones[static_cast<size_t>(lid)].position.y, 0.02f)
      << "the lid has come to rest above the box";
}

// The figures are read from tables: a key counted into the timeline before or after its own,
// a bone or slot one off, or a swap to what its slot does not hold shows here.
TEST(CelebrationSkeletons, EveryTimelineRunsInTimeOrderOverWhatItsSkeletonHolds) {
  Scene scene;
  const Shared<const SkeletonData> figures[] = {MakeHeroSkeleton(scene.sprites()),
                                                         MakeGiftBoxSkeleton(scene.sprites())};
  const size_t sprites = scene.sprites().Count();
  MakeHeroSkeleton(scene.sprites());
  MakeGiftBoxSkeleton(scene.sprites());
  EXPECT_EQ(scene.sprites().Count(), sprites) << "made again, they register no sprite again";
  auto inOrder = [](const auto& keys, float duration) {
    if (keys.empty() || keys.front().time < 0 || keys.back().time > duration) return false;
    for (size_t k = 1; k < keys.size(); ++k)
      if (keys[k].time < keys[k - 1].time) return false;
    return true;
  };
  for (const auto& d : figures) {
    const int bones = static_cast<int>(d->bones.size());
    const int slots = static_cast<int>(d->slots.size());
    for (int b = 0; b < bones; ++b) EXPECT_LT(d->bones[b].parent, b) << d->bones[b].name;
    for (int i = 0; i < slots; ++i) {
      const SlotData& slot = d->slots[static_cast<size_t>(i)];
      EXPECT_TRUE(slot.bone >= 0 && slot.bone < bones) << slot.name;
      EXPECT_GE(d->FindAttachment(i, slot.attachment), 0) << slot.name;
    }
    for (const AttachmentData& a : d->attachments) {
      EXPECT_TRUE(a.slot >= 0 && a.slot < slots) << a.name;
      EXPECT_NE(scene.sprites().Get(a.sprite), nullptr) << a.name;
    }
    for (const SkeletonAnimationData& an : d->animations) {
      SCOPED_TRACE(an.name);
      for (const BoneTimeline& t : an.bones) {
        EXPECT_TRUE(t.bone >= 0 && t.bone < bones);
        EXPECT_TRUE(inOrder(t.keys, an.duration)) << "bone " << t.bone;
      }
      for (const ColorTimeline& t : an.colors) {
        EXPECT_TRUE(t.slot >= 0 && t.slot < slots);
        EXPECT_TRUE(inOrder(t.keys, an.duration)) << "slot " << t.slot;
      }
      for (const AttachmentTimeline& t : an.attachments) {
        ASSERT_TRUE(t.slot >= 0 && t.slot < slots);
        EXPECT_TRUE(inOrder(t.keys, an.duration)) << "slot " << t.slot;
        for (const AttachmentKey& k : t.keys)
          EXPECT_GE(d->FindAttachment(t.slot, k.attachment), 0) << k.attachment;
      }
    }
  }
}

}  // namespace
}  // namespace tp
