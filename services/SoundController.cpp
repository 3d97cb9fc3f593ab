/*
 * Loads the effects' clips and the saved setting at start, then passes each effect through one
 * gate, Play, which tests soundParam before it logs or plays. The toggle flips that flag, stores
 * it and redraws the icon.
 */
#include "services/SoundController.h"

#include <string>

#include "saves/SaveProgressController.h"
#include "services/ToggleButton.h"

namespace tp {

void SoundController::Start() {
  audioSource = gameObject().GetComponent<AudioSource>();
  auto* save = gameObject().GetComponent<SaveProgressController>();
  soundParam = save && save->GetSoundParam() == 1;
  SetButtonImage();
  // The mixer takes every clip now, so that no effect waits for its samples when it plays.
  if (AudioDevice* audio = scene().services.audio)
    for (const AudioClipPtr& c : {loose, shoot, touch, kick, merge, maxBall, changeValue, AddCoins,
                                  wOW, buttonClicked, buyItem, hummerCrash, refuse})
      if (c) audio->Load(*c);
}

void SoundController::Play(std::string_view effect, const AudioClipPtr& clip) {
  // The flag is false until Start has read the setting, so an effect asked for earlier is dropped.
  if (!soundParam) return;
  if (CallLog* log = scene().services.calls) log->Record("sound:" + std::string(effect));
  if (audioSource) audioSource->PlayOneShot(clip, 1.f);
}

// Only later effects change: unlike the music toggle, this does not stop a one-shot already
// playing.
void SoundController::SoundChangeStatus() {
  soundParam = !soundParam;
  if (auto* save = gameObject().GetComponent<SaveProgressController>())
    save->SaveSoundParam(soundParam ? 1 : 0);
  SetButtonImage();
}

void SoundController::SetButtonImage() {
  ShowToggle(soundButtonImage, soundParam, onSoundImage, offSoundImage);
}

}  // namespace tp
