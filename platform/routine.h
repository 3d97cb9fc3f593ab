// Timed routines as C++20 coroutines: a routine reads top to bottom as the story it tells.
//
//   Routine CountUp(...) { while (t < 1) { ...; co_await NextFrame{}; } }
//   scene.routines().Start(owner, CountUp(...));
//
// The first stage runs at once inside Start. A routine waits for the next frame, for a time
// in game seconds (stands still while the time scale is 0) or in real seconds. Routines are
// resumed in the order they were started; one that waits for the next frame while the pass
// is running resumes in the next frame, not in the same one. A routine dies with its owner:
// once the owner is destroyed it is never resumed again.
#pragma once

#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

#if __has_include(<coroutine>)
#include <coroutine>
namespace tp::co {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace tp::co
#else
#include <experimental/coroutine>
namespace tp::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace tp::co
#endif

#include "platform/scene.h"

namespace tp {

enum class WaitKind { None, NextFrame, GameSeconds, RealSeconds };

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double until = 0;
    uint64_t suspendedFrame = 0;
    Routine get_return_object() {
      return Routine(co::coroutine_handle<promise_type>::from_promise(*this));
    }
    co::suspend_always initial_suspend() noexcept { return {}; }
    co::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = co::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  Handle handle_{};
};

// Awaitables. Each one records in the routine's promise what it waits for.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = WaitKind::NextFrame; }
  void await_resume() const noexcept {}
};
struct WaitForSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = WaitKind::GameSeconds;
    h.promise().until = seconds;  // made absolute by the scheduler
  }
  void await_resume() const noexcept {}
};
struct WaitForSecondsRealtime {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = WaitKind::RealSeconds;
    h.promise().until = seconds;
  }
  void await_resume() const noexcept {}
};

class Routines {
 public:
  explicit Routines(Scene& scene) : scene_(scene) {}
  ~Routines();
  Routines(const Routines&) = delete;
  Routines& operator=(const Routines&) = delete;

  // Runs the routine's first stage now and keeps it until it ends or its owner goes.
  // An ambient routine is one the play never waits for.
  void Start(ObjectRef owner, Routine routine, bool ambient = false);
  void Step();
  bool AnyBusy() const;
  // Real seconds until the first routine is due, ambient ones included: 0 when one waits
  // for the next frame, infinity when none waits (or only on game time while it stands).
  double SecondsUntilDue() const;
  size_t Count() const { return running_.size(); }

 private:
  struct Entry {
    ObjectRef owner;
    Routine::Handle handle;
    bool ambient;
  };
  // Resumes once; returns false when the routine has ended.
  bool Resume(Entry& e);
  Scene& scene_;
  std::vector<Entry> running_;
};

}  // namespace tp
