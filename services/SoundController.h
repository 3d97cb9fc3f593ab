// Sound effects on request from the play, the wallet, the celebration and the menus, gated
// by the player's sound setting, and the setting's toggle (its stored flag and its icon).
//
// Each effect plays its clip once as an overlapping one-shot on the audio source of the
// controller's own object, which also carries the SaveProgressController the setting is
// kept through. Every effect played is also recorded in the scene's call log as
// "sound:<method>"; an effect the setting silences is neither played nor recorded.
#pragma once

#include <string_view>

#include "platform/audio.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace tp {

class SoundController : public Component {
 public:
  void Start() override;

  void ShootPlay() { Play("ShootPlay", shoot); }
  void KickPlay() { Play("KickPlay", kick); }
  void MergePlay() { Play("MergePlay", merge); }
  void MaxBallPlay() { Play("MaxBallPlay", maxBall); }
  void ChangeValuePlay() { Play("ChangeValuePlay", changeValue); }
  void ChangeCoinsValuePlay() { Play("ChangeCoinsValuePlay", AddCoins); }
  void ButtonClickedSoundPlay() { Play("ButtonClickedSoundPlay", buttonClicked); }
  void BuyItemSoundPlay() { Play("BuyItemSoundPlay", buyItem); }
  void HummerCrashSoundPlay() { Play("HummerCrashSoundPlay", hummerCrash); }
  void LevelUpAnimationSoundPlay() { Play("LevelUpAnimationSoundPlay", wOW); }
  void TouchPlay() { Play("TouchPlay", touch); }
  void LoosePlay() { Play("LoosePlay", loose); }
  // A shot the full column refused.
  void RefusePlay() { Play("RefusePlay", refuse); }

  // The sound toggle's press handler: flips the setting, stores 1 or 0, swaps the icon.
  void SoundChangeStatus();
  // The setting as the game holds it (false until start-up has read it).
  bool SoundParam() const { return soundParam; }

 private:
  AudioSource* audioSource = nullptr;

 public:
  AudioClipPtr loose, shoot, touch, kick, merge, maxBall, changeValue, AddCoins, wOW, buttonClicked,
      buyItem, hummerCrash, refuse;
  SpriteId onSoundImage = kNoSprite;
  SpriteId offSoundImage = kNoSprite;

 private:
  bool soundParam = false;

 public:
  ObjectRef soundButtonImage;

 private:
  void Play(std::string_view effect, const AudioClipPtr& clip);
  void SetButtonImage();
};

}  // namespace tp
