// "Today's best": the main menu's button and the panel it opens, the daily board's top 10 of
// today, each row the player's name (as text), the score, and the whole row a button that
// asks the app to open that round's watch. The list is asked for each time the panel opens;
// until it comes the panel says it is coming, and it says so when none came or no round was
// sent today. The button and the panel stay hidden without a score server. Under the list
// stands the name the player's rounds go with, and "Change", which opens the name panel.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/callback.h"
#include "platform/scene.h"
#include "progress/ScoreSender.h"

namespace tp {

class TodaysBestController : public Component {
 public:
  struct Row {
    ObjectRef root, rank, name, score, watch;  // root: the row's button
  };
  ObjectRef button;  // the main menu's "Today's best"
  ObjectRef root;    // the panel's shade
  ObjectRef group;   // the animated group, with "MenuOnAnimation" and "MenuOffAnimation"
                     // (its HideOnClipEnd hides the panel)
  ObjectRef date;    // the date under the title
  ObjectRef status;  // "Loading…", "No rounds yet today", "Could not reach the daily board"
  ObjectRef scores;  // carries ScoreSender
  std::array<Row, scores::kTopCount> rows;
  static constexpr float kNameSize = 40;  // a name's text size, smaller for a long name
  ObjectRef nameLine;   // "You: Player0042", the name the rounds are sent with
  ObjectRef nameEntry;  // carries NameEntryController
  // Today's date as the server writes it (the player's clock).
  Callback<std::string()> today;

  void Open();
  void Close();
  bool Shown() const;
  void Update() override;
  double SecondsUntilChange() const override;
  // A row's press: the round to watch, taken by the app after the frame.
  void WatchRow(size_t index);
  // "Change": the name panel, holding the player's name.
  void ChangeName();
  const std::optional<std::string>& WatchAsked() const { return watchAsked_; }
  void ForgetWatchAsked() { watchAsked_.reset(); }

 private:
  void Fill(const ScoreSender& sender);
  std::string shownDate_;
  bool filled_ = false;
  std::vector<std::string> codes_;
  std::optional<std::string> watchAsked_;
};

}  // namespace tp
