#include "menus/HummerBankMenuButtonGroupController.h"

#include "platform/clip.h"

namespace tp {

void HummerBankMenuButtonGroupController::BankMenuOn() {
  if (GameObject* shop = hummerBankMenu.Get()) shop->SetActive(true);
  if (auto* a = gameObject().GetComponent<Animation>()) a->Play("MenuOnAnimation");
}

void HummerBankMenuButtonGroupController::BankMenuOff() {
  if (auto* a = gameObject().GetComponent<Animation>()) a->Play("MenuOffAnimation");
}

void HummerBankMenuButtonGroupController::OnEndTriggered() {
  if (GameObject* shop = hummerBankMenu.Get()) shop->SetActive(false);
}

void HummerBankMenuButtonGroupController::OnAnimationEvent(std::string_view name) {
  if (name == "OnEndTriggered") OnEndTriggered();
}

}  // namespace tp
