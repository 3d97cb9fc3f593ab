// The board's rules on plain numbers: which balls merge next, what a merge scores and leaves,
// which shot a column refuses, when a round is lost, and how a round's first row is dealt.
// The board (UserController) plays them out with balls and clips; the replay reader, the
// daily board and the tests play them here, without a scene. One rule, two players: the
// board asks FindMerge which merge comes next, so the two can never pick differently.
// Dependencies: platform/random.h and the standard library.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/random.h"

namespace tp::rules {

inline constexpr int kColumns = 5;
// Slots of a column: the balls at rest, and the landing row a matching shot merges out of.
inline constexpr int kSlots = 7;
inline constexpr int kRestRows = kSlots - 1;
// Ball values run 0..kValues-1 (one sprite each); a merge stops at the last.
inline constexpr int kValues = 30;
// A drawn ball (the first row, each next ball) is one of the first kDrawn values.
inline constexpr int kDrawn = 5;
// The score stops at the largest int, as the board's count does.
inline constexpr int kScoreLimit = 2147483647;

// Each column's values from the top row down; a negative value is a slot without a ball.
using Columns = std::array<std::vector<int>, kColumns>;

// One merge: the centre ball and the equal neighbours it takes in.
struct Merge {
  int column = 0;
  int row = 0;
  bool left = false, right = false, top = false, down = false;
  int Count() const { return int{left} + int{right} + int{top} + int{down}; }
  // The slot of the ball that stays, one value higher per neighbour taken in.
  int SurvivorRow() const { return top ? row - 1 : row; }
};

// The value at a slot, or -1 where there is no ball (or no such slot).
int ValueAt(const Columns& board, int column, int row);

// The merge the board makes next: rows from the landing row up, columns left to right, the
// first ball with an equal neighbour, unless a better centre lies further on in the scan (the
// middle of three in a row, the corner of an L, the middle of three in a column).
std::optional<Merge> FindMerge(const Columns& board);
// The points a merge scores: each ball it selects scores 2^(value+1).
int MergePoints(const Columns& board, const Merge& m);
// The board after the merge: the neighbours gone (balls below them move up), the survivor
// raised by one per neighbour, never past the last value.
void ApplyMerge(Columns& board, const Merge& m);
// Plays every merge out; returns the points they scored (saturating).
int Resolve(Columns& board);

// The full column whose lowest ball differs from the ball shot at it.
bool ShotRefused(const Columns& board, int column, int ball);
// No column would take the ball at the shooter: the round is lost.
bool Lost(const Columns& board, int shooter);
// The lowest ball leaves its column and those below move up (a hammer strike), then the
// chain plays out; returns its points. False when there is no ball at the slot.
bool Strike(Columns& board, int column, int row, int& points);
// A continue: every column keeps its top four balls.
void Continue(Columns& board);
// Adds points to a score as the board's count does: stopping at the largest int.
int AddScore(int score, int points);

// The first row of a new round: one ball a column, each a draw of 0..4, drawn again while it
// equals the ball to its left, so the row never starts with a merge.
std::array<int, kColumns> DealFirstRow(RandomSource& random);

}  // namespace tp::rules
