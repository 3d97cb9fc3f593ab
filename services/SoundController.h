// Sound effects on request from the play, the wallet and the menus. Each effect is a call to
// the outside world; for now every call is recorded in the scene's call log.
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace tp {

class SoundController : public ComponentOf<SoundController> {
 public:
  void ShootPlay() { Play("ShootPlay"); }
  void KickPlay() { Play("KickPlay"); }
  void MergePlay() { Play("MergePlay"); }
  void MaxBallPlay() { Play("MaxBallPlay"); }
  void ChangeValuePlay() { Play("ChangeValuePlay"); }
  void ChangeCoinsValuePlay() { Play("ChangeCoinsValuePlay"); }
  void ButtonClickedSoundPlay() { Play("ButtonClickedSoundPlay"); }
  void BuyItemSoundPlay() { Play("BuyItemSoundPlay"); }
  void HummerCrashSoundPlay() { Play("HummerCrashSoundPlay"); }
  void LevelUpAnimationSoundPlay() { Play("LevelUpAnimationSoundPlay"); }
  void TouchPlay() { Play("TouchPlay"); }
  void LoosePlay() { Play("LoosePlay"); }

 private:
  void Play(std::string_view effect);
};

}  // namespace tp
