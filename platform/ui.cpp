// Rect transforms and buttons.
#include "platform/ui.h"

namespace tp {

Rect RectTransform::ScreenRect() const {
  const GameObject& o = gameObject();
  const Scene& s = o.scene();
  Rect parent{0, 0, static_cast<float>(s.screen.width), static_cast<float>(s.screen.height)};
  Vec2 parentScale{1, 1};
  if (const GameObject* p = o.Parent()) {
    if (auto* prt = p->GetComponent<RectTransform>()) {
      parent = prt->ScreenRect();
      const Vec3 ls = p->LossyScale();
      parentScale = {ls.x, ls.y};
    }
  }
  return ScreenRectIn(parent, parentScale);
}

Rect RectTransform::ScreenRectIn(const Rect& parent, Vec2 parentScale) const {
  const GameObject& o = gameObject();
  const float k = o.scene().CanvasScale();
  const Vec3 ls = o.LossyScale();
  const float w = sizeDelta.x * k * ls.x;
  const float h = sizeDelta.y * k * ls.y;
  const float px = parent.x + anchor.x * parent.w + anchoredPosition.x * k * parentScale.x;
  const float py = parent.y + anchor.y * parent.h + anchoredPosition.y * k * parentScale.y;
  return {px - pivot.x * w, py - pivot.y * h, w, h};
}

void Button::OnPointerDown(const PointerEvent&) {
  pressed_ = interactable;
}

void Button::OnPointerUp(const PointerEvent& e) {
  const bool wasPressed = pressed_;
  pressed_ = false;
  if (!wasPressed || !interactable || !onClick) return;
  auto* rt = gameObject().GetComponent<RectTransform>();
  if (rt && !rt->ScreenRect().Contains(e.screenPosition)) return;
  auto click = onClick;  // the handler may destroy this button
  click();
}

float AlphaOf(const GameObject& o) {
  if (auto* s = o.GetComponent<SpriteRenderer>()) return s->color.a;
  if (auto* i = o.GetComponent<Image>()) return i->color.a;
  if (auto* t = o.GetComponent<Text>()) return t->color.a;
  return 1;
}

void SetAlphaOf(GameObject& o, float a) {
  if (auto* s = o.GetComponent<SpriteRenderer>()) s->color.a = a;
  if (auto* i = o.GetComponent<Image>()) i->color.a = a;
  if (auto* t = o.GetComponent<Text>()) t->color.a = a;
}

void SetButtonsInteractable(GameObject& root, bool interactable) {
  if (auto* b = root.GetComponent<Button>()) b->interactable = interactable;
  for (ObjectId id : root.Children())
    if (GameObject* child = root.scene().Get(id)) SetButtonsInteractable(*child, interactable);
}

bool IsShownUi(const GameObject& object) {
  return object.activeInHierarchy() && object.GetComponent<RectTransform>() != nullptr;
}

}  // namespace tp
