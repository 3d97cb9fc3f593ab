#include "services/Vibration.h"

#include "platform/haptics.h"

namespace tp {

void Vibration::Update() {
  if (!isVibration) return;
  if (Haptics* h = scene().services.haptics) h->Vibrate();
}

void Vibration::PlayVibration(float time) {
  // Ambient: the play never waits for a buzz to end.
  scene().routines().Start(gameObject().Ref(), VibrationTime(time), /*ambient=*/true);
}

void Vibration::PlayVibration() {
  if (Haptics* h = scene().services.haptics) h->Vibrate();
}

Routine Vibration::VibrationTime(float time) {
  isVibration = true;
  co_await WaitForSecondsRealtime{time};
  isVibration = false;
}

}  // namespace tp
