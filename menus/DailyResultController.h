// The daily round's result panel's animated group: fills the day's figures (the round's
// score, the day's best, the streak, the date and the attempt), plays the panel in and out,
// and hides the panel when its closing clip ends.
#pragma once

#include <string>
#include <string_view>

#include "platform/scene.h"

namespace tp {

class DailyResultController : public Component {
 public:
  ObjectRef root;   // the panel's shade
  ObjectRef group;  // the animated group, with "MenuOnAnimation" and "MenuOffAnimation"
  ObjectRef _score;
  ObjectRef _best;
  ObjectRef _streak;
  ObjectRef copyLinkRow;  // carries CopyLinkRow
  ObjectRef _rank;    // the round's place on the daily board: "12th of 3,401 today"
  ObjectRef scores;   // carries ScoreSender
  ObjectRef nameEntry;  // carries NameEntryController: asked before the first round is sent
  ObjectRef _day;  // the date and the attempt: "2026-06-01, attempt 2" (from the second attempt on)

  struct Figures {
    std::string date;  // "2026-06-01"
    int score = 0;
    int best = 0;
    int streak = 0;
    int attempt = 0;
    std::string code;  // the round's replay code, for the copy row
  };
  void Show(const Figures& figures);
  void Hide();
  bool Shown() const;
  void OnAnimationEvent(std::string_view name) override;
  // The rank line follows the board's answer while the panel shows.
  void Update() override;
  double SecondsUntilChange() const override;

 private:
  std::string RankText() const;
  std::string code_;
  std::string date_;
};

}  // namespace tp
