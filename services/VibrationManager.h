// Haptic pulses for game events, one preset pulse per request. For now every pulse is a
// recorded call in the scene's call log.
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace tp {

class VibrationManager : public ComponentOf<VibrationManager> {
 public:
  void Selection() { Pulse("Selection"); }
  void Success() { Pulse("Success"); }
  void Warning() { Pulse("Warning"); }
  void Failure() { Pulse("Failure"); }
  void LightImpact() { Pulse("LightImpact"); }
  void MediumImpact() { Pulse("MediumImpact"); }
  void HeavyImpact() { Pulse("HeavyImpact"); }

 private:
  void Pulse(std::string_view preset);
};

}  // namespace tp
