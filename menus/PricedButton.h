// A button that costs coins (the loss panel's continue, the hammer shop's purchases): while
// the wallet cannot pay its price it looks unavailable, its face turned toward grey and its
// label and coin faded, and a press on it shakes it and buys nothing.
//
// The look is set where it can change, never polled: when its panel opens and when the
// wallet changes (RefreshPricedButtons over the panel). The shake is a tween, so a game at
// rest is woken for it and sleeps again after it.
#pragma once

#include <functional>

#include "platform/math.h"
#include "platform/scene.h"

namespace tp {

class PricedButton : public Component {
 public:
  int price = 0;
  ObjectRef dataManager;  // carries DataManagerController, whose wallet pays
  Color color{};          // the face's colour when it can be paid

  // Makes a button priced: adds the component with the face's present colour, wraps the
  // button's press so that an unpaid press shakes it first, and has the wallet refresh it.
  static PricedButton& Attach(GameObject& button, int price, ObjectRef dataManager);

  void Awake() override;
  bool Affordable() const;
  // Sets the look for the wallet as it stands.
  void Refresh();
  bool Dimmed() const { return dimmed_; }
  // Shakes the button when its price cannot be paid; true if it did.
  bool ShakeIfUnaffordable();

 private:
  bool dimmed_ = false;
  float homeX_ = 0;  // the anchored x it shakes about
};

// Refresh on every priced button of the object and its children.
void RefreshPricedButtons(GameObject& root);

}  // namespace tp
