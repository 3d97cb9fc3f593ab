/*
 * Plays the named clip if the object has an Animation.
 */
#include "board/HummerController.h"

#include "platform/clip.h"

namespace tp {

void HummerController::Play(std::string_view clip) {
  if (auto* a = gameObject().GetComponent<Animation>()) a->Play(clip);
}

}  // namespace tp
