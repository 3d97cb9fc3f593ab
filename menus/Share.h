// Score sharing: the share button takes a picture of the frame in which it was pressed,
// writes it as "shared.png" in the app's cache folder and hands it, with a subject, a
// boast of the score with the game's link and the round's replay link, to the platform's
// share sheet. The sheet's answer goes to analytics unchanged.
#pragma once

#include <memory>
#include <string>

#include "platform/callback.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/share.h"
#include "platform/shared.h"

namespace tp {

class Share : public Component {
 public:
  ObjectRef score;      // the score display; its text goes into the share text unchanged
  ObjectRef analytics;  // carries AnalyticsController
  // The replay code of the round on the board (the scene gives the board's); none or empty:
  // the request carries no link.
  Callback<std::string()> replayCode;

  static constexpr const char* kFileName = "shared.png";
  static constexpr const char* kSubject = "Tumbleplink";

  // The share button's press.
  void ClickShare();
  // "I scored " and the score display's text, " points in Tumbleplink! " and the share link.
  std::string ShareText() const;
  // The round's replay link (menus/ReplayLink.h), or empty.
  std::string ShareLink() const;

 private:
  Routine TakeScreenshotAndShare();
  void OnShareResult(ShareResult result, const std::string& shareTarget);
  // Lives as long as the component: an answer that comes after the game has ended finds it
  // gone and goes nowhere.
  Shared<int> alive_ = MakeShared<int>(0);
};

}  // namespace tp
