// Small helpers shared by the engine tests: a component whose hooks each test sets, clip
// builders, frame stepping and a few coroutine shapes. Only platform/ is used here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clip.h"
#include "platform/physics.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace tp::testkit {

inline constexpr float kDt = 1.f / 60.f;

inline void Frames(Scene& scene, int n) {
  for (int i = 0; i < n; ++i) scene.Tick(kDt);
}

// Game time (in seconds) of the middle of the frame-th frame: a moment no frame lands on, so
// the frame that reaches it does not depend on rounding.
inline float MidFrame(double frames) {
  return static_cast<float>(frames / 60.0);
}

// A component whose hooks are set by the test. Copies keep the same hooks, so a hook must use
// the Hooks& it is handed, never a component captured by reference.
class Hooks : public ComponentOf<Hooks> {
 public:
  std::string label;
  int order = 0;
  bool receiver = false;
  std::function<void(Hooks&)> awake, start, update;
  std::function<void(Hooks&, Collider2D&)> trigger;
  std::function<void(Hooks&, std::string_view)> event;
  std::function<void(Hooks&, const PointerEvent&)> down, drag, up;

  void Awake() override {
    if (awake) awake(*this);
  }
  void Start() override {
    if (start) start(*this);
  }
  void Update() override {
    if (update) update(*this);
  }
  int ExecutionOrder() const override { return order; }
  void OnTriggerEnter2D(Collider2D& other) override {
    if (trigger) trigger(*this, other);
  }
  bool ReceivesPointer() const override { return receiver; }
  void OnPointerDown(const PointerEvent& e) override {
    if (down) down(*this, e);
  }
  void OnDrag(const PointerEvent& e) override {
    if (drag) drag(*this, e);
  }
  void OnPointerUp(const PointerEvent& e) override {
    if (up) up(*this, e);
  }
  void OnAnimationEvent(std::string_view name) override {
    if (event) event(*this, name);
  }

  uint64_t Frame() const { return scene().time.frame; }
};

inline Shared<Clip> MakeClip(std::string name, float length, std::vector<ClipEvent> events,
                                      bool loop = false) {
  auto clip = MakeShared<Clip>();
  clip->name = std::move(name);
  clip->length = length;
  clip->loop = loop;
  clip->events = std::move(events);
  return clip;
}

inline Animation& AddAnimation(GameObject& o, std::vector<Shared<Clip>> clips) {
  Animation& a = o.AddComponent<Animation>();
  for (auto& c : clips) a.clips.push_back(std::move(c));
  return a;
}

// The screen pixel over a world point.
inline Vec2 ScreenOf(const Scene& scene, Vec2 world) {
  const Vec3 p = scene.camera.WorldToScreenPoint({world.x, world.y, 0});
  return {p.x, p.y};
}

// A circle trigger at a world point, with a rigid body if asked.
inline GameObject& MakeCircle(Scene& scene, std::string name, Vec2 at, float radius, bool body) {
  GameObject& o = scene.CreateObject(std::move(name));
  o.localPosition = {at.x, at.y, 0};
  o.AddComponent<CircleCollider2D>().radius = radius;
  if (body) o.AddComponent<Rigidbody2D>();
  return o;
}

// Calls body once in the first stage and then once a frame while it returns true.
inline Routine EachFrame(std::function<bool()> body) {
  while (body()) co_await NextFrame{};
}

// Waits (game or real seconds), then calls then.
inline Routine WaitThen(float seconds, bool realtime, std::function<void()> then) {
  if (realtime)
    co_await WaitForSecondsRealtime{seconds};
  else
    co_await WaitForSeconds{seconds};
  then();
}

// Counts its own destruction, so a test can tell a routine's frame was released.
struct DestructionCounter {
  int* count;
  explicit DestructionCounter(int* c) : count(c) {}
  DestructionCounter(const DestructionCounter&) = delete;
  DestructionCounter& operator=(const DestructionCounter&) = delete;
  ~DestructionCounter() { ++*count; }
};

}  // namespace tp::testkit
