#include "effects/BackGroundBabblesController.h"

namespace tp {

void BackGroundBabblesController::Update() {
  if (_isActive || _isActiveEnd) BubblesAnimationPlay();
}

void BackGroundBabblesController::BubblesAnimationPlay() {
  const float dt = scene().time.deltaTime;
  for (size_t i = 0; i < 5 && i < backGroundBubbles.size(); ++i) {
    GameObject* b = backGroundBubbles[i].Get();
    if (!b) continue;
    // Straight up the world, whatever the picture's tilt: a bubble that drifted sideways
    // along its own axis would leave the view and, wrapping at its height, never return.
    b->Translate({0, dt * speed1[i], 0});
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
