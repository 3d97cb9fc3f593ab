#include "menus/LooseMenuButtonGroupController.h"

#include "menus/CopyLinkRow.h"
#include "menus/PricedButton.h"
#include "platform/clip.h"
#include "platform/routine.h"
#include "platform/ui.h"
#include "progress/DataManagerController.h"

namespace tp {

namespace {

void SetText(const ObjectRef& ref, std::string text) {
  if (auto* t = ref.Get<Text>()) t->text = std::move(text);
}

void Play(const ObjectRef& ref, std::string_view clip) {
  if (auto* a = ref.Get<Animation>()) a->Play(clip);
}

// A closing panel takes no more presses: each of its buttons acts once per showing.
void TakePresses(const ObjectRef& group, bool take) {
  if (GameObject* g = group.Get()) SetButtonsInteractable(*g, take);
}

}  // namespace

std::string LooseMenuButtonGroupController::IntFormat(int val) {
  return DataManagerController::IntFormat(val);
}

void LooseMenuButtonGroupController::LooseMenuOn(int score, int bestScore, int maxBallValue,
                                                 int bestMaxBallValue) {
  SetText(_score, IntFormat(score));
  SetText(_bestScore, bestScore == 0 ? "-" : IntFormat(bestScore));
  SetText(_maxBallValue, IntFormat(maxBallValue));
  SetText(_bestMaxBallValue, bestMaxBallValue == 0 ? "-" : IntFormat(bestMaxBallValue));
  // The best is raised from the round when it is given up, and only by a higher score
  // (DataManagerController::ResetResultCount): an equal score is no new best.
  if (GameObject* newBest = _newBest.Get()) newBest->SetActive(score > bestScore);
  // The round just lost, whose link the copy row gives; no row when there is none to give.
  if (auto* row = _copyLinkRow.Get<CopyLinkRow>()) {
    row->ShowFor(replayCode ? replayCode() : std::string());
    StackLayout::ArrangeAround(row->gameObject());
  }
  if (GameObject* g = looseMenuButtonGroup.Get()) RefreshPricedButtons(*g);
  TakePresses(looseMenuButtonGroup, true);
  Play(looseMenuButtonGroup, "MenuOnAnimation");
}

void LooseMenuButtonGroupController::LooseMenuOff() {
  TakePresses(looseMenuButtonGroup, false);
  Play(looseMenuButtonGroup, "MenuOffAnimation");
}

void LooseMenuButtonGroupController::OnEndTriggered() {
  if (GameObject* root = looseMenuUI.Get()) root->SetActive(false);
}

void LooseMenuButtonGroupController::OnAnimationEvent(std::string_view name) {
  if (name == "OnEndTriggered") OnEndTriggered();
}

}  // namespace tp
