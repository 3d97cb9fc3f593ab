// A round as a replay code: its first board, then what changed the board, one character an
// action, in an alphabet safe in any address (A-Z a-z 0-9 - _). The code is what a replay
// link carries, what the store keeps beside each round's board, and what the daily board's
// results are checked by.
//
//   header   version (1 character, 1 = "B")
//            kind: "A" an endless round, "B" a daily round; a daily round's day follows in
//            3 characters (days since 1970-01-01, lowest 6 bits first)
//            the score the round started from: 5 bits a character, lowest first, in at
//            most 7 characters; a character worth 32 or more says another follows
//            the first board: per column its number of balls (0..6), then each ball's value
//            from the top row down (0..29); then the ball at the shooter (0..29)
//   actions  a shot: column * 5 + the ball drawn after it (0..24)
//            a hammer strike: 25 + column * 6 + row (25..54)
//            a continue: 55
//
// Reading is strict: a code is either read whole or refused with what is wrong. The reader
// plays every action by the rules (board/Rules.h) and refuses an action the game could not
// have made (a shot a full column refuses, a strike at an empty slot, an action after the
// round is lost other than a continue, a continue while it is not lost, a hammer or a
// continue in a daily round, a daily ball other than the date's).
// Dependencies: board/Rules.h and the standard library.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/Rules.h"

namespace tp::replay {

inline constexpr int kVersion = 1;
inline constexpr size_t kMaxActions = 10000;
// The days a code holds: 0 (1970-01-01) to 2687-09-22, what 3 characters of day hold.
inline constexpr int kLastDay = (1 << 18) - 1;

enum class Kind : uint8_t { Endless, Daily };

struct Action {
  enum class Type : uint8_t { Shot, Strike, Continue };
  Type type = Type::Shot;
  int column = 0;
  int value = 0;  // a shot: the ball drawn after it; a strike: the row struck

  static Action Shot(int column, int next) { return {Type::Shot, column, next}; }
  static Action Strike(int column, int row) { return {Type::Strike, column, row}; }
  static Action Continue() { return {Type::Continue, 0, 0}; }
  bool operator==(const Action&) const = default;
};

struct Round {
  Kind kind = Kind::Endless;
  int day = 0;  // a daily round's date: days since 1970-01-01
  int startScore = 0;
  rules::Columns first;
  int firstShooter = 0;
  std::vector<Action> actions;
  bool operator==(const Round&) const = default;
};

// The board a round stands at after its actions.
struct Standing {
  rules::Columns columns;
  int shooter = 0;
  int score = 0;
  bool lost = false;
  size_t shots = 0;  // shots taken: the draws a daily round has used after its first ball
};

// The code of a round. The round must be one the reader takes (the board keeps only such).
std::string Write(const Round& round);

struct ReadResult {
  std::optional<Round> round;
  Standing end;       // where the round stands after its last action (when read)
  std::string error;  // what is wrong (when refused)
  explicit operator bool() const { return round.has_value(); }
};
ReadResult Read(std::string_view code);

// Plays a round's actions by the rules from its first board. Empty when every action was one
// the game could make; otherwise what is wrong with the first that was not (out then holds
// the standing before it).
std::string Play(const Round& round, Standing& out);

// Every player's board of a day: the first row, the first ball and the balls each shot
// draws after it, from a seed made of the date alone.
class DailyDeal {
 public:
  explicit DailyDeal(int day);
  int day() const { return day_; }
  const std::array<int, rules::kColumns>& FirstRow() const { return firstRow_; }
  int FirstShooter() const { return firstShooter_; }
  // The ball drawn after shot k (0 for the first shot).
  int Next(size_t k);
  // The round as it starts: no actions yet.
  Round Start() const;

 private:
  int day_;
  RandomSource random_;
  std::array<int, rules::kColumns> firstRow_{};
  int firstShooter_ = 0;
  std::vector<int> next_;
};

// A round being played: its actions so far and where they leave the board. Each action is
// checked by the rules before it is taken in; one the game could not make is refused and
// changes nothing. The board keeps one beside the balls and the reader plays codes on one.
class Tape {
 public:
  // A round from its first board, without its actions (Apply each).
  explicit Tape(const Round& start);
  // A round Read has already played whole, taken on where it stands (`end`, the read's): its
  // actions are not played again.
  static Tape Resume(const Round& round, const Standing& end);
  // Empty when the action was taken in; otherwise what is wrong with it.
  std::string Apply(const Action& action);
  const Round& round() const { return round_; }
  const Standing& standing() const { return standing_; }
  std::string Code() const { return Write(round_); }

 private:
  Round round_;
  Standing standing_;
  std::optional<DailyDeal> deal_;  // a daily round's draws
};

// A daily round's date as its text ("2026-12-25") and back; nothing for a text that is not a
// real date from 1970-01-01 to 2687 (what 3 characters of day hold).
std::string DateText(int day);
std::optional<int> DayFromDate(std::string_view text);
// The day of a time in seconds since 1970 (UTC).
int DayOf(double unixSeconds);

}  // namespace tp::replay
