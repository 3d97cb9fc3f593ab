// The frame clock; see frameclock.h.
#include "platform/frameclock.h"

#include <algorithm>
#include <cmath>

#include "platform/render.h"
#include "platform/scene.h"

namespace tp {

int FrameClock::AdvanceBy(Scene& scene, double elapsed, const void* tick,
                          void (*call)(const void*, float)) {
  pending_ += std::max(0.0, elapsed);
  // Nothing changed between the last frame and the time the scene said it would: every step
  // before then would repeat the last frame. Skip them, keeping the last to run, as it
  // delivers what woke us (input given meanwhile, or the timed event itself).
  if (quiet_ > 0 && scene.Running()) {
    const double skippable = std::min(pending_, quiet_) - kStep;
    if (skippable >= kStep) {
      const double skipped = std::floor(skippable / kStep) * kStep;
      scene.Rest(skipped);
      pending_ -= skipped;
    }
  }
  quiet_ = 0;
  pending_ = std::min(pending_, kMaxBusyGap);
  int steps = 0;
  while (pending_ >= kStep && steps < kMaxSteps) {
    call(tick, static_cast<float>(kStep));
    pending_ -= kStep;
    ++steps;
  }
  if (pending_ >= kStep) pending_ = 0;  // too far behind: drop the time, not the frames
  return steps;
}

double FrameClock::Idle(const Scene& scene) {
  quiet_ = scene.SecondsUntilChange();
  // The part of a step already counted brings the next change closer.
  return std::max(0.0, quiet_ - pending_);
}

bool FrameClock::Changed(const DrawList& list) {
  const uint64_t h = DrawListHash(list);
  if (valid_ && h == shown_) return false;
  shown_ = h;
  valid_ = true;
  return true;
}

}  // namespace tp
