// PCG32 (O'Neill), with Lemire's unbiased bounded draw.
#include "platform/random.h"

namespace tp {

// inc_ must be odd for the generator to reach its full period. The queue and the recorded error
// are left as they are.
void RandomSource::Seed(uint64_t seed) {
  state_ = 0;
  inc_ = (seed << 1u) | 1u;
  Next();
  state_ += seed;
  Next();
}

uint32_t RandomSource::Next() {
  const uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + inc_;
  const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rot = static_cast<uint32_t>(old >> 59u);
  // Rotates right by rot. The mask keeps the left shift legal when rot is 0, as shifting 32 bits
  // by 32 is undefined.
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

void RandomSource::Queue(int value) {
  if (drawn_ > 0 && drawn_ * 2 >= queued_.size()) {  // the drawn half goes, not the memory
    queued_.erase(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(drawn_));
    drawn_ = 0;
  }
  queued_.push_back(value);
}

std::vector<int> RandomSource::TakeQueued() {
  std::vector<int> left(queued_.begin() + static_cast<std::ptrdiff_t>(drawn_), queued_.end());
  queued_.clear();
  drawn_ = 0;
  return left;
}

int RandomSource::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  if (drawn_ < queued_.size()) {
    // The value is used up even if it proves not to fit; the draw then falls through to the
    // generator.
    const int v = queued_[drawn_++];
    if (drawn_ == queued_.size()) {
      queued_.clear();
      drawn_ = 0;
    }
    if (v >= minInclusive && v < maxExclusive) return v;
    if (error_.empty())
      error_ = "queued random value " + std::to_string(v) + " is outside the range [" +
               std::to_string(minInclusive) + ", " + std::to_string(maxExclusive) + ")";
  }
  // Widened first, because the difference of two ints can overflow an int.
  const auto span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  uint64_t m = static_cast<uint64_t>(Next()) * span;
  auto low = static_cast<uint32_t>(m);
  if (low < span) {
    // This is 2^32 mod span, the surplus that would favour some results. For a span of 10 it is 6,
    // so a low word of 0 to 5 is drawn again. The high word is the result: Next() = 2^31 gives 5.
    const uint32_t threshold = (0u - span) % span;
    while (low < threshold) {
      m = static_cast<uint64_t>(Next()) * span;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<int>(static_cast<int64_t>(minInclusive) + static_cast<int64_t>(m >> 32u));
}

}  // namespace tp
