// The routine scheduler.
#include "platform/routine.h"

#include <algorithm>
#include <limits>

namespace tp {

Routines::~Routines() {
  for (Entry& e : running_)
    if (e.handle) e.handle.destroy();
}

bool Routines::Resume(Entry& e) {
  auto& p = e.handle.promise();
  p.wait = WaitKind::None;
  e.handle.resume();
  if (e.handle.done()) return false;
  p.suspendedFrame = scene_.time.frame;
  if (p.wait == WaitKind::GameSeconds) p.until += scene_.time.time;
  if (p.wait == WaitKind::RealSeconds) p.until += scene_.time.realTime;
  return true;
}

void Routines::Start(ObjectRef owner, Routine routine, bool ambient) {
  Routine::Handle h = routine.Release();
  if (!h) return;
  if (!owner) {
    h.destroy();
    return;
  }
  // Take the place in the resume order before the first stage runs, so a routine started by
  // that stage comes after this one. The stage may start routines (push_back): work on a copy.
  running_.push_back({owner, h, ambient});
  const size_t at = running_.size() - 1;
  Entry e = running_[at];
  if (!Resume(e)) {
    h.destroy();
    running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(at));
    return;
  }
  running_[at] = e;
}

void Routines::Step() {
  const size_t count = running_.size();
  const uint64_t frame = scene_.time.frame;
  // A tiny tolerance: game time is a sum of frame times and should not miss a wait by
  // a rounding error.
  constexpr double kEps = 1e-6;
  for (size_t i = 0; i < count; ++i) {
    Entry& e = running_[i];
    if (!e.handle) continue;
    if (!e.owner) {
      e.handle.destroy();
      e.handle = {};
      continue;
    }
    auto& p = e.handle.promise();
    bool due = false;
    switch (p.wait) {
      case WaitKind::None:
      case WaitKind::NextFrame:
        due = p.suspendedFrame < frame;
        break;
      case WaitKind::GameSeconds:
        due = scene_.time.time + kEps >= p.until && p.suspendedFrame < frame;
        break;
      case WaitKind::RealSeconds:
        due = scene_.time.realTime + kEps >= p.until && p.suspendedFrame < frame;
        break;
    }
    if (!due) continue;
    // Resume may start new routines, which push_back: copy the entry out and back.
    Entry copy = e;
    const bool alive = Resume(copy);
    Entry& again = running_[i];
    if (!alive) {
      copy.handle.destroy();
      again.handle = {};
    } else {
      again = copy;
    }
  }
  std::erase_if(running_, [](const Entry& e) { return !e.handle; });
}

double Routines::SecondsUntilDue() const {
  double soonest = std::numeric_limits<double>::infinity();
  const SceneTime& t = scene_.time;
  for (const Entry& e : running_) {
    if (!e.handle) continue;
    if (!e.owner) return 0;  // goes at the next step
    const auto& p = e.handle.promise();
    switch (p.wait) {
      case WaitKind::None:
      case WaitKind::NextFrame:
        return 0;
      case WaitKind::GameSeconds:
        if (t.timeScale > 0.f)
          soonest = std::min(soonest, std::max(0.0, (p.until - t.time) / t.timeScale));
        break;
      case WaitKind::RealSeconds:
        soonest = std::min(soonest, std::max(0.0, p.until - t.realTime));
        break;
    }
  }
  return soonest;
}

bool Routines::AnyBusy() const {
  for (const Entry& e : running_)
    if (e.handle && e.owner && !e.ambient) return true;
  return false;
}

}  // namespace tp
