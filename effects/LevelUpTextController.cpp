/*
 * Plays named clips on the caption and the level bar, and turns the events those clips raise into
 * calls on WinAnimationManager. That manager checks its own step before acting, so an event that
 * comes at the wrong time changes nothing there.
 */
#include "effects/LevelUpTextController.h"

#include "effects/WinAnimationManager.h"
#include "platform/clip.h"

namespace tp {

namespace {

void Play(GameObject& o, std::string_view clip) {
  if (auto* a = o.GetComponent<Animation>()) a->Play(clip);
}

}  // namespace

void LevelUpTextController::OnAnimation() {
  // The caption is hidden outside the celebration.
  gameObject().SetActive(true);
  Play(gameObject(), "LevelUpTextOnAnimation");
}

void LevelUpTextController::OffAnimation() {
  Play(gameObject(), "LevelUpTextOffAnimation");
}

void LevelUpTextController::OnEndAnimation() {
  if (auto* w = winAnimationManager.Get<WinAnimationManager>()) w->StartChangeLevelAnimation();
}

void LevelUpTextController::OnAnimationEvent(std::string_view name) {
  if (name == "OnEndAnimation") OnEndAnimation();
  // Once inactive, the caption stays so until OnAnimation activates it again for the next
  // celebration.
  if (name == "OnHidden") gameObject().SetActive(false);
}

void LevelProgressBarrImageController::LevelUpAnimation() {
  Play(gameObject(), "NextLevelAnimation");
}

void LevelProgressBarrImageController::OnEndAnimation() {
  if (auto* w = winAnimationManager.Get<WinAnimationManager>()) w->OnLevelUpAnimationTriggered();
}

void LevelProgressBarrImageController::OnAnimationEvent(std::string_view name) {
  if (name == "OnEndAnimation") OnEndAnimation();
}

}  // namespace tp
