// Random rounds played by the rules alone, as the codes' tests, their fuzz corpus and the
// benchmarks need them: an endless round of shots, hammer strikes and continues, or a daily
// round of the day's draws.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "board/Replay.h"
#include "board/Rules.h"

namespace tp::testing {

inline int Roll(std::mt19937_64& rng, int n) {
  return static_cast<int>(rng() % static_cast<uint64_t>(n));
}

// Takes the action into the tape; one the rules refuse is a fault of the caller's.
inline void Take(replay::Tape& tape, const replay::Action& a) {
  const std::string wrong = tape.Apply(a);
  if (!wrong.empty()) {
    std::fprintf(stderr, "replay_rounds: %s\n", wrong.c_str());
    std::abort();
  }
}

// A column that takes the ball at the shooter, the shorter ones more often.
inline int ColumnFor(std::mt19937_64& rng, const replay::Standing& s) {
  std::vector<int> open;
  for (int c = 0; c < rules::kColumns; ++c) {
    if (rules::ShotRefused(s.columns, c, s.shooter)) continue;
    const int room = rules::kRestRows - static_cast<int>(s.columns[static_cast<size_t>(c)].size());
    for (int k = 0; k <= room; ++k) open.push_back(c);
  }
  return open[static_cast<size_t>(Roll(rng, static_cast<int>(open.size())))];
}

// An endless round of `actions` actions from a random board at rest: shots, now and then a
// strike, and a continue whenever it is lost.
inline replay::Tape RandomEndlessRound(std::mt19937_64& rng, int actions) {
  replay::Round start;
  do {
    for (std::vector<int>& c : start.first) {
      c.clear();
      const int height = Roll(rng, 4);
      for (int j = 0; j < height; ++j) c.push_back(Roll(rng, 8));
    }
  } while (rules::FindMerge(start.first));
  start.firstShooter = Roll(rng, rules::kDrawn);
  start.startScore = Roll(rng, 3) == 0 ? 0 : Roll(rng, 1 << Roll(rng, 31));
  replay::Tape tape(start);
  for (int k = 0; k < actions; ++k) {
    const replay::Standing& s = tape.standing();
    if (s.lost) {
      Take(tape, replay::Action::Continue());
      continue;
    }
    if (Roll(rng, 8) == 0) {
      std::vector<std::pair<int, int>> balls;
      for (int c = 0; c < rules::kColumns; ++c)
        for (int r = 0; r < static_cast<int>(s.columns[static_cast<size_t>(c)].size()); ++r)
          balls.push_back({c, r});
      if (!balls.empty()) {
        const auto [c, r] = balls[static_cast<size_t>(Roll(rng, static_cast<int>(balls.size())))];
        Take(tape, replay::Action::Strike(c, r));
        continue;
      }
    }
    Take(tape, replay::Action::Shot(ColumnFor(rng, s), Roll(rng, rules::kDrawn)));
  }
  return tape;
}

// A daily round of the day: shots of its draws until it is lost or has taken maxShots.
inline replay::Tape RandomDailyRound(std::mt19937_64& rng, int day, int maxShots) {
  replay::DailyDeal deal(day);
  replay::Tape tape(deal.Start());
  for (int k = 0; k < maxShots && !tape.standing().lost; ++k)
    Take(tape,
         replay::Action::Shot(ColumnFor(rng, tape.standing()), deal.Next(tape.standing().shots)));
  return tape;
}

}  // namespace tp::testing
