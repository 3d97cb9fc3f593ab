/*
 * Turns a round into a short text code and back, and proves a code by playing it again under the
 * game's rules. Write lays out a header and then one character per action; Read parses the same
 * layout, then hands the round to Play, which feeds each action to a Tape. The Tape holds the
 * record and the standing together and refuses an action the rules don't allow. For daily rounds
 * DailyDeal derives the first board and the coming balls from the day number alone, so both can be
 * checked against the code.
 */
#include "board/Replay.h"

#include <algorithm>
#include <cmath>

namespace tp::replay {

namespace {

// A character's place here is its value, and ValueOf must give the same numbers back.
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr int kShotBase = 0;
// One character holds a whole action: 0 to 24 are shots, 25 to 54 strikes and 55 the continue.
// Larger boards must still keep these codes below 64.
constexpr int kStrikeBase = rules::kColumns * rules::kDrawn;                   // 25
constexpr int kContinueCode = kStrikeBase + rules::kColumns * rules::kRestRows;  // 55
constexpr int kDayDigits = 3;
constexpr int kMaxDay = kLastDay;
// Three digits of six bits hold 18 bits, so the last day is 262143; changing either constant alone
// stops the build.
static_assert(kMaxDay == (1 << (6 * kDayDigits)) - 1);
// Seven digits of five bits give 35 bits, more than a non-negative 32-bit score needs.
constexpr int kScoreDigits = 7;

int ValueOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

// Only the low six bits count, which lets Write pass a shifted day number without masking it.
char CharOf(int v) {
  return kAlphabet[static_cast<size_t>(v & 63)];
}

// Spaces, control characters and bytes outside ASCII are shown in hex, so a newline reads as byte
// 0x0a. The unsigned cast keeps the table index from going negative for bytes of 0x80 and above.
std::string Shown(char c) {
  if (c >= 0x21 && c <= 0x7e) return std::string("'") + c + "'";
  static constexpr char kHex[] = "0123456789abcdef";
  const auto b = static_cast<unsigned char>(c);
  return std::string("byte 0x") + kHex[b >> 4] + kHex[b & 15];
}

// Reads the code's characters in order, naming the place of what is wrong.
class Reader {
 public:
  explicit Reader(std::string_view code) : code_(code) {}
  size_t at() const { return at_; }
  bool AtEnd() const { return at_ >= code_.size(); }
  // The next character's value; false (with the error) past the end or outside the alphabet.
  bool Next(const char* what, int& v) {
    if (at_ >= code_.size()) return Fail(std::string("the code is cut short in ") + what);
    v = ValueOf(code_[at_]);
    if (v < 0)
      return Fail(Shown(code_[at_]) + " at " + std::to_string(at_ + 1) +
                  " is outside the code's alphabet");
    ++at_;
    return true;
  }
  // Keeps the first error only, and returns false so that callers can return its result directly.
  bool Fail(std::string message) {
    if (error.empty()) error = std::move(message);
    return false;
  }
  // Next has already stepped past the character, so at_ is the one-based place of the one just
  // read.
  std::string Here() const { return " at " + std::to_string(at_); }
  std::string error;

 private:
  std::string_view code_;
  size_t at_ = 0;
};

std::string ActionName(size_t index) {
  return "action " + std::to_string(index + 1);
}

}  // namespace

// Checks no ranges: a column, value or count too big for its place would come out as a different
// code, so the round must already be valid.
std::string Write(const Round& r) {
  std::string s;
  s += CharOf(kVersion);
  s += CharOf(r.kind == Kind::Daily ? 1 : 0);
  if (r.kind == Kind::Daily)
    for (int k = 0; k < kDayDigits; ++k) s += CharOf(r.day >> (6 * k));
  auto score = static_cast<uint32_t>(r.startScore < 0 ? 0 : r.startScore);
  // Five bits go in each character, lowest first, and 32 is added while more follow: 100 becomes
  // 36 and 3, written "kD". The loop runs at least once, so a score of 0 still takes one
  // character.
  do {
    const auto digit = static_cast<int>(score & 31u);
    score >>= 5;
    s += CharOf(digit | (score ? 32 : 0));
  } while (score);
  for (const std::vector<int>& column : r.first) {
    s += CharOf(static_cast<int>(column.size()));
    for (int v : column) s += CharOf(v);
  }
  s += CharOf(r.firstShooter);
  for (const Action& a : r.actions) {
    switch (a.type) {
      case Action::Type::Shot:
        // A shot in column 2 that brings up ball 3 is 2 * 5 + 3 = 13, written "N"; a strike at
        // column 1, row 2 is 25 + 1 * 6 + 2 = 33, written "h".
        s += CharOf(kShotBase + a.column * rules::kDrawn + a.value);
        break;
      case Action::Type::Strike:
        s += CharOf(kStrikeBase + a.column * rules::kRestRows + a.value);
        break;
      case Action::Type::Continue:
        s += CharOf(kContinueCode);
        break;
    }
  }
  return s;
}

// Takes only the start of the round. Its actions are dropped because the standing is that of the
// first board, and they must be applied one by one to count.
Tape::Tape(const Round& start) : round_(start) {
  round_.actions.clear();
  standing_.columns = round_.first;
  standing_.shooter = round_.firstShooter;
  standing_.score = round_.startScore;
  standing_.lost = rules::Lost(standing_.columns, standing_.shooter);
  if (round_.kind == Kind::Daily) deal_.emplace(round_.day);
}

// The end standing is taken as given, not played again, so it must be the one the round's actions
// lead to. The round is assigned a second time because the constructor cleared its actions.
Tape Tape::Resume(const Round& round, const Standing& end) {
  Tape t(round);
  t.round_ = round;
  t.standing_ = end;
  return t;
}

// Returns an empty string when the action was applied and recorded, otherwise the reason it was
// refused. A refused action is never added to the record.
std::string Tape::Apply(const Action& a) {
  Standing& out = standing_;
  const bool daily = round_.kind == Kind::Daily;
  if (round_.actions.size() >= kMaxActions)
    return "more than " + std::to_string(kMaxActions) + " actions";
  if (a.type != Action::Type::Continue && out.lost) return "the round was already lost";
  switch (a.type) {
    case Action::Type::Shot: {
      // For a shot, the value is the ball that comes to the shooter next; the ball that flies is
      // the one already there.
      if (a.column < 0 || a.column >= rules::kColumns || a.value < 0 || a.value >= rules::kDrawn)
        return "a shot out of range";
      if (rules::ShotRefused(out.columns, a.column, out.shooter))
        return "column " + std::to_string(a.column) + " is full and refuses ball " +
               std::to_string(out.shooter);
      // The number of shots so far is the index of the draw, so the first shot is held against
      // draw 0. Only daily rounds have a deal to compare with.
      if (deal_ && deal_->Next(out.shots) != a.value)
        return "ball " + std::to_string(a.value) + " is not the one " + DateText(round_.day) +
               "'s board draws";
      // The old shooter ball must join its column and the merges must settle before the next ball
      // takes its place.
      out.columns[static_cast<size_t>(a.column)].push_back(out.shooter);
      out.score = rules::AddScore(out.score, rules::Resolve(out.columns));
      out.shooter = a.value;
      ++out.shots;
      break;
    }
    case Action::Type::Strike: {
      if (daily) return "a daily round has no hammer";
      if (a.column < 0 || a.column >= rules::kColumns || a.value < 0 ||
          a.value >= rules::kRestRows)
        return "a strike out of range";
      int points = 0;
      if (!rules::Strike(out.columns, a.column, a.value, points))
        return "no ball to strike at column " + std::to_string(a.column) + ", row " +
               std::to_string(a.value);
      out.score = rules::AddScore(out.score, points);
      break;
    }
    case Action::Type::Continue:
      if (daily) return "a daily round has no continue";
      if (!out.lost) return "a continue while the round is not lost";
      rules::Continue(out.columns);
      break;
  }
  // Judged after every kind of action, with the new shooter ball, since a loss depends on both the
  // columns and that ball.
  out.lost = rules::Lost(out.columns, out.shooter);
  round_.actions.push_back(a);
  return {};
}

// On a refusal, out holds the standing before the refused action: if the third one fails, the text
// names action 3 and out is the standing after two.
std::string Play(const Round& r, Standing& out) {
  Tape tape(r);
  for (size_t i = 0; i < r.actions.size(); ++i) {
    std::string wrong = tape.Apply(r.actions[i]);
    if (!wrong.empty()) {
      out = tape.standing();
      return ActionName(i) + ": " + wrong;
    }
  }
  out = tape.standing();
  return {};
}

// The round is put in the result only after the replay has succeeded, so a refused code carries an
// error and no round. The end standing may be filled even then, as far as the replay got.
ReadResult Read(std::string_view code) {
  ReadResult result;
  Reader in(code);
  Round r;
  int v = 0;
  auto refuse = [&](std::string message) {
    result.error = std::move(message);
    return result;
  };
  if (code.empty()) return refuse("the code is empty");
  if (!in.Next("its version", v)) return refuse(in.error);
  if (v != kVersion) return refuse("version " + std::to_string(v) + " is not one this game reads");
  if (!in.Next("its kind", v)) return refuse(in.error);
  if (v > 1) return refuse("kind " + std::string(1, code[1]) + " at 2 is neither endless nor daily");
  r.kind = v == 1 ? Kind::Daily : Kind::Endless;
  if (r.kind == Kind::Daily) {
    for (int k = 0; k < kDayDigits; ++k) {
      if (!in.Next("its date", v)) return refuse(in.error);
      r.day |= v << (6 * k);
    }
    if (r.day > kMaxDay) return refuse("the date is out of range");
  }
  {
    uint64_t score = 0;
    int digits = 0;
    do {
      // The length is tested before the shift, so the shift never exceeds 30.
      if (++digits > kScoreDigits) return refuse("the starting score is too long");
      if (!in.Next("its starting score", v)) return refuse(in.error);
      score |= static_cast<uint64_t>(v & 31) << (5 * (digits - 1));
    } while (v & 32);
    if (score > static_cast<uint64_t>(rules::kScoreLimit))
      return refuse("the starting score is out of range");
    // A last digit of zero adds nothing: "gA" would be another way to write the score 0, whose
    // only accepted form is "A".
    if (digits > 1 && (v & 31) == 0) return refuse("the starting score has a needless digit");
    r.startScore = static_cast<int>(score);
  }
  for (int c = 0; c < rules::kColumns; ++c) {
    int count = 0;
    if (!in.Next("its first board", count)) return refuse(in.error);
    if (count > rules::kRestRows)
      return refuse("column " + std::to_string(c) + " of the first board holds " +
                    std::to_string(count) + " balls, more than " +
                    std::to_string(rules::kRestRows));
    for (int k = 0; k < count; ++k) {
      if (!in.Next("its first board", v)) return refuse(in.error);
      if (v >= rules::kValues)
        return refuse("ball value " + std::to_string(v) + in.Here() + " is out of range");
      r.first[static_cast<size_t>(c)].push_back(v);
    }
  }
  if (!in.Next("its first ball", v)) return refuse(in.error);
  if (v >= rules::kValues)
    return refuse("ball value " + std::to_string(v) + in.Here() + " is out of range");
  r.firstShooter = v;
  if (rules::FindMerge(r.first)) return refuse("the first board has balls that would merge");
  if (r.kind == Kind::Daily) {
    // The day fixes the whole start, so the board in the code must equal the dealt one and the
    // score must begin at 0.
    const Round start = DailyDeal(r.day).Start();
    if (r.first != start.first || r.firstShooter != start.firstShooter || r.startScore != 0)
      return refuse("the first board is not " + DateText(r.day) + "'s");
  }
  const size_t headerEnd = in.at();
  // Each action is one character, so the length left is their number and can be tested before the
  // list is built.
  if (code.size() - headerEnd > kMaxActions)
    return refuse("more than " + std::to_string(kMaxActions) + " actions");
  while (!in.AtEnd()) {
    if (!in.Next("an action", v)) return refuse(in.error);
    const size_t index = r.actions.size();
    if (v < kStrikeBase) {
      // Undoes the packing in Write: 13 gives column 2 and ball 3.
      r.actions.push_back(Action::Shot(v / rules::kDrawn, v % rules::kDrawn));
    } else if (v < kContinueCode) {
      const int k = v - kStrikeBase;
      r.actions.push_back(Action::Strike(k / rules::kRestRows, k % rules::kRestRows));
    } else if (v == kContinueCode) {
      r.actions.push_back(Action::Continue());
    } else {
      return refuse(ActionName(index) + ": " + Shown(code[in.at() - 1]) + " is no action");
    }
  }
  std::string wrong = Play(r, result.end);
  if (!wrong.empty()) return refuse(std::move(wrong));
  result.round = std::move(r);
  return result;
}

// Days from civil dates and back, in the proleptic Gregorian calendar (eras of 400 years,
// years starting in March so that the leap day falls last).
namespace {
int DaysFromCivil(int y, unsigned m, unsigned d) {
  // January and February count as the end of the year before.
  y -= m <= 2;
  // Division rounds towards zero, so negative years are shifted first to round down.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era has 146097 days, and 719468 of them lie before 1970-01-01, which makes that date day 0.
  return era * 146097 + static_cast<int>(doe) - 719468;
}
}  // namespace

std::string DateText(int day) {
  const int z = day + 719468;
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365, so that the last day of a leap year doesn't
  // spill into the next year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const int y = static_cast<int>(yoe) + era * 400 + (m <= 2);
  // YYYY-MM-DD by hand: the page has no other use for printf, whose formatting is 4 KB of its
  // download.
  const long long year = y;
  std::string text = std::to_string(year < 0 ? -year : year);
  // The minus sign takes one of the four places, so year -5 is written "-005".
  const size_t width = year < 0 ? 3 : 4;
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  if (year < 0) text.insert(0, 1, '-');
  for (const unsigned part : {m, d}) {
    text += '-';
    text += static_cast<char>('0' + part / 10);
    text += static_cast<char>('0' + part % 10);
  }
  return text;
}

std::optional<int> DayFromDate(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  auto digits = [&](size_t from, size_t n, int& out) {
    out = 0;
    for (size_t i = from; i < from + n; ++i) {
      if (t[i] < '0' || t[i] > '9') return false;
      out = out * 10 + (t[i] - '0');
    }
    return true;
  };
  int y = 0, m = 0, d = 0;
  if (!digits(0, 4, y) || !digits(5, 2, m) || !digits(8, 2, d)) return std::nullopt;
  if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  const int day = DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
  // A day past the month's end runs on into the next month: 2026-02-30 counts as 2026-03-02, whose
  // text no longer matches the input.
  if (day < 0 || day > kMaxDay || DateText(day) != t) return std::nullopt;  // 2026-02-30
  return day;
}

// Rounds down rather than towards zero, so one second before 1970 is day -1 and not day 0.
int DayOf(double unixSeconds) {
  return static_cast<int>(std::floor(unixSeconds / 86400.0));
}

namespace {
// The day's seed: the day number stirred (SplitMix64's finaliser) so neighbouring days
// share nothing.
uint64_t DaySeed(int day) {
  // The product wraps around in unsigned arithmetic, which is well defined. A change to this
  // mixing changes the daily boards, and Read then refuses codes written for the old ones.
  uint64_t z = 0x74706461696c79ULL + static_cast<uint64_t>(day) * 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}
}  // namespace

// First row, first shooter and later balls come from one random sequence, so the order of these
// draws is part of each day's deal.
DailyDeal::DailyDeal(int day) : day_(day), random_(DaySeed(day)) {
  firstRow_ = rules::DealFirstRow(random_);
  firstShooter_ = random_.Range(0, rules::kDrawn);
}

// Draws are kept and made strictly in order, so ball k is the same whichever index is asked for
// first; Next(3) on a new deal draws four balls.
int DailyDeal::Next(size_t k) {
  while (next_.size() <= k) next_.push_back(random_.Range(0, rules::kDrawn));
  return next_[k];
}

// Uses only what the constructor drew, so it gives the same start however many balls Next has
// dealt.
Round DailyDeal::Start() const {
  Round r;
  r.kind = Kind::Daily;
  r.day = day_;
  for (int c = 0; c < rules::kColumns; ++c)
    r.first[static_cast<size_t>(c)] = {firstRow_[static_cast<size_t>(c)]};
  r.firstShooter = firstShooter_;
  return r;
}

}  // namespace tp::replay
