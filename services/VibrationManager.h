// Haptic pulses for game events, one preset pulse per request, gated by the player's
// vibration setting, and the setting's toggle (its stored flag and its icon). The setting is
// kept through the SaveProgressController of the object `dataManager` names.
//
// A pulse goes to the scene's haptics (none: nothing is felt) and, when it is sent and the
// haptic engine's own switch lets it through, is recorded in the scene's call log as
// "haptic:<method>". A pulse the setting or the switch silences is not recorded.
#pragma once

#include "platform/haptics.h"
#include "platform/render.h"
#include "platform/scene.h"

namespace tp {

class VibrationManager : public Component {
 public:
  void Start() override;

  void Selection() { Pulse(HapticPreset::Selection); }
  void Success() { Pulse(HapticPreset::Success); }
  void Warning() { Pulse(HapticPreset::Warning); }
  void Failure() { Pulse(HapticPreset::Failure); }
  void LightImpact() { Pulse(HapticPreset::LightImpact); }
  void MediumImpact() { Pulse(HapticPreset::MediumImpact); }
  void HeavyImpact() { Pulse(HapticPreset::HeavyImpact); }

  // The vibration toggle's press handler: flips the setting, stores 1 or 0, swaps the icon.
  void VibroChangeStatus();
  // The haptic engine's global switch; the setting and its icon stay as they are.
  void VibrationOn();
  void VibrationOff();
  bool VibroState() const { return vibroState; }

 private:
  bool vibroState = false;

 public:
  SpriteId onVibroImage = kNoSprite;
  SpriteId offVibroImage = kNoSprite;
  ObjectRef vibroButtonImage;
  ObjectRef dataManager;

 private:
  void Pulse(HapticPreset preset);
  void SetButtonImage();
};

}  // namespace tp
