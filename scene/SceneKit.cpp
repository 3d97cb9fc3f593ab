#include "scene/SceneKit.h"

#include "menus/CopyLinkRow.h"

namespace tp::scenekit {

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
  rt.pivot = {0.5f, 0.5f};
  rt.anchoredPosition = pos;
  rt.sizeDelta = size;
  return o;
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

Text& Label(GameObject& o, std::string_view text, float size, Color color, TextAlign align) {
  auto& t = o.AddComponent<Text>();
  t.text = text;
  t.fontSize = size;
  t.color = color;
  t.align = align;
  return t;
}

GameObject& RoundButton(Scene& s, std::string_view name, GameObject* canvas, Vec2 anchor, Vec2 pos,
                        SpriteId face, SpriteId icon, std::string_view handler,
                        Callback<void()> onClick) {
  GameObject& b = Ui(s, name, canvas, anchor, pos, {150, 150});
  auto& img = b.AddComponent<Image>();
  img.sprite = face;
  img.color = Color::Rgb(0x6a4fe0);
  auto& button = b.AddComponent<Button>();
  button.handler = handler;
  button.onClick = std::move(onClick);
  GameObject& i = Ui(s, "Icon", &b, {0.5f, 0.5f}, {0, 0}, {92, 92});
  auto& iconImg = i.AddComponent<Image>();
  iconImg.sprite = icon;
  iconImg.raycastTarget = false;
  return b;
}

GameObject& TextButton(Scene& s, std::string_view name, GameObject* parent, Vec2 pos, Vec2 size,
                       Color color, std::string_view label, std::string_view handler,
                       Callback<void()> onClick) {
  GameObject& b = Ui(s, name, parent, {0.5f, 0.5f}, pos, size);
  auto& img = b.AddComponent<Image>();
  img.sprite = s.sprites().Find("panel");
  img.color = color;
  auto& button = b.AddComponent<Button>();
  button.handler = handler;
  button.onClick = std::move(onClick);
  GameObject& text = Ui(s, "Label", &b, {0.5f, 0.5f}, {0, 0}, {size.x - 40, size.y - 30});
  Label(text, label, size.y * 0.36f, Color::Rgb(0xffffff));
  return b;
}

void BuildCopyLinkRow(Scene& s, GameObject& row, std::string_view handler, Color color) {
  const Vec2 size = row.GetComponent<RectTransform>()->sizeDelta;
  auto& copy = row.AddComponent<CopyLinkRow>();
  const ObjectRef rowRef = row.Ref();
  copy.button = TextButton(s, std::string(handler) + "Button", &row, {0, 0}, size, color,
                           "Copy replay link", handler, [rowRef] {
                             if (auto* r = rowRef.Get<CopyLinkRow>()) r->Copy();
                           })
                    .Ref();
  GameObject& notice =
      Ui(s, std::string(handler) + "Notice", &row, {0.5f, 0.5f}, {0, 0}, {size.x + 160, size.y});
  Label(notice, "", 40, Color::Rgb(0xffd66b));
  notice.SetActive(false);
  copy.notice = notice.Ref();
}

}  // namespace tp::scenekit
