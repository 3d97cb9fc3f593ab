// The bubbles behind the board: they rise straight up at full speed while a shot is under
// way (a tilt turns the picture only), wrap from the top of the world to the bottom, and
// slow to a stop over a second once the next ball is ready.
#pragma once

#include <limits>
#include <vector>

#include "platform/routine.h"
#include "platform/scene.h"

namespace tp {

class BackGroundBabblesController : public Component {
 public:
  std::vector<ObjectRef> backGroundBubbles;  // at least five; the first five move
  bool _isActive = false;
  bool _isActiveEnd = false;

  void Update() override;
  double SecondsUntilChange() const override {
    return _isActive || _isActiveEnd ? 0 : std::numeric_limits<double>::infinity();
  }
  void SetBubblesAnimation(bool isActive);
  float CurrentSpeed(int i) const { return speed1[i]; }

 private:
  void BubblesAnimationPlay();
  void DefoultSpeed();
  void StopBack();
  Routine StopBack(float timer);

  float speed[5] = {1, 2, 1, 2, 1};
  float speed1[5] = {0, 0, 0, 0, 0};
  bool routineBreak = false;
};

}  // namespace tp
