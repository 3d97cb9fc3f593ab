#include "services/SoundController.h"

#include <string>

namespace tp {

void SoundController::Play(std::string_view effect) {
  if (CallLog* log = scene().services.calls) log->Record("sound:" + std::string(effect));
}

}  // namespace tp
