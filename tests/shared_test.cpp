// Shared ownership (platform/shared.h): the object lives while an owner does, ends once, and a
// weak pointer sees it end.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/shared.h"

namespace tp {
namespace {

// Counts its ends, so a test sees an object destroyed too early, twice or never.
struct Counted {
  explicit Counted(int* ends, std::string name = "") : ends(ends), name(std::move(name)) {}
  virtual ~Counted() { ++*ends; }
  int* ends;
  std::string name;
};
struct Derived : Counted {
  using Counted::Counted;
  int extra = 7;
};

TEST(Shared, TheObjectEndsOnceWithItsLastOwnerWhateverTheOrder) {
  // Three owners let go in every order, by reset, by assignment and by going out of scope.
  const std::vector<std::vector<int>> orders = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                                {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (const auto& order : orders) {
    int ends = 0;
    std::vector<Shared<Counted>> owners;
    owners.push_back(MakeShared<Counted>(&ends, "a"));
    owners.push_back(owners[0]);  // a copy
    Shared<Counted> moved = owners[1];
    owners.push_back(std::move(moved));  // a move adds no owner
    EXPECT_EQ(moved, nullptr);
    EXPECT_EQ(owners[0].use_count(), 3);
    for (size_t k = 0; k < order.size(); ++k) {
      EXPECT_EQ(ends, 0);
      if (k == 1)
        owners[order[k]] = nullptr;
      else
        owners[order[k]].reset();
    }
    EXPECT_EQ(ends, 1);
  }
}

TEST(Shared, ConvertsToABaseAndToConstSharingOneCount) {
  int ends = 0;
  {
    Shared<const Counted> base;
    {
      Shared<Derived> derived = MakeShared<Derived>(&ends, "d");
      base = derived;
      Shared<const Derived> constant = derived;
      EXPECT_EQ(derived.use_count(), 3);
      EXPECT_EQ(constant->extra, 7);
      EXPECT_TRUE(base == derived);
    }
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(base->name, "d");
    EXPECT_EQ(base.use_count(), 1);
  }
  EXPECT_EQ(ends, 1);  // through the base's virtual destructor, once
}

TEST(Shared, AWeakPointerLocksWhileAnOwnerLivesAndOutlivesTheObject) {
  int ends = 0;
  Weak<Counted> watcher;
  EXPECT_TRUE(watcher.expired());
  EXPECT_EQ(watcher.lock(), nullptr);
  {
    Shared<Counted> owner = MakeShared<Counted>(&ends);
    watcher = Weak<Counted>(owner);
    Weak<Counted> copy = watcher;
    EXPECT_FALSE(copy.expired());
    Shared<Counted> locked = copy.lock();
    EXPECT_EQ(locked.get(), owner.get());
    EXPECT_EQ(owner.use_count(), 2);
  }
  // The object is gone with its owners; the weak pointer still holds the counts.
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(watcher.expired());
  EXPECT_FALSE(watcher.lock());
}

}  // namespace
}  // namespace tp
