#include "services/AnalyticsController.h"

#include <string>

namespace tp {

void AnalyticsController::SetUserCurrentLevel(int level) {
  if (CallLog* log = scene().services.calls)
    log->Record("analytics:CurrentLevel:" + std::to_string(level));
}

void AnalyticsController::SendLevelComplete(int level) {
  if (CallLog* log = scene().services.calls)
    log->Record("analytics:LevelComplete:" + std::to_string(level));
}

void AnalyticsController::SendShare(const std::string& result, const std::string& shareTarget) {
  if (CallLog* log = scene().services.calls)
    log->Record("analytics:Share:" + result + ":" + shareTarget);
}

}  // namespace tp
