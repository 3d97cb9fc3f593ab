// Skeleton playback: posing bones and slots from keyframes, firing events once each, and
// turning the shown slots into draw commands.
#include "platform/skeleton.h"

#include <algorithm>
#include <cmath>

#include "platform/math.h"

namespace tp {

namespace {

// Degrees in one radian: multiplying turns radians into degrees, dividing goes the other way.
constexpr float kDegrees = 180.f / 3.14159265358979f;

float Ease(SkeletonCurve curve, float u) {
  switch (curve) {
    case SkeletonCurve::Linear:
      return u;
    case SkeletonCurve::Stepped:
      return 0;
    case SkeletonCurve::EaseIn:
      return u * u;
    case SkeletonCurve::EaseOut:
      return 1 - (1 - u) * (1 - u);
    case SkeletonCurve::EaseInOut:
      return u * u * (3 - 2 * u);
  }
  return u;
}

// Holds the first key's value before it and the last one's after it; `value` reads a key.
template <class Key, class Value, class Mix>
auto Sample(const std::vector<Key>& keys, float t, Value value, Mix mix) {
  // Needs at least one key, which ApplyPose checks before calling, and keys in time order.
  if (t <= keys.front().time) return value(keys.front());
  for (size_t i = 1; i < keys.size(); ++i) {
    if (t < keys[i].time) {
      const Key& a = keys[i - 1];
      const Key& b = keys[i];
      const float span = b.time - a.time;
      // a is the last key at or before t, and its curve shapes the stretch up to b. With keys at 1
      // and 3, t = 1.5 gives u = 0.25, which EaseIn turns into 0.0625.
      return mix(value(a), value(b), span > 0 ? Ease(a.curve, (t - a.time) / span) : 1.f);
    }
  }
  return value(keys.back());
}

Vec2 MixVec(Vec2 a, Vec2 b, float u) {
  return {Lerp(a.x, b.x, u), Lerp(a.y, b.y, u)};
}
Color MixColor(Color a, Color b, float u) {
  return {Lerp(a.r, b.r, u), Lerp(a.g, b.g, u), Lerp(a.b, b.b, u), Lerp(a.a, b.a, u)};
}
Color Times(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

}  // namespace

// --- Data.

SkeletonAnimationData& SkeletonAnimationData::Translate(int bone, std::vector<BoneKey> keys) {
  bones.push_back({bone, BoneChannel::Translate, std::move(keys)});
  return *this;
}
SkeletonAnimationData& SkeletonAnimationData::Rotate(int bone, std::vector<BoneKey> keys) {
  bones.push_back({bone, BoneChannel::Rotate, std::move(keys)});
  return *this;
}
SkeletonAnimationData& SkeletonAnimationData::Scale(int bone, std::vector<BoneKey> keys) {
  bones.push_back({bone, BoneChannel::Scale, std::move(keys)});
  return *this;
}
SkeletonAnimationData& SkeletonAnimationData::Attach(int slot, std::vector<AttachmentKey> keys) {
  attachments.push_back({slot, std::move(keys)});
  return *this;
}
SkeletonAnimationData& SkeletonAnimationData::Tint(int slot, std::vector<ColorKey> keys) {
  colors.push_back({slot, std::move(keys)});
  return *this;
}
// The clamp reads the duration, so that must be set before events are added, and it must not be
// negative; AddAnimation sees to both.
SkeletonAnimationData& SkeletonAnimationData::Event(float time, std::string name) {
  // An event past the end (or before the start) would never fire: it is kept at the end.
  time = std::clamp(time, 0.f, duration);
  SkeletonEvent e{std::move(name), time};
  // upper_bound places the event after those of equal time, so events that share a time fire in
  // the order they were added. The list stays sorted.
  auto at = std::upper_bound(events.begin(), events.end(), time,
                             [](float t, const SkeletonEvent& x) { return t < x.time; });
  events.insert(at, std::move(e));
  return *this;
}

// A parent has to be added before its children; any other index makes the bone a root. A parent's
// index is therefore below its child's, which BoneWorld needs to end its walk and AppendDrawCmds
// needs to pose bones in one pass.
int SkeletonData::AddBone(BoneData bone) {
  if (bone.parent < 0 || bone.parent >= static_cast<int>(bones.size())) bone.parent = -1;
  bones.push_back(std::move(bone));
  return static_cast<int>(bones.size()) - 1;
}

int SkeletonData::AddSlot(SlotData slot) {
  slots.push_back(std::move(slot));
  return static_cast<int>(slots.size()) - 1;
}

void SkeletonData::AddAttachment(AttachmentData attachment) {
  attachments.push_back(std::move(attachment));
}

SkeletonAnimationData& SkeletonData::AddAnimation(std::string name, float duration) {
  animations.push_back({});
  animations.back().name = std::move(name);
  animations.back().duration = std::max(0.f, duration);
  return animations.back();
}

int SkeletonData::FindBone(std::string_view name) const {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == name) return static_cast<int>(i);
  return -1;
}

int SkeletonData::FindSlot(std::string_view name) const {
  for (size_t i = 0; i < slots.size(); ++i)
    if (slots[i].name == name) return static_cast<int>(i);
  return -1;
}

// The name is matched within the slot, so two slots may use the same name for different
// attachments. The index returned is into the whole attachment list, not the slot's part of it.
int SkeletonData::FindAttachment(int slot, std::string_view name) const {
  for (size_t i = 0; i < attachments.size(); ++i)
    if (attachments[i].slot == slot && attachments[i].name == name) return static_cast<int>(i);
  return -1;
}

const SkeletonAnimationData* SkeletonData::FindAnimation(std::string_view name) const {
  for (const auto& a : animations)
    if (a.name == name) return &a;
  return nullptr;
}

// Where the pose is read, as against trackTime, which grows through the loops. With duration 2 and
// trackTime 5, a looping entry gives 1 and a single run holds at 2. A loop without length stays at
// 0 and never reaches the Mod.
float SkeletonTrackEntry::AnimationTime() const {
  if (!animation) return 0;
  const double d = animation->duration;
  if (loop) return d > 0 ? static_cast<float>(Mod(trackTime, d)) : 0.f;
  return static_cast<float>(std::min(trackTime, d));
}

// The product applies n first, then m, so a child's world transform is its parent's times its own;
// the order cannot be swapped.
Affine2 operator*(const Affine2& m, const Affine2& n) {
  return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d,       m.c * n.a + m.d * n.c,
          m.c * n.b + m.d * n.d, m.a * n.x + m.b * n.y + m.x, m.c * n.x + m.d * n.y + m.y};
}

// Scales, then turns, then moves. The pairs (a, c) and (b, d) are the images of the x and y axes:
// a turn of 90 degrees with scale (2, 1) sends the x axis to (0, 2), give or take rounding.
Affine2 Affine2::Make(Vec2 position, float rotationDegrees, Vec2 scale) {
  const float r = rotationDegrees / kDegrees;
  const float cs = std::cos(r), sn = std::sin(r);
  return {cs * scale.x, -sn * scale.y, sn * scale.x, cs * scale.y, position.x, position.y};
}

// --- The component.

SkeletonAnimation::SkeletonAnimation(const SkeletonAnimation& other)
    : ComponentOf<SkeletonAnimation>(other),
      color(other.color),
      timeScale(other.timeScale),
      sortingOrder(other.sortingOrder),
      data_(other.data_),
      tracks_(other.tracks_),
      pose_(other.pose_),
      slots_(other.slots_),
      serial_(other.serial_) {}

void SkeletonAnimation::SetSkeleton(Shared<const SkeletonData> data) {
  data_ = std::move(data);
  // The entries point at animations inside the old data, so none may outlive the change of
  // skeleton.
  for (Track& t : tracks_) t = {};
  ApplyPose();
}

// A track out of range changes nothing, while an unknown name clears the track; both return null.
// The pointer returned is to the track's own entry, which the next SetAnimation or ClearTrack on
// that track overwrites.
const SkeletonTrackEntry* SkeletonAnimation::SetAnimation(int track, std::string_view name,
                                                          bool loop) {
  if (track < 0 || track >= kTracks) return nullptr;
  Track& t = tracks_[static_cast<size_t>(track)];
  const SkeletonAnimationData* anim = data_ ? data_->FindAnimation(name) : nullptr;
  if (!anim) {
    ClearTrack(track);
    return nullptr;
  }
  t = {};
  t.active = true;
  // The new serial marks this start, even of the same animation, so that Advance and Dispatch
  // notice when a handler has replaced what they were playing.
  t.entry = {track, anim, loop, 0, ++serial_};
  // Advance skips a track in the frame it was started, so the animation's first pose is not
  // stepped past before it can be shown.
  t.startFrame = scene().time.frame;
  ApplyPose();
  RegisterIfPlaying();
  return &t.entry;
}

void SkeletonAnimation::ClearTrack(int track) {
  if (track < 0 || track >= kTracks) return;
  tracks_[static_cast<size_t>(track)] = {};
  ApplyPose();
}

const SkeletonTrackEntry* SkeletonAnimation::GetCurrent(int track) const {
  if (track < 0 || track >= kTracks || !tracks_[static_cast<size_t>(track)].active) return nullptr;
  return &tracks_[static_cast<size_t>(track)].entry;
}

std::string_view SkeletonAnimation::CurrentAnimation(int track) const {
  const SkeletonTrackEntry* e = GetCurrent(track);
  return e ? e->Name() : std::string_view{};
}

// Loops do not count, since they never end. A single run counts until Advance has delivered its
// last events and set ended.
bool SkeletonAnimation::IsBusy() const {
  for (const Track& t : tracks_)
    if (t.active && !t.entry.loop && !t.ended) return true;
  return false;
}

// Unlike IsBusy this includes loops. A finished single run keeps its last pose without further
// steps.
bool SkeletonAnimation::NeedsStep() const {
  for (const Track& t : tracks_)
    if (t.active && (t.entry.loop || !t.ended)) return true;
  return false;
}

int SkeletonAnimation::Subscribe(SkeletonEventHandler handler, ObjectRef subscriber) {
  const int id = nextHandler_++;
  // Noted now, because once the subscriber is gone its reference alone could not tell "gone" from
  // "never given"; Dispatch skips the first kind and calls the second.
  const bool has = subscriber.Id().generation != 0;
  handlers_.push_back(
      {id, subscriber, has, MakeShared<SkeletonEventHandler>(std::move(handler))});
  return id;
}

void SkeletonAnimation::Unsubscribe(int id) {
  std::erase_if(handlers_, [id](const Handler& h) { return h.id == id; });
}

// The copy constructor takes over tracks and pose, but neither handlers nor a place in the
// player's list, so the copy has to join the list here.
void SkeletonAnimation::Awake() {
  // A copy of a playing skeleton goes on playing.
  RegisterIfPlaying();
}

void SkeletonAnimation::RegisterIfPlaying() {
  if (!gameObject().IsTemplate() && NeedsStep()) scene().skeletons().Register(*this);
}

// Rebuilds the whole pose from the setup values each time, then lays the active tracks over it in
// index order. Nothing carries over from the last pose, so a cleared track leaves no trace.
void SkeletonAnimation::ApplyPose() {
  if (!data_) {
    pose_.clear();
    slots_.clear();
    return;
  }
  const SkeletonData& d = *data_;
  pose_.resize(d.bones.size());
  for (size_t i = 0; i < d.bones.size(); ++i)
    pose_[i] = {d.bones[i].position, d.bones[i].rotation, d.bones[i].scale};
  slots_.resize(d.slots.size());
  for (size_t i = 0; i < d.slots.size(); ++i)
    slots_[i] = {d.slots[i].attachment.empty()
                     ? -1
                     : d.FindAttachment(static_cast<int>(i), d.slots[i].attachment),
                 d.slots[i].color};
  const int boneCount = static_cast<int>(pose_.size());
  const int slotCount = static_cast<int>(slots_.size());
  for (const Track& track : tracks_) {
    if (!track.active) continue;
    // An active track has an animation from the current data: SetAnimation activates it only after
    // finding one, and SetSkeleton clears the tracks.
    const SkeletonAnimationData& anim = *track.entry.animation;
    const float t = track.entry.AnimationTime();
    for (const BoneTimeline& tl : anim.bones) {
      if (tl.bone < 0 || tl.bone >= boneCount || tl.keys.empty()) continue;
      const BoneData& setup = d.bones[static_cast<size_t>(tl.bone)];
      BonePose& p = pose_[static_cast<size_t>(tl.bone)];
      const Vec2 v = Sample(
          tl.keys, t, [](const BoneKey& k) { return k.value; }, MixVec);
      // Keys are relative to the setup pose: rotation 30 with a key of 15 gives 45, scale 2 with a
      // key of 0.5 gives 1. As the sum starts from setup and not from p, a higher track replaces a
      // lower one on the same channel instead of adding to it.
      switch (tl.channel) {
        case BoneChannel::Translate:
          p.position = setup.position + v;
          break;
        case BoneChannel::Rotate:
          p.rotation = setup.rotation + v.x;
          break;
        case BoneChannel::Scale:
          p.scale = {setup.scale.x * v.x, setup.scale.y * v.y};
          break;
      }
    }
    for (const AttachmentTimeline& tl : anim.attachments) {
      if (tl.slot < 0 || tl.slot >= slotCount) continue;
      // The last key at or before t wins; before the first key the slot keeps what the setup or a
      // lower track gave it. An empty name hides the slot with -1, and so does a name the slot
      // does not have.
      const AttachmentKey* shown = nullptr;
      for (const AttachmentKey& k : tl.keys)
        if (k.time <= t) shown = &k;
      if (!shown) continue;
      slots_[static_cast<size_t>(tl.slot)].attachment =
          shown->attachment.empty() ? -1 : d.FindAttachment(tl.slot, shown->attachment);
    }
    for (const ColorTimeline& tl : anim.colors) {
      if (tl.slot < 0 || tl.slot >= slotCount || tl.keys.empty()) continue;
      // Replaces the setup colour rather than multiplying it; the component's own colour comes in
      // only when drawing.
      slots_[static_cast<size_t>(tl.slot)].color = Sample(
          tl.keys, t, [](const ColorKey& k) { return k.color; }, MixColor);
    }
  }
}

// The result is in the skeleton's own space: the game object's transform is not part of it, unlike
// in AppendDrawCmds.
Affine2 SkeletonAnimation::BoneWorld(int bone) const {
  if (!data_ || bone < 0 || bone >= static_cast<int>(pose_.size())) return {};
  Affine2 m;
  // Up the chain: parents come before their children, so the walk ends.
  for (int b = bone; b >= 0; b = data_->bones[static_cast<size_t>(b)].parent) {
    const BonePose& p = pose_[static_cast<size_t>(b)];
    m = Affine2::Make(p.position, p.rotation, p.scale) * m;
  }
  return m;
}

// Works in two passes: first all tracks move and the pose is applied, then the events fire, so a
// handler finds the pose of this frame. The windows keep what each track covered, because handlers
// may change the tracks in between.
void SkeletonAnimation::Advance(float dt, uint64_t frame) {
  // A negative timeScale counts as 0: playback stops but never runs backwards.
  const double step = static_cast<double>(dt) * std::max(0.f, timeScale);
  struct Window {
    bool due = false;
    uint64_t serial = 0;
    double from = 0, to = 0;
    bool first = false, ended = false;
  };
  std::array<Window, kTracks> windows{};
  for (size_t i = 0; i < tracks_.size(); ++i) {
    Track& t = tracks_[i];
    if (!t.active || t.ended || t.startFrame == frame) continue;
    const double d = t.entry.animation->duration;
    Window& w = windows[i];
    w.due = true;
    w.serial = t.entry.serial;
    w.from = t.entry.trackTime;
    w.to = w.from + step;
    if (!t.entry.loop && w.to >= d) {
      // Stopping exactly at the end holds the last pose and still lets an event placed at the
      // duration fire.
      w.to = d;
      w.ended = true;
    }
    // An event at time 0 fires on the first advance; a frame of paused time is no advance.
    w.first = w.from == 0 && (w.to > 0 || w.ended);
    t.entry.trackTime = w.to;
  }
  ApplyPose();

  // The data stays alive while its events are delivered, whatever a handler sets.
  const Shared<const SkeletonData> keep = data_;
  for (size_t i = 0; i < tracks_.size(); ++i) {
    const Window& w = windows[i];
    Track& t = tracks_[i];
    // A handler of an earlier track may have cleared or restarted this one; its window then
    // belongs to an animation no longer playing.
    if (!w.due || !t.active || t.entry.serial != w.serial) continue;
    const SkeletonAnimationData& anim = *t.entry.animation;
    // The window leaves out its start and takes in its end, so an event on the border of two
    // frames fires once: at 0.5 it belongs to the step from 0.4 to 0.5, not to the next one.
    auto due = [&](double at) { return (at > w.from || (w.first && at == 0)) && at <= w.to; };
    bool alive = true;
    if (t.entry.loop && anim.duration > 0) {
      // Each loop's events recur every duration; every event time is worked out the same way
      // in every frame, so it falls in exactly one frame's window.
      const double length = anim.duration;
      // Starts one loop early, because an event at the duration falls on the start of the next
      // loop. With length 2 and a window from 3.9 to 4.1, k runs from 0 to 2: an event at 2 fires
      // for k = 1 (4.0), one at 0.05 for k = 2 (4.05).
      for (double k = std::max(0.0, std::floor(w.from / length) - 1); alive && k * length <= w.to;
           k += 1)
        for (const SkeletonEvent& e : anim.events) {
          if (e.time > anim.duration || !due(k * length + e.time)) continue;
          if (!(alive = Dispatch(t, w.serial, e))) break;
        }
    } else if (!t.entry.loop) {
      for (const SkeletonEvent& e : anim.events) {
        if (!due(e.time)) continue;
        if (!(alive = Dispatch(t, w.serial, e))) break;
      }
    }
    if (!gameObject().Ref()) return;  // destroyed by a handler: nothing more of it runs
    // Set only after the events, so IsBusy still holds while the last handlers run. The serial
    // check keeps a new animation, started by one of them, from being marked as ended.
    if (alive && w.ended && t.active && t.entry.serial == w.serial) t.ended = true;
  }
}

// Calls the handlers for one event and returns false once the owner is gone, inactive or disabled,
// or the track plays something else; Advance then drops the track's remaining events.
bool SkeletonAnimation::Dispatch(const Track& track, uint64_t serial, const SkeletonEvent& e) {
  const ObjectRef owner = gameObject().Ref();
  auto alive = [&] {
    const GameObject* o = owner.Get();
    // The order matters: the owner is checked first, as enabled and track belong to a component
    // that may have gone with it.
    return o && o->activeInHierarchy() && enabled && track.active && track.entry.serial == serial;
  };
  if (!alive()) return false;
  // A copy, so that a handler which sets another animation does not change the entry it was handed
  // while it runs.
  const SkeletonTrackEntry entry = track.entry;
  // Handlers may subscribe and unsubscribe: walk a copy, and skip any removed meanwhile.
  const std::vector<Handler> handlers = handlers_;
  for (const Handler& h : handlers) {
    if (!alive()) return false;
    const bool subscribed = std::any_of(handlers_.begin(), handlers_.end(),
                                        [&](const Handler& x) { return x.id == h.id; });
    if (!subscribed || (h.hasSubscriber && !h.subscriber)) continue;
    (*h.call)(entry, e);
  }
  return alive();
}

void SkeletonAnimation::AppendDrawCmds(const Scene& scene, std::vector<DrawCmd>& out) const {
  if (!data_ || slots_.size() != data_->slots.size()) return;
  const GameObject& o = gameObject();
  const Vec3 p = o.Position();
  const Vec3 s = o.LossyScale();
  const Affine2 root = Affine2::Make({p.x, p.y}, o.localRotation, {s.x, s.y});
  const SkeletonData& d = *data_;
  // World transforms of every bone, parents first.
  static thread_local std::vector<Affine2> world;
  // The buffer keeps its storage between calls. Old values do not matter, since the loop below
  // writes each element before a child or a slot reads it.
  world.resize(d.bones.size());
  for (size_t i = 0; i < d.bones.size(); ++i) {
    const BonePose& b = pose_[i];
    const Affine2 local = Affine2::Make(b.position, b.rotation, b.scale);
    const int parent = d.bones[i].parent;
    // A root hangs from the game object's transform; a parent's entry is ready because its index
    // is lower.
    world[i] = (parent >= 0 ? world[static_cast<size_t>(parent)] : root) * local;
  }
  const Camera& cam = scene.camera;
  const float ppu = cam.PixelsPerUnit();
  const float H = static_cast<float>(scene.screen.height);
  // Commands are appended in slot order, so the order of the slots in the data sets their order in
  // the list.
  for (size_t i = 0; i < d.slots.size(); ++i) {
    const SlotPose& sp = slots_[i];
    const int bone = d.slots[i].bone;
    if (sp.attachment < 0 || bone < 0 || bone >= static_cast<int>(world.size())) continue;
    const AttachmentData& att = d.attachments[static_cast<size_t>(sp.attachment)];
    const SpriteDef* def = scene.sprites().Get(att.sprite);
    // Colours multiply, alpha included: 0.5 on the component and 0.5 on the slot give 0.25.
    const Color c = Times(color, sp.color);
    if (!def || c.a <= 0.f) continue;
    const Affine2 m =
        world[static_cast<size_t>(bone)] * Affine2::Make(att.offset, att.rotation, {1, 1});
    // The draw list turns and scales a sprite along its own axes: take the turn from the
    // x axis and the scale of y from what is left (a shear is dropped).
    const float sx = std::hypot(m.a, m.c);
    // An x axis shrunk to nothing has no direction to take the turn from, and the next line would
    // divide by about zero.
    if (sx < 1e-6f) continue;
    // The determinant over the x scale. For a = 0, b = -3, c = 2, d = 0, sx is 2 and sy is 6 / 2 =
    // 3, with a turn of 90 degrees. A mirrored transform gives a negative sy and so a negative
    // height.
    const float sy = (m.a * m.d - m.b * m.c) / sx;
    // A size of zero in both directions stands for the sprite's own size.
    const Vec2 size = att.size.x == 0 && att.size.y == 0 ? def->size : att.size;
    const Vec3 v = cam.WorldToScreenPoint({m.x, m.y, p.z});
    DrawCmd cmd;
    cmd.kind = DrawCmd::Kind::Sprite;
    cmd.sprite = att.sprite;
    cmd.x = v.x;
    // Turns the upward y into the draw list's downward one: at height 1000, 250 becomes 750. The
    // rotation below changes its sign for the same reason.
    cmd.y = H - v.y;
    cmd.w = size.x * sx * ppu;
    cmd.h = size.y * sy * ppu;
    cmd.rotation = -std::atan2(m.c, m.a) * kDegrees;
    cmd.color = c;
    out.push_back(cmd);
  }
}

// --- The player.

void SkeletonPlayer::Register(SkeletonAnimation& skeleton) {
  // The address alone is not enough: a new skeleton may lie where a destroyed one was, so an entry
  // counts only while its owner lives. Listing a skeleton once keeps it from advancing twice in a
  // step.
  for (const Entry& e : playing_)
    if (e.skeleton == &skeleton && e.owner) return;
  playing_.push_back({skeleton.gameObject().Ref(), &skeleton});
}

namespace {

// Whether an enabled skeleton of an active object in the entries is one for which test holds.
template <class Entries, class Test>
bool AnySkeleton(const Entries& entries, Test test) {
  for (const auto& e : entries) {
    const GameObject* o = e.owner.Get();
    // The skeleton pointer is followed only after its owner proved alive.
    if (o && o->activeInHierarchy() && e.skeleton->enabled && test(*e.skeleton)) return true;
  }
  return false;
}

}  // namespace

bool SkeletonPlayer::AnyBusy() const {
  return AnySkeleton(playing_, [](const SkeletonAnimation& s) { return s.IsBusy(); });
}

bool SkeletonPlayer::AnyPlaying() const {
  return AnySkeleton(playing_, [](const SkeletonAnimation& s) { return s.NeedsStep(); });
}

void SkeletonPlayer::Step(float dt) {
  // Skeletons registered during this pass were set this frame and wait for the next.
  const size_t count = playing_.size();
  const uint64_t frame = scene_.time.frame;
  for (size_t i = 0; i < count && i < playing_.size(); ++i) {
    // A copy, because a handler run by Advance may register a skeleton, and the growing list would
    // move its entries.
    const Entry e = playing_[i];
    const GameObject* o = e.owner.Get();
    if (!o || !o->activeInHierarchy() || !e.skeleton->enabled) continue;
    e.skeleton->Advance(dt, frame);
  }
  // Removal waits until the pass is over, so the indices above stay valid. A disabled or inactive
  // skeleton with time left to play stays listed and goes on once it is active again.
  std::erase_if(playing_, [](const Entry& e) { return !e.owner || !e.skeleton->NeedsStep(); });
}

}  // namespace tp
