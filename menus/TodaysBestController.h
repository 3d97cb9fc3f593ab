// The main menu's "Today's best": the daily board's top 10 of today, each with the player's
// name (as text), the score and a watch button that asks the app to open that round's watch.
// The list is asked for each time the menu opens; the rows stay hidden until it comes, and
// the whole block stays hidden without a score server.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/scene.h"
#include "progress/ScoreSender.h"

namespace tp {

class TodaysBestController : public ComponentOf<TodaysBestController> {
 public:
  struct Row {
    ObjectRef root, rank, name, score, watch;
  };
  ObjectRef menu;    // the main menu: the list is asked for as it opens
  ObjectRef block;   // the title and the rows
  ObjectRef scores;  // carries ScoreSender
  std::array<Row, scores::kTopCount> rows;
  ObjectRef nameLine;  // "You: Player0042", the name the rounds are sent with
  // The names "Change" steps through, after the one made with the first round.
  static constexpr const char* kNames[] = {"Swift Otter", "Bold Falcon", "Calm Panda",
                                           "Lucky Fox",   "Brave Lynx",  "Quiet Owl"};
  // Today's date as the server writes it (the player's clock).
  std::function<std::string()> today;

  void Update() override;
  double SecondsUntilChange() const override;
  // A row's watch button: the round to watch, taken by the app after the frame.
  void WatchRow(size_t index);
  // "Change": the player's name becomes the next of kNames (the first when it is none of
  // them), from the next submission on.
  void ChangeName();
  const std::optional<std::string>& WatchAsked() const { return watchAsked_; }
  void ForgetWatchAsked() { watchAsked_.reset(); }

 private:
  void Fill(const ScoreSender& sender);
  bool wasOpen_ = false;
  std::string shownDate_;
  size_t shownCount_ = 0;
  std::vector<std::string> codes_;
  std::optional<std::string> watchAsked_;
};

}  // namespace tp
