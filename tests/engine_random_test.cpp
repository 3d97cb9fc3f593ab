// Engine tests of the random source (portable numbers, half-open ranges, queued values), the
// memory preference store and the call log.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/services.h"

namespace tp {
namespace {

// The PCG32 generator as published (XSH-RR output, seeded with a state and a stream), kept
// here independent of the engine so a seed is checked to mean the same numbers everywhere.
class ReferencePcg32 {
 public:
  ReferencePcg32(uint64_t initState, uint64_t initSeq) : inc_((initSeq << 1u) | 1u) {
    Next();
    state_ += initState;
    Next();
  }
  uint32_t Next() {
    const uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
  }

 private:
  uint64_t state_ = 0;
  uint64_t inc_;
};

TEST(RandomSource, ASeedMeansTheSameNumbersEverywhere) {
  // The reference itself against the published output for state 42, stream 54.
  ReferencePcg32 published(42, 54);
  for (uint32_t expected :
       {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu})
    ASSERT_EQ(published.Next(), expected);

  // A seed s is state s on stream s. A power-of-two range shows the generator's top bits:
  // [INT_MIN, 0) spans 2^31 and [0, 256) spans 2^8, so no draw is ever rejected.
  for (uint64_t seed : {0ull, 1ull, 42ull, 20260101ull, 0x853c49e6748fea9bull}) {
    SCOPED_TRACE(seed);
    RandomSource random(seed);
    ReferencePcg32 ref(seed, seed);
    for (int i = 0; i < 200; ++i) {
      const uint32_t raw = ref.Next();
      if (i % 2 == 0)
        ASSERT_EQ(static_cast<int64_t>(random.Range(INT_MIN, 0)) - INT_MIN, raw >> 1) << i;
      else
        ASSERT_EQ(random.Range(0, 256), static_cast<int>(raw >> 24)) << i;
    }
  }
}

TEST(RandomSource, SameSeedSameSequenceAndReseedingStartsOver) {
  RandomSource a(7), b(7), c(8);
  std::vector<int> first, fromA, fromC;
  for (int i = 0; i < 50; ++i) {
    fromA.push_back(a.Range(0, 1000));
    first.push_back(b.Range(0, 1000));
    fromC.push_back(c.Range(0, 1000));
  }
  EXPECT_EQ(fromA, first);
  EXPECT_NE(fromC, first);
  a.Seed(7);
  std::vector<int> again;
  for (int i = 0; i < 50; ++i) again.push_back(a.Range(0, 1000));
  EXPECT_EQ(again, first);
}

TEST(RandomSource, RangeIsHalfOpen) {
  struct Case {
    int min, max;
  };
  for (const Case& c : std::vector<Case>{{0, 1}, {0, 2}, {0, 7}, {-3, 4}, {-10, -5}, {100, 103}}) {
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
    RandomSource random(99);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
      const int v = random.Range(c.min, c.max);
      ASSERT_GE(v, c.min);
      ASSERT_LT(v, c.max);
      seen.insert(v);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(c.max - c.min));  // every value turns up
  }
  RandomSource random(5);
  bool sawNegative = false, sawPositive = false;
  for (int i = 0; i < 200; ++i) {
    const int v = random.Range(INT_MIN, INT_MAX);
    ASSERT_LT(v, INT_MAX);
    sawNegative = sawNegative || v < 0;
    sawPositive = sawPositive || v > 0;
  }
  EXPECT_TRUE(sawNegative && sawPositive);
  // An empty range gives its minimum.
  EXPECT_EQ(random.Range(5, 5), 5);
  EXPECT_EQ(random.Range(5, 3), 5);
}

TEST(RandomSource, QueuedValuesComeFirstAndOneOutsideItsRangeIsAnError) {
  struct Case {
    const char* label;
    std::vector<int> queued;
    int min, max;
  };
  const std::vector<Case> cases = {
      {"all inside", {3, 0, 9}, 0, 10},
      {"one above", {3, 10, 4}, 0, 10},
      {"one below, negative range", {-2, -6, -5}, -5, 0},
      {"two outside: the first is reported", {11, 12}, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RandomSource random(3), twin(3);  // twin draws what the generator alone would
    for (int v : c.queued) random.Queue(v);
    EXPECT_EQ(random.QueuedCount(), c.queued.size());
    std::string firstBad;
    for (int v : c.queued) {
      const bool fits = v >= c.min && v < c.max;
      const int got = random.Range(c.min, c.max);
      if (fits) {
        EXPECT_EQ(got, v);
      } else {
        EXPECT_EQ(got, twin.Range(c.min, c.max));  // the generator's own value instead
        if (firstBad.empty()) firstBad = std::to_string(v);
      }
    }
    EXPECT_EQ(random.QueuedCount(), 0u);
    if (firstBad.empty()) {
      EXPECT_TRUE(random.Error().empty());
    } else {
      EXPECT_NE(random.Error().find(firstBad), std::string::npos) << random.Error();
      random.ClearError();
      EXPECT_TRUE(random.Error().empty());
    }
    // With the queue empty, draws go on from the generator where the twin is.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(random.Range(0, 100), twin.Range(0, 100));
  }
}

// Values queued while earlier ones are being drawn keep their order, and what is taken back
// is exactly what was not drawn (a reload queues it again on the new scene).
TEST(RandomSource, QueueingBetweenDrawsKeepsTheOrderAndTakeReturnsTheRest) {
  RandomSource random(5);
  std::vector<int> expected;  // every value queued, in order
  size_t drawnCount = 0;
  for (int round = 0; round < 40; ++round) {
    for (int k = 0; k < 3; ++k) {
      random.Queue(round * 3 + k);
      expected.push_back(round * 3 + k);
    }
    for (int k = 0; k < 2; ++k) EXPECT_EQ(random.Range(0, 1000), expected[drawnCount++]);
    EXPECT_EQ(random.QueuedCount(), expected.size() - drawnCount);
  }
  const std::vector<int> left = random.TakeQueued();
  EXPECT_EQ(left, std::vector<int>(expected.begin() + static_cast<std::ptrdiff_t>(drawnCount),
                                   expected.end()));
  EXPECT_EQ(random.QueuedCount(), 0u);
  EXPECT_TRUE(random.TakeQueued().empty());
  RandomSource twin(5);  // none of its draws came from the generator
  EXPECT_EQ(random.Range(0, 1000), twin.Range(0, 1000));
}

TEST(PreferenceStore, ValuesReadBackByKindAndOtherKindsReadAsTheDefault) {
  MemoryPreferenceStore prefs;
  EXPECT_FALSE(prefs.HasKey("level"));
  EXPECT_EQ(prefs.GetInt("level", 7), 7);
  prefs.SetInt("level", 12);
  prefs.SetString("name", "Ada");
  prefs.SetInt("level", -3);  // overwritten
  EXPECT_TRUE(prefs.HasKey("level"));
  EXPECT_EQ(prefs.GetInt("level", 0), -3);
  EXPECT_EQ(prefs.GetString("name", "x"), "Ada");
  EXPECT_EQ(prefs.GetString("level", "fallback"), "fallback");
  EXPECT_EQ(prefs.GetInt("name", 99), 99);
  prefs.SetString("level", "now text");
  EXPECT_EQ(prefs.GetInt("level", 5), 5);
  const auto all = prefs.All();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].first, "level");  // key order
  EXPECT_EQ(all[1].first, "name");
  prefs.Save();
  EXPECT_EQ(prefs.Saves(), 1);
}

TEST(CallLog, TakesCallsInOrderAndStaysWithinItsBound) {
  CallLog log;
  log.Record("sound:Kick");
  log.Record("haptic:Light");
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"sound:Kick", "haptic:Light"}));
  EXPECT_TRUE(log.Take().empty());
  log.limit = 10;
  for (int i = 0; i < 95; ++i) log.Record("call" + std::to_string(i));
  const std::vector<std::string>& kept = log.Pending();
  EXPECT_LE(kept.size(), 10u);
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.back(), "call94");
  for (size_t i = 1; i < kept.size(); ++i)  // the newest calls, still in order
    EXPECT_EQ(std::stoi(kept[i].substr(4)), std::stoi(kept[i - 1].substr(4)) + 1);
}

}  // namespace
}  // namespace tp
