// Clip playback: sampling keyframes and firing events once each.
#include "platform/clip.h"

#include <algorithm>

#include "platform/render.h"
#include "platform/ui.h"

namespace tp {

namespace {

void SetAlpha(GameObject& o, float a) {
  if (auto* s = o.GetComponent<SpriteRenderer>()) s->color.a = a;
  if (auto* i = o.GetComponent<Image>()) i->color.a = a;
  if (auto* t = o.GetComponent<Text>()) t->color.a = a;
}

}  // namespace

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
        SetAlpha(*target, v);
        break;
    }
  }
}

void ClipPlayer::Register(ObjectRef animated) {
  if (std::find(animated_.begin(), animated_.end(), animated) == animated_.end())
    animated_.push_back(animated);
}

bool ClipPlayer::AnyBusy() const {
  for (const ObjectRef& r : animated_) {
    GameObject* o = r.Get();
    if (!o || !o->activeInHierarchy()) continue;
    if (auto* a = o->GetComponent<Animation>(); a && a->IsBusy()) return true;
  }
  return false;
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
    anim->Apply(clip->loop && clip->length > 0 ? std::fmod(to, clip->length) : to);

    // Events in (from, to]; an event at time 0 fires on the first advance.
    auto fire = [&](float lo, float hi, bool includeZero) {
      for (const ClipEvent& e : clip->events) {
        const bool inside = (e.time > lo || (includeZero && e.time == lo)) && e.time <= hi;
        if (!inside) continue;
        std::vector<Component*> handlers;
        for (const auto& c : o->Components()) handlers.push_back(c.get());
        for (Component* h : handlers) {
          if (!ref || anim->playCount_ != play) return false;
          h->OnAnimationEvent(e.function);
        }
        if (!ref || anim->playCount_ != play) return false;
      }
      return true;
    };
    bool alive = true;
    if (clip->loop && clip->length > 0) {
      float lo = std::fmod(from, clip->length);
      float remaining = to - from;
      bool first = from == 0;
      while (alive && remaining > 0) {
        const float hi = std::min(clip->length, lo + remaining);
        alive = fire(lo, hi, first);
        remaining -= hi - lo;
        lo = 0;
        first = true;
      }
    } else {
      alive = fire(from, to, from == 0);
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
