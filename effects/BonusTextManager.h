// The floating "+N" over every ball a merge selects: a copy of a template text that rises
// 260 canvas units while it fades out over 2.5 s, and is removed 2.7 s after it appeared.
#pragma once

#include <string>

#include "platform/routine.h"
#include "platform/scene.h"

namespace tp {

class BonusTextManager : public ComponentOf<BonusTextManager> {
 public:
  ObjectRef canvas;     // the UI root that receives the texts
  ObjectRef _bonusHit;  // the template text

  void BonusTextShow(GameObject& obj, int val);

 private:
  Routine BonusHitShow(std::string txt);
  ObjectRef ball;
};

}  // namespace tp
