// The name panel: the player's name on the daily board, typed into a field the game draws
// (its text and a blinking caret), with "OK". It asks for the name before the first round is
// sent, offering "Player" and four digits, and opens again from Today's best to change it.
// The keys come from the platform's text input (platform/textinput.h); the field keeps only
// what a name may hold, and OK takes it once it is a name (1 to 16 letters, digits, spaces,
// - and _, spaces at its ends dropped). Enter does what OK does. The panel takes every press
// while it shows: nothing is sent until the player has answered.
#pragma once

#include <string>

#include "platform/scene.h"

namespace tp {

class NameEntryController : public Component {
 public:
  ObjectRef root;   // the panel's shade
  ObjectRef group;  // the animated group, with "MenuOnAnimation" and "MenuOffAnimation"
  ObjectRef field;  // the field's box; its rect is where the keys are taken
  ObjectRef text;   // the field's text
  ObjectRef caret;
  ObjectRef ok;     // the button; dimmed while the text is no name
  ObjectRef scores;  // carries ScoreSender

  // Opens the panel with the field holding `name`.
  void Open(const std::string& name);
  // OK: the field's name becomes the player's, the panel closes; false (nothing changes) when
  // the text is no name.
  bool Confirm();
  bool Shown() const;
  // What the field holds now.
  const std::string& Typed() const { return typed_; }

  void Update() override;
  double SecondsUntilChange() const override;
  void OnAnimationEvent(std::string_view name) override;

 private:
  // The field's text, OK's state and the caret's place for what the field holds.
  void SetTyped(const std::string& typed);
  Rect FieldRect() const;
  std::string typed_;
  double openedAt_ = 0;
  bool closing_ = false;
};

}  // namespace tp
