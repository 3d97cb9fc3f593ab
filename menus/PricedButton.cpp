/*
 * Ties a button's look and press to the wallet. Attach keeps the face's colour, wraps the press
 * and registers a wallet watcher; both closures find the component again through the object's
 * reference at each call. Refresh derives the whole look from the price and the coins, so it can
 * be repeated freely.
 */
#include "menus/PricedButton.h"

#include "platform/raster.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "progress/DataManagerController.h"

namespace tp {

namespace {

constexpr Color kGrey = Color::Rgb(0x6b6a7a);
constexpr float kTowardGrey = 0.7f;
constexpr float kFadedAlpha = 0.45f;

// The label and the price's coin are faded with the face.
void FadeParts(GameObject& o, float alpha) {
  // The alpha is set, not multiplied, so repeated refreshes fade no further; paying parts return
  // to 1, whatever alpha they had before.
  for (ObjectId id : o.Children())
    if (GameObject* child = o.scene().Get(id)) {
      if (auto* t = child->GetComponent<Text>()) t->color.a = alpha;
      if (auto* img = child->GetComponent<Image>()) img->color.a = alpha;
      FadeParts(*child, alpha);
    }
}

}  // namespace

PricedButton& PricedButton::Attach(GameObject& button, int price, ObjectRef dataManager) {
  auto& priced = button.AddComponent<PricedButton>();
  priced.price = price;
  priced.dataManager = dataManager;
  if (const auto* img = button.GetComponent<Image>()) priced.color = img->color;
  const ObjectRef self = button.Ref();
  // The old handler is moved into the new one and still runs after a shake, so it must check the
  // wallet itself.
  if (auto* b = button.GetComponent<Button>())
    b->onClick = [self, buy = std::move(b->onClick)] {
      if (auto* pb = self.Get<PricedButton>()) pb->ShakeIfUnaffordable();
      if (buy) buy();  // an unpaid press buys nothing there, as before
    };
  if (auto* dm = dataManager.Get<DataManagerController>())
    dm->walletWatchers.push_back([self] {
      if (auto* pb = self.Get<PricedButton>()) pb->Refresh();
    });
  priced.Refresh();
  return priced;
}

void PricedButton::Awake() {
  if (auto* rt = gameObject().GetComponent<RectTransform>()) homeX_ = rt->anchoredPosition.x;
}

bool PricedButton::Affordable() const {
  const auto* dm = dataManager.Get<DataManagerController>();
  // Coins equal to the price are enough, and without a wallet the button counts as affordable.
  return !dm || dm->GetCoinCount() >= price;
}

void PricedButton::Refresh() {
  dimmed_ = !Affordable();
  if (auto* img = gameObject().GetComponent<Image>())
    img->color =
        dimmed_ ? raster::WithAlpha(raster::Mix(color, kGrey, kTowardGrey), color.a) : color;
  FadeParts(gameObject(), dimmed_ ? kFadedAlpha : 1.f);
}

bool PricedButton::ShakeIfUnaffordable() {
  if (Affordable()) return false;
  const ObjectRef self = gameObject().Ref();
  Tweens& tweens = scene().tweens();
  // A press during a shake starts over from the resting x, so the two never run together.
  tweens.KillAll(self);
  if (auto* rt = gameObject().GetComponent<RectTransform>()) rt->anchoredPosition.x = homeX_;
  tp::Sequence& shake = tweens.NewSequence(self);
  // Five moves of 0.05 s, 0.25 s in all: about x 100 they go to 122, 78, 115, 92 and back to 100.
  for (const float dx : {22.f, -22.f, 15.f, -8.f, 0.f})
    shake.Append(Tweener::AnchorPosX(self, homeX_ + dx, 0.05f).SetEase(Ease::InOutQuad));
  return true;
}

void RefreshPricedButtons(GameObject& root) {
  if (auto* b = root.GetComponent<PricedButton>()) b->Refresh();
  for (ObjectId id : root.Children())
    if (GameObject* child = root.scene().Get(id)) RefreshPricedButtons(*child);
}

}  // namespace tp
