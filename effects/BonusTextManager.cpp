#include "effects/BonusTextManager.h"

#include <cmath>

#include "platform/tween.h"
#include "platform/ui.h"

namespace tp {

void BonusTextManager::BonusTextShow(GameObject& obj, int val) {
  ball = obj.Ref();
  const auto n = static_cast<long long>(std::pow(2.0, val + 1));
  std::string txt = std::to_string(n);
  if (CallLog* log = scene().services.calls) log->Record("bonus:+" + txt);
  // The texts are decoration: the play never waits for them.
  scene().routines().Start(gameObject().Ref(), BonusHitShow(std::move(txt)), /*ambient=*/true);
}

Routine BonusTextManager::BonusHitShow(std::string txt) {
  GameObject* tpl = _bonusHit.Get();
  GameObject* parent = canvas.Get();
  GameObject* source = ball.Get();
  if (!tpl || !parent || !source) co_return;
  GameObject& copy = scene().Instantiate(*tpl, parent);
  copy.SetActive(true);
  const ObjectRef copyRef = copy.Ref();
  auto* rt = copy.GetComponent<RectTransform>();
  auto* text = copy.GetComponent<Text>();
  if (rt && text) {
    // Place the text 100 canvas units left of the ball, converted from its screen point.
    const Vec3 screen = scene().camera.WorldToScreenPoint(source->Position());
    const Rect parentRect = parent->GetComponent<RectTransform>()
                                ? parent->GetComponent<RectTransform>()->ScreenRect()
                                : Rect{0, 0, static_cast<float>(scene().screen.width),
                                       static_cast<float>(scene().screen.height)};
    const float k = scene().CanvasScale();
    rt->anchor = {0, 0};
    rt->anchoredPosition = {(screen.x - parentRect.x) / k - 100.f, (screen.y - parentRect.y) / k};
    text->text = "+" + txt;
    const float y0 = rt->anchoredPosition.y;
    scene()
        .tweens()
        .NewSequence(copyRef)
        .Append(Tweener::Fade(copyRef, 1.f, 0.f))
        .Join(Tweener::AnchorPosY(copyRef, y0, 0.f, true))
        .Append(Tweener::Fade(copyRef, 0.f, 2.5f))
        .Join(Tweener::AnchorPosY(copyRef, y0 + 260.f, 2.5f, true))
        .SetAmbient();
  }
  co_await WaitForSeconds{2.7f};
  scene().Destroy(copyRef);
}

}  // namespace tp
