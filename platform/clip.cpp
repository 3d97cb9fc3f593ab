// Clip playback: sampling keyframes and firing events once each.
#include "platform/clip.h"

#include <algorithm>

#include "platform/render.h"
#include "platform/ui.h"

namespace tp {

float ClipTrack::Sample(float t) const {
  if (keys.empty()) return 0;
  if (t <= keys.front().time) return keys.front().value;
  for (size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].time) {
      const ClipKey& a = keys[i - 1];
      const ClipKey& b = keys[i];
      const float span = b.time - a.time;
      return span > 0 ? Lerp(a.value, b.value, (t - a.time) / span) : b.value;
    }
  }
  return keys.back().value;
}

void Animation::Play(std::string_view name) {
  ++playCount_;
  playing_ = nullptr;
  for (const auto& c : clips)
    if (c && c->name == name) playing_ = c.get();
  lastName_ = std::string(name);
  time_ = 0;
  startFrame_ = scene().time.frame;
  if (playing_) {
    Apply(0);
    scene().clips().Register(gameObject().Ref());
  }
}

void Animation::Stop() {
  ++playCount_;
  playing_ = nullptr;
}

bool Animation::IsPlaying(std::string_view name) const {
  return playing_ && playing_->name == name;
}

void Animation::Apply(float t) {
  if (!playing_) return;
  for (const ClipTrack& track : playing_->tracks) {
    GameObject* target = track.path.empty() ? &gameObject() : gameObject().FindChild(track.path);
    if (!target) continue;
    const float v = track.Sample(t);
    switch (track.property) {
      case ClipProperty::Scale:
        target->localScale.x = v;
        target->localScale.y = v;
        break;
      case ClipProperty::PositionX:
        target->localPosition.x = v;
        break;
      case ClipProperty::PositionY:
        target->localPosition.y = v;
        break;
      case ClipProperty::Alpha:
        SetAlphaOf(*target, v);
        break;
      case ClipProperty::Rotation:
        target->localRotation = v;
        break;
    }
  }
}

void ClipPlayer::Register(ObjectRef animated) {
  if (std::find(animated_.begin(), animated_.end(), animated) == animated_.end())
    animated_.push_back(animated);
}

namespace {

// Whether an active object of the list carries an Animation for which test holds.
template <class Test>
bool AnyAnimation(const std::vector<ObjectRef>& animated, Test test) {
  for (const ObjectRef& r : animated) {
    GameObject* o = r.Get();
    if (!o || !o->activeInHierarchy()) continue;
    if (auto* a = o->GetComponent<Animation>(); a && test(*a)) return true;
  }
  return false;
}

}  // namespace

bool ClipPlayer::AnyBusy() const {
  return AnyAnimation(animated_, [](const Animation& a) { return a.IsBusy(); });
}

bool ClipPlayer::AnyPlaying() const {
  return AnyAnimation(animated_, [](const Animation& a) { return a.IsPlaying(); });
}

void ClipPlayer::Step(float dt) {
  // Clips played during this pass are registered after the snapshot and wait a frame.
  const size_t count = animated_.size();
  const uint64_t frame = scene_.time.frame;
  for (size_t i = 0; i < count && i < animated_.size(); ++i) {
    const ObjectRef ref = animated_[i];
    GameObject* o = ref.Get();
    if (!o || !o->activeInHierarchy()) continue;
    Animation* anim = o->GetComponent<Animation>();
    if (!anim || !anim->enabled || !anim->playing_ || anim->startFrame_ == frame) continue;
    const Clip* clip = anim->playing_;
    const uint64_t play = anim->playCount_;
    const float from = anim->time_;
    float to = from + dt;
    bool ended = false;
    if (!clip->loop && to >= clip->length) {
      to = clip->length;
      ended = true;
    }
    anim->time_ = to;
    anim->Apply(clip->loop && clip->length > 0 ? FloatMod(to, clip->length) : to);

    // Events whose time is in (from, to]; an event at time 0 fires on the first advance (a
    // frame of paused time is no advance). A loop's events recur every length: each one's time
    // is worked out the same way in every frame, so it falls in exactly one frame's window
    // even when a frame ends right on the end of a loop.
    const bool firstAdvance = from == 0 && (to > 0 || ended);
    auto fire = [&](const ClipEvent& e) {
      std::vector<Component*> handlers;
      for (const auto& c : o->Components()) handlers.push_back(c.get());
      for (Component* h : handlers) {
        if (!ref || anim->playCount_ != play) return false;
        h->OnAnimationEvent(e.function);
      }
      return ref && anim->playCount_ == play;
    };
    auto due = [&](double t) { return (t > from || (firstAdvance && t == 0)) && t <= to; };
    bool alive = true;
    if (clip->loop && clip->length > 0) {
      const double length = clip->length;
      for (double k = std::max(0.0, std::floor(from / length) - 1); alive && k * length <= to;
           k += 1)
        for (const ClipEvent& e : clip->events) {
          if (e.time > clip->length || !due(k * length + e.time)) continue;
          if (!(alive = fire(e))) break;
        }
    } else {
      for (const ClipEvent& e : clip->events) {
        if (!due(e.time)) continue;
        if (!(alive = fire(e))) break;
      }
    }
    if (alive && ended && ref && anim->playCount_ == play) anim->playing_ = nullptr;
  }
  std::erase_if(animated_, [](const ObjectRef& r) {
    GameObject* o = r.Get();
    if (!o) return true;
    auto* a = o->GetComponent<Animation>();
    return !a || !a->playing_;
  });
}

}  // namespace tp
