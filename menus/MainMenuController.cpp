#include "menus/MainMenuController.h"

#include "platform/ui.h"
#include "progress/DataManagerController.h"
#include "services/AdPlacements.h"
#include "services/SoundController.h"

namespace tp {

void MainMenuController::StartButtonClick() {
  if (auto* s = soundManager.Get<SoundController>()) s->ButtonClickedSoundPlay();
  if (GameObject* menu = mainMenu.Get()) menu->SetActive(false);
  if (openEndless) openEndless();
  auto* dm = dataManager.Get<DataManagerController>();
  if (dm && dm->GetLevelId() >= 2)
    if (auto* ads = interstitialVideo.Get<ShowInterstitialVideoScript>())
      ads->ShowInterstitialVideoStartButtonClicked();
}

void MainMenuController::DailyButtonClick() {
  if (auto* s = soundManager.Get<SoundController>()) s->ButtonClickedSoundPlay();
  if (GameObject* menu = mainMenu.Get()) menu->SetActive(false);
  if (openDaily) openDaily();
}

void MainMenuController::HomeButtonClick() {
  if (auto* s = soundManager.Get<SoundController>()) s->ButtonClickedSoundPlay();
  if (GameObject* menu = mainMenu.Get()) menu->SetActive(true);
}

void FailMenu::Start() {
  GameIsPaused = false;
  // The key that plays on is the one the player has: Esc at a keyboard, back on a phone.
  const std::string& key = scene().services.backKeyName;
  if (auto* hint = pauseHint.Get<Text>())
    hint->text = "Press " + (key.empty() ? std::string("back") : key) + " to play on";
}

void FailMenu::Update() {
  if (!scene().BackKeyDown()) return;
  // Over the game's own share sheet the back key closes the sheet, not the game.
  if (scene().Find("ShareMenu")) return;
  if (GameIsPaused)
    Resume();
  else
    Fail();
}

void FailMenu::Fail() {
  if (GameObject* panel = pauseMenuUI.Get()) panel->SetActive(true);
  scene().time.timeScale = 0;
  GameIsPaused = true;
}

void FailMenu::Resume() {
  if (GameObject* panel = pauseMenuUI.Get()) panel->SetActive(false);
  scene().time.timeScale = 1;
  GameIsPaused = false;
}

}  // namespace tp
