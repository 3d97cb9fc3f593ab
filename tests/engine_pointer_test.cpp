// Engine tests of pointer input: which object takes a press, where drags and releases go,
// and how screen pixels map to the world through the camera.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "tests/engine_support.h"

namespace tp {
namespace {

using testkit::Frames;
using testkit::Hooks;

// A receiver that logs "name:down", "name:drag" and "name:up".
Hooks& Receiver(GameObject& o, std::vector<std::string>& log) {
  // The handlers keep a reference to the log and read the object's name when they are called, so
  // the log must still exist whenever the scene delivers an event. The Hooks come back by
  // reference so a caller can replace one handler or disable the receiver afterwards.
  Hooks& h = o.AddComponent<Hooks>();
  h.receiver = true;
  h.down = [&log](Hooks& self, const PointerEvent&) {
    log.push_back(self.gameObject().name() + ":down");
  };
  h.drag = [&log](Hooks& self, const PointerEvent&) {
    log.push_back(self.gameObject().name() + ":drag");
  };
  h.up = [&log](Hooks& self, const PointerEvent&) {
    log.push_back(self.gameObject().name() + ":up");
  };
  return h;
}

// The 2 x 2 collider reaches one unit to each side of its position. The z value only decides which
// of several overlapping boxes is nearer: the table below expects the lower z to win.
GameObject& Box(Scene& scene, std::string name, float z, Vec2 at = {0, 0}) {
  GameObject& o = scene.CreateObject(std::move(name));
  o.localPosition = {at.x, at.y, z};
  o.AddComponent<BoxCollider2D>().size = {2, 2};
  return o;
}

// A UI rect of 400 x 400 canvas units at the screen centre.
GameObject& UiRect(Scene& scene, std::string name, GameObject* parent = nullptr) {
  GameObject& o = scene.CreateObject(std::move(name), parent);
  o.AddComponent<RectTransform>().sizeDelta = {400, 400};
  return o;
}

TEST(PointerRouting, TheTopmostReceiverTakesThePress) {
  struct Case {
    const char* label;
    std::function<void(Scene&, std::vector<std::string>&)> build;
    std::string taker;  // empty: nobody
  };
  using Log = std::vector<std::string>;
  const std::vector<Case> cases = {
      {"a collider with a receiver", [](Scene& s, Log& l) { Receiver(Box(s, "Box", 0), l); },
       "Box"},
      {"UI over a collider",
       [](Scene& s, Log& l) {
         // At z -5 this box is nearer than the other boxes in the table, so the case shows that
         // world depth does not let a collider beat the interface.
         Receiver(Box(s, "Box", -5), l);
         GameObject& r = UiRect(s, "Button");
         r.AddComponent<Image>();
         Receiver(r, l);
       },
       "Button"},
      {"a raycast image without a handler swallows the press",
       [](Scene& s, Log& l) {
         Receiver(Box(s, "Box", -5), l);
         // The image has no receiver on itself or above it. The press must end here with no target
         // instead of falling through to the box behind.
         UiRect(s, "Blocker").AddComponent<Image>();
       },
       ""},
      {"a raycast text without a handler swallows the press",
       [](Scene& s, Log& l) {
         Receiver(Box(s, "Box", -5), l);
         // The flag is set explicitly, so the case does not depend on what a Text starts with; the
         // Image cases do rely on their starting value.
         UiRect(s, "Caption").AddComponent<Text>().raycastTarget = true;
       },
       ""},
      {"an image that is not a raycast target lets it through",
       [](Scene& s, Log& l) {
         Receiver(Box(s, "Box", 0), l);
         UiRect(s, "Glass").AddComponent<Image>().raycastTarget = false;
       },
       "Box"},
      {"a hidden panel lets it through",
       [](Scene& s, Log& l) {
         Receiver(Box(s, "Box", 0), l);
         GameObject& panel = UiRect(s, "Panel");
         panel.AddComponent<Image>();
         // The button itself stays active and keeps both image and receiver. Only its parent is
         // hidden below, so the case fails if the search looks at the object's own flag alone.
         GameObject& b = UiRect(s, "Button", &panel);
         b.AddComponent<Image>();
         Receiver(b, l);
         panel.SetActive(false);
       },
       "Box"},
      {"a disabled image lets it through",
       [](Scene& s, Log& l) {
         Receiver(Box(s, "Box", 0), l);
         UiRect(s, "Glass").AddComponent<Image>().enabled = false;
       },
       "Box"},
      {"an image inside a receiving parent routes to the parent",
       [](Scene& s, Log& l) {
         GameObject& card = UiRect(s, "Card");
         Receiver(card, l);
         // The card has a receiver but no graphic, and the icon has a graphic but no receiver. The
         // hit is found on the icon and then handed up to the parent.
         UiRect(s, "Icon", &card).AddComponent<Image>();
       },
       "Card"},
      {"the later of two overlapping UI siblings is on top",
       [](Scene& s, Log& l) {
         GameObject& panel = UiRect(s, "Panel");
         // Both buttons fill the same rect, so only their order under the panel separates them:
         // the child made last is on top.
         for (const char* n : {"Under", "Over"}) {
           GameObject& b = UiRect(s, n, &panel);
           b.AddComponent<Image>();
           Receiver(b, l);
         }
       },
       "Over"},
      {"UI outside its rect does not take it",
       [](Scene& s, Log& l) {
         Receiver(Box(s, "Box", 0), l);
         GameObject& r = UiRect(s, "Corner");
         // A 400-unit rect moved by (400, 700) covers 200 to 600 across and 500 to 900 up from the
         // centre, so the centre press misses it and reaches the box.
         r.GetComponent<RectTransform>()->anchoredPosition = {400, 700};
         r.AddComponent<Image>();
         Receiver(r, l);
       },
       "Box"},
      {"the nearer collider wins when made first",
       [](Scene& s, Log& l) {
         // This case and the next make the same two boxes in opposite orders. Together they show
         // that depth decides and creation order does not.
         Receiver(Box(s, "Near", -1), l);
         Receiver(Box(s, "Far", 1), l);
       },
       "Near"},
      {"the nearer collider wins when made last",
       [](Scene& s, Log& l) {
         Receiver(Box(s, "Far", 1), l);
         Receiver(Box(s, "Near", -1), l);
       },
       "Near"},
      {"a nearer collider without a receiver is not a target",
       [](Scene& s, Log& l) {
         // The box in front has a collider but nothing that receives, so the search must go on to
         // the next collider behind it.
         Box(s, "Glass", -3);
         Receiver(Box(s, "Back", 2), l);
       },
       "Back"},
      {"a collider's receiving parent takes it",
       [](Scene& s, Log& l) {
         GameObject& parent = s.CreateObject("Parent");
         Receiver(parent, l);
         GameObject& child = s.CreateObject("Child", &parent);
         child.AddComponent<CircleCollider2D>().radius = 1;
       },
       "Parent"},
      {"a disabled receiver is not a target",
       [](Scene& s, Log& l) { Receiver(Box(s, "Box", 0), l).enabled = false; }, ""},
      {"a disabled collider is not a target",
       [](Scene& s, Log& l) {
         GameObject& b = Box(s, "Box", 0);
         Receiver(b, l);
         // The receiver stays enabled here; with its only collider off there is nothing left for
         // the press to hit.
         b.GetComponent<BoxCollider2D>()->enabled = false;
       },
       ""},
      {"a hidden collider is not a target",
       [](Scene& s, Log& l) {
         GameObject& b = Box(s, "Box", 0);
         Receiver(b, l);
         b.SetActive(false);
       },
       ""},
      {"a collider elsewhere is not hit",
       [](Scene& s, Log& l) {
         // Centred at (3, 3) the box covers 2 to 4 on both axes, while the screen centre shows
         // world (0, 0).
         Receiver(Box(s, "Box", 0, {3, 3}), l);
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Scene scene;
    std::vector<std::string> log;
    c.build(scene, log);
    const Vec2 centre{540, 960};
    // The target is asked for before the press is sent, so both paths are checked: the plain query
    // and the real delivery. The query must not call handlers, or the exact log comparison below
    // would fail.
    GameObject* target = scene.PointerTargetAt(centre);
    EXPECT_EQ(target ? target->name() : "", c.taker);
    scene.PointerDown(centre);
    Frames(scene, 1);
    if (c.taker.empty())
      EXPECT_TRUE(log.empty());
    else
      EXPECT_EQ(log, std::vector<std::string>{c.taker + ":down"});
  }
}

TEST(PointerRouting, DragAndReleaseGoToTheObjectThatTookThePress) {
  Scene scene;
  std::vector<std::string> log;
  std::vector<Vec2> dragPositions;
  // A covers x from -3 to -1 and B from 1 to 3, so the point between them at x 0 lies on neither
  // box.
  GameObject& a = Box(scene, "A", 0, {-2, 0});
  GameObject& b = Box(scene, "B", 0, {2, 0});
  // Only A's drag handler is replaced, to record positions as well; its down and up handlers still
  // come from Receiver.
  Receiver(a, log).drag = [&](Hooks&, const PointerEvent& e) {
    log.push_back("A:drag");
    dragPositions.push_back(e.screenPosition);
  };
  Receiver(b, log);
  const Vec2 overA = testkit::ScreenOf(scene, {-2, 0});
  const Vec2 overB = testkit::ScreenOf(scene, {2, 0});
  const Vec2 between = testkit::ScreenOf(scene, {0, 0});

  scene.PointerMove(overB);  // moving before any press goes nowhere
  scene.PointerUp(overB);
  Frames(scene, 1);
  EXPECT_TRUE(log.empty());

  scene.PointerDown(overA);
  Frames(scene, 1);
  // Two moves are sent within one frame and both must arrive, in order and with their own
  // positions. Merging them into the last one would lose the entry for the point between the
  // boxes.
  scene.PointerMove(between);
  scene.PointerMove(overB);
  Frames(scene, 1);
  // The pointer is over B by now, yet the release belongs to A because A took the press.
  scene.PointerUp(overB);
  Frames(scene, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"A:down", "A:drag", "A:drag", "A:up"}));
  EXPECT_EQ(dragPositions, (std::vector<Vec2>{between, overB}));

  // After the release, moves go nowhere; the next press picks its own target.
  log.clear();
  // All four events go into a single frame. The first move has no press behind it and leaves no
  // entry, then B takes the press and keeps the drag and the release although both happen over A.
  scene.PointerMove(overA);
  scene.PointerDown(overB);
  scene.PointerMove(overA);
  scene.PointerUp(overA);
  Frames(scene, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"B:down", "B:drag", "B:up"}));

  // A pressed object destroyed mid-drag gets nothing more, and nobody else does either.
  log.clear();
  scene.PointerDown(overA);
  Frames(scene, 1);
  // The frame before this has already delivered the press. Destroying A now leaves a pressed
  // pointer without an owner, and B, which lies under the later events, must not inherit it. The
  // reference a is not used after the next frame.
  scene.Destroy(&a);
  scene.PointerMove(overB);
  scene.PointerUp(overB);
  Frames(scene, 1);
  EXPECT_EQ(log, std::vector<std::string>{"A:down"});
}

TEST(PointerRouting, ScreenPixelsMapToTheWorldThroughTheOrthographicCamera) {
  struct Case {
    Vec2 cameraAt;
    float orthographicSize;
    int width, height;
  };
  const std::vector<Case> cases = {{{0, 0}, 6, 1080, 1920},
                                   {{1.5f, -2}, 6, 1080, 1920},
                                   {{0, 0}, 4, 720, 1600},
                                   {{-3, 5}, 10, 1200, 1200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " size " +
                 std::to_string(c.orthographicSize));
    Scene scene;
    scene.screen.width = c.width;
    scene.screen.height = c.height;
    scene.camera.position = c.cameraAt;
    scene.camera.orthographicSize = c.orthographicSize;
    Frames(scene, 1);  // the frame hands the screen size to the camera
    const float halfH = c.orthographicSize;
    // The orthographic size is half the view's height, and the width follows from the aspect
    // ratio: size 6 at 1080 x 1920 gives 6 * 1080 / 1920 = 3.375 units to each side.
    const float halfW = halfH * static_cast<float>(c.width) / static_cast<float>(c.height);
    // The screen's corners are the edges of the view, origin bottom left, y up.
    const Vec3 lowLeft = scene.camera.ScreenToWorldPoint({0, 0, 0});
    const Vec3 topRight = scene.camera.ScreenToWorldPoint(
        {static_cast<float>(c.width), static_cast<float>(c.height), 0});
    EXPECT_NEAR(lowLeft.x, c.cameraAt.x - halfW, 1e-4);
    EXPECT_NEAR(lowLeft.y, c.cameraAt.y - halfH, 1e-4);
    EXPECT_NEAR(topRight.x, c.cameraAt.x + halfW, 1e-4);
    EXPECT_NEAR(topRight.y, c.cameraAt.y + halfH, 1e-4);
    // The offset of (1.25, -2.5) stays inside the view in each case; the tightest one, size 4 at
    // 720 x 1600, still shows 1.8 units to the side and 4 down.
    const Vec3 world{c.cameraAt.x + 1.25f, c.cameraAt.y - 2.5f, 0};
    const Vec3 back = scene.camera.ScreenToWorldPoint(scene.camera.WorldToScreenPoint(world));
    EXPECT_NEAR(back.x, world.x, 1e-4);
    EXPECT_NEAR(back.y, world.y, 1e-4);

    // A press lands on the collider under it: pixel worked out by hand from the view.
    std::vector<std::string> log;
    GameObject& target = scene.CreateObject("Target");
    target.localPosition = world;
    target.AddComponent<CircleCollider2D>().radius = 0.3f;
    Receiver(target, log);
    // Pixels per world unit. In the first case 1920 / 12 = 160, so the target at (1.25, -2.5)
    // lands on pixel (1.25 * 160 + 540, -2.5 * 160 + 960) = (740, 560).
    const float ppu = static_cast<float>(c.height) / (2 * c.orthographicSize);
    const Vec2 pixel{(world.x - c.cameraAt.x) * ppu + static_cast<float>(c.width) / 2,
                     (world.y - c.cameraAt.y) * ppu + static_cast<float>(c.height) / 2};
    EXPECT_EQ(scene.PointerTargetAt(pixel), &target);
    // Half a unit to the right is beyond the circle's radius of 0.3, so this pixel must find
    // nothing; a wrong scale would show up here.
    EXPECT_EQ(scene.PointerTargetAt({pixel.x + 0.5f * ppu, pixel.y}), nullptr);
    scene.PointerDown(pixel);
    Frames(scene, 1);
    EXPECT_EQ(log, std::vector<std::string>{"Target:down"});
  }
}

TEST(UiButton, ClicksOnAPressAndAReleaseInsideWhileInteractable) {
  struct Case {
    const char* label;
    bool releaseInside;
    bool interactable;
    bool clicked;
  };
  const std::vector<Case> cases = {
      {"press and release inside", true, true, true},
      {"released outside", false, true, false},
      {"not interactable", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Scene scene;
    int clicks = 0;
    GameObject& o = UiRect(scene, "Play");
    o.AddComponent<Image>();
    // No Hooks are added: the Button has to take the press by itself, with the Image giving it an
    // area to hit.
    Button& button = o.AddComponent<Button>();
    button.interactable = c.interactable;
    button.onClick = [&] {
      ++clicks;
      scene.Destroy(&o);  // a button may go away in its own click
    };
    const Vec2 centre{540, 960};
    scene.PointerDown(centre);
    Frames(scene, 1);
    // Read between press and release, while the button still exists. A button that is not
    // interactable must not even enter the pressed state.
    EXPECT_EQ(button.Pressed(), c.interactable);
    scene.PointerUp(c.releaseInside ? centre : Vec2{10, 10});
    Frames(scene, 1);
    EXPECT_EQ(clicks, c.clicked ? 1 : 0);
    // The object disappears only through its own click handler, so finding it gone confirms the
    // click a second way. The button reference must not be used from here on in the clicked case.
    EXPECT_EQ(scene.Find("Play") == nullptr, c.clicked);
  }
}

}  // namespace
}  // namespace tp
