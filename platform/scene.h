// The scene: objects, their transforms and components, and the frame that drives them.
//
// Objects are named by ObjectId (slot index plus generation). An ObjectRef that names a
// destroyed object reads as gone at once; the memory itself is released at the end of the
// frame, so a component that destroys its own object may finish the call it is in.
// One frame (Scene::Tick): input, start hooks, per-frame hooks, routines, clips, skeletons,
// physics, tweens, deferred destruction. Everything runs on one thread.
// Dependencies: the standard library only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/camera.h"
#include "platform/math.h"
#include "platform/random.h"
#include "platform/services.h"

namespace tp {

class Scene;
class GameObject;
class Component;
class Collider2D;
class Tweens;
class Routines;
class ClipPlayer;
class SkeletonPlayer;
class Physics;
class Sprites;

struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 never names a live object
  friend constexpr bool operator==(ObjectId a, ObjectId b) = default;
};

// A unique key per component type, cheaper to compare than run-time type information.
using TypeKey = const void*;
template <class T>
TypeKey TypeKeyOf() {
  static const char key = 0;
  return &key;
}

// A checked reference to a scene object: reads as null once the object is destroyed.
class ObjectRef {
 public:
  // Inlined where it is made: the page's build (-Oz) keeps it as a call otherwise, one for
  // each of some 330 references the controllers' constructors make, where the stores of
  // its zeros are as short and fold with their neighbours' (0.46 KB of the wasm gzip -9).
  [[gnu::always_inline]] ObjectRef() = default;
  ObjectRef(const Scene* scene, ObjectId id) : scene_(scene), id_(id) {}
  ObjectRef(const GameObject* object);  // NOLINT: a live object converts to its reference

  GameObject* Get() const;
  template <class T>
  T* Get() const;  // the object's first component of type T, or null
  Component* FindComponent(TypeKey type) const;  // null when the object is gone
  explicit operator bool() const { return Get() != nullptr; }
  ObjectId Id() const { return id_; }
  friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.id_ == b.id_; }

 private:
  const Scene* scene_ = nullptr;
  ObjectId id_{};
};

struct PointerEvent {
  Vec2 screenPosition;  // screen pixels, origin bottom-left, y up
};

// Base of every component. Hooks default to nothing.
class Component {
 public:
  virtual ~Component() = default;
  Component() = default;
  Component(const Component&) = default;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *owner_; }
  Scene& scene() const;
  bool enabled = true;

  // Creation: runs when the component's object is made (or, for the scene built before
  // Scene::Begin, in Begin). What it sets is ready right after Instantiate returns.
  virtual void Awake() {}
  // Before the component's first frame, once its object is active.
  virtual void Start() {}
  virtual void Update() {}
  // For a component with an Update: real seconds until its Update next changes what the
  // game shows or does, so that a game at rest can sleep until then. 0 (the default) means
  // every frame may; a component that only reacts to input or to a flag returns infinity
  // while it waits.
  virtual double SecondsUntilChange() const { return 0; }
  // Lower runs first, for Awake and Start alike; equal orders run in creation order.
  virtual int ExecutionOrder() const { return 0; }

  virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
  // Pointer hooks: only components that say they receive pointers make their object a target.
  virtual bool ReceivesPointer() const { return false; }
  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnDrag(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  // A named event from a clip playing on this object.
  virtual void OnAnimationEvent(std::string_view /*name*/) {}
  // The app went to the background (true) or came back (false); see Scene::ApplicationPause.
  virtual void OnApplicationPause(bool /*paused*/) {}

  // A copy for Instantiate. Only what a template holds is copied: the engine's components and
  // the game's that go on a template derive from ComponentOf<Self>, which makes the copy. The
  // scene's managers and controllers, made once, derive from Component itself and have no
  // copying code in the program; copying one stops the game.
  virtual std::unique_ptr<Component> Clone() const;

  uint64_t Sequence() const { return seq_; }
  bool Started() const { return started_; }
  // The most derived type the component was made as.
  TypeKey Type() const { return type_; }
  template <class T>
  bool Is() const {
    return type_ == TypeKeyOf<T>();
  }

 private:
  friend class Scene;
  friend class GameObject;
  GameObject* owner_ = nullptr;
  TypeKey type_ = nullptr;
  bool hasUpdate_ = true;  // false when the made type keeps the empty Update of the base
  uint64_t seq_ = 0;
  bool started_ = false;
  bool awoken_ = false;
};

// Components that may go on a template derive from ComponentOf<Self> to be copied with it.
template <class Self>
class ComponentOf : public Component {
 public:
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<Self>(static_cast<const Self&>(*this));
  }
};

class GameObject {
 public:
  GameObject(Scene& scene, ObjectId id, std::string name);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  Scene& scene() const { return *scene_; }
  ObjectId Id() const { return id_; }
  ObjectRef Ref() const { return ObjectRef(scene_, id_); }

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void SetActive(bool active) { active_ = active; }
  bool IsTemplate() const { return template_; }
  bool IsDestroyed() const { return destroyed_; }

  // Transform. Rotation is about z in degrees and only turns what is drawn.
  Vec3 localPosition{};
  Vec3 localScale{1, 1, 1};
  float localRotation = 0;
  Vec3 Position() const;
  void SetPosition(Vec3 world);
  Vec3 LossyScale() const;
  void Translate(Vec3 delta) { SetPosition(Position() + delta); }

  GameObject* Parent() const;
  void SetParent(GameObject* parent, bool keepWorldPosition = true);
  const std::vector<ObjectId>& Children() const { return children_; }
  // A child by name, or a path of names separated by '/'.
  GameObject* FindChild(std::string_view path) const;

  // Only the making is the type's own: the rest is one call for every type.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    // A type that does not override Update has nothing to do every frame: the frame skips it.
    return static_cast<T&>(Adopt(new T(std::forward<Args>(args)...), TypeKeyOf<T>(),
                                 !std::is_same_v<decltype(&T::Update), void (Component::*)()>));
  }
  // The first component made as exactly T. (By the type it was made as, not by run-time type
  // information, which the page is built without.)
  template <class T>
  T* GetComponent() const {
    static_assert(!std::is_abstract_v<T>, "components are found by the type they were made as");
    return static_cast<T*>(FindComponent(TypeKeyOf<T>()));
  }
  // The first component made as the type with this key, or null. One search for every type:
  // the template above only casts what it finds.
  Component* FindComponent(TypeKey type) const;
  template <class T>
  T* GetComponentInChildren() const;
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

 private:
  friend class Scene;
  // Takes over a component just made with new, as made as the type with this key.
  Component& Adopt(Component* component, TypeKey type, bool hasUpdate);

  Scene* scene_;
  ObjectId id_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool active_ = true;
  bool template_ = false;
  bool destroyed_ = false;
  ObjectId parent_{};
  std::vector<ObjectId> children_;
  std::vector<std::unique_ptr<Component>> components_;
  uint64_t seq_ = 0;
};

struct SceneTime {
  double time = 0;      // game seconds (scaled)
  double realTime = 0;  // real seconds
  float deltaTime = 0;  // this frame, scaled
  float unscaledDeltaTime = 0;
  float timeScale = 1;
  uint64_t frame = 0;  // number of the frame being run, from 1
};

// The screen the scene is shown on. The game is laid out on a 9:16 play view (the camera's
// view, and the 1080 x 1920 reference canvas of the UI) inside the safe area (the part no
// notch, rounded corner or home bar covers) of the whole screen, which the backdrop and the
// panels' shades fill. Rects are in screen pixels, origin bottom left, y up; an empty one
// stands for the whole screen (the runner's screen is its play view, 1080 x 1920).
struct ScreenInfo {
  int width = 1080;  // the whole screen in pixels
  int height = 1920;
  float dpiScale = 1;  // pixels per logical point, for art rasterised at the display density
  Rect play;
  Rect safe;
};

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
  // A template lives outside the running scene: never found, updated, drawn or touched.
  GameObject& CreateTemplate(std::string name, GameObject* parent = nullptr);
  // Copies the object with its children and components; the copy's creation hooks have run
  // when this returns. The copy is placed where the original's local transform puts it.
  GameObject& Instantiate(const GameObject& original, GameObject* parent = nullptr);
  // Safe at any moment: the object and its children read as gone at once, their pending
  // clip events, tween callbacks and routines never run, and the memory goes at frame end.
  void Destroy(GameObject* object);
  void Destroy(ObjectRef ref) { Destroy(ref.Get()); }

  GameObject* Get(ObjectId id) const;
  // The first active object of that name, in creation order.
  GameObject* Find(std::string_view name) const;
  // Every live object that is not a template, in creation order (may include inactive ones).
  // Objects made during the walk are not visited; f may make and destroy objects.
  template <class F>
  void ForEachObject(F&& f) const {
    for (size_t i = 0, n = order_.size(); i < n && i < order_.size(); ++i)
      if (GameObject* o = Get(order_[i]); o && !o->template_) f(*o);
  }

  // Runs creation hooks of what was built so far; from now on creation hooks run at once.
  void Begin();
  bool Running() const { return running_; }
  // One frame of dt real seconds.
  void Tick(float dt);

  // Pointer input in screen pixels (origin bottom-left, y up); delivered at the next Tick.
  void PointerDown(Vec2 screen);
  void PointerMove(Vec2 screen);
  void PointerUp(Vec2 screen);
  // Tells the started components of active objects, in creation order, that the app went to
  // the background or came back. Backends call it between frames.
  void ApplicationPause(bool paused);
  // The object that would receive a press at this screen point, or null.
  GameObject* PointerTargetAt(Vec2 screen) const;
  // The back key (Escape, a phone's back button or gesture) went down; components see it
  // through BackKeyDown() during the next frame only. Presses that come between the same two
  // frames are each seen, one a frame.
  void BackKey() { ++backKeysQueued_; }
  bool BackKeyDown() const { return backKeyDown_; }
  // Pointer input or a back key given since the last frame, not yet delivered.
  bool HasQueuedInput() const { return !pointerQueue_.empty() || backKeysQueued_ > 0; }

  // Rest. Real seconds until a frame would change anything: 0 while something moves (a
  // clip, skeleton, tween, body, a routine waiting a frame, a component's Update, input not
  // yet delivered, a component not yet started); the time to the next timed routine or
  // component deadline when all stands still; infinity when only input can change it.
  double SecondsUntilChange() const;
  // Moves both clocks on by seconds of real time without a frame, as the frames that would
  // have run in that time would (they change nothing while the scene rests). Only for
  // seconds no greater than SecondsUntilChange(), so that no timed event is passed over.
  void Rest(double seconds);

  SceneTime time;
  ScreenInfo screen;
  Camera camera;
  RandomSource random;
  Services services;

  Tweens& tweens() { return *tweens_; }
  const Tweens& tweens() const { return *tweens_; }
  Routines& routines() { return *routines_; }
  const Routines& routines() const { return *routines_; }
  ClipPlayer& clips() { return *clips_; }
  const ClipPlayer& clips() const { return *clips_; }
  SkeletonPlayer& skeletons() { return *skeletons_; }
  const SkeletonPlayer& skeletons() const { return *skeletons_; }
  Physics& physics() { return *physics_; }
  const Physics& physics() const { return *physics_; }
  Sprites& sprites() { return *sprites_; }
  const Sprites& sprites() const { return *sprites_; }

  // The screen's rects (see ScreenInfo), never empty.
  Rect WholeScreen() const;
  Rect PlayRect() const;
  Rect SafeRect() const;
  // Sets the screen and points the camera at its play view (a frame also does).
  void SetScreen(const ScreenInfo& info);
  // Screen pixels per canvas unit: the UI is laid out on a 1080 x 1920 reference canvas
  // that the play view shows.
  float CanvasScale() const { return PlayRect().h / 1920.f; }

 private:
  friend class GameObject;
  struct Slot {
    uint32_t generation = 1;
    std::unique_ptr<GameObject> object;
  };
  GameObject& NewObject(std::string name, GameObject* parent, bool isTemplate);
  // Objects of sequence firstFresh or later were made by this copy and are not copied again.
  GameObject& CopyTree(const GameObject& original, GameObject* parent, uint64_t firstFresh,
                       std::vector<Component*>& made);
  void RunAwake(std::vector<Component*>& components);
  void MarkDestroyed(GameObject& object);
  void FlushDestroyed();
  void DeliverInput();
  uint64_t NextSeq() { return ++seq_; }

  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  std::vector<ObjectId> order_;
  std::vector<ObjectId> dying_;
  // This frame's components with their owners, kept between frames to spare allocations.
  struct FrameComponent {
    Component* component;
    ObjectRef owner;
  };
  std::vector<FrameComponent> frameComponents_;
  std::vector<FrameComponent> starting_;
  uint64_t seq_ = 0;
  bool running_ = false;

  struct QueuedPointer {
    enum Kind { Down, Move, Up } kind;
    Vec2 screen;
  };
  std::vector<QueuedPointer> pointerQueue_;
  int backKeysQueued_ = 0;
  bool backKeyDown_ = false;
  ObjectRef pointerTarget_;
  bool pointerHeld_ = false;

  std::unique_ptr<Tweens> tweens_;
  std::unique_ptr<Routines> routines_;
  std::unique_ptr<ClipPlayer> clips_;
  std::unique_ptr<SkeletonPlayer> skeletons_;
  std::unique_ptr<Physics> physics_;
  std::unique_ptr<Sprites> sprites_;
};

inline Scene& Component::scene() const {
  return owner_->scene();
}

inline GameObject* ObjectRef::Get() const {
  return scene_ ? scene_->Get(id_) : nullptr;
}
template <class T>
T* ObjectRef::Get() const {
  static_assert(!std::is_abstract_v<T>, "components are found by the type they were made as");
  return static_cast<T*>(FindComponent(TypeKeyOf<T>()));
}

template <class T>
T* GameObject::GetComponentInChildren() const {
  if (T* t = GetComponent<T>()) return t;
  for (ObjectId id : children_)
    if (GameObject* c = scene_->Get(id))
      if (T* t = c->GetComponentInChildren<T>()) return t;
  return nullptr;
}

}  // namespace tp
