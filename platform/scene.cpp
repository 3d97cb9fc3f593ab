// Scene objects, the frame and pointer routing.
#include "platform/scene.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "platform/clip.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/routine.h"
#include "platform/skeleton.h"
#include "platform/sort.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace tp {

std::unique_ptr<Component> Component::Clone() const {
  assert(!"a component that is never on a template was copied");
  std::abort();
}

namespace {

// Creation and start hooks: lower execution order first, then the order components were made
// (not the order of their objects: a component added later to an older object comes later).
bool HookOrder(const Component* a, const Component* b) {
  if (a->ExecutionOrder() != b->ExecutionOrder()) return a->ExecutionOrder() < b->ExecutionOrder();
  return a->Sequence() < b->Sequence();
}

// The camera shows the play view: its size and where it is on the screen.
void AimCamera(Scene& scene) {
  const Rect play = scene.PlayRect();
  scene.camera.pixelWidth = std::max(1, static_cast<int>(std::lround(play.w)));
  scene.camera.pixelHeight = std::max(1, static_cast<int>(std::lround(play.h)));
  scene.camera.viewOrigin = {play.x, play.y};
}

}  // namespace

ObjectRef::ObjectRef(const GameObject* object)
    : scene_(object ? &object->scene() : nullptr), id_(object ? object->Id() : ObjectId{}) {}

Component* ObjectRef::FindComponent(TypeKey type) const {
  const GameObject* o = Get();
  return o ? o->FindComponent(type) : nullptr;
}

Component* GameObject::FindComponent(TypeKey type) const {
  for (const auto& c : components_)
    if (c->type_ == type) return c.get();
  return nullptr;
}

GameObject::GameObject(Scene& scene, ObjectId id, std::string name)
    : scene_(&scene), id_(id), name_(std::move(name)) {}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->Parent())
    if (!o->active_ || o->destroyed_) return false;
  return true;
}

GameObject* GameObject::Parent() const {
  return scene_->Get(parent_);
}

Vec3 GameObject::LossyScale() const {
  Vec3 s = localScale;
  for (const GameObject* p = Parent(); p; p = p->Parent()) s = s.Scaled(p->localScale);
  return s;
}

Vec3 GameObject::Position() const {
  const GameObject* p = Parent();
  if (!p) return localPosition;
  return p->Position() + localPosition.Scaled(p->LossyScale());
}

void GameObject::SetPosition(Vec3 world) {
  const GameObject* p = Parent();
  if (!p) {
    localPosition = world;
    return;
  }
  const Vec3 origin = p->Position();
  const Vec3 s = p->LossyScale();
  auto div = [](float a, float b) { return b != 0.f ? a / b : 0.f; };
  localPosition = {div(world.x - origin.x, s.x), div(world.y - origin.y, s.y),
                   div(world.z - origin.z, s.z)};
}

void GameObject::SetParent(GameObject* parent, bool keepWorldPosition) {
  const Vec3 world = Position();
  if (GameObject* old = Parent()) std::erase(old->children_, id_);
  parent_ = parent ? parent->id_ : ObjectId{};
  if (parent) parent->children_.push_back(id_);
  if (keepWorldPosition) SetPosition(world);
}

GameObject* GameObject::FindChild(std::string_view path) const {
  const GameObject* at = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    const GameObject* next = nullptr;
    for (ObjectId id : at->children_) {
      const GameObject* c = scene_->Get(id);
      if (c && c->name_ == head) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<GameObject*>(at);
}

Component& GameObject::Adopt(Component* raw, TypeKey type, bool hasUpdate) {
  raw->type_ = type;
  raw->hasUpdate_ = hasUpdate;
  raw->owner_ = this;
  raw->seq_ = scene_->NextSeq();
  components_.emplace_back(raw);
  if (scene_->running_ && !template_) {
    std::vector<Component*> one{raw};
    scene_->RunAwake(one);
  }
  return *raw;
}

Scene::Scene()
    : tweens_(std::make_unique<Tweens>(*this)),
      routines_(std::make_unique<Routines>(*this)),
      clips_(std::make_unique<ClipPlayer>(*this)),
      skeletons_(std::make_unique<SkeletonPlayer>(*this)),
      physics_(std::make_unique<Physics>(*this)),
      sprites_(std::make_unique<Sprites>()) {
  slots_.emplace_back();  // slot 0 is never used, so a zero id is always null
}

Scene::~Scene() {
  // Routines hold coroutine frames that may refer to components: end them first.
  routines_.reset();
  tweens_.reset();
}

GameObject& Scene::NewObject(std::string name, GameObject* parent, bool isTemplate) {
  uint32_t index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& slot = slots_[index];
  const ObjectId id{index, slot.generation};
  slot.object = std::make_unique<GameObject>(*this, id, std::move(name));
  GameObject& o = *slot.object;
  o.template_ = isTemplate || (parent && parent->template_);
  o.seq_ = NextSeq();
  order_.push_back(id);
  if (parent) o.SetParent(parent, false);
  return o;
}

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
  return NewObject(std::move(name), parent, false);
}

GameObject& Scene::CreateTemplate(std::string name, GameObject* parent) {
  return NewObject(std::move(name), parent, true);
}

GameObject& Scene::CopyTree(const GameObject& original, GameObject* parent, uint64_t firstFresh,
                            std::vector<Component*>& made) {
  GameObject& copy = NewObject(original.name_, parent, false);
  copy.template_ = parent ? parent->template_ : false;
  copy.tag_ = original.tag_;
  copy.active_ = original.active_;
  copy.localPosition = original.localPosition;
  copy.localScale = original.localScale;
  copy.localRotation = original.localRotation;
  for (const auto& c : original.components_) {
    std::unique_ptr<Component> clone = c->Clone();
    clone->owner_ = &copy;
    clone->type_ = c->type_;
    clone->hasUpdate_ = c->hasUpdate_;
    clone->seq_ = NextSeq();
    clone->started_ = false;
    clone->awoken_ = false;
    made.push_back(clone.get());
    copy.components_.push_back(std::move(clone));
  }
  // Copy the list first: making children appends to slots_, and the original may be a child
  // of nothing that moves, but its children vector must not be read while it could change.
  // A copy made under its own original (or under one of the original's children) joins a list
  // walked here: it is skipped, so the tree is copied as it was and the walk ends.
  const std::vector<ObjectId> children = original.children_;
  for (ObjectId id : children)
    if (const GameObject* child = Get(id); child && child->seq_ < firstFresh)
      CopyTree(*child, &copy, firstFresh, made);
  return copy;
}

GameObject& Scene::Instantiate(const GameObject& original, GameObject* parent) {
  std::vector<Component*> made;
  GameObject& copy = CopyTree(original, parent, seq_ + 1, made);
  // A copy of an object whose clip plays goes on playing it, from where the original is.
  if (!copy.template_)
    for (Component* c : made)
      if (c->Is<Animation>() && static_cast<Animation*>(c)->IsPlaying())
        clips_->Register(c->gameObject().Ref());
  if (running_ && !copy.template_) RunAwake(made);
  return copy;
}

void Scene::RunAwake(std::vector<Component*>& components) {
  SortTotal(components, [](Component* a, Component* b) { return HookOrder(a, b); });
  // Collect references first: an Awake may destroy objects of the same batch.
  std::vector<std::pair<ObjectRef, Component*>> batch;
  batch.reserve(components.size());
  for (Component* c : components) batch.emplace_back(ObjectRef(&c->gameObject()), c);
  for (auto& [ref, c] : batch) {
    if (!ref || c->awoken_) continue;
    c->awoken_ = true;
    c->Awake();
  }
}

void Scene::Begin() {
  if (running_) return;
  running_ = true;
  std::vector<Component*> all;
  ForEachObject([&](GameObject& o) {
    for (auto& c : o.components_) all.push_back(c.get());
  });
  RunAwake(all);
}

GameObject* Scene::Get(ObjectId id) const {
  if (id.index == 0 || id.index >= slots_.size()) return nullptr;
  const Slot& slot = slots_[id.index];
  if (slot.generation != id.generation || !slot.object || slot.object->destroyed_) return nullptr;
  return slot.object.get();
}

GameObject* Scene::Find(std::string_view name) const {
  for (ObjectId id : order_) {
    GameObject* o = Get(id);
    if (o && !o->template_ && o->name_ == name && o->activeInHierarchy()) return o;
  }
  return nullptr;
}

void Scene::MarkDestroyed(GameObject& object) {
  object.destroyed_ = true;
  dying_.push_back(object.id_);
  for (ObjectId id : object.children_)
    if (GameObject* c = Get(id)) MarkDestroyed(*c);
}

void Scene::Destroy(GameObject* object) {
  if (!object || object->destroyed_) return;
  if (GameObject* parent = object->Parent()) std::erase(parent->children_, object->id_);
  MarkDestroyed(*object);
  if (!running_) FlushDestroyed();
}

void Scene::FlushDestroyed() {
  if (dying_.empty()) return;
  std::vector<ObjectId> dying;
  dying.swap(dying_);
  for (ObjectId id : dying) {
    Slot& slot = slots_[id.index];
    if (slot.generation != id.generation) continue;
    slot.object.reset();
    ++slot.generation;
    if (slot.generation == 0) slot.generation = 1;
    freeSlots_.push_back(id.index);
  }
  std::erase_if(order_,
                [this](ObjectId id) { return slots_[id.index].generation != id.generation; });
}

void Scene::PointerDown(Vec2 screen) {
  pointerQueue_.push_back({QueuedPointer::Down, screen});
}
void Scene::PointerMove(Vec2 screen) {
  pointerQueue_.push_back({QueuedPointer::Move, screen});
}
void Scene::PointerUp(Vec2 screen) {
  pointerQueue_.push_back({QueuedPointer::Up, screen});
}

void Scene::ApplicationPause(bool paused) {
  // Collected first: a handler may make or destroy objects.
  std::vector<FrameComponent> told;
  ForEachObject([&](GameObject& o) {
    if (!o.activeInHierarchy()) return;
    for (auto& c : o.components_)
      if (c->started_ && c->enabled) told.push_back({c.get(), o.Ref()});
  });
  for (const FrameComponent& f : told) {
    const GameObject* o = f.owner.Get();
    if (o && o->activeInHierarchy() && f.component->enabled)
      f.component->OnApplicationPause(paused);
  }
}

namespace {

GameObject* ReceiverUpward(GameObject* o) {
  for (; o; o = o->Parent())
    for (const auto& c : o->Components())
      if (c->enabled && c->ReceivesPointer()) return o;
  return nullptr;
}

bool RaycastTarget(const GameObject& o) {
  if (auto* img = o.GetComponent<Image>(); img && img->enabled && img->raycastTarget) return true;
  if (auto* txt = o.GetComponent<Text>(); txt && txt->enabled && txt->raycastTarget) return true;
  if (auto* b = o.GetComponent<Button>(); b && b->enabled) return true;
  return false;
}

// The topmost UI hit: the last drawn. UI is drawn depth first from the roots in creation order.
void UiHit(const Scene& scene, const GameObject& o, Vec2 p, GameObject*& hit) {
  if (!o.activeSelf() || o.IsTemplate()) return;
  if (auto* rt = o.GetComponent<RectTransform>()) {
    if (RaycastTarget(o) && rt->BledRect(rt->ScreenRect()).Contains(p))
      hit = const_cast<GameObject*>(&o);
  }
  for (ObjectId id : o.Children())
    if (const GameObject* c = scene.Get(id)) UiHit(scene, *c, p, hit);
}

}  // namespace

GameObject* Scene::PointerTargetAt(Vec2 screen) const {
  GameObject* uiHit = nullptr;
  ForEachObject([&](GameObject& o) {
    if (!o.Parent() && o.GetComponent<RectTransform>()) UiHit(*this, o, screen, uiHit);
  });
  if (uiHit) return ReceiverUpward(uiHit);  // a UI hit without a handler swallows the press

  const Vec3 w = camera.ScreenToWorldPoint({screen.x, screen.y, 0});
  GameObject* best = nullptr;
  float bestZ = 0;
  ForEachObject([&](GameObject& o) {
    if (!o.activeInHierarchy()) return;
    for (const auto& c : o.Components()) {
      Collider2D* col = Collider2D::Of(c.get());
      if (!col || !col->enabled || !col->ContainsPoint({w.x, w.y})) continue;
      GameObject* r = ReceiverUpward(&o);
      if (!r) continue;
      const float z = o.Position().z;
      if (!best || z <= bestZ) {  // nearest the camera; later objects win ties
        best = r;
        bestZ = z;
      }
    }
  });
  return best;
}

namespace {

// The components of a pointer target that take pointer events, collected before any runs:
// a handler may add or remove components.
std::vector<Component*> PointerReceivers(GameObject& target) {
  std::vector<Component*> out;
  for (const auto& c : target.Components())
    if (c->enabled && c->ReceivesPointer()) out.push_back(c.get());
  return out;
}

}  // namespace

void Scene::DeliverInput() {
  backKeyDown_ = backKeysQueued_ > 0;
  if (backKeyDown_) --backKeysQueued_;
  std::vector<QueuedPointer> queue;
  queue.swap(pointerQueue_);
  for (const QueuedPointer& q : queue) {
    const PointerEvent e{q.screen};
    GameObject* target = nullptr;
    if (q.kind == QueuedPointer::Down) {
      pointerHeld_ = true;
      target = PointerTargetAt(q.screen);
      pointerTarget_ = ObjectRef(target);
    } else {
      // Drags and the release go to whoever took the press, while it is still shown.
      if (!pointerHeld_) continue;
      if (q.kind == QueuedPointer::Up) pointerHeld_ = false;
      target = pointerTarget_.Get();
      if (target && !target->activeInHierarchy()) target = nullptr;
    }
    if (target) {
      for (Component* c : PointerReceivers(*target)) {
        if (!pointerTarget_) break;  // an earlier handler destroyed the target
        switch (q.kind) {
          case QueuedPointer::Down:
            c->OnPointerDown(e);
            break;
          case QueuedPointer::Move:
            c->OnDrag(e);
            break;
          case QueuedPointer::Up:
            c->OnPointerUp(e);
            break;
        }
      }
    }
    if (q.kind == QueuedPointer::Up) pointerTarget_ = {};
  }
}

double Scene::SecondsUntilChange() const {
  if (!running_ || HasQueuedInput() || !dying_.empty()) return 0;
  if (clips_->AnyPlaying() || skeletons_->AnyPlaying() || tweens_->AnyActive() ||
      physics_->AnyBodyMoving())
    return 0;
  double soonest = routines_->SecondsUntilDue();
  bool now = false;
  ForEachObject([&](GameObject& o) {
    if (now || !o.activeInHierarchy()) return;
    for (const auto& c : o.components_) {
      if (!c->enabled) continue;
      if (!c->started_) now = true;  // its Start runs in the next frame
      if (c->hasUpdate_) soonest = std::min(soonest, c->SecondsUntilChange());
    }
  });
  return now ? 0 : soonest;
}

void Scene::Rest(double seconds) {
  if (seconds <= 0) return;
  time.time += seconds * time.timeScale;
  time.realTime += seconds;
}

Rect Scene::WholeScreen() const {
  return {0, 0, static_cast<float>(std::max(1, screen.width)),
          static_cast<float>(std::max(1, screen.height))};
}

Rect Scene::PlayRect() const {
  return screen.play.Empty() ? WholeScreen() : screen.play;
}

Rect Scene::SafeRect() const {
  return screen.safe.Empty() ? WholeScreen() : screen.safe;
}

void Scene::SetScreen(const ScreenInfo& info) {
  screen = info;
  AimCamera(*this);
}

void Scene::Tick(float dt) {
  if (!running_) Begin();
  ++time.frame;
  time.unscaledDeltaTime = dt;
  time.deltaTime = dt * time.timeScale;
  time.time += time.deltaTime;
  time.realTime += dt;
  AimCamera(*this);

  // 1. Input.
  DeliverInput();

  // 2. Start hooks of components not yet started, then per-frame hooks.
  frameComponents_.clear();
  starting_.clear();
  ForEachObject([&](GameObject& o) {
    if (!o.activeInHierarchy()) return;
    for (auto& c : o.components_) {
      if (!c->started_ && c->enabled) starting_.push_back({c.get(), o.Ref()});
      if (c->hasUpdate_) frameComponents_.push_back({c.get(), o.Ref()});
    }
  });
  SortTotal(starting_, [](const FrameComponent& a, const FrameComponent& b) {
    return HookOrder(a.component, b.component);
  });
  for (const FrameComponent& f : starting_) {
    // An earlier start hook may have hidden this object or disabled this component.
    const GameObject* o = f.owner.Get();
    if (!o || f.component->started_ || !f.component->enabled || !o->activeInHierarchy()) continue;
    f.component->started_ = true;
    f.component->Start();
  }
  for (const FrameComponent& f : frameComponents_) {
    const GameObject* o = f.owner.Get();
    if (!o || !f.component->started_ || !f.component->enabled || !o->activeInHierarchy()) continue;
    f.component->Update();
  }

  // 3. Timed routines.
  routines_->Step();
  // 4. Clips and their events, then skeletons and theirs.
  clips_->Step(time.deltaTime);
  skeletons_->Step(time.deltaTime);
  // 5. Physics and trigger contacts.
  physics_->Step(time.deltaTime);
  // 6. Tweens and their callbacks.
  tweens_->Step(time.deltaTime);
  // 7. Deferred destruction.
  FlushDestroyed();
}

}  // namespace tp
