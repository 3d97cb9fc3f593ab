// The device's plain vibrator, driven directly: while the flag is set the device is asked
// for its short buzz every frame, which makes one continuous buzz. The vibration setting
// does not gate it. The timed form waits on real time, so it ends on time while the game is
// paused (time scale 0). Timed runs do not know of each other: the first to end stops the
// buzz, and PlayVibration(false) stops it at once.
#pragma once

#include <limits>

#include "platform/routine.h"
#include "platform/scene.h"

namespace tp {

class Vibration : public Component {
 public:
  void Update() override;
  // While it buzzes it calls the vibrator every frame; the timed end is a routine's.
  double SecondsUntilChange() const override {
    return isVibration ? 0 : std::numeric_limits<double>::infinity();
  }
  // Buzzes for `time` seconds of real time.
  void PlayVibration(float time);
  // Buzzes while a control is held.
  void PlayVibration(bool isPressed) { isVibration = isPressed; }
  // One plain buzz now.
  void PlayVibration();
  bool IsVibrating() const { return isVibration; }

 private:
  Routine VibrationTime(float time);
  bool isVibration = false;
};

}  // namespace tp
