// Score sharing: the share button takes a picture of the frame in which it was pressed,
// writes it as "shared.png" in the app's cache folder and hands it, with a subject and a
// boast of the score with the game's link, to the platform's share sheet. The sheet's
// answer goes to analytics unchanged.
#pragma once

#include <memory>
#include <string>

#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/share.h"

namespace tp {

class Share : public ComponentOf<Share> {
 public:
  ObjectRef score;      // the score display; its text goes into the share text unchanged
  ObjectRef analytics;  // carries AnalyticsController

  static constexpr const char* kFileName = "shared.png";
  static constexpr const char* kSubject = "Tumbleplink";

  // The share button's press.
  void ClickShare();
  // "I scored " and the score display's text, " points in Tumbleplink! " and the share link.
  std::string ShareText() const;

 private:
  Routine TakeScreenshotAndShare();
  void OnShareResult(ShareResult result, const std::string& shareTarget);
  // Lives as long as the component: an answer that comes after the game has ended finds it
  // gone and goes nowhere.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace tp
