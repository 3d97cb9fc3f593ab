// The frame around the play: the main menu that covers the board (its start button hides
// it, from level 2 on with the "Startup" interstitial; the home button brings it back), and
// the pause that the back key opens and closes, stopping game time while it is open.
#pragma once

#include <limits>

#include "platform/callback.h"
#include "platform/scene.h"

namespace tp {

class MainMenuController : public Component {
 public:
  ObjectRef mainMenu;           // the main menu panel
  ObjectRef soundManager;       // carries SoundController
  ObjectRef interstitialVideo;  // carries ShowInterstitialVideoScript
  ObjectRef dataManager;        // carries DataManagerController
  // The rounds the two start buttons open, connected by the scene: Play the endless round,
  // Daily today's daily round.
  Callback<void()> openEndless;
  Callback<void()> openDaily;

  void StartButtonClick();
  void DailyButtonClick();
  void HomeButtonClick();
};

class FailMenu : public Component {
 public:
  // True while the pause panel is open: one for the whole program.
  static inline bool GameIsPaused = false;
  ObjectRef pauseMenuUI;  // the pause panel
  ObjectRef pauseHint;    // its text that says how to play on

  // A scene that starts runs: a pause left open by an earlier scene of the same program
  // (a reload) must not turn this scene's first back key into a resume.
  void Start() override;
  void Update() override;
  // Only a back key wakes it, and input wakes the game anyway.
  double SecondsUntilChange() const override { return std::numeric_limits<double>::infinity(); }

 private:
  void Resume();
  void Fail();
};

}  // namespace tp
