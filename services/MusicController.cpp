/*
 * Keeps the saved setting, the toggle's icon and the audio source in step with one flag,
 * musicParam. Start reads it from the save, a press flips and stores it, and both then redraw the
 * icon and apply the flag to the source.
 */
#include "services/MusicController.h"

#include "saves/SaveProgressController.h"
#include "services/ToggleButton.h"

namespace tp {

void MusicController::Start() {
  audioSource = gameObject().GetComponent<AudioSource>();
  auto* save = gameObject().GetComponent<SaveProgressController>();
  // Without a save component, or with a stored value other than 1, the music starts off.
  musicParam = save && save->GetMusicParam() == 1;
  SetButtonImage();
  if (AudioDevice* audio = scene().services.audio; audio && audioSource && audioSource->clip)
    audio->Load(*audioSource->clip);
  OnMusic();
}

void MusicController::MusicChangeStatus() {
  musicParam = !musicParam;
  if (auto* save = gameObject().GetComponent<SaveProgressController>())
    save->SaveMusicParam(musicParam ? 1 : 0);
  SetButtonImage();
  OnMusic();
}

void MusicController::SetButtonImage() {
  ShowToggle(musicButtonImage, musicParam, onMusicImage, offMusicImage);
}

void MusicController::OnMusic() {
  if (!audioSource) return;
  if (musicParam)
    audioSource->Play();
  else
    audioSource->Stop();
}

}  // namespace tp
