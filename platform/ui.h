// The user interface: rect transforms on a 1080 x 1920 reference canvas (the play view of
// ScreenInfo, whatever the screen around it), texts, images and buttons. A UI object is one
// that carries a RectTransform; it is drawn over the world in hierarchy order and takes
// presses before any collider. An image or text that is a raycast target swallows presses
// even without a handler, so a shown panel blocks what it covers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/callback.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace tp {

class RectTransform : public ComponentOf<RectTransform> {
 public:
  // The rect a UI rect is anchored in: its parent's (a root's: the whole screen), or one of
  // the screen's own (ScreenInfo), whatever the parent's rect: the whole screen, its safe
  // area, or the 9:16 play view that the canvas units are measured on.
  enum class Frame : uint8_t { Parent, Screen, Safe, Play };
  // Edges of a rect's image pushed out to the screen's edges (bits, or-ed): a shade that
  // covers the whole screen, a band that runs on under a notch. Only what the image covers
  // and the presses it takes grow; the rect and its children stay where they are laid out.
  enum Bleed : uint8_t {
    kBleedNone = 0,
    kBleedLeft = 1,
    kBleedRight = 2,
    kBleedTop = 4,
    kBleedBottom = 8,
    kBleedAll = 15
  };

  Vec2 anchor{0.5f, 0.5f};   // point of the frame's rect, 0..1 each way
  Vec2 pivot{0.5f, 0.5f};    // point of this rect placed at the anchored position
  Vec2 anchoredPosition{};   // canvas units from the anchor
  Vec2 sizeDelta{100, 100};  // canvas units
  Frame frame = Frame::Parent;
  uint8_t bleed = kBleedNone;
  // This rect on screen, after the object's and its parents' local scale.
  Rect ScreenRect() const;
  // The same, given the parent's rect and lossy scale already known (a walk down the tree).
  Rect ScreenRectIn(const Rect& parent, Vec2 parentScale) const;
  // What the rect's image covers and takes presses on: the rect with its bleeding edges
  // pushed out to the screen's.
  Rect BledRect(const Rect& rect) const;
};

class Text : public ComponentOf<Text> {
 public:
  std::string text;
  float fontSize = 60;  // canvas units
  Color color{};
  TextAlign align = TextAlign::Center;
  bool raycastTarget = false;
};

class Image : public ComponentOf<Image> {
 public:
  SpriteId sprite = kNoSprite;
  Color color{};
  float fillAmount = 1;  // horizontal fill from the left
  bool raycastTarget = true;
};

// A control bound to a named handler of the game; clicked by a press and a release on it.
class Button : public ComponentOf<Button> {
 public:
  std::string handler;  // the bound operation's name, for scripts and logs
  Callback<void()> onClick;
  bool interactable = true;
  bool ReceivesPointer() const override { return true; }
  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  bool Pressed() const { return pressed_; }

 private:
  bool pressed_ = false;
};

// A column of controls on a panel that closes up around a hidden one: the items under it
// move up into its place, and the panel (the object carrying this) shrinks by as much about
// its centre, its other children moving with its edges half that way, so the margins stay.
// The places are those the items stand at when the stack is first arranged, every item
// counted; whoever shows or hides an item arranges its stack (ArrangeAround).
class StackLayout : public ComponentOf<StackLayout> {
 public:
  std::vector<ObjectRef> items;  // top to bottom

  void Arrange();
  // Arranges the stack the object is an item of, if it is one.
  static void ArrangeAround(const GameObject& item);

 private:
  struct Placed {
    ObjectRef object;
    float y = 0;
  };
  bool recorded_ = false;
  float height_ = 0;
  std::vector<float> itemY_, itemTop_, itemBottom_;
  std::vector<Placed> others_;
};

// Makes every button of the object and its children take presses, or ignore them.
void SetButtonsInteractable(GameObject& root, bool interactable);

// Whether an object and all its parents are shown and it is a UI object with a rect.
bool IsShownUi(const GameObject& object);

// Every shown button (only those bound to `handler` when one is given), in creation order,
// with its rect on screen and whether a press at its centre reaches it (nothing shown over it
// takes the press first): what a script can tap, and what must be on the screen and take its
// press whatever the screen's shape.
struct ShownControl {
  Button* button = nullptr;
  Rect rect;
  bool pressable = false;
};
std::vector<ShownControl> ShownControls(const Scene& scene, std::string_view handler = {});

// The alpha of what the object shows (its sprite renderer, image or text), which clips and
// fade tweens animate; 1 when it shows none of these.
float AlphaOf(const GameObject& object);
void SetAlphaOf(GameObject& object, float alpha);

}  // namespace tp
