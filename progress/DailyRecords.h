// The daily round's records: the best score of a day, the streak of days in a row with a
// finished daily round, the attempts at a day's board and whether the stored round is
// finished. Plain numbers with their rules; the store keeps them through
// SaveProgressController (SavedDaily) and they are read from it strictly: a stored value the
// game would never write counts as none.
// Days are days since 1970-01-01 (UTC).
#pragma once

#include "saves/SaveProgressController.h"

namespace tp::daily {

// The last day a replay code can hold (three characters of six bits).
inline constexpr int kLastDay = (1 << 18) - 1;

struct Records {
  int best = 0;        // the best score of bestDay
  int bestDay = -1;    // none: -1
  int streak = 0;      // days in a row with a finished round, ending with streakDay
  int streakDay = -1;  // the last day with a finished round
  int attempt = 0;     // the attempt at attemptDay's board (1 the first)
  int attemptDay = -1;
  bool finished = false;  // the stored daily round (attemptDay's attempt) has ended
  bool operator==(const Records&) const = default;

  static Records From(const SavedDaily& stored);
  SavedDaily Stored() const;

  // The best score of a day: 0 when none of its rounds has finished.
  int BestOn(int day) const { return bestDay == day ? best : 0; }
  // The streak as shown on a day: the run of days ending with the last finished one, while
  // that day is this day or the one before it; 0 once a day has been missed.
  int StreakOn(int today) const;
  // The attempt of a day: 0 before its first.
  int AttemptOn(int day) const { return attemptDay == day ? attempt : 0; }
  // The day's round has ended with this score: the day's best, the streak and the finish.
  void Finish(int day, int score);
  // A new round of a day's board starts: the next attempt of that day, not finished.
  void NewAttempt(int day);
};

}  // namespace tp::daily
