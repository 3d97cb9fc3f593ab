// Rect transforms and buttons.
#include "platform/ui.h"

#include <algorithm>

namespace tp {

// Places UI rects on the screen, turns presses into button clicks, reads and sets alpha, and
// closes up columns around hidden items. ScreenRect walks up through the parents for their rects
// and scale and leaves the arithmetic to ScreenRectIn; a parent without a RectTransform counts as
// the whole screen at scale 1. The parent's scale is needed in every frame, its rect only in
// Frame::Parent. Button tests a release against the rect widened by BledRect, while ShownControls
// reports the plain one. StackLayout records its places on the first Arrange and works from that
// record afterwards.
Rect RectTransform::ScreenRect() const {
  const GameObject& o = gameObject();
  const Scene& s = o.scene();
  Rect parent = s.WholeScreen();
  Vec2 parentScale{1, 1};
  if (const GameObject* p = o.Parent()) {
    if (auto* prt = p->GetComponent<RectTransform>()) {
      if (frame == Frame::Parent) parent = prt->ScreenRect();  // else the frame's, not needed
      const Vec3 ls = p->LossyScale();
      parentScale = {ls.x, ls.y};
    }
  }
  return ScreenRectIn(parent, parentScale);
}

// The size takes the object's own full scale but the offset only its parent's, so scaling an
// object grows it about its pivot without moving it. With k = 0.5, scales of 1, a parent of 540 x
// 960 at the origin, anchor and pivot at 0.5, size 200 x 100 and position (0, 100), the pivot
// lands at (270, 530) and the rect is {220, 505, 100, 50}.
Rect RectTransform::ScreenRectIn(const Rect& parentRect, Vec2 parentScale) const {
  const GameObject& o = gameObject();
  const Scene& s = o.scene();
  const Rect parent = frame == Frame::Screen ? s.WholeScreen()
                      : frame == Frame::Safe ? s.SafeRect()
                      : frame == Frame::Play ? s.PlayRect()
                                             : parentRect;
  const float k = s.CanvasScale();
  const Vec3 ls = o.LossyScale();
  const float w = sizeDelta.x * k * ls.x;
  const float h = sizeDelta.y * k * ls.y;
  const float px = parent.x + anchor.x * parent.w + anchoredPosition.x * k * parentScale.x;
  const float py = parent.y + anchor.y * parent.h + anchoredPosition.y * k * parentScale.y;
  return {px - pivot.x * w, py - pivot.y * h, w, h};
}

// Taking min and max means an edge already beyond the screen is not pulled back in. On a screen
// starting at y = 0, a band at y = 40 of height 100 that bleeds at the bottom becomes y = 0,
// height 140.
Rect RectTransform::BledRect(const Rect& r) const {
  if (bleed == kBleedNone) return r;
  const Rect screen = gameObject().scene().WholeScreen();
  float x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
  if (bleed & kBleedLeft) x0 = std::min(x0, screen.x);
  if (bleed & kBleedRight) x1 = std::max(x1, screen.x + screen.w);
  if (bleed & kBleedBottom) y0 = std::min(y0, screen.y);
  if (bleed & kBleedTop) y1 = std::max(y1, screen.y + screen.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

void Button::OnPointerDown(const PointerEvent&) {
  // A press that starts while the button is not interactable can't become a click, even if it is
  // enabled before the release.
  pressed_ = interactable;
}

void Button::OnPointerUp(const PointerEvent& e) {
  const bool wasPressed = pressed_;
  // Cleared before the early returns, so no outcome leaves the button pressed.
  pressed_ = false;
  if (!wasPressed || !interactable || !onClick) return;
  auto* rt = gameObject().GetComponent<RectTransform>();
  // Letting go outside the rect cancels the click; a button without a RectTransform has no such
  // test.
  if (rt && !rt->BledRect(rt->ScreenRect()).Contains(e.screenPosition)) return;
  auto click = onClick;  // the handler may destroy this button
  click();
}

// The first component found decides, whereas SetAlphaOf writes to all of them, so an image and a
// text on one object fade together.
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

void StackLayout::Arrange() {
  auto* panel = gameObject().GetComponent<RectTransform>();
  if (!panel) return;
  auto rectOf = [](const ObjectRef& r) {
    GameObject* o = r.Get();
    return o ? o->GetComponent<RectTransform>() : nullptr;
  };
  // Has to come before anything is moved: later calls start from these places, so repeated
  // arranging doesn't drift.
  if (!recorded_) {
    recorded_ = true;
    height_ = panel->sizeDelta.y;
    for (const ObjectRef& item : items) {
      const RectTransform* rt = rectOf(item);
      // Top and bottom edges, as the place an item gives up runs from edge to edge.
      const float y = rt ? rt->anchoredPosition.y : 0.f;
      const float h = rt ? rt->sizeDelta.y : 0.f;
      // An item without a rect still gets entries, which keeps the three lists in step with items.
      itemY_.push_back(y);
      itemTop_.push_back(y + h * (1 - (rt ? rt->pivot.y : 0.5f)));
      itemBottom_.push_back(y - h * (rt ? rt->pivot.y : 0.5f));
    }
    for (ObjectId id : gameObject().Children()) {
      GameObject* child = scene().Get(id);
      const auto* rt = child ? child->GetComponent<RectTransform>() : nullptr;
      // Items are left out here, or the loop over others_ would overwrite their new places.
      if (rt && std::find(items.begin(), items.end(), child->Ref()) == items.end())
        others_.push_back({child->Ref(), rt->anchoredPosition.y});
    }
  }
  // A hidden item gives up the space from its top edge to the next item's, so the next one
  // stands under the item above it as the hidden one did; the last one gives up the space
  // from the bottom edge above it to its own. Everything under it rises by that much.
  const size_t n = std::min(items.size(), itemY_.size());
  float risen = 0;
  std::vector<float> y(n);
  for (size_t i = 0; i < n; ++i) {
    y[i] = itemY_[i] + risen;
    const GameObject* o = items[i].Get();
    // Asks for the item's own flag, so hiding the whole panel doesn't count its items as hidden.
    if (o && !o->activeSelf())
      risen += i + 1 < n ? itemTop_[i] - itemTop_[i + 1]
                         : (i > 0 ? itemBottom_[i - 1] - itemBottom_[i] : 0.f);
  }
  // Three items 100 high at y = 120, 0 and -120 on a panel 400 high: hiding the middle one gives
  // risen = 50 - (-70) = 120 and half = 60. The outer two end at 60 and -60 and the panel at 280,
  // with the margins still 30.
  const float half = risen * 0.5f;
  for (size_t i = 0; i < n; ++i)
    if (RectTransform* rt = rectOf(items[i])) rt->anchoredPosition.y = y[i] - half;
  for (const Placed& other : others_)
    if (RectTransform* rt = rectOf(other.object)) rt->anchoredPosition.y = other.y - half;
  panel->sizeDelta.y = height_ - risen;
}

void StackLayout::ArrangeAround(const GameObject& item) {
  GameObject* parent = item.Parent();
  auto* stack = parent ? parent->GetComponent<StackLayout>() : nullptr;
  // Sitting on the stack's panel is not enough: a child that isn't listed in items triggers
  // nothing.
  if (stack &&
      std::find(stack->items.begin(), stack->items.end(), item.Ref()) != stack->items.end())
    stack->Arrange();
}

std::vector<ShownControl> ShownControls(const Scene& scene, std::string_view handler) {
  std::vector<ShownControl> out;
  scene.ForEachObject([&](GameObject& o) {
    // Also guarantees the RectTransform that is used unchecked below.
    if (!IsShownUi(o)) return;
    auto* b = o.GetComponent<Button>();
    if (!b || !b->enabled || (!handler.empty() && b->handler != handler)) return;
    const Rect r = o.GetComponent<RectTransform>()->ScreenRect();
    out.push_back({b, r, scene.PointerTargetAt(r.Center()) == &o});
  });
  return out;
}

}  // namespace tp
