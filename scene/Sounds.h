// The game's sounds, made by code: the thirteen effects and the music loop.
//
// Each clip is made on first use (a mixer loads them all when the sound and music
// controllers start), and the process shares one set, so a test that never plays sound
// never pays for it. 44.1 kHz, mono, 16-bit. The effects peak at -5 dBFS or lower and the
// music at -9 dBFS, so that a few effects over the music stay clear of clipping.
#pragma once

#include <vector>

#include "platform/audio.h"

namespace tp {

struct GameSounds {
  AudioClipPtr loose, shoot, touch, kick, merge, maxBall, changeValue, addCoins, wOW, buttonClicked,
      buyItem, hummerCrash, refuse;
  AudioClipPtr music;  // a seamless loop
  // The effects in the order above, then the music.
  std::vector<AudioClipPtr> All() const;
};

// The music: 12 bars at 80 beats a minute, 36 s.
inline constexpr double kMusicSeconds = 36.0;

// A new set, nothing made yet (the benchmark makes one set after another).
GameSounds MakeGameSounds();
// The process's one set.
const GameSounds& SharedGameSounds();

}  // namespace tp
