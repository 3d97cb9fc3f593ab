// Tween sequences: a list of steps, each a set of tweeners that run together.
//
// Append starts a new step, Join adds to the last one; intervals and callbacks are steps too.
// A step hands the time it did not use to the next, so callbacks fire on time at any frame
// rate. Every sequence has an owner object and dies with it: no callback of a destroyed
// owner ever runs. A tweener reads its starting value when its step begins. The default
// easing is a quadratic ease-out. A sequence advances from the frame after it was made.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/callback.h"
#include "platform/scene.h"

namespace tp {

enum class Ease { Linear, OutQuad, InQuad, InOutQuad, OutBack };
float Evaluate(Ease ease, float t);

enum class TweenProperty {
  None,       // an interval
  Scale,      // local scale (3 floats)
  Position,   // world position (3 floats)
  AnchoredY,  // anchored y of a rect transform
  AnchoredX,  // anchored x of a rect transform
  Alpha,      // alpha of the sprite renderer, image or text
};

struct Tweener {
  ObjectRef target;
  TweenProperty property = TweenProperty::None;
  Vec3 to{};
  float duration = 0;
  Ease ease = Ease::OutQuad;
  bool snapping = false;  // round to whole units
  Callback<void()> onComplete;

  static Tweener Scale(ObjectRef target, float to, float duration);
  static Tweener Scale(ObjectRef target, Vec3 to, float duration);
  static Tweener Move(ObjectRef target, Vec3 to, float duration, bool snapping = false);
  static Tweener AnchorPosY(ObjectRef target, float to, float duration, bool snapping = false);
  static Tweener AnchorPosX(ObjectRef target, float to, float duration, bool snapping = false);
  static Tweener Fade(ObjectRef target, float to, float duration);
  static Tweener Interval(float duration);
  Tweener&& SetEase(Ease e) && {
    ease = e;
    return std::move(*this);
  }
  Tweener&& OnComplete(Callback<void()> f) && {
    onComplete = std::move(f);
    return std::move(*this);
  }

 private:
  friend class Sequence;
  Vec3 from_{};
  bool done_ = false;
};

class Sequence {
 public:
  Sequence& Append(Tweener t);
  Sequence& Join(Tweener t);
  Sequence& AppendInterval(float seconds) { return Append(Tweener::Interval(seconds)); }
  Sequence& AppendCallback(Callback<void()> f);
  Sequence& OnComplete(Callback<void()> f) {
    onComplete_ = std::move(f);
    return *this;
  }
  // An ambient sequence is decoration the play never waits for (a looping pulse, say).
  Sequence& SetAmbient(bool ambient = true) {
    ambient_ = ambient;
    return *this;
  }
  void Kill() { killed_ = true; }
  bool IsActive() const { return !killed_ && !finished_; }
  bool Ambient() const { return ambient_; }
  ObjectRef Owner() const { return owner_; }
  float Duration() const;

 private:
  friend class Tweens;
  struct Step {
    std::vector<Tweener> tweeners;
    float Duration() const;
  };
  // Returns true when the sequence has ended (completed or its owner is gone).
  bool Advance(float dt);
  void BeginStep(Step& step);
  static void Apply(Tweener& t, float eased);

  ObjectRef owner_;
  std::vector<Step> steps_;
  size_t current_ = 0;
  float stepTime_ = 0;
  bool stepBegun_ = false;
  Callback<void()> onComplete_;
  bool ambient_ = false;
  bool killed_ = false;
  bool finished_ = false;
  uint64_t createdFrame_ = 0;
};

class Tweens {
 public:
  explicit Tweens(Scene& scene) : scene_(scene) {}
  // A new sequence owned by owner. Build it right away; the reference is not kept stable
  // beyond the current frame.
  Sequence& NewSequence(ObjectRef owner);
  void KillAll(ObjectRef owner);
  void Step(float dt);
  // True while a sequence that is not ambient runs.
  bool AnyBusy() const;
  // True while any sequence runs, an ambient one too.
  bool AnyActive() const;
  size_t Count() const { return sequences_.size(); }

 private:
  Scene& scene_;
  std::vector<std::unique_ptr<Sequence>> sequences_;
};

}  // namespace tp
