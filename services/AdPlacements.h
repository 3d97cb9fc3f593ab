// The ad placements the menus call. Until the ad client comes, each request is recorded in
// the scene's call log and nothing is shown.
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace tp {

class ShowInterstitialVideoScript : public ComponentOf<ShowInterstitialVideoScript> {
 public:
  void ShowInterstitialVideoGameOverButtonClicked() { Request("Game_Over"); }

 private:
  void Request(std::string_view placement);
};

class ShowRewardedVideoScript : public ComponentOf<ShowRewardedVideoScript> {
 public:
  void ShowRewardedVideoGameOverButtonClicked() { Request("Game_Over"); }
  void ShowRewardedVideoPowerupHammerButtonClicked() { Request("Powerup_Hammer"); }

 private:
  void Request(std::string_view placement);
};

}  // namespace tp
