// The background music, played or stopped by the player's music setting, and the setting's
// toggle (its stored flag and its icon). The music is the own clip of the audio source on
// the controller's object (looped, at the source's volume); that object also carries the
// SaveProgressController the setting is kept through.
#pragma once

#include "platform/audio.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace tp {

class MusicController : public Component {
 public:
  void Start() override;
  // The music toggle's press handler: flips the setting, stores 1 or 0, swaps the icon, and
  // starts the music from its beginning or stops it at once.
  void MusicChangeStatus();
  bool MusicParam() const { return musicParam; }

 private:
  AudioSource* audioSource = nullptr;

 public:
  SpriteId onMusicImage = kNoSprite;
  SpriteId offMusicImage = kNoSprite;

 private:
  bool musicParam = false;

 public:
  ObjectRef musicButtonImage;

 private:
  void SetButtonImage();
  void OnMusic();
};

}  // namespace tp
