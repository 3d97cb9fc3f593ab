/*
 * Moves a set of coins from the world's origin to a UI rect and hides them together. CoinIdle lays
 * the coins out, and StartCoinFlight gives each the target from GerUiXY. A coin's own tween
 * sequence then calls Beep on arrival, and its end can lead back through OnSecComplete to
 * OnComplete for the whole set.
 */
#include "effects/CoinFlightManager.h"

#include "platform/tween.h"
#include "platform/ui.h"
#include "services/SoundController.h"
#include "services/VibrationManager.h"

namespace tp {

void CoinFlightManager::CoinIdle() {
  for (ObjectRef& ref : coins)
    if (GameObject* coin = ref.Get()) {
      coin->SetPosition({0, 0, 0});
      // A finished flight leaves the scale at zero, so a reused coin would stay invisible without
      // this.
      coin->localScale = {1, 1, 1};
      coin->SetActive(true);
    }
}

void CoinFlightManager::StartCoinFlight() {
  for (ObjectRef& ref : coins)
    if (auto* coin = ref.Get<CoinFlightController>()) coin->CoinGo(GerUiXY());
}

void CoinFlightManager::OnComplete() {
  for (ObjectRef& ref : coins)
    if (GameObject* coin = ref.Get()) coin->SetActive(false);
}

Vec3 CoinFlightManager::GerUiXY() const {
  const auto* rt = bankCoinButton.Get<RectTransform>();
  if (!rt) return {0, 0, 0};
  // The counter's pivot on screen: on the overlay canvas its world position is its pixel.
  const Rect r = rt->ScreenRect();
  const Vec3 pivot{r.x + rt->pivot.x * r.w, r.y + rt->pivot.y * r.h, 0};
  const Vec3 w = ScreenToWorld(scene().camera, pivot);
  // A sizeDelta.x of 200 gives 200 / 100 * 0.5 = 1 world unit, taken off both x and y.
  const float half = rt->sizeDelta.x / 100.f * 0.5f;
  return {w.x - half, w.y - half, 0};
}

Vec3 CoinFlightManager::ScreenToWorld(const Camera& camera, Vec3 pos, const float* z) {
  Vec3 p = camera.ScreenToWorldPoint({pos.x, pos.y, camera.nearClipPlane});
  p.z = z ? *z : 0.f;
  return p;
}

void CoinFlightController::CoinGo(Vec3 pos) {
  const ObjectRef self = gameObject().Ref();
  tp::Sequence& seq = scene().tweens().NewSequence(self);
  // This callback belongs to the move alone: at the default duration the coin beeps at 0.6 s and
  // the sequence ends at 0.9 s.
  seq.Append(Tweener::Move(self, pos, duration).OnComplete([self] {
    if (auto* c = self.Get<CoinFlightController>()) c->Beep();
  }));
  seq.Append(Tweener::Scale(self, Vec3{0, 0, 0}, 0.3f));
  seq.OnComplete([self] {
    auto* c = self.Get<CoinFlightController>();
    if (!c) return;
    c->flying_ = false;
    // OnComplete deactivates coins still in flight too, so the flag belongs on the coin that
    // finishes last.
    if (c->onCompleteEvent) c->OnSecComplete();
  });
  flying_ = true;
}

void CoinFlightController::Beep() {
  if (auto* v = vibrationManager.Get<VibrationManager>()) v->MediumImpact();
  if (auto* s = soundManager.Get<SoundController>()) s->ChangeCoinsValuePlay();
}

void CoinFlightController::OnSecComplete() {
  if (auto* m = coinFlightManager.Get<CoinFlightManager>()) m->OnComplete();
}

}  // namespace tp
