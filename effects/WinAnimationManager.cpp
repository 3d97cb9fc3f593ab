#include "effects/WinAnimationManager.h"

#include "progress/DataManagerController.h"

namespace tp {

void WinAnimationManager::WinAnimationStart() {
  if (CallLog* log = scene().services.calls) log->Record("win:WinAnimationStart");
  if (auto* dm = dataManager.Get<DataManagerController>()) {
    dm->SetDisplayLevelUpParam();
    dm->ByCoin(kRewardCount, false);
  }
}

void WinAnimationManager::X3Reward() {}

}  // namespace tp
