#include "progress/DailyRecords.h"

#include <climits>

namespace tp::daily {

namespace {

bool IsDay(int day) {
  return day >= 0 && day <= kLastDay;
}

}  // namespace

Records Records::From(const SavedDaily& s) {
  Records r;
  // Each record stands or falls with its day: a count without a real day, or one below 0,
  // is none.
  if (IsDay(s.bestDay) && s.best >= 0) {
    r.bestDay = s.bestDay;
    r.best = s.best;
  }
  // A streak is at least the one day it ends with, and no longer than the days before it.
  if (IsDay(s.streakDay) && s.streak >= 1 && s.streak <= s.streakDay + 1) {
    r.streakDay = s.streakDay;
    r.streak = s.streak;
  }
  if (IsDay(s.attemptDay) && s.attempt >= 1) {
    r.attemptDay = s.attemptDay;
    r.attempt = s.attempt;
    r.finished = s.finished == 1;
  }
  return r;
}

SavedDaily Records::Stored() const {
  return {best, bestDay, streak, streakDay, attempt, attemptDay, finished ? 1 : 0};
}

int Records::StreakOn(int today) const {
  if (streakDay < 0 || streakDay > today || streakDay < today - 1) return 0;
  return streak;
}

void Records::Finish(int day, int score) {
  if (!IsDay(day)) return;
  if (score < 0) score = 0;
  if (bestDay == day) {
    if (score > best) best = score;
  } else if (day > bestDay) {
    bestDay = day;
    best = score;
  }
  // A day counts once; the day after the last one carries the streak on, a later one starts
  // it again. A day before the last one changes nothing.
  if (streakDay < 0 || day > streakDay + 1) {
    streak = 1;
    streakDay = day;
  } else if (day == streakDay + 1) {
    if (streak < INT_MAX) ++streak;
    streakDay = day;
  }
  if (attemptDay == day) finished = true;
}

void Records::NewAttempt(int day) {
  if (!IsDay(day)) return;
  if (attemptDay == day) {
    if (attempt < INT_MAX) ++attempt;
  } else {
    attemptDay = day;
    attempt = 1;
  }
  finished = false;
}

}  // namespace tp::daily
