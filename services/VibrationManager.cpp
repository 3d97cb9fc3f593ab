/*
 * Holds the vibration flag in memory: Start loads it from the save and draws the icon, the toggle
 * flips, stores and redraws it, and a pulse checks it first.
 */
#include "services/VibrationManager.h"

#include <string>

#include "saves/SaveProgressController.h"
#include "services/ToggleButton.h"

namespace tp {

void VibrationManager::Start() {
  const auto* save = dataManager.Get<SaveProgressController>();
  // With no save controller, or a stored value other than 1, vibration starts off.
  vibroState = save && save->GetVibroParam() == 1;
  SetButtonImage();
}

void VibrationManager::Pulse(HapticPreset preset) {
  if (!vibroState) return;
  // Without haptics the call is only recorded, as the headless runner shows it.
  if (Haptics* h = scene().services.haptics; h && !h->Pulse(preset)) return;
  if (CallLog* log = scene().services.calls)
    log->Record("haptic:" + std::string(HapticPresetName(preset)));
}

void VibrationManager::VibroChangeStatus() {
  vibroState = !vibroState;
  // With no controller the flip still holds, but only in memory.
  if (auto* save = dataManager.Get<SaveProgressController>())
    save->SaveVibroParam(vibroState ? 1 : 0);
  SetButtonImage();
}

void VibrationManager::VibrationOn() {
  if (Haptics* h = scene().services.haptics) h->SetHapticsActive(true);
}

void VibrationManager::VibrationOff() {
  if (Haptics* h = scene().services.haptics) h->SetHapticsActive(false);
}

void VibrationManager::SetButtonImage() {
  ShowToggle(vibroButtonImage, vibroState, onVibroImage, offVibroImage);
}

}  // namespace tp
