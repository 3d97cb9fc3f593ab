// Engine tests of SortTotal (platform/sort.h), the one sort of the engine's total orders: it
// must give std::sort's order, which the hook and draw orders were made with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/random.h"
#include "platform/sort.h"

namespace tp {
namespace {

// Like a draw item: a coarse order that repeats, a depth that may too, a unique sequence.
struct Item {
  int order;
  float z;
  uint64_t seq;
};

bool Before(const Item& a, const Item& b) {
  if (a.order != b.order) return a.order < b.order;
  if (a.z != b.z) return a.z > b.z;
  return a.seq < b.seq;
}

TEST(EngineSort, GivesStdSortsOrderForEverySize) {
  RandomSource random(7);
  for (const int size : {0, 1, 2, 3, 7, 16, 17, 200, 1000}) {
    std::vector<Item> items;
    for (int i = 0; i < size; ++i)
      items.push_back({random.Range(-2, 3), static_cast<float>(random.Range(0, 4)),
                       static_cast<uint64_t>(random.Range(0, 1 << 30)) * 4096 + i});
    std::vector<Item> expected = items;
    std::sort(expected.begin(), expected.end(), Before);
    SortTotal(items, [](const Item& a, const Item& b) { return Before(a, b); });
    ASSERT_EQ(items.size(), expected.size());
    for (int i = 0; i < size; ++i) EXPECT_EQ(items[i].seq, expected[i].seq) << size << " at " << i;
  }
}

TEST(EngineSort, SortedAndReversedInputs) {
  for (const bool reversed : {false, true}) {
    std::vector<Item> items;
    for (int i = 0; i < 300; ++i)
      items.push_back({i % 3, 0.f, static_cast<uint64_t>(reversed ? 300 - i : i)});
    SortTotal(items, [](const Item& a, const Item& b) { return Before(a, b); });
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), Before)) << reversed;
    EXPECT_EQ(items.size(), 300u);
  }
}

}  // namespace
}  // namespace tp
