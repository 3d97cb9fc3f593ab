// Engine tests of the scene: finding objects, templates and their copies, destruction at any
// moment, start hooks and the order of a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "platform/clip.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "tests/engine_support.h"

namespace tp {
namespace {

using testkit::Frames;
using testkit::Hooks;
using testkit::MakeClip;
using testkit::MidFrame;

// Counts its destruction, so a test can see when an object's memory goes.
class Canary : public ComponentOf<Canary> {
 public:
  // The counter is only borrowed and has to exist until the component's memory is released.
  explicit Canary(int* freed) : freed_(freed) {}
  // The count rises when the memory is released and not when Destroy is called, which lets the
  // tests tell the two moments apart.
  ~Canary() override { ++*freed_; }

 private:
  int* freed_;
};

// ---------------------------------------------------------------------------------------------
// Find

TEST(SceneFind, FindsOnlyActiveNonTemplateObjectsInCreationOrder) {
  struct Case {
    const char* label;
    // Builds the scene and returns what Find("Target") must return (null for nothing).
    std::function<GameObject*(Scene&)> build;
  };
  const std::vector<Case> cases = {
      {"active root", [](Scene& s) { return &s.CreateObject("Target"); }},
      {"inactive root",
       [](Scene& s) -> GameObject* {
         s.CreateObject("Target").SetActive(false);
         return nullptr;
       }},
      {"child of a shown panel",
       [](Scene& s) { return &s.CreateObject("Target", &s.CreateObject("Panel")); }},
      {"child of a hidden panel",
       [](Scene& s) -> GameObject* {
         // The target's own active flag stays true; it has to be left out because an ancestor is
         // hidden.
         GameObject& panel = s.CreateObject("Panel");
         s.CreateObject("Target", &panel);
         panel.SetActive(false);
         return nullptr;
       }},
      {"grandchild under a hidden middle",
       [](Scene& s) -> GameObject* {
         // The root stays shown and only the middle level is hidden, so a check of the topmost
         // object, or of the target alone, would not be enough.
         GameObject& middle = s.CreateObject("Middle", &s.CreateObject("Root"));
         s.CreateObject("Target", &middle);
         middle.SetActive(false);
         return nullptr;
       }},
      {"template",
       [](Scene& s) -> GameObject* {
         s.CreateTemplate("Target");
         return nullptr;
       }},
      {"child of a template",
       [](Scene& s) -> GameObject* {
         s.CreateObject("Target", &s.CreateTemplate("Panel"));
         return nullptr;
       }},
      {"copy of a template", [](Scene& s) { return &s.Instantiate(s.CreateTemplate("Target")); }},
      {"copy of a template's child is found, the template's child is not",
       [](Scene& s) {
         // Two children named Target exist after the copy is made. Find must pass over the one in
         // the template and return the one in the copy.
         GameObject& tpl = s.CreateTemplate("Panel");
         s.CreateObject("Target", &tpl);
         GameObject& copy = s.Instantiate(tpl);
         return copy.FindChild("Target");
       }},
      {"destroyed while the scene runs",
       [](Scene& s) -> GameObject* {
         // The scene is running and no frame ends before the lookup, so the object's memory still
         // exists. Find has to go by the destroyed mark.
         s.Begin();
         s.Destroy(&s.CreateObject("Target"));
         return nullptr;
       }},
      {"first active one in creation order",
       [](Scene& s) {
         // Of the four objects with this name the first is inactive and the second a template, so
         // the third is the answer; the fourth would also qualify but was made later.
         s.CreateObject("Target").SetActive(false);
         s.CreateTemplate("Target");
         GameObject& first = s.CreateObject("Target");
         s.CreateObject("Target");
         return &first;
       }},
      {"a shown one after a destroyed one",
       [](Scene& s) {
         s.Begin();
         GameObject& gone = s.CreateObject("Target");
         GameObject& kept = s.CreateObject("Target");
         s.Destroy(&gone);
         return &kept;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Scene scene;
    GameObject* expected = c.build(scene);
    EXPECT_EQ(scene.Find("Target"), expected);
  }
}

TEST(SceneFind, PanelChildIsFoundOnlyWhileThePanelIsShown) {
  Scene scene;
  GameObject& panel = scene.CreateObject("Panel");
  GameObject& button = scene.CreateObject("Retry", &panel);
  // The panel is hidden and shown twice, with a frame after each change, so a lookup result kept
  // from an earlier state would be noticed.
  for (bool shown : {false, true, false, true}) {
    panel.SetActive(shown);
    Frames(scene, 1);
    EXPECT_EQ(scene.Find("Retry"), shown ? &button : nullptr) << "shown=" << shown;
  }
}

// ---------------------------------------------------------------------------------------------
// Templates

TEST(SceneTemplate, NeverWokenStartedUpdatedDrawnPressedOrTouched) {
  Scene scene;
  const SpriteId sprite = scene.sprites().Add({"dot", {1, 1}, nullptr});
  struct Counts {
    int awake = 0, start = 0, update = 0, trigger = 0, down = 0;
    int Sum() const { return awake + start + update + trigger + down; }
  };
  Counts tplCounts, copyCounts;

  // A template that would do everything a live object does: hooks, sprites, a trigger circle
  // with a body sitting on a live circle, and a pointer receiver under the screen centre.
  GameObject& ball = scene.CreateTemplate("Ball");
  ball.AddComponent<CircleCollider2D>().radius = 0.5f;
  ball.AddComponent<Rigidbody2D>();
  ball.AddComponent<SpriteRenderer>().sprite = sprite;
  GameObject& inner = scene.CreateObject("Inner", &ball);
  EXPECT_TRUE(inner.IsTemplate());  // a child made under a template is part of it
  inner.AddComponent<SpriteRenderer>().sprite = sprite;
  Hooks& h = ball.AddComponent<Hooks>();
  h.receiver = true;
  // A copy gets the same handlers, with the same captured references. The counter therefore has to
  // be chosen at call time, from the object the hook is running on.
  auto pick = [&](Hooks& self) -> Counts& {
    return self.gameObject().IsTemplate() ? tplCounts : copyCounts;
  };
  h.awake = [&](Hooks& self) { ++pick(self).awake; };
  h.start = [&](Hooks& self) { ++pick(self).start; };
  h.update = [&](Hooks& self) { ++pick(self).update; };
  h.trigger = [&](Hooks& self, Collider2D&) { ++pick(self).trigger; };
  h.down = [&](Hooks& self, const PointerEvent&) { ++pick(self).down; };
  // A template UI panel over the screen centre: neither drawn nor swallowing presses.
  GameObject& panel = scene.CreateTemplate("Panel");
  panel.AddComponent<RectTransform>();
  panel.AddComponent<Image>().sprite = sprite;
  // A copy made under a template is a template too.
  GameObject& nested = scene.Instantiate(ball, &scene.CreateTemplate("Shelf"));
  EXPECT_TRUE(nested.IsTemplate());
  EXPECT_TRUE(nested.FindChild("Inner")->IsTemplate());

  // The peg sits on the same spot as the ball, so any body that takes part in physics there would
  // report a contact at once.
  testkit::MakeCircle(scene, "Peg", {0, 0}, 0.5f, false);
  GameObject& plate = scene.CreateObject("Plate");  // a live receiver behind everything
  // Colliders with a lower z are nearer, so at z 5 the plate gets the press only if neither the
  // template ball nor the template panel claims it.
  plate.localPosition.z = 5;
  plate.AddComponent<BoxCollider2D>().size = {4, 4};
  plate.AddComponent<Hooks>().receiver = true;
  const Vec2 centre = testkit::ScreenOf(scene, {0, 0});
  scene.PointerDown(centre);
  scene.PointerUp(centre);
  Frames(scene, 5);
  EXPECT_EQ(scene.PointerTargetAt(centre), &plate);
  DrawList list;
  BuildDrawList(scene, list);
  // The peg and the plate show no sprites, so even one command here would have to come from a
  // template.
  EXPECT_TRUE(list.cmds.empty());
  EXPECT_EQ(tplCounts.Sum(), 0);

  // The same objects as copies do every one of those things.
  GameObject& copy = scene.Instantiate(ball);
  // Moved off the centre, because the live panel's image would otherwise swallow the press meant
  // for the ball's copy.
  scene.Instantiate(panel).GetComponent<RectTransform>()->anchoredPosition = {300, 600};
  scene.PointerDown(centre);
  scene.PointerUp(centre);
  Frames(scene, 5);
  EXPECT_EQ(copyCounts.awake, 1);
  EXPECT_EQ(copyCounts.start, 1);
  // Five frames ran since the copy was made, and its first update already falls in the first of
  // them. The contact and the press count once each, although the circles go on overlapping
  // through those frames.
  EXPECT_EQ(copyCounts.update, 5);
  EXPECT_EQ(copyCounts.trigger, 1);
  EXPECT_EQ(copyCounts.down, 1);
  EXPECT_EQ(scene.PointerTargetAt(centre), &copy);
  BuildDrawList(scene, list);
  EXPECT_EQ(list.cmds.size(), 3u);  // the copy, its inner child and the panel's copy
  EXPECT_EQ(tplCounts.Sum(), 0);
}

// A world sprite of that sorting order at (x, 0): the draw order tests tell them by x.
void WorldSprite(Scene& scene, SpriteId sprite, const char* name, int order, float x) {
  // The x values given by the tests are distinct and not zero, because x 0 is where they put the
  // interface images.
  GameObject& o = scene.CreateObject(name);
  o.localPosition = {x, 0, 0};
  auto& r = o.AddComponent<SpriteRenderer>();
  r.sprite = sprite;
  r.sortingOrder = order;
}

TEST(SceneDraw, AMarkTakesOnlyTheOrdersBelowItsBandLeavingTheRestToALaterMark) {
  Scene scene;
  const SpriteId sprite = scene.sprites().Add({"dot", {1, 1}, nullptr});
  auto world = [&](const char* name, int order, float x) {
    WorldSprite(scene, sprite, name, order, x);
  };
  // The images stay on the vertical centre line and differ only in y. With image false the object
  // has a place in the interface order but draws nothing itself, which is what the marks need.
  auto ui = [&](const char* name, float y, bool image) -> GameObject& {
    GameObject& o = scene.CreateObject(name);
    o.AddComponent<RectTransform>().anchoredPosition = {0, y};
    if (image) o.AddComponent<Image>().sprite = sprite;
    return o;
  };
  // The world sprites are made in the reverse of their sorting order, so a list that simply
  // followed creation order would fail.
  world("figure", kSortingOverUi + 10, 1);
  world("shooter", kSortingOverUi, 2);
  world("board", 3, 3);
  ui("buttons", 100, true);
  // The limit is exclusive: the shooter at kSortingOverUi is below it and is drawn at this mark,
  // while the figure at exactly kSortingOverUi + 10 is left for a later one.
  ui("controlsMark", 0, false).AddComponent<WorldOverUi>().upTo = kSortingOverUi + 10;
  ui("panel", 200, true);
  // With upTo left as it starts, this mark takes what the earlier mark did not, here the figure.
  ui("panelMark", 0, false).AddComponent<WorldOverUi>();
  ui("menu", 300, true);
  DrawList list;
  BuildDrawList(scene, list);
  const float ppu = scene.camera.PixelsPerUnit();
  const float cx = static_cast<float>(scene.screen.width) * 0.5f;
  const float H = static_cast<float>(scene.screen.height);
  std::vector<std::string> order;
  for (const DrawCmd& c : list.cmds) {
    // Commands are recognised by place alone. Anything off the centre line is a world sprite and
    // its distance in units gives back its x; the rest are images, whose y is taken from the
    // screen middle with draw coordinates growing downwards, so y 200 reads as "ui 200".
    if (c.x != cx) {
      order.push_back("world " + std::to_string(static_cast<int>(std::round((c.x - cx) / ppu))));
    } else {
      order.push_back("ui " + std::to_string(static_cast<int>(std::round(H * 0.5f - c.y))));
    }
  }
  // The board under everything; the shooter over the buttons but under the panel; the
  // figure over the panel but under the menu.
  EXPECT_EQ(order, (std::vector<std::string>{"world 3", "ui 100", "world 2", "ui 200", "world 1",
                                             "ui 300"}));

  // With the panel's mark hidden, what the first mark leaves is drawn after everything.
  scene.Find("panelMark")->SetActive(false);
  BuildDrawList(scene, list);
  // Still six commands: building again replaces the list's contents and does not add to them, and
  // hiding a mark loses no sprite.
  ASSERT_EQ(list.cmds.size(), 6u);
  EXPECT_EQ(std::round((list.cmds.back().x - cx) / ppu), 1);
}

TEST(SceneDraw, WorldSortedOverTheInterfaceIsDrawnAfterIt) {
  Scene scene;
  const SpriteId sprite = scene.sprites().Add({"dot", {1, 1}, nullptr});
  auto world = [&](const char* name, int order, float x) {
    WorldSprite(scene, sprite, name, order, x);
  };
  // The x values name the sprites in the results: 1 is front, 2 over, 3 back and 4 middle.
  // Creation order differs from the expected drawing order on purpose of the check.
  world("front", kSortingOverUi + 1, 1);
  world("over", kSortingOverUi, 2);
  world("back", -5, 3);
  world("middle", 7, 4);
  GameObject& panel = scene.CreateObject("Panel");
  panel.AddComponent<RectTransform>();
  panel.AddComponent<Image>().sprite = sprite;
  DrawList list;
  BuildDrawList(scene, list);
  ASSERT_EQ(list.cmds.size(), 5u);
  const float ppu = scene.camera.PixelsPerUnit();
  const float cx = static_cast<float>(scene.screen.width) * 0.5f;
  std::vector<float> xs;
  for (const DrawCmd& c : list.cmds) xs.push_back(std::round((c.x - cx) / ppu));
  // back, middle, the panel (at the centre), then over and front.
  EXPECT_EQ(xs, (std::vector<float>{3, 4, 0, 2, 1}));

  // A shown mark puts them in its place in the interface: a panel after it covers them.
  GameObject& mark = scene.CreateObject("Mark");
  mark.AddComponent<RectTransform>();
  mark.AddComponent<WorldOverUi>();
  GameObject& cover = scene.CreateObject("Cover");
  // The offset in y tells the cover from the panel, since both lie on the same vertical line.
  cover.AddComponent<RectTransform>().anchoredPosition = {0, -100};
  cover.AddComponent<Image>().sprite = sprite;
  BuildDrawList(scene, list);
  ASSERT_EQ(list.cmds.size(), 6u);
  // The expected list is back, middle, panel, over, front, cover. Entries 2 and 5 share the centre
  // x and differ in y, so they are the two images, and the raised sprites sit between them.
  EXPECT_EQ(list.cmds[2].x, list.cmds[5].x) << "the panel, then the cover last";
  EXPECT_NE(list.cmds[2].y, list.cmds[5].y);
  EXPECT_EQ(std::round((list.cmds[3].x - cx) / ppu), 2);
  EXPECT_EQ(std::round((list.cmds[4].x - cx) / ppu), 1);
  // A hidden mark is no place: they go after the whole interface again.
  mark.SetActive(false);
  BuildDrawList(scene, list);
  // With the mark hidden the cover moves up to entry 3, and front, at x 1, is the last entry
  // again.
  EXPECT_EQ(std::round((list.cmds[5].x - cx) / ppu), 1);
}

// ---------------------------------------------------------------------------------------------
// Instantiate

TEST(SceneInstantiate, CopiesTheWholeTreeAndItsComponentsIndependently) {
  Scene scene;
  GameObject& tpl = scene.CreateTemplate("Ball");
  tpl.SetTag("Ball");
  // Position, scale and rotation all get unusual values, so a field the copy left at its default
  // could not pass unnoticed.
  tpl.localPosition = {1, 2, 3};
  tpl.localScale = {2, 2, 1};
  tpl.localRotation = 30;
  tpl.AddComponent<SpriteRenderer>().color = Color::Rgb(0xff0000);
  tpl.AddComponent<Hooks>().label = "root";
  GameObject& body = scene.CreateObject("Body", &tpl);
  auto& circle = body.AddComponent<CircleCollider2D>();
  circle.radius = 0.3f;
  circle.offset = {0.1f, 0};
  body.localPosition = {0, 1, 0};
  scene.CreateObject("Eye", &body).AddComponent<Hooks>().label = "eye";
  // A hidden child is part of the tree too: it must be copied and its copy must stay hidden.
  scene.CreateObject("Shadow", &tpl).SetActive(false);

  GameObject& parent = scene.CreateObject("Board");
  parent.localPosition = {10, 0, 0};
  parent.localScale = {0.5f, 0.5f, 1};
  GameObject& copy = scene.Instantiate(tpl, &parent);

  EXPECT_FALSE(copy.IsTemplate());
  EXPECT_NE(&copy, &tpl);
  EXPECT_EQ(copy.name(), "Ball");
  EXPECT_TRUE(copy.CompareTag("Ball"));
  EXPECT_EQ(copy.Parent(), &parent);
  // The local values are taken over unchanged. They are not adjusted to keep the template's world
  // position under the new parent.
  EXPECT_EQ(copy.localPosition, tpl.localPosition);
  EXPECT_EQ(copy.localScale, tpl.localScale);
  EXPECT_EQ(copy.localRotation, tpl.localRotation);
  // Placed where the template's local transform puts it under the new parent.
  EXPECT_FLOAT_EQ(copy.Position().x, 10.5f);
  EXPECT_FLOAT_EQ(copy.Position().y, 1.f);

  ASSERT_EQ(copy.Children().size(), 2u);
  GameObject* copyBody = copy.FindChild("Body");
  GameObject* copyEye = copy.FindChild("Body/Eye");
  GameObject* copyShadow = copy.FindChild("Shadow");
  ASSERT_TRUE(copyBody && copyEye && copyShadow);
  EXPECT_NE(copyBody, &body);
  for (GameObject* o : {copyBody, copyEye, copyShadow}) EXPECT_FALSE(o->IsTemplate()) << o->name();
  EXPECT_FALSE(copyShadow->activeSelf());
  EXPECT_TRUE(copyBody->activeSelf());

  auto* copyCircle = copyBody->GetComponent<CircleCollider2D>();
  ASSERT_NE(copyCircle, nullptr);
  EXPECT_NE(copyCircle, &circle);
  // A copied component has to belong to the copied object; if it still pointed at the template's
  // body, its hooks would act on the wrong object.
  EXPECT_EQ(&copyCircle->gameObject(), copyBody);
  EXPECT_FLOAT_EQ(copyCircle->radius, 0.3f);
  EXPECT_EQ(copyCircle->offset, circle.offset);
  auto* copyEyeHooks = copyEye->GetComponent<Hooks>();
  ASSERT_NE(copyEyeHooks, nullptr);
  EXPECT_EQ(copyEyeHooks->label, "eye");
  EXPECT_EQ(&copyEyeHooks->gameObject(), copyEye);
  // Copied components get new, higher sequence numbers. Hooks of equal order run by creation, so a
  // copied number would let a late copy run among older components.
  EXPECT_GT(copyCircle->Sequence(), circle.Sequence());

  // The copy is its own: changing it leaves the template alone, and a second copy is fresh.
  copy.GetComponent<SpriteRenderer>()->color.a = 0.25f;
  copyBody->localPosition.x = 7;
  EXPECT_EQ(tpl.GetComponent<SpriteRenderer>()->color.a, 1.f);
  EXPECT_EQ(body.localPosition.x, 0.f);
  EXPECT_EQ(tpl.Children().size(), 2u);
  GameObject& second = scene.Instantiate(tpl);
  EXPECT_EQ(second.GetComponent<SpriteRenderer>()->color.a, 1.f);
  EXPECT_EQ(second.Parent(), nullptr);
  // Without a parent the local position is also the world position.
  EXPECT_EQ(second.Position(), tpl.localPosition);
}

// Names of a tree depth first, with '(' and ')' around children.
std::string Shape(const Scene& scene, const GameObject& o) {
  // For a root with Arm (holding Hand) and Leg the result is "Root(Arm(Hand) Leg)". Each child
  // adds a trailing space, and the last space is overwritten by the closing bracket. Child ids are
  // resolved without a null check, so the tree must contain live objects only.
  std::string s = o.name();
  if (o.Children().empty()) return s;
  s += "(";
  for (ObjectId id : o.Children()) s += Shape(scene, *scene.Get(id)) + " ";
  s.back() = ')';
  return s;
}

TEST(SceneInstantiate, UnderItsOwnTreeCopiesTheTreeAsItWas) {
  for (const char* under : {"", "Arm", "Arm/Hand"}) {
    SCOPED_TRACE(std::string("under '") + under + "'");
    Scene scene;
    scene.Begin();
    int awake = 0;
    GameObject& root = scene.CreateObject("Root");
    GameObject& arm = scene.CreateObject("Arm", &root);
    scene.CreateObject("Hand", &arm).AddComponent<Hooks>().awake = [&](Hooks&) { ++awake; };
    scene.CreateObject("Leg", &root);
    // Taken before the copy is made, because afterwards the root's own shape includes the copy
    // hanging inside it.
    const std::string before = Shape(scene, root);
    // Only the hook calls caused by the copy are to be counted, so anything counted while the tree
    // was built is dropped.
    awake = 0;
    GameObject* parent = *under ? root.FindChild(under) : &root;
    // The new parent lies inside the tree being copied. A copy that read child lists while adding
    // to them could meet its own new objects and repeat them, or never finish.
    GameObject& copy = scene.Instantiate(root, parent);
    EXPECT_EQ(Shape(scene, copy), before);
    EXPECT_EQ(copy.Parent(), parent);
    // The copy joins its parent's children at the end, even where that parent is one of the copied
    // objects.
    EXPECT_EQ(parent->Children().back(), copy.Id());
    EXPECT_EQ(awake, 1);
  }
}

// Logs its creation hook under the name it was made with.
class Waking : public ComponentOf<Waking> {
 public:
  // The arguments come through AddComponent, so the log and the name are set by the time Awake
  // runs. With Hooks a handler is assigned only after the component has been added, too late for a
  // component that wakes at once.
  Waking(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
  void Awake() override { log_->push_back(name_ + " awake"); }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};
// Changes something every frame.
class Ticking : public ComponentOf<Ticking> {
 public:
  // Overriding Update is what separates this component from Waking: the test below expects that
  // alone to keep the scene from resting.
  void Update() override { ++updates; }
  int updates = 0;
};

TEST(SceneAdd, WakesAtOnceInTheRunningSceneIsFoundAsMadeAndOnlyAnUpdateKeepsTheSceneBusy) {
  Scene scene;
  std::vector<std::string> log;
  GameObject& o = scene.CreateObject("Thing");
  Waking& early = o.AddComponent<Waking>(&log, "early");
  EXPECT_TRUE(log.empty()) << "before Begin the creation hook waits";
  scene.Begin();
  EXPECT_EQ(log, (std::vector<std::string>{"early awake"}));

  // Added to the running scene: awake before the caller's next line; on a template, never.
  Waking& late = o.AddComponent<Waking>(&log, "late");
  EXPECT_EQ(log, (std::vector<std::string>{"early awake", "late awake"}));
  // The scene is running, yet the log must stay at two entries because the component sits on a
  // template.
  scene.CreateTemplate("Pattern").AddComponent<Waking>(&log, "template");
  EXPECT_EQ(log.size(), 2u);
  // With two components of one type on the object, the lookup gives the one made first, while the
  // component list keeps the newest at its end.
  EXPECT_EQ(o.GetComponent<Waking>(), &early);
  EXPECT_EQ(o.Components().back().get(), &late);
  EXPECT_TRUE(late.Is<Waking>());
  EXPECT_FALSE(late.Is<Ticking>());
  EXPECT_EQ(o.GetComponent<Ticking>(), nullptr);

  // Components without an Update of their own leave a started scene at rest; one with it
  // runs every frame and keeps the scene busy.
  Frames(scene, 1);
  // Infinity means that nothing is due at all. The frame before this lets the start work finish,
  // which would otherwise still be pending.
  EXPECT_TRUE(std::isinf(scene.SecondsUntilChange()));
  Ticking& ticking = o.AddComponent<Ticking>();
  EXPECT_EQ(o.GetComponent<Ticking>(), &ticking);
  Frames(scene, 3);
  EXPECT_EQ(ticking.updates, 3);
  // Zero asks for the next frame immediately, since the new component has an update to run each
  // time.
  EXPECT_EQ(scene.SecondsUntilChange(), 0);
}

TEST(SceneInstantiate, CreationHooksRunBeforeTheCallersNextLineAndSeeChildren) {
  Scene scene;
  std::vector<std::string> log;
  GameObject& tpl = scene.CreateTemplate("Ball");
  Hooks& root = tpl.AddComponent<Hooks>();
  root.label = "root";
  root.awake = [&](Hooks& self) {
    GameObject* eye = self.gameObject().FindChild("Body/Eye");
    log.push_back(std::string("root awake, sees eye: ") + (eye ? "yes" : "no"));
    // The search starts at the object the hook runs on, so it changes the collider in the copy.
    // The template's radius stays 0.1, which is checked further down.
    auto* circle = self.gameObject().GetComponentInChildren<CircleCollider2D>();
    if (circle) circle->radius = 0.75f;  // the copy's child collider, set up by the root
  };
  root.start = [&](Hooks&) { log.push_back("root start"); };
  GameObject& body = scene.CreateObject("Body", &tpl);
  body.AddComponent<CircleCollider2D>().radius = 0.1f;
  Hooks& eye = scene.CreateObject("Eye", &body).AddComponent<Hooks>();
  eye.order = -1;  // lower runs first, even though it was made after the root's
  // The parent's name can only be read here if the copied tree is already linked together when its
  // first creation hook runs.
  eye.awake = [&](Hooks& self) {
    log.push_back("eye awake, parent is " + self.gameObject().Parent()->name());
  };

  // Begin runs before the copy is made, so the creation hooks must run inside Instantiate. The
  // template's own hooks stay silent in Begin, as the exact log shows.
  scene.Begin();
  GameObject& copy = scene.Instantiate(tpl);
  // The caller's next line sees everything the creation hooks set; no start hook has run yet.
  EXPECT_EQ(log,
            (std::vector<std::string>{"eye awake, parent is Body", "root awake, sees eye: yes"}));
  EXPECT_FLOAT_EQ(copy.FindChild("Body")->GetComponent<CircleCollider2D>()->radius, 0.75f);
  EXPECT_FLOAT_EQ(body.GetComponent<CircleCollider2D>()->radius, 0.1f);

  // A copy made inside another copy's creation hook is ready when that Instantiate returns.
  GameObject& spawnerTpl = scene.CreateTemplate("Spawner");
  Hooks& spawner = spawnerTpl.AddComponent<Hooks>();
  spawner.awake = [&](Hooks& self) {
    // This call runs inside a creation hook of another copy. The inner tree's hooks must finish
    // before it returns and not be queued behind the outer ones; otherwise the radius read below
    // would still be 0.1.
    GameObject& inner = self.scene().Instantiate(tpl);
    log.push_back(
        "spawner sees radius " +
        std::to_string(inner.FindChild("Body")->GetComponent<CircleCollider2D>()->radius));
  };
  log.clear();
  scene.Instantiate(spawnerTpl);
  // The eye and root hooks of the inner copy come first, then the spawner's own line at index 2.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[2], "spawner sees radius " + std::to_string(0.75f));

  log.clear();
  Frames(scene, 1);
  // Two root start hooks were waiting, one from the first copy and one from the spawner's inner
  // copy, and the first frame runs both.
  EXPECT_EQ(log, (std::vector<std::string>{"root start", "root start"}));
}

TEST(SceneInstantiate, CreationHooksOfCopiesMadeBeforeBeginWaitForBegin) {
  Scene scene;
  int awake = 0;
  GameObject& tpl = scene.CreateTemplate("Ball");
  tpl.AddComponent<Hooks>().awake = [&](Hooks&) { ++awake; };
  scene.Instantiate(tpl);
  scene.CreateObject("Plain").AddComponent<Hooks>().awake = [&](Hooks&) { ++awake; };
  EXPECT_EQ(awake, 0);
  scene.Begin();
  // The copy and the plain object wake once each; the template adds nothing to the count.
  EXPECT_EQ(awake, 2);
  // Neither a second Begin nor the frames after it may wake a component again.
  scene.Begin();
  Frames(scene, 2);
  EXPECT_EQ(awake, 2);
}

// ---------------------------------------------------------------------------------------------
// Start hooks

// Where a copy is made, and so in which frame its first frame is.
enum class Maker {
  BetweenFrames,
  Awake,
  Start,
  Update,
  Routine,
  ClipEvent,
  Trigger,
  TweenCallback
};

TEST(SceneStart, RunsOnceBeforeTheCopysFirstUpdateWhereverItWasMade) {
  const std::vector<std::pair<Maker, const char*>> makers = {
      {Maker::BetweenFrames, "between frames"}, {Maker::Awake, "in a creation hook"},
      {Maker::Start, "in a start hook"},        {Maker::Update, "in a per-frame hook"},
      {Maker::Routine, "in a routine"},         {Maker::ClipEvent, "in a clip event"},
      {Maker::Trigger, "in a trigger handler"}, {Maker::TweenCallback, "in a tween callback"},
  };
  constexpr uint64_t kMakeFrame = 3;
  for (const auto& [maker, label] : makers) {
    SCOPED_TRACE(label);
    Scene scene;
    std::vector<std::pair<std::string, uint64_t>> log;  // the copy's hooks with their frames
    uint64_t madeIn = 0;
    GameObject& tpl = scene.CreateTemplate("Copy");
    Hooks& ch = tpl.AddComponent<Hooks>();
    ch.start = [&](Hooks& self) { log.emplace_back("start", self.Frame()); };
    ch.update = [&](Hooks& self) { log.emplace_back("update", self.Frame()); };
    auto make = [&] {
      // The frame number is noted at the moment of making. Between frames it is still that of the
      // last finished frame, which is why the first frame of the copy comes out as madeIn + 1 in
      // either situation.
      madeIn = scene.time.frame;
      scene.Instantiate(tpl);
    };
    GameObject& host = scene.CreateObject("Host");
    // Two frames have passed after this line. A hook added now therefore gets its first call in
    // frame 3.
    Frames(scene, kMakeFrame - 1);  // the makers below act in frame kMakeFrame
    switch (maker) {
      case Maker::BetweenFrames:
        make();
        break;
      case Maker::Awake: {
        GameObject& t2 = scene.CreateTemplate("Maker");
        t2.AddComponent<Hooks>().awake = [&](Hooks&) { make(); };
        // One more frame runs first, so this copy is made after frame 3 has ended. It is made
        // inside the creation hook of another copy and starts in frame 4.
        Frames(scene, 1);
        scene.Instantiate(t2);
        break;
      }
      case Maker::Start:
        host.AddComponent<Hooks>().start = [&](Hooks&) { make(); };
        break;
      case Maker::Update:
        host.AddComponent<Hooks>().update = [&](Hooks& self) {
          // Update is called in each frame, so without this test there would be several copies and
          // more than one start in the log.
          if (self.Frame() == kMakeFrame) make();
        };
        break;
      case Maker::Routine:
        scene.routines().Start(&host, testkit::EachFrame([&, first = true]() mutable {
          // The expression sets first to false and returns true, which asks for another stage. The
          // first stage runs inside Start, between frames, so the work is put off to the second
          // stage, in frame 3.
          if (first) return !(first = false);
          make();
          return false;
        }));
        break;
      case Maker::ClipEvent: {
        Animation& a = testkit::AddAnimation(host, {MakeClip("Make", 1, {{0, "make"}})});
        host.AddComponent<Hooks>().event = [&](Hooks&, std::string_view) { make(); };
        a.Play("Make");
        break;
      }
      case Maker::Trigger: {
        GameObject& body = testkit::MakeCircle(scene, "Body", {0, 0}, 0.5f, true);
        // The centres are 0.2 apart and the radii add up to 1, so the circles already overlap in
        // the next physics stage.
        testkit::MakeCircle(scene, "Peg", {0.2f, 0}, 0.5f, false);
        body.AddComponent<Hooks>().trigger = [&](Hooks&, Collider2D&) { make(); };
        break;
      }
      case Maker::TweenCallback:
        // With no interval before it, the callback is due as soon as the tweens are advanced in
        // the next frame.
        scene.tweens().NewSequence(&host).AppendCallback(make);
        break;
    }
    // Three frames are enough for the making, the start and at least one further update. A copy
    // made during frame 3 starts in frame 4 and is updated in frames 4 and 5.
    Frames(scene, 3);
    // Makers that act within frame 3 give 4; the one between frames acts after frame 2 and gives
    // 3.
    const uint64_t firstFrame = madeIn + 1;
    ASSERT_NE(madeIn, 0u);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), std::make_pair(std::string("start"), firstFrame));
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](auto& e) { return e.first == "start"; }), 1);
    ASSERT_GE(log.size(), 2u);
    // The first update follows in the same frame as the start, with no frame lost between them.
    EXPECT_EQ(log[1], std::make_pair(std::string("update"), firstFrame));
  }
}

TEST(SceneStart, WaitsWhileTheObjectIsHiddenEvenWhenHiddenByAnEarlierStart) {
  Scene scene;
  std::vector<std::string> log;
  GameObject& menu = scene.CreateObject("Menu");
  GameObject& panel = scene.CreateObject("Panel");
  Hooks& menuHooks = menu.AddComponent<Hooks>();
  menuHooks.order = -10;
  // Both start hooks are due in the same pass and the menu's runs first by its order. The panel's
  // must be checked again just before its turn, since it was still shown when the pass began.
  menuHooks.start = [&](Hooks&) { panel.SetActive(false); };  // the menu hides its panel first
  Hooks& panelHooks = panel.AddComponent<Hooks>();
  panelHooks.start = [&](Hooks&) { log.push_back("panel start"); };
  panelHooks.update = [&](Hooks&) { log.push_back("panel update"); };
  Frames(scene, 3);
  EXPECT_TRUE(log.empty());
  // The start was put off and not used up, so showing the panel later still brings it, ahead of
  // the first update.
  EXPECT_FALSE(panelHooks.Started());
  panel.SetActive(true);
  Frames(scene, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"panel start", "panel update"}));
}

TEST(SceneStart, DisabledComponentStartsWhenEnabled) {
  Scene scene;
  std::vector<uint64_t> starts;
  Hooks& h = scene.CreateObject("Thing").AddComponent<Hooks>();
  h.enabled = false;
  h.start = [&](Hooks& self) { starts.push_back(self.Frame()); };
  Frames(scene, 2);
  EXPECT_TRUE(starts.empty());
  h.enabled = true;
  Frames(scene, 2);
  // Disabled during frames 1 and 2, the component starts in frame 3. The single entry also shows
  // that frame 4 does not start it again.
  EXPECT_EQ(starts, std::vector<uint64_t>{3});
}

TEST(SceneStart, CreationAndStartHooksRunByOrderThenCreation) {
  // Components made across two objects, one added to the first object after the second
  // object's: equal orders run in the order the components were made.
  Scene scene;
  std::vector<std::string> awakeLog, startLog;
  GameObject& a = scene.CreateObject("A");
  GameObject& b = scene.CreateObject("B");
  auto add = [&](GameObject& o, std::string label, int order) {
    Hooks& h = o.AddComponent<Hooks>();
    h.label = std::move(label);
    h.order = order;
    h.awake = [&](Hooks& self) { awakeLog.push_back(self.label); };
    h.start = [&](Hooks& self) { startLog.push_back(self.label); };
  };
  // The calls alternate between the objects, so running all hooks of one object before the other's
  // would give a1 ahead of b0 and fail.
  add(a, "a0", 0);
  add(b, "b0", 0);
  add(a, "a1", 0);
  add(b, "b-late", 5);
  add(a, "a-early", -5);
  add(b, "b1", 0);
  // The lowest order, -5, comes first and the highest, 5, last. The four of order 0 stay in the
  // order of the calls above: a0, b0, a1, b1.
  const std::vector<std::string> expected = {"a-early", "a0", "b0", "a1", "b1", "b-late"};
  scene.Begin();
  EXPECT_EQ(awakeLog, expected);
  Frames(scene, 1);
  EXPECT_EQ(startLog, expected);
}

// ---------------------------------------------------------------------------------------------
// Destroy

TEST(SceneDestroy, ReferencesReadGoneAtOnceAndMemoryGoesAtFrameEnd) {
  Scene scene;
  int freed = 0;
  GameObject& victim = scene.CreateObject("Victim");
  victim.AddComponent<Canary>(&freed);
  GameObject& child = scene.CreateObject("Child", &victim);
  child.AddComponent<Canary>(&freed);
  const ObjectRef victimRef = &victim;
  const ObjectRef childRef = &child;
  GameObject& other = scene.CreateObject("Other");
  std::vector<std::string> seen;
  Hooks& h = other.AddComponent<Hooks>();
  h.update = [&](Hooks& self) {
    if (self.Frame() != 2) return;
    // Only the parent is named here; the child has to read as gone at once too, by reference and
    // by name.
    self.scene().Destroy(victimRef);
    seen.push_back(std::string("refs gone: ") + (!victimRef && !childRef ? "yes" : "no"));
    seen.push_back(std::string("find gone: ") + (!self.scene().Find("Child") ? "yes" : "no"));
    // The count is still zero because the memory is kept until the frame ends.
    seen.push_back("freed in update: " + std::to_string(freed));
  };
  // Later in the same frame the memory is still there for what was running to finish.
  scene.tweens().NewSequence(&other).AppendInterval(MidFrame(1.5)).AppendCallback([&] {
    seen.push_back("freed in tween: " + std::to_string(freed));
    seen.push_back(std::string("still marked: ") +
                   (victim.IsDestroyed() && child.IsDestroyed() ? "yes" : "no"));
  });
  Frames(scene, 1);
  EXPECT_TRUE(victimRef && childRef);
  Frames(scene, 1);
  EXPECT_EQ(seen,
            (std::vector<std::string>{"refs gone: yes", "find gone: yes", "freed in update: 0",
                                      "freed in tween: 0", "still marked: yes"}));
  EXPECT_EQ(freed, 2);

  // A new object in the freed slot is not the old one.
  GameObject& next = scene.CreateObject("Next");
  // The new object must reuse one of the two freed slots, otherwise the checks below would show
  // nothing about reuse.
  ASSERT_TRUE(next.Id().index == victimRef.Id().index || next.Id().index == childRef.Id().index);
  // The slot index matches a live object again, so a reference has to compare more than the index
  // to keep reading as gone.
  EXPECT_EQ(victimRef.Get(), nullptr);
  EXPECT_EQ(childRef.Get(), nullptr);
  EXPECT_FALSE(ObjectRef(&next) == victimRef);
  EXPECT_EQ(ObjectRef(&next).Get(), &next);
  // The old reference points at a slot that now holds Next. Destroying through it must not reach
  // the new object.
  scene.Destroy(victimRef);  // destroying what is gone does nothing
  EXPECT_EQ(ObjectRef(&next).Get(), &next);
}

TEST(SceneDestroy, DestroyingTwiceOrChildThenParentIsHarmless) {
  Scene scene;
  int freed = 0;
  GameObject& parent = scene.CreateObject("Parent");
  parent.AddComponent<Canary>(&freed);
  GameObject& child = scene.CreateObject("Child", &parent);
  child.AddComponent<Canary>(&freed);
  GameObject& kept = scene.CreateObject("Kept", &parent);
  kept.AddComponent<Canary>(&freed);
  Frames(scene, 1);
  scene.Destroy(&child);
  // No frame has ended since the first call, so the pointer still leads to existing memory, and
  // the second call must find the mark and do nothing.
  scene.Destroy(&child);
  // The child leaves its parent's list at once, not at the end of the frame; only Kept remains.
  EXPECT_EQ(parent.Children().size(), 1u);
  EXPECT_EQ(parent.FindChild("Child"), nullptr);
  scene.Destroy(&parent);
  scene.Destroy(&parent);
  Frames(scene, 1);
  // Each of the three objects is released exactly once, although two were destroyed twice and one
  // went with its parent.
  EXPECT_EQ(freed, 3);
  EXPECT_EQ(scene.Find("Kept"), nullptr);
}

// Stages of a frame, in the order they run; BetweenFrames is before the frame starts.
enum class Stage { BetweenFrames, Input, Start, Update, Routine, Clip, Physics, Tween };
// Gives the trace messages a readable stage. The switch has no default, which lets a compiler warn
// when a new stage is not handled; the last return covers values outside the enum.
const char* Name(Stage s) {
  switch (s) {
    case Stage::BetweenFrames:
      return "between frames";
    case Stage::Input:
      return "input";
    case Stage::Start:
      return "start";
    case Stage::Update:
      return "update";
    case Stage::Routine:
      return "routine";
    case Stage::Clip:
      return "clip";
    case Stage::Physics:
      return "physics";
    case Stage::Tween:
      return "tween";
  }
  return "?";
}

// Arms something that destroys target in the given stage of the next frame.
void ArmDestroyer(Scene& scene, Stage stage, ObjectRef target) {
  // The handlers outlive this function, so the target is captured by value as a reference that can
  // tell when the object is gone. The scene is captured by reference and owns the objects that
  // hold the handlers.
  auto kill = [&scene, target] { scene.Destroy(target); };
  const Vec2 far{4, 4};
  switch (stage) {
    case Stage::BetweenFrames:
      kill();
      break;
    case Stage::Input: {
      // The press needs a collider to land on; the event sent below is then handled in the input
      // stage of the next frame.
      GameObject& d = testkit::MakeCircle(scene, "Presser", far, 0.5f, false);
      Hooks& h = d.AddComponent<Hooks>();
      h.receiver = true;
      h.down = [kill](Hooks&, const PointerEvent&) { kill(); };
      scene.PointerDown(testkit::ScreenOf(scene, far));
      break;
    }
    case Stage::Start:
      scene.CreateObject("Starter").AddComponent<Hooks>().start = [kill](Hooks&) { kill(); };
      break;
    case Stage::Update:
      scene.CreateObject("Updater").AddComponent<Hooks>().update = [kill](Hooks&) { kill(); };
      break;
    case Stage::Routine:
      scene.routines().Start(&scene.CreateObject("Runner"),
                             testkit::EachFrame([kill, first = true]() mutable {
                               // The first stage runs as soon as the routine is started, which
                               // would still be between frames. It only clears the flag, and the
                               // kill follows in the routine stage of the next frame.
                               if (first) return !(first = false);
                               kill();
                               return false;
                             }));
      break;
    case Stage::Clip: {
      GameObject& d = scene.CreateObject("Animated");
      Animation& a = testkit::AddAnimation(d, {MakeClip("Kill", 1, {{0, "kill"}})});
      d.AddComponent<Hooks>().event = [kill](Hooks&, std::string_view) { kill(); };
      a.Play("Kill");
      break;
    }
    case Stage::Physics: {
      GameObject& d = testkit::MakeCircle(scene, "Body", far, 0.5f, true);
      // Both circles share one position, so they overlap from the first physics stage after this
      // call.
      testkit::MakeCircle(scene, "Peg", far, 0.5f, false);
      d.AddComponent<Hooks>().trigger = [kill](Hooks&, Collider2D&) { kill(); };
      break;
    }
    case Stage::Tween:
      scene.tweens().NewSequence(&scene.CreateObject("Tweened")).AppendCallback(kill);
      break;
  }
}

TEST(SceneDestroy, NothingPendingFiresOnceTheOwnerIsDestroyedWhateverTheMoment) {
  // A victim fires a clip event, a tween callback or a routine stage every frame. In frame 4
  // its owner (or the owner's parent) is destroyed from each stage of the frame in turn. What
  // runs in a stage before the destroyer still fires in that frame; nothing fires afterwards.
  constexpr uint64_t kDestroyFrame = 4;
  constexpr int kFrames = 12;
  const Stage stages[] = {Stage::BetweenFrames, Stage::Input, Stage::Start,   Stage::Update,
                          Stage::Routine,       Stage::Clip,  Stage::Physics, Stage::Tween};
  const Stage victims[] = {Stage::Routine, Stage::Clip, Stage::Tween};
  // Eight stages, three kinds of victim and two ways of destroying give 48 runs, each with a scene
  // of its own.
  for (Stage destroyer : stages) {
    for (Stage victim : victims) {
      for (bool viaParent : {false, true}) {
        SCOPED_TRACE(std::string("destroyed in ") + Name(destroyer) + ", pending " + Name(victim) +
                     (viaParent ? ", parent destroyed" : ", object destroyed"));
        Scene scene;
        std::vector<uint64_t> fired;
        GameObject& holder = scene.CreateObject("Holder");
        // Without viaParent the owner is the holder itself. The destroyer is aimed at the holder
        // in both cases, so the second way tests that destruction reaches down to a child.
        GameObject& owner = viaParent ? scene.CreateObject("Owner", &holder) : holder;
        auto record = [&scene, &fired] { fired.push_back(scene.time.frame); };
        switch (victim) {
          case Stage::Routine:
            scene.routines().Start(&owner, testkit::EachFrame([&scene, record] {
              // The first stage runs inside Start at frame 0. It is left out so that this victim,
              // like the other two, first records in frame 1.
              if (scene.time.frame > 0) record();
              return true;
            }));
            break;
          case Stage::Clip: {
            std::vector<ClipEvent> events;
            // The events lie at 0.5, 1.5, 2.5 frames and so on, halfway between frame ends, so
            // rounding cannot push one into a neighbouring frame. There are 14 of them and the
            // clip lasts 15 frames, longer than the 12 that run.
            for (int k = 0; k < kFrames + 2; ++k) events.push_back({MidFrame(k + 0.5), "tick"});
            Animation& a =
                testkit::AddAnimation(owner, {MakeClip("Ticks", MidFrame(kFrames + 3), events)});
            owner.AddComponent<Hooks>().event = [record](Hooks&, std::string_view) { record(); };
            a.Play("Ticks");
            break;
          }
          case Stage::Tween: {
            Sequence& s = scene.tweens().NewSequence(&owner);
            // After half a frame the callbacks follow one frame apart, matching the clip's
            // pattern: one falls due in each of the frames that run.
            s.AppendInterval(MidFrame(0.5));
            for (int k = 0; k < kFrames + 2; ++k)
              s.AppendCallback(record).AppendInterval(MidFrame(1));
            // The whole sequence lasts 14.5 frames and cannot finish within the run. A completion
            // call caused by the destruction itself would add an extra entry and be caught.
            s.OnComplete(record);
            break;
          }
          default:
            break;
        }
        Frames(scene, kDestroyFrame - 1);
        ArmDestroyer(scene, destroyer, &holder);
        // 12 - 4 + 1 = 9 more frames, so the run goes through frame 12 and gives a stray call
        // plenty of chances to appear.
        Frames(scene, kFrames - static_cast<int>(kDestroyFrame) + 1);

        std::vector<uint64_t> expected;
        for (uint64_t f = 1; f < kDestroyFrame; ++f) expected.push_back(f);
        // The enum's values follow the order of the stages, so this comparison asks whether the
        // victim ran before the destroyer. A clip victim with a physics destroyer fires in frames
        // 1 to 4, with an update destroyer only in 1 to 3. In equal stages the victim was made
        // first and still fires. Reordering the enum would break this.
        if (destroyer != Stage::BetweenFrames && victim <= destroyer)
          expected.push_back(kDestroyFrame);
        EXPECT_EQ(fired, expected);
        EXPECT_EQ(scene.Find("Holder"), nullptr);
      }
    }
  }
}

TEST(SceneDestroy, DestroyedByAnEarlierHandlerInTheSamePassIsNeverCalled) {
  // Each case has a destroyer and a victim due in the same pass, the destroyer first. Run once
  // with the destroyer sparing the victim (the victim must then run) and once destroying it.
  struct Case {
    const char* label;
    std::function<void(Scene&, std::vector<std::string>&, bool destroy)> build;
  };
  // Wraps an action so that it skips the stage run inside Start and then acts in each later frame.
  // Both routines therefore meet in the same pass.
  auto routineStage = [](std::function<void()> act) {
    return testkit::EachFrame([act, first = true]() mutable {
      if (first) return !(first = false);
      act();
      return true;
    });
  };
  const std::vector<Case> cases = {
      {"routine destroys a later routine's owner",
       [&](Scene& s, std::vector<std::string>& log, bool destroy) {
         GameObject& x = s.CreateObject("X");
         GameObject& y = s.CreateObject("Y");
         ObjectRef yRef = &y;
         // The routine goes on in later frames, so the done flag keeps the destroyer to the single
         // entry that the checks below ask for.
         s.routines().Start(&x, routineStage([&log, &s, yRef, destroy, done = false]() mutable {
           if (done) return;
           done = true;
           log.push_back("destroyer");
           if (destroy) s.Destroy(yRef);
         }));
         s.routines().Start(&y, routineStage([&log] { log.push_back("victim"); }));
       }},
      {"clip event destroys a later animated object",
       [](Scene& s, std::vector<std::string>& log, bool destroy) {
         GameObject& x = s.CreateObject("X");
         GameObject& y = s.CreateObject("Y");
         ObjectRef yRef = &y;
         Animation& ax = testkit::AddAnimation(x, {MakeClip("A", 1, {{0, "a"}})});
         Animation& ay = testkit::AddAnimation(y, {MakeClip("A", 1, {{0, "a"}})});
         // X was animated first, so its event is handled first while Y's event at time 0 is due in
         // the same pass.
         x.AddComponent<Hooks>().event = [&log, yRef, destroy](Hooks& self, std::string_view) {
           log.push_back("destroyer");
           if (destroy) self.scene().Destroy(yRef);
         };
         y.AddComponent<Hooks>().event = [&log](Hooks&, std::string_view) {
           log.push_back("victim");
         };
         ax.Play("A");
         ay.Play("A");
       }},
      {"clip event handler destroys its own object",
       [](Scene& s, std::vector<std::string>& log, bool destroy) {
         GameObject& x = s.CreateObject("X");
         // Two events due in the same frame, two handlers each.
         Animation& a =
             testkit::AddAnimation(x, {MakeClip("A", 1, {{0, "a"}, {MidFrame(0.25), "b"}})});
         // In the spared run four calls are made: both handlers get "a", then both get "b" a
         // quarter frame later in the same frame. After the destruction in the first call the
         // other three must be dropped.
         x.AddComponent<Hooks>().event = [&log, destroy](Hooks& self, std::string_view name) {
           if (name != "a") {
             log.push_back("victim");
             return;
           }
           log.push_back("destroyer");
           if (destroy) self.scene().Destroy(&self.gameObject());
         };
         x.AddComponent<Hooks>().event = [&log](Hooks&, std::string_view) {
           log.push_back("victim");
         };
         a.Play("A");
       }},
      {"tween callback destroys a later sequence's owner",
       [](Scene& s, std::vector<std::string>& log, bool destroy) {
         GameObject& x = s.CreateObject("X");
         GameObject& y = s.CreateObject("Y");
         ObjectRef yRef = &y;
         s.tweens().NewSequence(&x).AppendCallback([&log, &s, yRef, destroy] {
           log.push_back("destroyer");
           if (destroy) s.Destroy(yRef);
         });
         // The later sequence has two chances to log, its callback and its completion, and both
         // must be dropped with its owner.
         s.tweens()
             .NewSequence(&y)
             .AppendCallback([&log] { log.push_back("victim"); })
             .OnComplete([&log] { log.push_back("victim"); });
       }},
      {"joined tween callback destroys its own owner",
       [](Scene& s, std::vector<std::string>& log, bool destroy) {
         GameObject& x = s.CreateObject("X");
         ObjectRef xRef = &x;
         auto victim = [&log] { log.push_back("victim"); };
         // Everything here has zero length: the two joined intervals, the callback after them and
         // the completion all fall due in one pass. Destroying the owner in the first completion
         // has to stop the sequence in the middle of that pass.
         s.tweens()
             .NewSequence(&x)
             .Append(Tweener::Interval(0).OnComplete([&log, &s, xRef, destroy] {
               log.push_back("destroyer");
               if (destroy) s.Destroy(xRef);
             }))
             .Join(Tweener::Interval(0).OnComplete(victim))
             .AppendCallback(victim)
             .OnComplete(victim);
       }},
      {"pointer handler destroys its own object",
       [](Scene& s, std::vector<std::string>& log, bool destroy) {
         GameObject& x = testkit::MakeCircle(s, "X", {0, 0}, 1, false);
         Hooks& first = x.AddComponent<Hooks>();
         first.receiver = true;
         first.down = [&log, destroy](Hooks& self, const PointerEvent&) {
           log.push_back("destroyer");
           if (destroy) self.scene().Destroy(&self.gameObject());
         };
         // Two receivers sit on one object and both are called for a press. The second must be
         // skipped once the first has destroyed the object they share.
         Hooks& second = x.AddComponent<Hooks>();
         second.receiver = true;
         second.down = [&log](Hooks&, const PointerEvent&) { log.push_back("victim"); };
         first.drag =
             second.drag = [&log](Hooks&, const PointerEvent&) { log.push_back("victim"); };
         first.up = second.up = [&log](Hooks&, const PointerEvent&) { log.push_back("victim"); };
         const Vec2 at = testkit::ScreenOf(s, {0, 0});
         // Press, move and release are sent together, so the drag and the release are already
         // waiting when the press handler destroys their target.
         s.PointerDown(at);
         s.PointerMove(at);
         s.PointerUp(at);
       }},
      {"trigger handler destroys the object of a later contact",
       [](Scene& s, std::vector<std::string>& log, bool destroy) {
         // First and Second each lie 0.6 from the peg, less than the radii's sum of 1, but 1.2
         // from each other. That gives two contacts, both with the peg, so destroying it in the
         // first must silence the peg's own handler and the contact with Second.
         GameObject& first = testkit::MakeCircle(s, "First", {-0.6f, 0}, 0.5f, true);
         GameObject& peg = testkit::MakeCircle(s, "Peg", {0, 0}, 0.5f, false);
         GameObject& second = testkit::MakeCircle(s, "Second", {0.6f, 0}, 0.5f, true);
         ObjectRef pegRef = &peg;
         first.AddComponent<Hooks>().trigger = [&log, pegRef, destroy](Hooks& self, Collider2D&) {
           log.push_back("destroyer");
           if (destroy) self.scene().Destroy(pegRef);
         };
         peg.AddComponent<Hooks>().trigger = [&log](Hooks&, Collider2D&) {
           log.push_back("victim");
         };
         second.AddComponent<Hooks>().trigger = [&log](Hooks&, Collider2D&) {
           log.push_back("victim");
         };
       }},
      {"start hook destroys a later object before its start",
       [](Scene& s, std::vector<std::string>& log, bool destroy) {
         GameObject& x = s.CreateObject("X");
         GameObject& y = s.CreateObject("Y");
         ObjectRef yRef = &y;
         x.AddComponent<Hooks>().start = [&log, yRef, destroy](Hooks& self) {
           log.push_back("destroyer");
           if (destroy) self.scene().Destroy(yRef);
         };
         // Start and update both count as the victim: the later object must get neither its start
         // nor the update that would follow in the same frame.
         Hooks& h = y.AddComponent<Hooks>();
         h.start = [&log](Hooks&) { log.push_back("victim"); };
         h.update = [&log](Hooks&) { log.push_back("victim"); };
       }},
      {"per-frame hook destroys a later object",
       [](Scene& s, std::vector<std::string>& log, bool destroy) {
         GameObject& x = s.CreateObject("X");
         GameObject& y = s.CreateObject("Y");
         ObjectRef yRef = &y;
         x.AddComponent<Hooks>().update = [&log, yRef, destroy](Hooks& self) {
           // Both hooks act in frame 1 only. Otherwise the destroyer would log again in later
           // frames, and a spared victim could log without having been due in the same pass.
           if (self.Frame() != 1) return;
           log.push_back("destroyer");
           if (destroy) self.scene().Destroy(yRef);
         };
         y.AddComponent<Hooks>().update = [&log](Hooks& self) {
           if (self.Frame() == 1) log.push_back("victim");
         };
       }},
      {"creation hook destroys a later part of the same copy",
       [](Scene& s, std::vector<std::string>& log, bool destroy) {
         GameObject& tpl = s.CreateTemplate("Pair");
         s.CreateObject("Left", &tpl).AddComponent<Hooks>().awake = [&log, destroy](Hooks& self) {
           log.push_back("destroyer");
           // The sibling is looked up from the object the hook runs on, so the Right of the copy
           // is destroyed and the template's stays as it is.
           if (destroy) self.scene().Destroy(self.gameObject().Parent()->FindChild("Right"));
         };
         Hooks& right = s.CreateObject("Right", &tpl).AddComponent<Hooks>();
         right.awake = right.start = [&log](Hooks&) { log.push_back("victim"); };
         // In a running scene the creation hooks run within Instantiate, so Left destroys Right
         // while the hooks of the same copy are still being worked through.
         s.Begin();
         s.Instantiate(tpl);
       }},
  };
  for (const Case& c : cases) {
    // The spared run proves that the victim really was due. Without it, a case whose victim could
    // never run would pass the destroying run for the wrong reason.
    for (bool destroy : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (destroy ? "" : " (spared)"));
      Scene scene;
      std::vector<std::string> log;
      c.build(scene, log, destroy);
      // Further frames follow the one with the destruction, so a call that was only delayed would
      // also be caught.
      Frames(scene, 4);
      ASSERT_FALSE(log.empty());
      EXPECT_EQ(log.front(), "destroyer");
      EXPECT_EQ(std::count(log.begin(), log.end(), "destroyer"), 1);
      if (destroy)
        EXPECT_EQ(log, std::vector<std::string>{"destroyer"});
      else
        EXPECT_NE(std::find(log.begin(), log.end(), "victim"), log.end());
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The frame

TEST(SceneFrame, StagesRunInOrder) {
  Scene scene;
  std::vector<std::string> log;
  int freed = 0;
  GameObject& actor = testkit::MakeCircle(scene, "Actor", {0, 0}, 0.5f, true);
  testkit::MakeCircle(scene, "Peg", {0.1f, 0}, 0.5f, false);
  Hooks& h = actor.AddComponent<Hooks>();
  h.receiver = true;
  h.down = [&](Hooks&, const PointerEvent&) { log.push_back("input"); };
  h.start = [&](Hooks&) { log.push_back("start"); };
  h.update = [&](Hooks& self) {
    log.push_back("update");
    // The object is looked up and destroyed during the update, but its "freed" entry is expected
    // last, after the tween stage. That places the release of memory at the very end of the frame.
    self.scene().Destroy(self.scene().Find("Doomed"));
  };
  h.trigger = [&](Hooks&, Collider2D&) { log.push_back("physics"); };
  h.event = [&](Hooks&, std::string_view) { log.push_back("clip"); };
  // Its destructor writes to the log, which turns the release of memory into an entry that can be
  // ordered against the stages. The pointer starts null and is set after the component has been
  // added, so the destructor checks it.
  struct Logged : ComponentOf<Logged> {
    std::vector<std::string>* log = nullptr;
    ~Logged() override {
      if (log) log->push_back("freed");
    }
  };
  GameObject& doomed = scene.CreateObject("Doomed");
  doomed.AddComponent<Canary>(&freed);
  doomed.AddComponent<Logged>().log = &log;
  testkit::AddAnimation(actor, {MakeClip("A", 1, {{0, "e"}})}).Play("A");
  scene.routines().Start(&actor, testkit::EachFrame([&log, first = true]() mutable {
    // The stage run inside Start comes before the frame and must not be logged, or "routine" would
    // stand ahead of "input".
    if (!first) log.push_back("routine");
    first = false;
    return true;
  }));
  scene.tweens().NewSequence(&actor).AppendCallback([&] { log.push_back("tween"); });
  scene.PointerDown(testkit::ScreenOf(scene, {0, 0}));
  // A single frame runs, so each stage can leave one entry and the whole list can be compared
  // exactly.
  Frames(scene, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"input", "start", "update", "routine", "clip", "physics",
                                           "tween", "freed"}));
  EXPECT_EQ(freed, 1);
}

TEST(SceneFrame, TimeAdvancesByScaledAndRealSeconds) {
  Scene scene;
  Frames(scene, 30);
  scene.time.timeScale = 0;
  Frames(scene, 30);
  scene.time.timeScale = 2;
  Frames(scene, 15);
  EXPECT_EQ(scene.time.frame, 75u);
  // In frames of game time: 30 * 1 + 30 * 0 + 15 * 2 = 60, which makes one second. Real time
  // counts all 75 frames, 75 / 60 = 1.25 seconds, whatever the scale.
  EXPECT_NEAR(scene.time.time, 1.0, 1e-5);
  EXPECT_NEAR(scene.time.realTime, 1.25, 1e-5);
  // These hold the last frame's values: the scaled step is doubled and the unscaled one is not.
  EXPECT_FLOAT_EQ(scene.time.deltaTime, 2 * testkit::kDt);
  EXPECT_FLOAT_EQ(scene.time.unscaledDeltaTime, testkit::kDt);
}

TEST(SceneWalk, MakingObjectsDuringTheWalkIsSafeAndVisitsEachLiveObjectOnce) {
  Scene scene;
  scene.Begin();
  std::set<uint32_t> before;
  for (int i = 0; i < 8; ++i) before.insert(scene.CreateObject("Thing").Id().index);
  GameObject& gone = scene.CreateObject("Gone");
  scene.Destroy(&gone);
  scene.CreateTemplate("Template");
  // A multiset keeps repeated visits, so an object visited twice shows a count of 2 where a plain
  // set would hide it.
  std::multiset<uint32_t> visited;
  scene.ForEachObject([&](GameObject& o) {
    visited.insert(o.Id().index);
    // Each visit makes 40 objects. The growing list must not upset the walk, and a walk that also
    // went on to visit what it had just made would never end.
    for (int i = 0; i < 40; ++i) scene.CreateObject("Spawned");  // grows the object list
  });
  for (uint32_t index : before) EXPECT_EQ(visited.count(index), 1u) << index;
  // No frame has ended since the object was destroyed, so its memory is still there, and the walk
  // has to skip it by its mark.
  EXPECT_EQ(visited.count(gone.Id().index), 0u);
}

}  // namespace
}  // namespace tp
