// Art of the three settings toggles: a speaker, a note and a buzzing phone, each also
// crossed out for "off". White glyphs on clear, drawn over a round button face.
#pragma once

#include "platform/render.h"

namespace tp {

struct ToggleArt {
  SpriteId soundOn = kNoSprite, soundOff = kNoSprite;
  SpriteId musicOn = kNoSprite, musicOff = kNoSprite;
  SpriteId vibroOn = kNoSprite, vibroOff = kNoSprite;
};

ToggleArt RegisterToggleArt(Sprites& sprites);

}  // namespace tp
