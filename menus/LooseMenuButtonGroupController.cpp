#include "menus/LooseMenuButtonGroupController.h"

#include "menus/PricedButton.h"
#include "menus/ReplayLink.h"
#include "platform/clip.h"
#include "platform/routine.h"
#include "platform/ui.h"
#include "progress/DataManagerController.h"

namespace tp {

namespace {

// What the copy row's line says (in the .cpp, where the page's font finds its letters).
constexpr const char* kCopied = "Replay link copied";
constexpr const char* kNotCopied = "Could not copy the link";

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
  lostCode_ = replayCode ? replayCode() : std::string();
  ++copies_;  // an answer still to come belongs to an earlier showing
  ShowCopyButton();
  if (GameObject* row = _copyLinkRow.Get()) {
    row->SetActive(!ReplayLink(scene().services, lostCode_).empty());
    StackLayout::ArrangeAround(*row);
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

void LooseMenuButtonGroupController::CopyLink() {
  const uint64_t press = ++copies_;
  CopyReplayLink(scene(), lostCode_,
                 [alive = std::weak_ptr<int>(alive_), self = this, press](bool copied) {
                   if (alive.lock() && press == self->copies_) self->ShowCopied(copied);
                 });
}

void LooseMenuButtonGroupController::ShowCopied(bool copied) {
  GameObject* notice = _copyLinkNotice.Get();
  if (!notice) return;
  if (auto* t = notice->GetComponent<Text>()) t->text = copied ? kCopied : kNotCopied;
  notice->SetActive(true);
  if (GameObject* button = _copyLinkButton.Get()) button->SetActive(false);
  const uint64_t shown = ++notices_;
  auto hide = [](LooseMenuButtonGroupController* self, uint64_t n) -> Routine {
    co_await WaitForSecondsRealtime{kNoticeSeconds};
    // A later line keeps the row for its own time.
    if (n == self->notices_) self->ShowCopyButton();
  };
  scene().routines().Start(gameObject().Ref(), hide(this, shown), /*ambient=*/true);
}

void LooseMenuButtonGroupController::ShowCopyButton() {
  ++notices_;  // a line's time still running hides nothing now
  if (GameObject* notice = _copyLinkNotice.Get()) notice->SetActive(false);
  if (GameObject* button = _copyLinkButton.Get()) button->SetActive(true);
}

}  // namespace tp
