/*
 * Settles a board held as plain numbers. Resolve drives the work: it takes one merge from
 * FindMerge, scores it, applies it and scans the whole board again until no merge is left. Strike
 * takes a ball out and hands the rest to Resolve. Nothing is kept between calls; the caller's
 * Columns carries all the state.
 */
#include "board/Rules.h"

#include <algorithm>

namespace tp::rules {

int ValueAt(const Columns& board, int column, int row) {
  if (column < 0 || column >= kColumns || row < 0 || row >= kSlots) return -1;
  const std::vector<int>& c = board[static_cast<size_t>(column)];
  if (row >= static_cast<int>(c.size())) return -1;
  const int v = c[static_cast<size_t>(row)];
  return v < 0 ? -1 : v;
}

namespace {

std::optional<Merge> MergeAt(const Columns& board, int i, int j) {
  const int v = ValueAt(board, i, j);
  // Gaps read as -1 too, so without this two empty neighbours would pass for an equal pair.
  if (v < 0) return std::nullopt;
  auto is = [&](int x, int y) { return ValueAt(board, x, y) == v; };
  // Each refusal leaves the merge to an equal ball to the right or above, which FindMerge scans
  // later, so a pair is put off but never missed.
  if (is(i + 1, j) && is(i + 2, j)) return std::nullopt;
  if (is(i + 1, j) && is(i + 1, j - 1)) return std::nullopt;
  if (is(i, j - 1) && is(i, j - 2)) return std::nullopt;
  Merge m{i, j, is(i - 1, j), is(i + 1, j), is(i, j - 1), is(i, j + 1)};
  if (m.Count() == 0) return std::nullopt;
  return m;
}

int Points(int value) {
  // 2 << 29 still fits an int; 2 << 30 would not.
  return value >= 30 ? kScoreLimit : (2 << value);
}

// The balls from row on leave the column by count; those below move up into their place.
void Remove(std::vector<int>& column, int row, int count) {
  const int size = static_cast<int>(column.size());
  row = std::clamp(row, 0, size);
  const int end = std::clamp(row + std::max(count, 0), row, size);
  column.erase(column.begin() + row, column.begin() + end);
}

}  // namespace

std::optional<Merge> FindMerge(const Columns& board) {
  for (int r = kSlots - 1; r >= 0; --r)
    for (int i = 0; i < kColumns; ++i)
      if (auto m = MergeAt(board, i, r)) return m;
  return std::nullopt;
}

int AddScore(int score, int points) {
  const long long s = static_cast<long long>(score) + points;
  return s > kScoreLimit ? kScoreLimit : static_cast<int>(s);
}

int MergePoints(const Columns& board, const Merge& m) {
  const int each = Points(ValueAt(board, m.column, m.row));
  int total = 0;
  // Runs to Count() inclusive to take in the centre: value 2 with two neighbours scores 3 * 8 =
  // 24.
  for (int k = 0; k <= m.Count(); ++k) total = AddScore(total, each);
  return total;
}

void ApplyMerge(Columns& board, const Merge& m) {
  const int i = m.column, j = m.row;
  const int value = ValueAt(board, i, j);
  if (m.left) Remove(board[static_cast<size_t>(i - 1)], j, 1);
  if (m.right) Remove(board[static_cast<size_t>(i + 1)], j, 1);
  std::vector<int>& centre = board[static_cast<size_t>(i)];
  // With an equal ball above, the centre goes and the top one stays: 3, 3, 3 merged at row 1 loses
  // rows 1 and 2, and row 0 becomes 5.
  if (m.top)
    Remove(centre, j, m.down ? 2 : 1);
  else if (m.down)
    Remove(centre, j + 1, 1);
  const int survivor = m.SurvivorRow();
  if (survivor >= 0 && survivor < static_cast<int>(centre.size()))
    centre[static_cast<size_t>(survivor)] = std::min(value + m.Count(), kValues - 1);
}

int Resolve(Columns& board) {
  int points = 0;
  // Points are read before ApplyMerge changes the values; each pass removes a ball, so the loop
  // ends.
  while (const auto m = FindMerge(board)) {
    points = AddScore(points, MergePoints(board, *m));
    ApplyMerge(board, *m);
  }
  return points;
}

bool ShotRefused(const Columns& board, int column, int ball) {
  return static_cast<int>(board[static_cast<size_t>(column)].size()) >= kRestRows &&
         ValueAt(board, column, kRestRows - 1) != ball;
}

bool Lost(const Columns& board, int shooter) {
  for (int i = 0; i < kColumns; ++i) {
    const int v = ValueAt(board, i, kRestRows - 1);
    if (v == -1 || v == shooter) return false;
  }
  return true;
}

bool Strike(Columns& board, int column, int row, int& points) {
  points = 0;
  if (ValueAt(board, column, row) < 0) return false;
  Remove(board[static_cast<size_t>(column)], row, 1);
  points = Resolve(board);
  return true;
}

void Continue(Columns& board) {
  // Cutting from the bottom brings no balls together, so a board at rest needs no Resolve here.
  for (std::vector<int>& column : board)
    if (column.size() > 4) column.resize(4);
}

std::array<int, kColumns> DealFirstRow(RandomSource& random) {
  std::array<int, kColumns> row{};
  for (int i = 0; i < kColumns; ++i) {
    // Redraws use up further values of random, so whatever is drawn from it next depends on them.
    int value = random.Range(0, kDrawn);
    while (i > 0 && value == row[static_cast<size_t>(i - 1)]) value = random.Range(0, kDrawn);
    row[static_cast<size_t>(i)] = value;
  }
  return row;
}

}  // namespace tp::rules
