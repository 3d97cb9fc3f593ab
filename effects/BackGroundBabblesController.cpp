#include "effects/BackGroundBabblesController.h"

#include <cmath>

namespace tp {

void BackGroundBabblesController::Update() {
  if (_isActive || _isActiveEnd) BubblesAnimationPlay();
}

void BackGroundBabblesController::BubblesAnimationPlay() {
  const float dt = scene().time.deltaTime;
  for (size_t i = 0; i < 5 && i < backGroundBubbles.size(); ++i) {
    GameObject* b = backGroundBubbles[i].Get();
    if (!b) continue;
    // Along the bubble's own up axis: tilted bubbles drift across the board as they rise.
    const float a = b->localRotation * 3.14159265f / 180.f;
    const float d = dt * speed1[i];
    b->Translate({-std::sin(a) * d, std::cos(a) * d, 0});
    if (b->Position().y > 14.5f) b->SetPosition({gameObject().Position().x, -14.5f, 0});
  }
}

void BackGroundBabblesController::DefoultSpeed() {
  for (int i = 0; i < 5; ++i) speed1[i] = speed[i];
}

void BackGroundBabblesController::StopBack() {
  for (float& s : speed1) s = 0;
}

void BackGroundBabblesController::SetBubblesAnimation(bool isActive) {
  if (isActive) {
    routineBreak = true;
    _isActive = true;
    _isActiveEnd = true;
    DefoultSpeed();
    return;
  }
  _isActive = false;
  if (!_isActiveEnd) return;
  routineBreak = false;
  scene().routines().Start(gameObject().Ref(), StopBack(1.f), /*ambient=*/true);
}

Routine BackGroundBabblesController::StopBack(float timer) {
  float t = 0;
  while (t < 1.f && !_isActive) {
    t += scene().time.deltaTime * (1.f / timer);
    for (int i = 0; i < 5; ++i) speed1[i] = speed[i] - t < 0 ? 0 : speed[i] - t;
    co_await NextFrame{};
    if (routineBreak) co_return;
  }
  if (!routineBreak) {
    StopBack();
    _isActiveEnd = false;
  }
}

}  // namespace tp
