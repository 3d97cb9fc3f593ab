// The frame clock of the desktop and the page: real time in, the game's fixed 1/60 s steps
// out, and rest. While nothing moves, the steps that would change nothing are skipped (the
// scene's clocks still move on, so a timed wait ends on time), the backend sleeps until
// input or the next timed event, and a frame that shows what is on screen already is not
// drawn again.
#pragma once

#include <cstdint>
#include <type_traits>

namespace tp {

class Scene;
struct DrawList;

class FrameClock {
 public:
  static constexpr double kStep = 1.0 / 60.0;
  // While something moves, a frame runs at most this many steps, and a longer gap than
  // kMaxBusyGap (a stall, a debugger) is dropped rather than played in a rush.
  static constexpr int kMaxSteps = 5;
  static constexpr double kMaxBusyGap = 0.25;

  // Adds `elapsed` real seconds since the last call and runs the steps due through tick
  // (each a frame of kStep seconds); returns how many ran.
  template <class Tick>
  int Advance(Scene& scene, double elapsed, Tick&& tick) {
    return AdvanceBy(scene, elapsed, &tick, [](const void* t, float dt) {
      (*static_cast<const std::remove_reference_t<Tick>*>(t))(dt);
    });
  }
  // After a frame: how long the backend may wait for input before the next frame is worth
  // running, in real seconds. 0 while something moves, infinity when only input can change
  // the picture. The next Advance skips what the scene rests through.
  double Idle(const Scene& scene);
  // The time since the last call is not to be played (the app was away).
  void Forget() { pending_ = 0; }

  // True when the list shows something other than the picture last drawn (or the picture
  // was lost: see Invalidate); the caller then draws it.
  bool Changed(const DrawList& list);
  // The shown picture is gone or wrong (a resize, an exposed window, a new GPU context).
  void Invalidate() { valid_ = false; }

 private:
  // The steps run through a plain function and what it calls: no holder built per frame.
  int AdvanceBy(Scene& scene, double elapsed, const void* tick, void (*call)(const void*, float));

  double pending_ = kStep;  // the first frame shows a ticked scene
  double quiet_ = 0;        // the scene's rest, as Idle last saw it
  uint64_t shown_ = 0;
  bool valid_ = false;
};

}  // namespace tp
