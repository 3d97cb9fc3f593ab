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

// The builders' rects, texts and buttons are constants, kept as rows: a call passes a row's
// address where it would store each of its values for the call.
constexpr Vec2 kMiddle{0.5f, 0.5f};
// A UI rect: its name, its anchor on the parent, its place from the anchor and its size.
struct UiRow {
  std::string_view name;
  Vec2 anchor;
  Vec2 pos;
  Vec2 size;
};
// A rect that shows a text.
struct LabelRow {
  UiRow rect;
  std::string_view text;
  float fontSize;
  Color color;
  TextAlign align = TextAlign::Center;
};
// A round's number on a result panel: a yellow caption over its value in white.
struct StatRow {
  LabelRow label, value;
};
constexpr StatRow Stat(std::string_view caption, std::string_view label, std::string_view name,
                       Vec2 at) {
  return {{{label, kMiddle, at, {380, 50}}, caption, 38, Color::Rgb(0xffd66b)},
          {{name, kMiddle, at + Vec2{0, -75}, {420, 90}}, "0", 60, Color::Rgb(0xffffff)}};
}
// A button on the panel sprite with a white label, centred on its parent: the bound
// operation's name is its handler.
struct ButtonRow {
  std::string_view name;
  Vec2 pos;
  Vec2 size;
  Color color;
  std::string_view label;
  std::string_view handler;
};

// A panel's shade: its name and its colour.
struct ShadeRow {
  std::string_view name;
  Color color;
};

// A round button on the round face, with an icon in its middle.
struct RoundRow {
  std::string_view name;
  Vec2 anchor;
  Vec2 pos;
  std::string_view handler;
  float size = 150;
  float iconSize = 92;
};

// Points a controller's reference at an object, or where another points: one call where each
// assignment would make the reference and copy it, or copy it.
void Wire(ObjectRef& to, const GameObject& object);
void Wire(ObjectRef& to, const ObjectRef& from);

GameObject& Sprite(Scene& s, std::string_view name, SpriteId sprite, Vec3 at, int order,
                   GameObject* parent = nullptr, Color color = {});
GameObject& Ui(Scene& s, std::string_view name, GameObject* parent, Vec2 anchor, Vec2 pos,
               Vec2 size, bool isTemplate = false);
GameObject& Ui(Scene& s, GameObject* parent, const UiRow& row);
// The row's rect showing the sprite; one that takes no presses when raycastTarget is false.
GameObject& Picture(Scene& s, GameObject* parent, const UiRow& row, SpriteId sprite,
                    bool raycastTarget = true);
// A panel's group, which its clips bring in and take out: the panel sprite in the panels'
// violet, with the menu clips.
GameObject& PanelGroup(Scene& s, GameObject* parent, const UiRow& row);
// A panel over the whole screen, shaded by a flat colour (it also takes the presses under it);
// what it holds is laid out on the play view.
GameObject& Shade(Scene& s, std::string_view name, GameObject* canvas, Color color);
GameObject& Shade(Scene& s, GameObject* canvas, const ShadeRow& row);
Text& Label(GameObject& o, std::string_view text, float size, Color color,
            TextAlign align = TextAlign::Center);
GameObject& Label(Scene& s, GameObject* parent, const LabelRow& row);
GameObject& RoundButton(Scene& s, std::string_view name, GameObject* canvas, Vec2 anchor, Vec2 pos,
                        SpriteId face, SpriteId icon, std::string_view handler,
                        Callback<void()> onClick);
GameObject& RoundButton(Scene& s, GameObject* parent, const RoundRow& row, SpriteId icon,
                        Callback<void()> onClick);
GameObject& TextButton(Scene& s, std::string_view name, GameObject* parent, Vec2 pos, Vec2 size,
                       Color color, std::string_view label, std::string_view handler,
                       Callback<void()> onClick);
GameObject& TextButton(Scene& s, GameObject* parent, const ButtonRow& row,
                       Callback<void()> onClick);

// Fills a "Copy replay link" row (menus/CopyLinkRow.h) of the row's size: the button, bound to
// the handler (named handler + "Button"), and the line that takes its place after a copy
// (handler + "Notice").
void BuildCopyLinkRow(Scene& s, GameObject& row, std::string_view handler, Color color);

}  // namespace tp::scenekit
