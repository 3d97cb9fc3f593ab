// Skeletal animation: a tree of bones that carry sprite attachments in slots, posed by named
// animations of keyframed timelines, with named events at marked times.
//
// Data (SkeletonData) is made by code, like the art, and shared by every skeleton that shows
// it. A bone's animated values are relative to its setup pose: a translation is added to the
// setup position, a rotation to the setup rotation, and a scale multiplies the setup scale.
// The slot list is the draw order: the first slot is drawn first (farthest back).
//
// A SkeletonAnimation component plays the data on its object. Each track holds at most one
// animation; setting one replaces what plays there, and the replaced one fires none of its
// later events. An animation advances from the frame after it was set, in step 4 of the frame
// (after clips), by game time times the component's own timeScale, so a time scale of 0
// stops it. Its events reach the subscribed handlers during that step, once each per pass in
// time order (a looping animation fires them again in every loop, a long frame fires all it
// crosses), track by track. Delivery stops as soon as a handler destroys or hides the owner,
// disables the component, or sets the track again; a handler whose subscriber object is gone
// is skipped. When an animation that does not loop ends, its last pose stays on the track.
// Dependencies: the engine's scene and draw list.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/callback.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/shared.h"

namespace tp {

// How a key's value goes over to the next key's.
enum class SkeletonCurve : uint8_t { Linear, Stepped, EaseIn, EaseOut, EaseInOut };

struct BoneData {
  std::string name;
  int parent = -1;     // a bone added before this one; -1 for a root (on the object's transform)
  Vec2 position{};     // in the parent bone's space
  float rotation = 0;  // degrees, counter-clockwise
  Vec2 scale{1, 1};
};

struct SlotData {
  std::string name;
  int bone = 0;
  std::string attachment;  // shown in the setup pose; empty for none
  Color color{};
};

// A sprite placed on its slot's bone.
struct AttachmentData {
  std::string name;
  int slot = 0;
  SpriteId sprite = kNoSprite;
  Vec2 size{};    // world units at scale 1; zero for the sprite's own size
  Vec2 offset{};  // the sprite's centre in the bone's space
  float rotation = 0;
};

struct BoneKey {
  float time = 0;
  Vec2 value{};  // translate: an offset; rotate: degrees in x; scale: factors
  SkeletonCurve curve = SkeletonCurve::Linear;
};
enum class BoneChannel : uint8_t { Translate, Rotate, Scale };
struct BoneTimeline {
  int bone = 0;
  BoneChannel channel = BoneChannel::Translate;
  std::vector<BoneKey> keys;  // in time order
};

// Switches a slot's attachment; before the first key the slot shows its setup attachment.
struct AttachmentKey {
  float time = 0;
  std::string attachment;  // empty: nothing shown
};
struct AttachmentTimeline {
  int slot = 0;
  std::vector<AttachmentKey> keys;
};

struct ColorKey {
  float time = 0;
  Color color{};  // replaces the slot's setup colour, alpha included
  SkeletonCurve curve = SkeletonCurve::Linear;
};
struct ColorTimeline {
  int slot = 0;
  std::vector<ColorKey> keys;
};

// A named moment of an animation; handlers read its name.
struct SkeletonEvent {
  std::string name;
  float time = 0;
};

struct SkeletonAnimationData {
  std::string name;
  float duration = 0;
  std::vector<BoneTimeline> bones;
  std::vector<AttachmentTimeline> attachments;
  std::vector<ColorTimeline> colors;
  std::vector<SkeletonEvent> events;  // in time order; times in 0..duration

  SkeletonAnimationData& Translate(int bone, std::vector<BoneKey> keys);
  SkeletonAnimationData& Rotate(int bone, std::vector<BoneKey> keys);
  SkeletonAnimationData& Scale(int bone, std::vector<BoneKey> keys);
  SkeletonAnimationData& Attach(int slot, std::vector<AttachmentKey> keys);
  SkeletonAnimationData& Tint(int slot, std::vector<ColorKey> keys);
  // Kept in time order; a time outside 0..duration is moved to the nearer end. Set the
  // duration first.
  SkeletonAnimationData& Event(float time, std::string name);
};

struct SkeletonData {
  std::vector<BoneData> bones;  // parents before children
  std::vector<SlotData> slots;  // in draw order
  std::vector<AttachmentData> attachments;
  std::vector<SkeletonAnimationData> animations;

  int AddBone(BoneData bone);  // a bad parent makes it a root
  int AddSlot(SlotData slot);
  void AddAttachment(AttachmentData attachment);
  SkeletonAnimationData& AddAnimation(std::string name, float duration);

  int FindBone(std::string_view name) const;  // -1 when there is none
  int FindSlot(std::string_view name) const;
  int FindAttachment(int slot, std::string_view name) const;
  const SkeletonAnimationData* FindAnimation(std::string_view name) const;
};

// What plays on a track. Handlers get a copy taken when the event fires.
struct SkeletonTrackEntry {
  int trackIndex = 0;
  const SkeletonAnimationData* animation = nullptr;
  bool loop = false;
  double trackTime = 0;  // seconds played; past the duration once a loop has wrapped
  uint64_t serial = 0;   // a new one for every animation set on the skeleton
  std::string_view Name() const { return animation ? std::string_view(animation->name) : ""; }
  // Where in the animation the pose is taken: wrapped for a loop, held at the end otherwise.
  float AnimationTime() const;
};

using SkeletonEventHandler = Callback<void(const SkeletonTrackEntry&, const SkeletonEvent&)>;

// A 2D affine transform: world = [a b; c d] * local + (x, y).
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, x = 0, y = 0;
  Vec2 Apply(Vec2 p) const { return {a * p.x + b * p.y + x, c * p.x + d * p.y + y}; }
  friend Affine2 operator*(const Affine2& m, const Affine2& n);
  static Affine2 Make(Vec2 position, float rotationDegrees, Vec2 scale);
};

class SkeletonAnimation : public ComponentOf<SkeletonAnimation> {
 public:
  static constexpr int kTracks = 4;

  SkeletonAnimation() = default;
  // A copy shows the same data and plays what the original plays, from where it is; its
  // event stream starts with no handlers (they belong to whoever subscribed to the original).
  SkeletonAnimation(const SkeletonAnimation& other);

  Color color{};  // tints every slot, alpha included
  float timeScale = 1;
  int sortingOrder = 0;

  // Shows the data in its setup pose, with every track cleared.
  void SetSkeleton(Shared<const SkeletonData> data);
  const SkeletonData* Data() const { return data_.get(); }

  // Plays the named animation on the track from its start, replacing what plays there, and
  // shows its first pose at once. An unknown name or track clears the track; null then. The
  // entry is valid until the track changes.
  const SkeletonTrackEntry* SetAnimation(int track, std::string_view name, bool loop);
  void ClearTrack(int track);
  const SkeletonTrackEntry* GetCurrent(int track) const;
  // The name of what is on the track (also once a non-looping animation has ended).
  std::string_view CurrentAnimation(int track = 0) const;
  // True while an animation that does not loop is still running on some track.
  bool IsBusy() const;

  // The event stream. A handler with a subscriber object is skipped once that object is
  // gone. Handlers added or removed while an event is delivered take effect from the next.
  int Subscribe(SkeletonEventHandler handler, ObjectRef subscriber = {});
  void Unsubscribe(int id);

  // The pose. Bone transforms are local (in the parent bone's space); BoneWorld is in the
  // skeleton's space (the object's transform not applied).
  struct BonePose {
    Vec2 position{};
    float rotation = 0;
    Vec2 scale{1, 1};
  };
  const BonePose& Bone(int bone) const { return pose_[static_cast<size_t>(bone)]; }
  Affine2 BoneWorld(int bone) const;
  // The attachment a slot shows (-1 for none) and its colour, before the skeleton's tint.
  int SlotAttachment(int slot) const { return slots_[static_cast<size_t>(slot)].attachment; }
  Color SlotColor(int slot) const { return slots_[static_cast<size_t>(slot)].color; }

  // The shown slots' sprites in draw order, in view pixels, placed by the object's transform.
  void AppendDrawCmds(const Scene& scene, std::vector<DrawCmd>& out) const;

  void Awake() override;

 private:
  friend class SkeletonPlayer;
  struct Track {
    SkeletonTrackEntry entry;
    bool active = false;
    bool ended = false;  // a non-looping animation has reached its end and fired its events
    uint64_t startFrame = 0;
  };
  struct SlotPose {
    int attachment = -1;
    Color color{};
  };
  struct Handler {
    int id;
    ObjectRef subscriber;
    bool hasSubscriber;
    Shared<SkeletonEventHandler> call;  // shared: a handler keeps its state across events
  };
  void ApplyPose();
  bool NeedsStep() const;
  void Advance(float dt, uint64_t frame);
  bool Dispatch(const Track& track, uint64_t serial, const SkeletonEvent& e);
  void RegisterIfPlaying();

  Shared<const SkeletonData> data_;
  std::array<Track, kTracks> tracks_{};
  std::vector<BonePose> pose_;
  std::vector<SlotPose> slots_;
  std::vector<Handler> handlers_;
  int nextHandler_ = 1;
  uint64_t serial_ = 0;
};

// Advances every playing skeleton once per frame and fires its events.
class SkeletonPlayer {
 public:
  explicit SkeletonPlayer(Scene& scene) : scene_(scene) {}
  void Register(SkeletonAnimation& skeleton);
  void Step(float dt);
  // True while an active skeleton plays an animation that does not loop.
  bool AnyBusy() const;
  // True while an active skeleton plays anything, a looping animation too.
  bool AnyPlaying() const;

 private:
  struct Entry {
    ObjectRef owner;
    SkeletonAnimation* skeleton;  // valid while the owner lives: components go with it
  };
  Scene& scene_;
  std::vector<Entry> playing_;
};

}  // namespace tp
