// What every part of the scene's builder shares: the layers of the world, the columns'
// places, and the small makers of sprites, UI rects, labels and buttons.
#pragma once

#include <string>
#include <string_view>

#include "platform/callback.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace tp::scenekit {

constexpr float kBallSize = 1.2f;
constexpr float kColumnX[] = {-2.4f, -1.2f, 0.f, 1.2f, 2.4f};

// Sorting orders of the world, back to front.
enum Layer : int {
  kBackdrop = -10,
  kGuides = -9,
  kBubbles = -8,
  kAimLine = -1,
  kShooter = 0,
  kRings = 2,
  kBalls = 3,
  // Over the controls beside the shooter, under every panel (see the mark in BoardScene):
  // the ball at the shooter until it lands, and the tutorial hand that shows the drag.
  kShooterOverControls = kSortingOverUi,
  kHintsOverControls = kSortingOverUi + 1,
  kOverControlsEnd = kSortingOverUi + 10,
};

GameObject& Sprite(Scene& s, std::string_view name, SpriteId sprite, Vec3 at, int order,
                   GameObject* parent = nullptr, Color color = {});
GameObject& Ui(Scene& s, std::string_view name, GameObject* parent, Vec2 anchor, Vec2 pos,
               Vec2 size, bool isTemplate = false);
// A panel over the whole screen, shaded by a flat colour (it also takes the presses under it);
// what it holds is laid out on the play view.
GameObject& Shade(Scene& s, std::string_view name, GameObject* canvas, Color color);
Text& Label(GameObject& o, std::string_view text, float size, Color color,
            TextAlign align = TextAlign::Center);
GameObject& RoundButton(Scene& s, std::string_view name, GameObject* canvas, Vec2 anchor, Vec2 pos,
                        SpriteId face, SpriteId icon, std::string_view handler,
                        Callback<void()> onClick);
GameObject& TextButton(Scene& s, std::string_view name, GameObject* parent, Vec2 pos, Vec2 size,
                       Color color, std::string_view label, std::string_view handler,
                       Callback<void()> onClick);

// Fills a "Copy replay link" row (menus/CopyLinkRow.h) of the row's size: the button, bound to
// the handler (named handler + "Button"), and the line that takes its place after a copy
// (handler + "Notice").
void BuildCopyLinkRow(Scene& s, GameObject& row, std::string_view handler, Color color);

}  // namespace tp::scenekit
