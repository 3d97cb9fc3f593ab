#include "menus/HummerBankMenuButtonGroupController.h"

#include "menus/PricedButton.h"
#include "platform/clip.h"
#include "platform/ui.h"

namespace tp {

void HummerBankMenuButtonGroupController::BankMenuOn() {
  if (GameObject* shop = hummerBankMenu.Get()) shop->SetActive(true);
  // A closing shop takes no more presses; an open one sells as often as it is asked.
  SetButtonsInteractable(gameObject(), true);
  RefreshPricedButtons(gameObject());
  if (auto* a = gameObject().GetComponent<Animation>()) a->Play("MenuOnAnimation");
}

void HummerBankMenuButtonGroupController::BankMenuOff() {
  SetButtonsInteractable(gameObject(), false);
  if (auto* a = gameObject().GetComponent<Animation>()) a->Play("MenuOffAnimation");
}

void HummerBankMenuButtonGroupController::OnEndTriggered() {
  if (GameObject* shop = hummerBankMenu.Get()) shop->SetActive(false);
}

void HummerBankMenuButtonGroupController::OnAnimationEvent(std::string_view name) {
  if (name == "OnEndTriggered") OnEndTriggered();
}

}  // namespace tp
