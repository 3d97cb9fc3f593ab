// Art of the top bar and the counters: the coin, the level bar and the count badges.
#pragma once

#include "platform/render.h"

namespace tp {

struct HudArt {
  SpriteId coin = kNoSprite;        // a gold coin
  SpriteId barTrack = kNoSprite;    // the level bar's empty track
  SpriteId barFill = kNoSprite;     // its fill, cut from the left by the fill amount
  SpriteId levelBadge = kNoSprite;  // the round badge holding a level number
  SpriteId countBadge = kNoSprite;  // the small badge with the hammer count
  SpriteId plus = kNoSprite;        // the plus shown when no hammer is left
  SpriteId iconHome = kNoSprite;    // a house: the button that brings the main menu back
  SpriteId iconShare = kNoSprite;   // three linked dots: the share button
  // The watch's bar: play (a triangle), pause (two bars) and one step (a triangle and a bar).
  SpriteId iconPlay = kNoSprite;
  SpriteId iconPause = kNoSprite;
  SpriteId iconStep = kNoSprite;
};

HudArt RegisterHudArt(Sprites& sprites);

}  // namespace tp
