// The game's random source: integers in a half-open range.
//
// The generator is our own (PCG32 with an unbiased bounded draw), so a seed means the same
// numbers on every compiler and standard library. Scripts may queue values that the next
// draws return; a queued value outside the range asked for is recorded as an error and the
// generator's own value is returned instead, so the game itself never fails on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tp {

class RandomSource {
 public:
  explicit RandomSource(uint64_t seed = 0x853c49e6748fea9bULL) { Seed(seed); }
  void Seed(uint64_t seed);
  // An integer n with minInclusive <= n < maxExclusive; minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);

  void Queue(int value);
  size_t QueuedCount() const { return queued_.size() - drawn_; }
  // Removes and returns the values not drawn yet.
  std::vector<int> TakeQueued();
  // The first queued value that did not fit its draw, described; empty when none.
  const std::string& Error() const { return error_; }
  void ClearError() { error_.clear(); }

 private:
  uint32_t Next();
  uint64_t state_ = 0;
  uint64_t inc_ = 0;
  // The queue: the values from drawn_ on are still to come (a vector, not a deque: the page
  // holds vectors' code already).
  std::vector<int> queued_;
  size_t drawn_ = 0;
  std::string error_;
};

}  // namespace tp
