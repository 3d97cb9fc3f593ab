// Engine tests of routines: the first stage runs inside Start, waits count frames, game
// seconds or real seconds, routines resume in start order and die with their owner.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/routine.h"
#include "platform/scene.h"
#include "tests/engine_support.h"

namespace tp {
namespace {

using testkit::DestructionCounter;
using testkit::Frames;
using testkit::Hooks;
using testkit::MidFrame;

Routine Guarded(int* released, std::function<void()> each) {
  DestructionCounter guard(released);
  for (;;) {
    each();
    co_await NextFrame{};
  }
}

// The token is held by the routine's frame: its count tells whether the frame was released.
Routine EndsAtOnce(bool* ran, Shared<int> token) {
  *ran = true;
  co_return;
}

TEST(Routines, TheFirstStageRunsInsideStart) {
  Scene scene;
  GameObject& owner = scene.CreateObject("Owner");
  std::vector<std::string> log;
  int released = 0;
  scene.routines().Start(&owner, Guarded(&released, [&] { log.push_back("stage"); }));
  EXPECT_EQ(log, std::vector<std::string>{"stage"});
  EXPECT_EQ(scene.routines().Count(), 1u);

  // One that ends in its first stage is done and released when Start returns.
  bool ran = false;
  auto token = MakeShared<int>(0);
  scene.routines().Start(&owner, EndsAtOnce(&ran, token));
  EXPECT_TRUE(ran);
  EXPECT_EQ(token.use_count(), 1);
  EXPECT_EQ(scene.routines().Count(), 1u);

  // Without a live owner it never runs at all, and is released too.
  ran = false;
  GameObject& gone = scene.CreateObject("Gone");
  scene.Begin();
  scene.Destroy(&gone);
  scene.routines().Start(&gone, EndsAtOnce(&ran, token));
  scene.routines().Start(ObjectRef{}, EndsAtOnce(&ran, token));
  EXPECT_FALSE(ran);
  EXPECT_EQ(token.use_count(), 1);
  EXPECT_EQ(released, 0);
}

TEST(Routines, NextFrameResumesOnceAFrameEvenWithTimeStopped) {
  Scene scene;
  GameObject& owner = scene.CreateObject("Owner");
  std::vector<uint64_t> frames;
  int released = 0;
  Frames(scene, 2);
  scene.routines().Start(&owner, Guarded(&released, [&] { frames.push_back(scene.time.frame); }));
  Frames(scene, 2);
  scene.time.timeScale = 0;
  Frames(scene, 2);
  EXPECT_EQ(frames, (std::vector<uint64_t>{2, 3, 4, 5, 6}));
}

TEST(Routines, WaitsCountGameSecondsOrRealSeconds) {
  struct Case {
    const char* label;
    double waitFrames;  // the wait, in frames of real time
    bool realtime;
    std::function<float(int frame)> scale;  // the time scale in each frame
  };
  const std::vector<Case> cases = {
      {"game seconds at full speed", 10.3, false, [](int) { return 1.f; }},
      {"game seconds at half speed", 10.3, false, [](int) { return 0.5f; }},
      {"game seconds at double speed", 10.3, false, [](int) { return 2.f; }},
      {"game seconds stand still while paused", 10.3, false,
       [](int f) { return f <= 20 ? 0.f : 1.f; }},
      {"game seconds, paused halfway", 10.3, false,
       [](int f) { return f > 5 && f <= 15 ? 0.f : 1.f; }},
      {"real seconds go on while paused", 10.3, true, [](int f) { return f <= 20 ? 0.f : 1.f; }},
      {"real seconds ignore the speed", 10.3, true, [](int) { return 3.f; }},
      {"a zero wait is the next frame", 0, false, [](int) { return 1.f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Scene scene;
    GameObject& owner = scene.CreateObject("Owner");
    uint64_t resumed = 0;
    scene.routines().Start(&owner, testkit::WaitThen(MidFrame(c.waitFrames), c.realtime,
                                                     [&] { resumed = scene.time.frame; }));
    // The frame the wait is over: the first whose counted time reaches the wait.
    uint64_t expected = 0;
    double counted = 0;
    for (int f = 1; f <= 200 && !expected; ++f) {
      counted += c.realtime ? 1 : c.scale(f);
      if (counted >= c.waitFrames) expected = static_cast<uint64_t>(f);
    }
    for (int f = 1; f <= 60; ++f) {
      scene.time.timeScale = c.scale(f);
      Frames(scene, 1);
    }
    EXPECT_EQ(resumed, expected);
    EXPECT_EQ(scene.routines().Count(), 0u);
  }
}

TEST(Routines, ResumeInTheOrderTheyWereStarted) {
  Scene scene;
  GameObject& owner = scene.CreateObject("Owner");
  std::vector<std::string> log;
  int released = 0;
  auto named = [&](std::string name) {
    return Guarded(&released, [&log, &scene, name] {
      log.push_back(name + "@" + std::to_string(scene.time.frame));
    });
  };
  scene.routines().Start(&owner, named("A"));
  // B starts C in its first stage: B was started first, so B resumes first.
  scene.routines().Start(&owner, testkit::EachFrame([&, first = true]() mutable {
    log.push_back("B@" + std::to_string(scene.time.frame));
    if (first) scene.routines().Start(&owner, named("C"));
    first = false;
    return true;
  }));
  scene.routines().Start(&owner, named("D"));
  // In frame 2, A's stage starts E: its first stage runs at once, it resumes from frame 3, last.
  scene.routines().Start(&owner, testkit::EachFrame([&]() {
    if (scene.time.frame == 2) scene.routines().Start(&owner, named("E"));
    return true;
  }));
  Frames(scene, 3);
  EXPECT_EQ(log, (std::vector<std::string>{"A@0", "B@0", "C@0", "D@0",         //
                                           "A@1", "B@1", "C@1", "D@1",         //
                                           "A@2", "B@2", "C@2", "D@2", "E@2",  //
                                           "A@3", "B@3", "C@3", "D@3", "E@3"}));
}

TEST(Routines, DieWithTheirOwnerAndReleaseTheirFrames) {
  Scene scene;
  GameObject& owner = scene.CreateObject("Owner");
  GameObject& child = scene.CreateObject("Child", &owner);
  GameObject& other = scene.CreateObject("Other");
  int released = 0;
  std::vector<std::string> log;
  scene.routines().Start(&owner, Guarded(&released, [&] { log.push_back("owner"); }));
  scene.routines().Start(&child, Guarded(&released, [&] { log.push_back("child"); }));
  scene.routines().Start(&other, Guarded(&released, [&] { log.push_back("other"); }), true);
  bool waited = false;
  scene.routines().Start(&child, testkit::WaitThen(MidFrame(3.5), false, [&] { waited = true; }));
  EXPECT_TRUE(scene.routines().AnyBusy());
  Frames(scene, 1);
  log.clear();
  scene.Destroy(&owner);
  EXPECT_FALSE(scene.routines().AnyBusy());  // what is left is ambient
  Frames(scene, 10);
  EXPECT_EQ(log, std::vector<std::string>(10, "other"));
  EXPECT_FALSE(waited);
  EXPECT_EQ(released, 2);
  EXPECT_EQ(scene.routines().Count(), 1u);
}

TEST(Routines, TheSceneReleasesRoutinesStillRunningWhenItGoes) {
  int released = 0;
  {
    Scene scene;
    GameObject& owner = scene.CreateObject("Owner");
    scene.routines().Start(&owner, Guarded(&released, [] {}));
    scene.routines().Start(&owner, testkit::WaitThen(100, true, [] {}));
    Frames(scene, 2);
    EXPECT_EQ(released, 0);
  }
  EXPECT_EQ(released, 1);
}

}  // namespace
}  // namespace tp
