// The image a settings toggle swaps: a round button's "Icon" child when it has one (the
// button's face stays), else the toggle object's own image.
#pragma once

#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace tp {

inline Image* ToggleImageOf(const ObjectRef& button) {
  GameObject* o = button.Get();
  if (!o) return nullptr;
  if (GameObject* icon = o->FindChild("Icon"))
    if (Image* i = icon->GetComponent<Image>()) return i;
  return o->GetComponent<Image>();
}

inline void ShowToggle(const ObjectRef& button, bool on, SpriteId onSprite, SpriteId offSprite) {
  if (Image* i = ToggleImageOf(button)) i->sprite = on ? onSprite : offSprite;
}

}  // namespace tp
