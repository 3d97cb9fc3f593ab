#include "services/VibrationManager.h"

#include <string>

namespace tp {

void VibrationManager::Pulse(std::string_view preset) {
  if (CallLog* log = scene().services.calls) log->Record("haptic:" + std::string(preset));
}

}  // namespace tp
