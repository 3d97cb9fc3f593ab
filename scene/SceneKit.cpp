/*
 * Makes the scene's sprites, rects, texts, panels and buttons, so that the builders of each area
 * only list rows and handlers. The UI makers go through Ui, which creates the object and lays it
 * out, and then add an image, a text or a button to it. Overloads that take loose values pack them
 * into a row or unpack one, so each kind of object is put together in one place. A parent has to
 * exist before what it holds, and no state is kept here between calls.
 */
#include "scene/SceneKit.h"

#include "menus/CopyLinkRow.h"
#include "platform/clip.h"
#include "scene/Clips.h"

namespace tp::scenekit {

void Wire(ObjectRef& to, const GameObject& object) {
  to = object.Ref();
}

// Takes what the source refers to at this moment; a source filled later does not reach the target,
// so the area that fills it has to be built first.
void Wire(ObjectRef& to, const ObjectRef& from) {
  to = from;
}

// A world object rather than a UI one: it gets a plain local position and a sorting order, and no
// RectTransform.
GameObject& Sprite(Scene& s, std::string_view name, SpriteId sprite, Vec3 at, int order,
                   GameObject* parent, Color color) {
  GameObject& o = s.CreateObject(std::string(name), parent);
  o.localPosition = at;
  auto& r = o.AddComponent<SpriteRenderer>();
  r.sprite = sprite;
  r.sortingOrder = order;
  r.color = color;
  return o;
}

GameObject& Ui(Scene& s, std::string_view name, GameObject* parent, Vec2 anchor, Vec2 pos,
               Vec2 size, bool isTemplate) {
  GameObject& o = isTemplate ? s.CreateTemplate(std::string(name), parent)
                             : s.CreateObject(std::string(name), parent);
  auto& rt = o.AddComponent<RectTransform>();
  rt.anchor = anchor;
  // With the pivot in the middle, pos leads from the anchor to the rect's centre: a button at y
  // -130 and 130 high covers -195 to -65.
  rt.pivot = {0.5f, 0.5f};
  rt.anchoredPosition = pos;
  rt.sizeDelta = size;
  return o;
}

GameObject& Ui(Scene& s, GameObject* parent, const UiRow& row) {
  return Ui(s, row.name, parent, row.anchor, row.pos, row.size);
}

GameObject& Picture(Scene& s, GameObject* parent, const UiRow& row, SpriteId sprite,
                    bool raycastTarget) {
  GameObject& o = Ui(s, parent, row);
  auto& image = o.AddComponent<Image>();
  image.sprite = sprite;
  image.raycastTarget = raycastTarget;
  return o;
}

GameObject& PanelGroup(Scene& s, GameObject* parent, const UiRow& row) {
  GameObject& group = Ui(s, parent, row);
  auto& image = group.AddComponent<Image>();
  image.sprite = s.sprites().Find("panel");
  image.color = Color::Rgb(0x3a2a8c);
  // The clips are only attached here; a component on the group has to play them, as
  // SharePanelGroup does.
  group.AddComponent<Animation>().clips = MenuClips();
  return group;
}

GameObject& Shade(Scene& s, std::string_view name, GameObject* canvas, Color color) {
  GameObject& o = Ui(s, name, canvas, {0.5f, 0.5f}, {0, 0}, {1080, 1920});
  // Laid out on the play view, so that what it holds is centred there; it shades the whole
  // screen and takes every press on it.
  o.GetComponent<RectTransform>()->bleed = RectTransform::kBleedAll;
  auto& image = o.AddComponent<Image>();
  image.sprite = s.sprites().Find("shade");
  image.color = color;
  return o;
}

GameObject& Shade(Scene& s, GameObject* canvas, const ShadeRow& row) {
  return Shade(s, row.name, canvas, row.color);
}

Text& Label(GameObject& o, std::string_view text, float size, Color color, TextAlign align) {
  auto& t = o.AddComponent<Text>();
  t.text = text;
  t.fontSize = size;
  t.color = color;
  t.align = align;
  return t;
}

// Returns the object, not its Text, so a caller can wire it or hide it.
GameObject& Label(Scene& s, GameObject* parent, const LabelRow& row) {
  GameObject& o = Ui(s, parent, row.rect);
  Label(o, row.text, row.fontSize, row.color, row.align);
  return o;
}

GameObject& RoundButton(Scene& s, std::string_view name, GameObject* canvas, Vec2 anchor, Vec2 pos,
                        SpriteId face, SpriteId icon, std::string_view handler,
                        Callback<void()> onClick) {
  // The row leaves out size and iconSize, so these buttons take RoundRow's defaults, 150 and 92.
  GameObject& b = RoundButton(s, canvas, {name, anchor, pos, handler}, icon, std::move(onClick));
  // Replaces the round face set by the other overload; the violet tint stays and applies to this
  // face too.
  b.GetComponent<Image>()->sprite = face;
  return b;
}

GameObject& RoundButton(Scene& s, GameObject* parent, const RoundRow& row, SpriteId icon,
                        Callback<void()> onClick) {
  GameObject& b = Ui(s, row.name, parent, row.anchor, row.pos, {row.size, row.size});
  auto& img = b.AddComponent<Image>();
  img.sprite = s.sprites().Find("buttonRound");
  img.color = Color::Rgb(0x6a4fe0);
  auto& button = b.AddComponent<Button>();
  button.handler = row.handler;
  button.onClick = std::move(onClick);
  GameObject& i = Ui(s, "Icon", &b, kMiddle, {0, 0}, {row.iconSize, row.iconSize});
  auto& iconImg = i.AddComponent<Image>();
  iconImg.sprite = icon;
  // The icon lies over the button's own image, so it must let presses through to the button.
  iconImg.raycastTarget = false;
  return b;
}

GameObject& TextButton(Scene& s, std::string_view name, GameObject* parent, Vec2 pos, Vec2 size,
                       Color color, std::string_view label, std::string_view handler,
                       Callback<void()> onClick) {
  return TextButton(s, parent, {name, pos, size, color, label, handler}, std::move(onClick));
}

GameObject& TextButton(Scene& s, GameObject* parent, const ButtonRow& row,
                       Callback<void()> onClick) {
  // ButtonRow has no anchor: the place is always taken from the parent's middle.
  GameObject& b = Ui(s, row.name, parent, kMiddle, row.pos, row.size);
  auto& img = b.AddComponent<Image>();
  img.sprite = s.sprites().Find("panel");
  img.color = row.color;
  auto& button = b.AddComponent<Button>();
  button.handler = row.handler;
  button.onClick = std::move(onClick);
  // The label is inset by 20 at each side and 15 above and below: a 640 by 130 button holds a 600
  // by 100 label. The font follows the height alone, here 46.8, so a long label has to be given a
  // wider button.
  GameObject& text = Ui(s, "Label", &b, kMiddle, {0, 0}, {row.size.x - 40, row.size.y - 30});
  Label(text, row.label, row.size.y * 0.36f, Color::Rgb(0xffffff));
  return b;
}

void BuildCopyLinkRow(Scene& s, GameObject& row, std::string_view handler, Color color) {
  // The row must already carry a RectTransform, as one made by Ui does; its size is used for the
  // button.
  const Vec2 size = row.GetComponent<RectTransform>()->sizeDelta;
  auto& copy = row.AddComponent<CopyLinkRow>();
  const ObjectRef rowRef = row.Ref();
  copy.button = TextButton(s, std::string(handler) + "Button", &row, {0, 0}, size, color,
                           "Copy replay link", handler,
                           [rowRef] {
                             if (auto* r = rowRef.Get<CopyLinkRow>()) r->Copy();
                           })
                    .Ref();
  // Shares the button's centre and height but is 80 wider at each side, so its text may run past
  // the row. It starts empty and hidden.
  GameObject& notice =
      Ui(s, std::string(handler) + "Notice", &row, {0.5f, 0.5f}, {0, 0}, {size.x + 160, size.y});
  Label(notice, "", 40, Color::Rgb(0xffd66b));
  notice.SetActive(false);
  Wire(copy.notice, notice);
}

}  // namespace tp::scenekit
