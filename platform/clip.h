// Clip animations: keyframed properties of an object or its children, with named events.
//
// An Animation component holds clips by name. Playing a clip replaces the one playing there;
// the events of a replaced clip never fire. A clip advances from the frame after it was
// played, so every clip runs the same number of frames whatever moment it starts in. Its
// events fire once each, in time order, delivered to the components of the animated object
// through OnAnimationEvent. When a clip that does not loop ends, the last pose stays.
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene.h"
#include "platform/shared.h"

namespace tp {

enum class ClipProperty {
  Scale,      // uniform local scale (x and y)
  PositionX,  // local position
  PositionY,
  Alpha,     // alpha of the object's sprite renderer, image or text
  Rotation,  // local rotation about z, degrees
};

struct ClipKey {
  float time;
  float value;
};

struct ClipTrack {
  std::string path;  // child path from the animated object; empty for the object itself
  ClipProperty property;
  std::vector<ClipKey> keys;  // in time order
  float Sample(float t) const;
};

struct ClipEvent {
  float time;
  std::string function;
};

struct Clip {
  std::string name;
  float length = 0;
  bool loop = false;
  std::vector<ClipTrack> tracks;
  std::vector<ClipEvent> events;  // in time order
};

class Animation : public ComponentOf<Animation> {
 public:
  std::vector<Shared<const Clip>> clips;

  // Plays the clip of that name from its start; an unknown name stops what plays.
  void Play(std::string_view name);
  void Stop();
  bool IsPlaying() const { return playing_ != nullptr; }
  bool IsPlaying(std::string_view name) const;
  // The clip playing now, or the last one played.
  std::string_view CurrentClip() const { return lastName_; }
  // True while a clip that does not loop is still running.
  bool IsBusy() const { return playing_ && !playing_->loop; }

 private:
  friend class ClipPlayer;
  void Apply(float t);
  const Clip* playing_ = nullptr;
  std::string lastName_;
  float time_ = 0;
  uint64_t startFrame_ = 0;
  uint64_t playCount_ = 0;
};

// Advances every playing clip once per frame.
class ClipPlayer {
 public:
  explicit ClipPlayer(Scene& scene) : scene_(scene) {}
  void Register(ObjectRef animated);
  void Step(float dt);
  bool AnyBusy() const;
  // True while any clip plays on an active object, a looping one too.
  bool AnyPlaying() const;

 private:
  Scene& scene_;
  std::vector<ObjectRef> animated_;
};

}  // namespace tp
