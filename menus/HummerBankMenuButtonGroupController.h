// The hammer shop's animated group: shows the shop and plays it in, plays it out, and hides
// the shop when its closing clip ends.
#pragma once

#include <string_view>

#include "platform/scene.h"

namespace tp {

class HummerBankMenuButtonGroupController
    : public Component {
 public:
  ObjectRef hummerBankMenu;  // the shop panel's root

  void BankMenuOn();
  void BankMenuOff();
  void OnEndTriggered();
  void OnAnimationEvent(std::string_view name) override;
};

}  // namespace tp
