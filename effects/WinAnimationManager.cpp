#include "effects/WinAnimationManager.h"

namespace tp {

void WinAnimationManager::WinAnimationStart() {
  if (CallLog* log = scene().services.calls) log->Record("win:WinAnimationStart");
}

}  // namespace tp
