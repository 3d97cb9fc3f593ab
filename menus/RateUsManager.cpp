/*
 * Takes the player's answer to the rate-us prompt, saves it where it is final, and closes the
 * panel. RateUsManager handles the answers and passes showing and closing to
 * RateUsButtonGroupController, which plays the clips. Closing only starts the clip; the panel
 * itself is hidden when the clip's event arrives.
 */
#include "menus/RateUsManager.h"

#include "platform/clip.h"
#include "platform/config.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "saves/SaveProgressController.h"

namespace tp {

std::string RateUsManager::StorePage() const {
  const AppConfig* config = scene().services.config;
  const auto& id = config ? config->Get(ConfigKey::StoreId) : std::nullopt;
  return id ? "market://details?id=" + *id : std::string();
}

void RateUsManager::ShowRateUsMenu() {
  if (auto* g = rateUsMenuButtonGroup.Get<RateUsButtonGroupController>()) g->RateUsMenuOn();
}

void RateUsManager::RateUs() {
  const std::string page = StorePage();
  if (CallLog* log = scene().services.calls) log->Record("url:" + page);
  const auto& open = scene().services.openUrl;
  // The page is opened inside this test, at most once and only when there is an address; the log
  // check stands last so that a missing log does not keep the page from opening.
  if ((page.empty() || !open || !open(page)) && scene().services.log)
    scene().services.log(page.empty() ? "rate us: no store identifier is configured"
                                      : "rate us: nothing opens the store's page");
  // The answer is saved even when no page could be opened.
  if (auto* store = dataManager.Get<SaveProgressController>()) store->SaveRateUsState(1);
  if (auto* g = rateUsMenuButtonGroup.Get<RateUsButtonGroupController>()) g->RateUsMenuOff();
}

// Saves nothing, so putting the question off leaves both stored answers as they were.
void RateUsManager::Later() {
  if (auto* g = rateUsMenuButtonGroup.Get<RateUsButtonGroupController>()) g->RateUsMenuOff();
}

void RateUsManager::NoRate() {
  if (auto* store = dataManager.Get<SaveProgressController>()) store->SaveNoRateUsState(1);
  if (auto* g = rateUsMenuButtonGroup.Get<RateUsButtonGroupController>()) g->RateUsMenuOff();
}

void RateUsButtonGroupController::RateUsMenuOn() {
  if (GameObject* menu = rateUsMenu.Get()) menu->SetActive(true);
  // A closing panel takes no more presses: each of its answers is taken once a showing.
  SetButtonsInteractable(gameObject(), true);
  if (auto* a = gameObject().GetComponent<Animation>()) a->Play("MenuOnAnimation");
}

void RateUsButtonGroupController::RateUsMenuOff() {
  // The panel is still visible while the clip plays, so its buttons go dead first; RateUsMenuOn
  // revives them for the next showing.
  SetButtonsInteractable(gameObject(), false);
  if (auto* a = gameObject().GetComponent<Animation>()) a->Play("MenuOffAnimation");
}

void RateUsButtonGroupController::OnEndTriggered() {
  if (GameObject* menu = rateUsMenu.Get()) menu->SetActive(false);
}

void RateUsButtonGroupController::OnAnimationEvent(std::string_view name) {
  if (name == "OnEndTriggered") OnEndTriggered();
}

}  // namespace tp
