// The game's art, made by code: every sprite is a painter registered with the scene's
// sprite table, so each backend rasterises it at its own pixel density.
#pragma once

#include <string>
#include <vector>

#include "platform/render.h"

namespace tp {

// Number of ball sprites; values past the last one show the last sprite.
constexpr int kBallSpriteCount = 30;

struct Art {
  std::vector<SpriteId> balls;       // entry v shows value v: a ball with its face number
  SpriteId ring = kNoSprite;         // the ring around a ball; 9.5 units wide, shown at scale 0.12
  SpriteId finger = kNoSprite;       // the tutorial hand, 1.2 x 1.5 units
  SpriteId background = kNoSprite;   // the board backdrop, 6.75 x 12 units (the whole view)
  SpriteId bubble = kNoSprite;       // a background bubble, 1.6 units
  SpriteId panel = kNoSprite;        // a rounded panel for UI rects (any size)
  SpriteId shade = kNoSprite;        // UI: a flat square, tinted into a full-screen shade
  SpriteId barBack = kNoSprite;      // UI: top bar backdrop
  SpriteId buttonRound = kNoSprite;  // UI: a round button face
  SpriteId iconRestart = kNoSprite;  // UI: circular arrow
  SpriteId iconHammer = kNoSprite;   // UI: hammer
  SpriteId columnGuide = kNoSprite;  // faint column track, 1.2 x 9 units
  SpriteId shooterBase = kNoSprite;  // the launcher under the waiting ball, 1.6 x 0.6 units
};

// Registers every sprite; cheap (painters run only when a backend rasterises).
Art RegisterArt(Sprites& sprites);

// What a ball of value v shows: 2^(v+1), shortened from five digits on (16K, 32K, ... 1M).
std::string BallFaceText(int value);
// The fill colour of a ball of value v; each value has its own.
Color BallColor(int value);

}  // namespace tp
