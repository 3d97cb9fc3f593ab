// A seeded fuzz test of the engine: objects are made, copied, moved between parents, hidden and
// destroyed at random moments of random frames, from test code and from inside every kind of
// hook (creation, start, per-frame, pointer, clip event, trigger contact, tween callback and
// routine stage). Every hook checks that it runs for a live object; references must never read
// a dead object; built with sanitizers, any dangling access fails the run.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/clip.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "tests/engine_support.h"

namespace tp {
namespace {

struct World {
  Scene* scene = nullptr;
  RandomSource dice;
  std::vector<ObjectRef> refs;  // objects made so far; many of them gone
  std::vector<GameObject*> templates;
  std::vector<Shared<Clip>> clips;
  int depth = 0;      // how deep in nested actions
  int budget = 0;     // actions left this frame
  bool roomy = true;  // whether there is room for more objects this frame
  int violations = 0;
  std::string firstViolation;
  long agentsMade = 0, agentsGone = 0;
  long hookCalls = 0;

  explicit World(uint64_t seed) : dice(seed) {}
  bool Chance(int percent) { return dice.Range(0, 100) < percent; }
  float Real(float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(dice.Range(0, 1001)) / 1000.f;
  }
  void Check(bool ok, const std::string& what) {
    if (ok) return;
    ++violations;
    if (firstViolation.empty())
      firstViolation = what + " in frame " + std::to_string(scene->time.frame);
  }
  // A random live object, or null when a few tries meet only dead ones.
  GameObject* PickLive() {
    for (int tries = 0; tries < 6 && !refs.empty(); ++tries)
      if (GameObject* o =
              refs[static_cast<size_t>(dice.Range(0, static_cast<int>(refs.size())))].Get())
        return o;
    return nullptr;
  }
  size_t LiveCount() const {
    size_t n = 0;
    for (const ObjectRef& r : refs) n += r.Get() != nullptr;
    return n;
  }
};

bool Alive(const Scene& scene, const GameObject& o) {
  return !o.IsDestroyed() && scene.Get(o.Id()) == &o && !o.IsTemplate();
}

void Act(World& w);

// The component every fuzzed object carries: checks each hook it gets, then maybe acts.
class Agent : public ComponentOf<Agent> {
 public:
  explicit Agent(World* world, bool receiver) : world_(world), receiver_(receiver) {
    ++world_->agentsMade;
  }
  Agent(const Agent& other)
      : ComponentOf<Agent>(other), world_(other.world_), receiver_(other.receiver_) {
    ++world_->agentsMade;
  }
  ~Agent() override { ++world_->agentsGone; }

  void Awake() override { Hook("awake", false, false); }
  void Start() override { Hook("start", true, true); }
  void Update() override { Hook("update", true, true); }
  void OnTriggerEnter2D(Collider2D& other) override {
    world_->Check(Alive(scene(), other.gameObject()), "trigger from a dead object");
    Hook("trigger", false, false);
  }
  bool ReceivesPointer() const override { return receiver_; }
  void OnPointerDown(const PointerEvent&) override { Hook("pointer down", false, true); }
  void OnDrag(const PointerEvent&) override { Hook("drag", false, true); }
  void OnPointerUp(const PointerEvent&) override { Hook("pointer up", false, true); }
  void OnAnimationEvent(std::string_view) override { Hook("clip event", false, false); }

 private:
  // Start and per-frame hooks run only for shown objects and enabled components, pointer hooks
  // only for enabled ones. (An event's later handlers may find the object hidden by an earlier
  // handler of the same event: all of an object's components hear its events.)
  void Hook(const char* what, bool mustBeShown, bool mustBeEnabled) {
    ++world_->hookCalls;
    const GameObject& o = gameObject();
    world_->Check(Alive(scene(), o), std::string(what) + " on a dead object or template");
    if (mustBeShown)
      world_->Check(o.activeInHierarchy(), std::string(what) + " on a hidden object");
    if (mustBeEnabled) world_->Check(enabled, std::string(what) + " on a disabled component");
    if (world_->Chance(30)) Act(*world_);
  }
  World* world_;
  bool receiver_;
};

Routine Wander(World* w, ObjectRef owner, int stages) {
  for (int i = 0; i < stages; ++i) {
    w->Check(owner.Get() != nullptr && Alive(*w->scene, *owner.Get()), "routine of a dead owner");
    if (w->Chance(40)) Act(*w);
    switch (w->dice.Range(0, 3)) {
      case 0:
        co_await NextFrame{};
        break;
      case 1:
        co_await WaitForSeconds{w->Real(0, 0.2f)};
        break;
      default:
        co_await WaitForSecondsRealtime{w->Real(0, 0.2f)};
        break;
    }
  }
}

std::function<void()> TweenCheck(World* w, ObjectRef owner, const char* what) {
  return [w, owner, what] {
    w->Check(owner.Get() != nullptr && Alive(*w->scene, *owner.Get()), what);
    if (w->Chance(30)) Act(*w);
  };
}

void Remember(World& w, GameObject& o) {
  w.refs.push_back(&o);
  for (ObjectId id : o.Children())
    if (GameObject* c = w.scene->Get(id)) Remember(w, *c);
}

GameObject& MakeThing(World& w, GameObject* parent) {
  Scene& s = *w.scene;
  GameObject& o = s.CreateObject("Thing", parent);
  const ObjectRef ref = &o;
  w.refs.push_back(ref);
  o.localPosition = {w.Real(-3, 3), w.Real(-3, 3), w.Real(-2, 2)};
  // Every AddComponent runs the creation hook at once, which may destroy o: its memory stays
  // until the frame ends, so going on adding to it is allowed.
  if (w.Chance(60)) o.AddComponent<CircleCollider2D>().radius = w.Real(0.2f, 0.8f);
  if (w.Chance(40)) o.AddComponent<Rigidbody2D>().velocity = {w.Real(-4, 4), w.Real(-4, 4)};
  if (w.Chance(50)) {
    Animation& a = o.AddComponent<Animation>();
    for (auto& c : w.clips) a.clips.push_back(c);
  }
  o.AddComponent<Agent>(&w, w.Chance(50));
  return o;
}

void Act(World& w) {
  if (w.depth > 3 || w.budget <= 0) return;
  ++w.depth;
  --w.budget;
  Scene& s = *w.scene;
  GameObject* a = w.PickLive();
  const bool roomy = w.roomy;
  switch (w.dice.Range(0, 13)) {
    case 0:
      if (roomy) MakeThing(w, a && w.Chance(50) ? a : nullptr);
      break;
    case 1:
    case 2:
      if (a) s.Destroy(a);
      break;
    case 3:
      if (roomy) {
        GameObject* tpl =
            w.templates[static_cast<size_t>(w.dice.Range(0, static_cast<int>(w.templates.size())))];
        Remember(w, s.Instantiate(*tpl, a && w.Chance(40) ? a : nullptr));
      }
      break;
    case 4:
      if (roomy && a) {
        // A copy of a live object, possibly put under one of the objects it copies.
        GameObject* under = w.PickLive();
        Remember(w, s.Instantiate(*a, w.Chance(50) ? under : nullptr));
      }
      break;
    case 5:
      if (a)
        if (auto* anim = a->GetComponent<Animation>()) {
          const int pick = w.dice.Range(0, static_cast<int>(w.clips.size()) + 1);
          anim->Play(pick < static_cast<int>(w.clips.size())
                         ? w.clips[static_cast<size_t>(pick)]->name
                         : "None");
        }
      break;
    case 6:
      if (a) {
        GameObject* target = w.PickLive();
        Sequence& q = s.tweens().NewSequence(a);
        const int steps = w.dice.Range(1, 5);
        for (int i = 0; i < steps; ++i) {
          switch (w.dice.Range(0, 5)) {
            case 0:
              q.Append(Tweener::Move(target, {w.Real(-3, 3), w.Real(-3, 3), 0}, w.Real(0, 0.3f),
                                     w.Chance(50)));
              break;
            case 1:
              q.Join(Tweener::Scale(target, w.Real(0.5f, 2), w.Real(0, 0.3f))
                         .OnComplete(TweenCheck(&w, a, "tweener callback of a dead owner")));
              break;
            case 2:
              q.AppendInterval(w.Real(0, 0.2f));
              break;
            case 3:
              q.Append(Tweener::Fade(target, w.Real(0, 1), w.Real(0, 0.2f)));
              break;
            default:
              q.AppendCallback(TweenCheck(&w, a, "tween callback of a dead owner"));
              break;
          }
        }
        q.OnComplete(TweenCheck(&w, a, "completion of a dead owner's sequence"));
        if (w.Chance(10)) q.Kill();
      }
      break;
    case 7:
      if (a) s.routines().Start(a, Wander(&w, a, w.dice.Range(0, 6)), w.Chance(30));
      break;
    case 8:
      if (a) a->SetActive(!a->activeSelf());
      break;
    case 9:
      if (a) {
        // A new parent outside a's own tree (a cycle is not a tree), or none.
        GameObject* b = w.PickLive();
        bool inside = false;
        for (GameObject* p = b; p; p = p->Parent()) inside = inside || p == a;
        if (!inside) a->SetParent(w.Chance(80) ? b : nullptr, w.Chance(50));
      }
      break;
    case 10:
      if (a) a->AddComponent<Agent>(&w, w.Chance(50));
      break;
    case 11:
      if (a)
        if (auto& comps = a->Components(); !comps.empty())
          comps[static_cast<size_t>(w.dice.Range(0, static_cast<int>(comps.size())))]->enabled =
              w.Chance(70);
      break;
    default: {
      const Vec2 p{w.Real(0, 1080), w.Real(0, 1920)};
      switch (w.dice.Range(0, 3)) {
        case 0:
          s.PointerDown(p);
          break;
        case 1:
          s.PointerMove(p);
          break;
        default:
          s.PointerUp(p);
          break;
      }
      break;
    }
  }
  --w.depth;
}

void BuildTemplates(World& w) {
  Scene& s = *w.scene;
  for (int t = 0; t < 3; ++t) {
    GameObject& tpl = s.CreateTemplate("Template" + std::to_string(t));
    tpl.AddComponent<CircleCollider2D>().radius = 0.5f;
    if (t != 1) tpl.AddComponent<Rigidbody2D>().velocity = {1, -1};
    Animation& anim = tpl.AddComponent<Animation>();
    for (auto& c : w.clips) anim.clips.push_back(c);
    tpl.AddComponent<Agent>(&w, t == 2);
    GameObject& child = s.CreateObject("Child", &tpl);
    child.AddComponent<CircleCollider2D>().radius = 0.3f;
    child.AddComponent<Agent>(&w, true);
    s.CreateObject("Leaf", &child).AddComponent<Agent>(&w, false);
    GameObject& ui = s.CreateObject("Label", &tpl);
    ui.AddComponent<RectTransform>();
    ui.AddComponent<Image>();
    w.templates.push_back(&tpl);
  }
}

TEST(EngineFuzz, RandomLivesAcrossFramesNeverTouchTheDead) {
  for (uint64_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    World w(seed);
    auto scene = std::make_unique<Scene>();
    w.scene = scene.get();
    w.clips = {testkit::MakeClip("Blink", 0.1f, {{0, "on"}, {0.05f, "mid"}, {0.1f, "off"}}),
               testkit::MakeClip("Spin", 0.05f, {{0, "turn"}, {0.03f, "half"}}, true),
               testkit::MakeClip("Long", 0.4f, {{0.2f, "late"}})};
    BuildTemplates(w);
    for (int i = 0; i < 10; ++i) MakeThing(w, nullptr);
    scene->Begin();
    const float scales[] = {1, 1, 1, 0, 0.5f, 2};
    for (int frame = 0; frame < 240; ++frame) {
      w.budget = 40;
      w.roomy = w.LiveCount() < 150;
      const int acts = w.dice.Range(0, 4);
      for (int i = 0; i < acts; ++i) Act(w);
      if (w.Chance(5)) scene->time.timeScale = scales[w.dice.Range(0, 6)];
      scene->Tick(testkit::kDt);

      // References read live objects or nothing; walks and finds see no dead object or template.
      for (const ObjectRef& r : w.refs)
        if (GameObject* o = r.Get())
          w.Check(o->Id() == r.Id() && !o->IsDestroyed(), "a reference read a dead object");
      scene->ForEachObject(
          [&](GameObject& o) { w.Check(Alive(*scene, o), "the walk met a dead object"); });
      if (GameObject* found = scene->Find("Thing"))
        w.Check(found->activeInHierarchy() && !found->IsTemplate(),
                "find returned a hidden object");
      for (GameObject* tpl : w.templates)
        w.Check(tpl->IsTemplate() && !scene->Get(tpl->Id())->IsDestroyed(), "template");
      DrawList list;
      BuildDrawList(*scene, list);
      std::erase_if(w.refs, [](const ObjectRef& r) { return !r; });
      if (w.violations) break;
    }
    EXPECT_EQ(w.violations, 0) << w.firstViolation;
    EXPECT_GT(w.hookCalls, 500);  // the run did exercise the hooks

    // Everything goes in the end: destroy all, run a frame, then drop the scene.
    std::vector<ObjectRef> all;
    scene->ForEachObject([&](GameObject& o) { all.push_back(&o); });
    w.budget = 0;
    for (const ObjectRef& r : all) scene->Destroy(r);
    scene->Tick(testkit::kDt);
    EXPECT_EQ(scene->routines().Count(), 0u);
    EXPECT_EQ(scene->tweens().Count(), 0u);
    scene.reset();
    EXPECT_EQ(w.agentsMade, w.agentsGone);
  }
}

}  // namespace
}  // namespace tp
