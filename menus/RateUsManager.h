// The rate-us prompt: rate now (the store's page of the game, never asked again), later
// (asked again at the next tenth level) or no (never asked again); and the panel's animated
// group that brings it in and takes it out.
#pragma once

#include <string>
#include <string_view>

#include "platform/scene.h"

namespace tp {

class RateUsManager : public Component {
 public:
  ObjectRef rateUsMenuButtonGroup;  // carries RateUsButtonGroupController
  ObjectRef dataManager;            // carries SaveProgressController

  void ShowRateUsMenu();
  void RateUs();
  void Later();
  void NoRate();
  // The store's details page of the game, from the configured store identifier; empty
  // when none is configured.
  std::string StorePage() const;
};

class RateUsButtonGroupController : public Component {
 public:
  ObjectRef rateUsMenu;  // the panel shown and hidden

  void RateUsMenuOn();
  void RateUsMenuOff();
  void OnEndTriggered();
  void OnAnimationEvent(std::string_view name) override;
};

}  // namespace tp
