// The hammer button's clips: idle, arming, armed and disarming.
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace tp {

class HummerController : public Component {
 public:
  void Start() override { HummerIdleAnimation(); }
  void HummerIdleAnimation() { Play("HummerIdleAnimation"); }
  void HummerSelectStartAnimation() { Play("HummerSelectAnimation"); }
  // Reached only as the event at the end of the arming clip.
  void HummerSelected() { Play("HummerSelectedAnimation"); }
  void HummerUnSelectAnimation() { Play("HummerUnSelectAnimation"); }
  void OnAnimationEvent(std::string_view name) override {
    if (name == "HummerSelected") HummerSelected();
    if (name == "HummerIdleAnimation") HummerIdleAnimation();
  }

 private:
  void Play(std::string_view clip);
};

}  // namespace tp
