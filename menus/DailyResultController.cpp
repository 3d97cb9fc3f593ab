#include "menus/DailyResultController.h"

#include "platform/clip.h"
#include "platform/ui.h"
#include "progress/DataManagerController.h"

namespace tp {

namespace {

void SetText(const ObjectRef& ref, std::string text) {
  if (auto* t = ref.Get<Text>()) t->text = std::move(text);
}

}  // namespace

void DailyResultController::Show(const Figures& f) {
  SetText(_score, DataManagerController::IntFormat(f.score));
  SetText(_best, f.best == 0 ? "-" : DataManagerController::IntFormat(f.best));
  SetText(_streak, std::to_string(f.streak));
  SetText(_day, f.attempt > 1 ? f.date + ", attempt " + std::to_string(f.attempt) : f.date);
  if (GameObject* r = root.Get()) r->SetActive(true);
  if (GameObject* g = group.Get()) SetButtonsInteractable(*g, true);
  if (auto* a = group.Get<Animation>()) a->Play("MenuOnAnimation");
}

void DailyResultController::Hide() {
  if (!Shown()) return;
  // A closing panel takes no more presses: each button acts once per showing.
  if (GameObject* g = group.Get()) SetButtonsInteractable(*g, false);
  if (auto* a = group.Get<Animation>()) a->Play("MenuOffAnimation");
}

bool DailyResultController::Shown() const {
  const GameObject* r = root.Get();
  return r && r->activeInHierarchy();
}

void DailyResultController::OnAnimationEvent(std::string_view name) {
  if (name != "OnEndTriggered") return;
  if (GameObject* r = root.Get()) r->SetActive(false);
}

}  // namespace tp
