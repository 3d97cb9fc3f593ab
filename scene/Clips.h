// Every clip of the scene, and the one table of their lengths. The pace of a merge chain is
// the selection clip plus the centre's move clip: with the flight of the shot, one merge
// takes about 0.8 s from the release to the next ball.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/clip.h"
#include "platform/shared.h"

namespace tp {

struct ClipLength {
  std::string_view name;
  float seconds;
};

inline constexpr ClipLength kClipLengths[] = {
    {"SelectedAnimation", 0.22f},  // the balls of a merge swell once
    {"MoveLeftAnimation", 0.30f},  // a neighbour slides into the centre ...
    {"MoveRightAnimation", 0.30f},
    {"MoveTopAnimation", 0.30f},
    {"MoveLongTopAnimation", 0.30f},  // ... or the centre slides into the ball above
    {"EmptyAnimation", 0.30f},        // the centre stays while the others come in
    {"ChangeValueAnimation", 0.25f},
    {"MaxValueAnimation", 0.45f},
    {"BallDestroyAnimation", 0.35f},
    {"FingerAnimation", 1.80f},      // loops
    {"MenuOnAnimation", 0.30f},      // a panel pops in
    {"MenuOffAnimation", 0.20f},     // and shrinks away; its end hides the panel
    {"HummerIdleAnimation", 2.00f},  // the hammer button breathes twice, then rests
    {"HummerSelectAnimation", 0.15f},
    {"HummerSelectedAnimation", 0.60f},  // loops: the armed hammer rocks
    {"HummerUnSelectAnimation", 0.15f},
    {"LevelUpTextOnAnimation", 0.55f},   // the level-up caption pops in; its end starts ...
    {"NextLevelAnimation", 0.80f},       // ... the bar's flash, whose middle moves the levels on
    {"LevelUpTextOffAnimation", 0.35f},  // the caption leaves; its end hides it
};

// The length of the named clip, 0 for an unknown name.
float ClipLengthOf(std::string_view name);

// The nine clips of a ball, with their events.
std::vector<Shared<const Clip>> BallClips(float ballSize);
// The tutorial hand's loop: it slides along the shooter row to show the drag.
Shared<const Clip> FingerClip();
// A panel's two clips, for every panel of the game.
std::vector<Shared<const Clip>> MenuClips();
// The hammer button's four clips.
std::vector<Shared<const Clip>> HummerClips();
// The level-up caption's two clips.
std::vector<Shared<const Clip>> LevelUpTextClips();
// The level bar's level-change clip.
Shared<const Clip> NextLevelClip();

}  // namespace tp
