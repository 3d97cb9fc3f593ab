/*
 * Carries the typed name from the platform's text input to ScoreSender. Open fills the field and
 * starts the keys, Update brings their text into the field through SetTyped, and Confirm hands the
 * name over and plays the panel out. The shade stays active until the closing clip's event;
 * closing_ marks that stretch, in which Update and Confirm do nothing.
 */
#include "menus/NameEntryController.h"

#include <cmath>
#include <limits>

#include "menus/Panel.h"
#include "platform/font.h"
#include "platform/math.h"
#include "platform/textinput.h"
#include "platform/ui.h"
#include "progress/ScoreSender.h"

namespace tp {

namespace {

constexpr double kBlink = 0.53;  // the caret's half period, in real seconds
const Color kOkColor = Color::Rgb(0x2fc65b);
const Color kOffColor = Color::Rgb(0x6b6690);  // OK while the text is no name

}  // namespace

void NameEntryController::Open(const std::string& name) {
  // Cleared before SetTyped, which keeps OK off while closing_ is set.
  closing_ = false;
  SetTyped(scores::NameTyped(name));
  panel::Open(root, group);
  openedAt_ = scene().time.realTime;
  if (TextInput* keys = scene().services.textInput) keys->Start(typed_, scores::kNameMax, FieldRect());
}

bool NameEntryController::Confirm() {
  if (!Shown() || closing_) return false;
  const std::string name = scores::NameOf(typed_);
  auto* sender = scores.Get<ScoreSender>();
  // SetName is tried last, so it sees only a valid name, and a refusal leaves the panel open with
  // the keys still running.
  if (!scores::NameValid(name) || !sender || !sender->SetName(name)) return false;
  closing_ = true;
  if (TextInput* keys = scene().services.textInput) keys->Stop();
  panel::Close(root, group);
  return true;
}

bool NameEntryController::Shown() const {
  return panel::Shown(root);
}

Rect NameEntryController::FieldRect() const {
  const auto* rt = field.Get<RectTransform>();
  return rt ? rt->ScreenRect() : Rect{};
}

void NameEntryController::SetTyped(const std::string& typed) {
  typed_ = typed;
  auto* t = text.Get<Text>();
  if (t && t->text != typed_) t->text = typed_;
  const bool valid = scores::NameValid(scores::NameOf(typed_));
  if (auto* okButton = ok.Get<Button>()) okButton->interactable = valid && !closing_;
  if (auto* okImage = ok.Get<Image>()) okImage->color = valid ? kOkColor : kOffColor;
  // The caret stands after the text: the font's width of it on from the text's left edge.
  const auto* box = text.Get<RectTransform>();
  if (auto* c = caret.Get<RectTransform>(); c && t && box) {
    // With the box at x 0 and 400 wide the left edge is -200; text 90 wide then puts the caret at
    // -104.
    const float left = box->anchoredPosition.x - box->sizeDelta.x * 0.5f;
    c->anchoredPosition.x = left + Font::Default().Width(typed_, t->fontSize) + 6;
  }
}

void NameEntryController::Update() {
  if (!Shown() || closing_) return;
  TextInput* keys = scene().services.textInput;
  if (keys && keys->Active()) {
    keys->Place(FieldRect());
    const std::string typed = scores::NameTyped(keys->Text());
    if (typed != typed_) {
      SetTyped(typed);
      openedAt_ = scene().time.realTime;  // the caret shows while typing
    }
    if (keys->TakeEnter() && !Confirm()) return;
  }
  if (GameObject* c = caret.Get()) {
    // On for the first half of each 1.06 s: off at 0.6 s, on again at 1.2 s.
    const bool on = Mod(scene().time.realTime - openedAt_, 2 * kBlink) < kBlink;
    if (c->activeSelf() != on) c->SetActive(on);
  }
}

double NameEntryController::SecondsUntilChange() const {
  if (!Shown()) return std::numeric_limits<double>::infinity();
  // Keys may come at any moment from outside the scene, and the caret blinks.
  if (scene().services.textInput && !closing_) return 0.1;
  // The time left to the caret's next flip: at 0.6 s, 0.07 s of the half period is gone and 0.46 s
  // remains.
  const double into = Mod(scene().time.realTime - openedAt_, kBlink);
  return kBlink - into;
}

void NameEntryController::OnAnimationEvent(std::string_view name) {
  panel::ClipEvent(name, root);
}

}  // namespace tp
