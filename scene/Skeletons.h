// The two skeletons of the level-complete celebration, with their art made by code: the
// hero, a round violet fellow with gold shoes and a star on his antenna, and the gift box,
// violet with a gold ribbon and bow.
//
// Hero: "idle" (1.05 s, not looping) crouches, jumps and lands, firing "end_animation" as
// his feet touch the ground. Gift box: "gift_2" (1.5 s) shakes, the lid bursts off and light
// pours out, firing "blyam" once the box stands open; "gift_2_idle" (1.6 s) loops the open
// box gently; "gift_2_end" (0.75 s) puts the lid back and shrinks the box away, firing
// "gift_2_end" at its end. Every pose starts where the one before it in the celebration ends.
//
// Sizes in world units at scale 1: the hero is 1.7 wide and 2.0 tall from his feet, the box
// 2.3 wide and 2.3 tall from its foot (the glow behind the open box reaches wider). Both
// stand on their object's origin.
#pragma once

#include <memory>

#include "platform/scene.h"
#include "platform/skeleton.h"
#include "platform/shared.h"

namespace tp {

// The skeleton data; their sprites are registered in the table on first use.
Shared<const SkeletonData> MakeHeroSkeleton(Sprites& sprites);
Shared<const SkeletonData> MakeGiftBoxSkeleton(Sprites& sprites);

// A scene object named "Hero" (or "GiftBox") carrying a SkeletonAnimation in its setup pose,
// at the parent's origin; the caller places it and sets its animations.
GameObject& MakeHero(Scene& scene, GameObject* parent = nullptr);
GameObject& MakeGiftBox(Scene& scene, GameObject* parent = nullptr);

}  // namespace tp
