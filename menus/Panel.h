// The panels over the game built as the daily result panel is: a shade (root) that covers
// the screen and takes its presses, and on it an animated group with the menus' clips
// ("MenuOnAnimation" plays it in; "MenuOffAnimation" plays it out and ends with the event
// "OnEndTriggered", which hides the shade). A closing panel takes no more presses: each of
// its buttons acts once per showing.
#pragma once

#include <limits>
#include <string_view>

#include "platform/clip.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace tp::panel {

inline bool Shown(const ObjectRef& root) {
  const GameObject* r = root.Get();
  return r && r->activeInHierarchy();
}

inline void Open(const ObjectRef& root, const ObjectRef& group) {
  if (GameObject* r = root.Get()) r->SetActive(true);
  if (GameObject* g = group.Get()) SetButtonsInteractable(*g, true);
  if (auto* a = group.Get<Animation>()) a->Play("MenuOnAnimation");
}

// Nothing when the panel is not shown.
inline void Close(const ObjectRef& root, const ObjectRef& group) {
  if (!Shown(root)) return;
  if (GameObject* g = group.Get()) SetButtonsInteractable(*g, false);
  if (auto* a = group.Get<Animation>()) a->Play("MenuOffAnimation");
}

// The group's clip event: the closing clip's end hides the shade.
inline void ClipEvent(std::string_view name, const ObjectRef& root) {
  if (name != "OnEndTriggered") return;
  if (GameObject* r = root.Get()) r->SetActive(false);
}

}  // namespace tp::panel

namespace tp {

// On a panel's group, for a panel whose controller lives elsewhere: hides the shade when the
// closing clip ends.
class HideOnClipEnd : public Component {
 public:
  ObjectRef root;
  void OnAnimationEvent(std::string_view name) override { panel::ClipEvent(name, root); }
  double SecondsUntilChange() const override { return std::numeric_limits<double>::infinity(); }
};

}  // namespace tp
