// Tween sequences: steps of joined tweeners, leftover time carried from step to step.
#include "platform/tween.h"

#include <algorithm>
#include <cmath>

#include "platform/render.h"
#include "platform/ui.h"

namespace tp {

// Animates object properties over time. The factories fill in a Tweener, Append and Join lay
// tweeners into steps, and Tweens::Step drives each running sequence through Advance. Advance has
// BeginStep read the starting values from the live objects, then has Apply write a blend of start
// and end, with Evaluate bending the share of time passed. A target that is gone is skipped, while
// its tweener still runs out its time. Killing and finishing set flags, and Tweens::Step erases
// ended sequences after its loop, so a callback can kill sequences while they are being advanced.
float Evaluate(Ease ease, float t) {
  t = Clamp01(t);
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::OutQuad:
      return t * (2.f - t);
    case Ease::InQuad:
      return t * t;
    case Ease::InOutQuad:
      return t < 0.5f ? 2.f * t * t : -1.f + (4.f - 2.f * t) * t;
    // Runs past the end value and comes back: at t = 0.5, u = -0.5 and the result is 1 - 0.338 +
    // 0.425 = 1.088, while t = 0 gives 0 and t = 1 gives 1.
    case Ease::OutBack: {
      const float c1 = 1.70158f, c3 = c1 + 1.f;
      const float u = t - 1.f;
      return 1.f + c3 * u * u * u + c1 * u * u;
    }
  }
  return t;
}

Tweener Tweener::Scale(ObjectRef target, float to, float duration) {
  return Scale(target, Vec3{to, to, to}, duration);
}
Tweener Tweener::Scale(ObjectRef target, Vec3 to, float duration) {
  Tweener t;
  t.target = target;
  t.property = TweenProperty::Scale;
  t.to = to;
  t.duration = duration;
  return t;
}
Tweener Tweener::Move(ObjectRef target, Vec3 to, float duration, bool snapping) {
  Tweener t;
  t.target = target;
  t.property = TweenProperty::Position;
  t.to = to;
  t.duration = duration;
  t.snapping = snapping;
  return t;
}
Tweener Tweener::AnchorPosY(ObjectRef target, float to, float duration, bool snapping) {
  Tweener t;
  t.target = target;
  t.property = TweenProperty::AnchoredY;
  t.to = {0, to, 0};
  t.duration = duration;
  t.snapping = snapping;
  return t;
}
Tweener Tweener::AnchorPosX(ObjectRef target, float to, float duration, bool snapping) {
  // The 0 is a placeholder: the property and the end value are replaced below, with the value in
  // x, where BeginStep and Apply look for it.
  Tweener t = AnchorPosY(target, 0, duration, snapping);
  t.property = TweenProperty::AnchoredX;
  t.to = {to, 0, 0};
  return t;
}
Tweener Tweener::Fade(ObjectRef target, float to, float duration) {
  Tweener t;
  t.target = target;
  t.property = TweenProperty::Alpha;
  t.to = {to, 0, 0};
  t.duration = duration;
  return t;
}
// The property stays None, so BeginStep and Apply change nothing and the duration alone counts.
Tweener Tweener::Interval(float duration) {
  Tweener t;
  t.duration = duration;
  return t;
}

// A step lasts as long as its longest tweener; shorter ones finish earlier and wait. Without
// tweeners it takes no time.
float Sequence::Step::Duration() const {
  float d = 0;
  for (const Tweener& t : tweeners) d = std::max(d, t.duration);
  return d;
}

float Sequence::Duration() const {
  float d = 0;
  for (const Step& s : steps_) d += s.Duration();
  return d;
}

Sequence& Sequence::Append(Tweener t) {
  steps_.push_back({});
  steps_.back().tweeners.push_back(std::move(t));
  return *this;
}

Sequence& Sequence::Join(Tweener t) {
  if (steps_.empty()) return Append(std::move(t));
  steps_.back().tweeners.push_back(std::move(t));
  return *this;
}

// Advance treats a zero duration as complete, so the callback fires as soon as its step is
// reached, within the same call.
Sequence& Sequence::AppendCallback(Callback<void()> f) {
  return Append(Tweener::Interval(0).OnComplete(std::move(f)));
}

// Reading the start here rather than at build time lets a step carry on from where the one before
// left the same property.
void Sequence::BeginStep(Step& step) {
  for (Tweener& t : step.tweeners) {
    GameObject* o = t.target.Get();
    if (!o) continue;
    switch (t.property) {
      case TweenProperty::None:
        break;
      case TweenProperty::Scale:
        t.from_ = o->localScale;
        break;
      case TweenProperty::Position:
        t.from_ = o->Position();
        break;
      case TweenProperty::AnchoredY:
        if (auto* rt = o->GetComponent<RectTransform>()) t.from_ = {0, rt->anchoredPosition.y, 0};
        break;
      case TweenProperty::AnchoredX:
        if (auto* rt = o->GetComponent<RectTransform>()) t.from_ = {rt->anchoredPosition.x, 0, 0};
        break;
      case TweenProperty::Alpha:
        t.from_ = {AlphaOf(*o), 0, 0};
        break;
    }
  }
}

void Sequence::Apply(Tweener& t, float eased) {
  GameObject* o = t.target.Get();
  if (!o) return;
  // Rounds the value written, not from_, so rounding errors don't add up over frames: halfway from
  // 0 to 5 is 2.5, written as 3.
  auto mix = [&](Vec3 a, Vec3 b) {
    Vec3 v{Lerp(a.x, b.x, eased), Lerp(a.y, b.y, eased), Lerp(a.z, b.z, eased)};
    if (t.snapping) v = {std::round(v.x), std::round(v.y), std::round(v.z)};
    return v;
  };
  switch (t.property) {
    case TweenProperty::None:
      break;
    case TweenProperty::Scale:
      o->localScale = mix(t.from_, t.to);
      break;
    case TweenProperty::Position:
      o->SetPosition(mix(t.from_, t.to));
      break;
    case TweenProperty::AnchoredY:
      if (auto* rt = o->GetComponent<RectTransform>())
        rt->anchoredPosition.y = mix(t.from_, t.to).y;
      break;
    case TweenProperty::AnchoredX:
      if (auto* rt = o->GetComponent<RectTransform>())
        rt->anchoredPosition.x = mix(t.from_, t.to).x;
      break;
    case TweenProperty::Alpha:
      // Alpha doesn't go through mix, so snapping has no effect on it.
      SetAlphaOf(*o, Lerp(t.from_.x, t.to.x, eased));
      break;
  }
}

// Plays as many steps as dt covers. With steps of 0.2 and 0.3 s and dt = 0.25, the first runs to
// its end and the second gets the 0.05 left over, a sixth of its way.
bool Sequence::Advance(float dt) {
  while (current_ < steps_.size()) {
    if (killed_ || !owner_) return true;
    Step& step = steps_[current_];
    if (!stepBegun_) {
      BeginStep(step);
      stepBegun_ = true;
    }
    const float stepDuration = step.Duration();
    const float t = stepTime_ + dt;
    for (size_t i = 0; i < step.tweeners.size(); ++i) {
      Tweener& tw = steps_[current_].tweeners[i];
      // Keeps a finished tweener from running its onComplete again while longer ones in the step
      // go on.
      if (tw.done_) continue;
      // A zero duration goes straight to 1, which avoids dividing by zero.
      const float local = tw.duration > 0 ? std::min(t, tw.duration) / tw.duration : 1.f;
      Apply(tw, local >= 1.f ? 1.f : Evaluate(tw.ease, local));
      if (local >= 1.f) {
        tw.done_ = true;
        if (tw.onComplete) {
          auto cb = tw.onComplete;  // the callback may kill or extend this sequence's owner
          cb();
          if (killed_ || !owner_) return true;
        }
      }
    }
    // A time equal to the duration counts as finished: the next step then begins in this call with
    // dt = 0.
    if (t < stepDuration) {
      stepTime_ = t;
      return false;
    }
    dt = t - stepDuration;
    ++current_;
    stepTime_ = 0;
    stepBegun_ = false;
  }
  // Set before the callback, so that IsActive is already false while it runs.
  finished_ = true;
  if (onComplete_ && owner_) {
    auto cb = std::move(onComplete_);
    cb();
  }
  return true;
}

Sequence& Tweens::NewSequence(ObjectRef owner) {
  auto s = std::make_unique<Sequence>();
  // The frame number makes Step pass over the sequence for the rest of this frame.
  s->owner_ = owner;
  s->createdFrame_ = scene_.time.frame;
  sequences_.push_back(std::move(s));
  return *sequences_.back();
}

void Tweens::KillAll(ObjectRef owner) {
  for (auto& s : sequences_)
    if (s->owner_ == owner) s->killed_ = true;
}

// The owner is tested too, as a sequence whose owner is gone stays in the list until the next Step
// clears it.
bool Tweens::AnyBusy() const {
  for (const auto& s : sequences_)
    if (s->IsActive() && s->owner_ && !s->ambient_) return true;
  return false;
}

bool Tweens::AnyActive() const {
  for (const auto& s : sequences_)
    if (s->IsActive() && s->owner_) return true;
  return false;
}

void Tweens::Step(float dt) {
  // Callbacks may add sequences while this runs. The count is fixed beforehand so new ones wait,
  // and indexing still works if the vector moves its storage.
  const size_t count = sequences_.size();
  const uint64_t frame = scene_.time.frame;
  for (size_t i = 0; i < count; ++i) {
    Sequence* s = sequences_[i].get();
    if (!s->IsActive() || s->createdFrame_ == frame) continue;
    // Advance also returns true when the owner is gone, without setting finished_ itself.
    if (s->Advance(dt)) s->finished_ = true;
  }
  std::erase_if(sequences_,
                [](const std::unique_ptr<Sequence>& s) { return !s->IsActive() || !s->owner_; });
}

}  // namespace tp
