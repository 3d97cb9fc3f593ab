#include "services/AdPlacements.h"

#include <string>

namespace tp {

void ShowInterstitialVideoScript::Request(std::string_view placement) {
  if (CallLog* log = scene().services.calls)
    log->Record("ads:interstitial:" + std::string(placement));
}

void ShowRewardedVideoScript::Request(std::string_view placement) {
  if (CallLog* log = scene().services.calls) log->Record("ads:rewarded:" + std::string(placement));
}

}  // namespace tp
