// tp::Callback: calls through each way of holding (inline, on the heap), copies that own
// their state, moves that empty the source, empties, reassignment, alignment, and every held
// object destroyed exactly once.
#include "platform/callback.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene.h"

namespace tp {
namespace {

using IntFn = Callback<int(int)>;

int Twice(int x) { return 2 * x; }

// Counts the objects of a callable alive and the destructions, to catch one destroyed twice
// or never.
struct Counts {
  int alive = 0;
  int destroyed = 0;
};
struct Tracked {
  Counts* counts;
  int add;
  explicit Tracked(Counts* c, int a) : counts(c), add(a) { ++counts->alive; }
  Tracked(const Tracked& o) : counts(o.counts), add(o.add) { ++counts->alive; }
  ~Tracked() {
    --counts->alive;
    ++counts->destroyed;
  }
  int operator()(int x) const { return x + add; }
};

struct alignas(32) Wide {
  float lanes[8];
};

struct Kind {
  const char* name;
  std::function<IntFn()> make;  // a new callback of this kind
  int arg;
  int result;
};

// The game's usual captures stay inline, whatever the pointer size: a controller's this and
// an ObjectRef, a painter's few numbers, a function pointer.
struct Controller;
constexpr auto kButton = [self = static_cast<Controller*>(nullptr), ref = ObjectId()] { (void)self, (void)ref; };
constexpr auto kPainter = [a = 1.0, b = 2.0f, c = 3] { return a + b + c; };
static_assert(Callback<void()>::kStoredInline<decltype(kButton)>);
static_assert(Callback<void()>::kStoredInline<decltype([r = ObjectRef(), p = &Twice] { (void)r, (void)p; })>);
static_assert(Callback<double()>::kStoredInline<decltype(kPainter)>);
static_assert(IntFn::kStoredInline<int (*)(int)>);
// Copied as bytes, these would skip their copy constructors or lose their alignment.
static_assert(!IntFn::kStoredInline<Tracked>);
static_assert(!IntFn::kStoredInline<Wide>);
static_assert(!IntFn::kStoredInline<std::shared_ptr<int>>);

std::vector<Kind> Kinds() {
  static int base = 100;
  return {
      {"a lambda with no captures", [] { return IntFn([](int x) { return x + 1; }); }, 1, 2},
      {"a lambda capturing a pointer", [] { return IntFn([p = &base](int x) { return *p + x; }); }, 5, 105},
      {"a function pointer", [] { return IntFn(&Twice); }, 21, 42},
      {"a lambda capturing this much and an ObjectRef",
       [] {
         ObjectRef ref;
         return IntFn([p = &base, ref](int x) { return (ref.Id().generation == 0 ? *p : 0) - x; });
       },
       1, 99},
      {"a lambda capturing a string (not trivially copyable)",
       [] { return IntFn([s = std::string("a string longer than any small buffer")](int x) { return int(s.size()) + x; }); },
       0, 37},
      {"a lambda capturing more than the inline room",
       [] {
         int64_t a[5] = {1, 2, 3, 4, 5};
         return IntFn([a](int x) { return int(a[0] + a[4]) * x; });
       },
       2, 12},
      {"a lambda capturing an over-aligned value",
       [] {
         Wide w{{1, 2, 3, 4, 5, 6, 7, 8}};
         return IntFn([w](int x) {
           // The held copy stands where its alignment says.
           EXPECT_EQ(reinterpret_cast<uintptr_t>(&w) % alignof(Wide), 0u);
           return int(w.lanes[7]) + x;
         });
       },
       1, 9},
      {"a shared pointer (a destructor)",
       [] {
         auto shared = std::make_shared<int>(7);
         return IntFn([shared](int x) { return *shared * x; });
       },
       3, 21},
  };
}

TEST(Callback, EveryKindCallsCopiesMovesAndEmpties) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    IntFn made = kind.make();
    ASSERT_TRUE(made);
    EXPECT_FALSE(made == nullptr);
    EXPECT_EQ(made(kind.arg), kind.result);

    IntFn copy = made;  // both call alike
    EXPECT_EQ(copy(kind.arg), kind.result);
    EXPECT_EQ(made(kind.arg), kind.result);

    IntFn moved = std::move(made);  // the source is left empty
    EXPECT_FALSE(made);  // NOLINT(bugprone-use-after-move): a moved-from callback is empty
    EXPECT_EQ(moved(kind.arg), kind.result);

    // Assigned over one of another kind, and back over the first.
    IntFn other = [](int) { return -1; };
    other = copy;
    EXPECT_EQ(other(kind.arg), kind.result);
    other = [](int) { return -2; };
    EXPECT_EQ(other(kind.arg), -2);
    other = std::move(moved);
    EXPECT_EQ(other(kind.arg), kind.result);

    IntFn& self = other;
    other = self;  // self-assignment keeps it
    EXPECT_EQ(other(kind.arg), kind.result);
    other = std::move(self);
    EXPECT_EQ(other(kind.arg), kind.result);

    other = nullptr;
    EXPECT_FALSE(other);
    EXPECT_TRUE(other == nullptr);
    EXPECT_EQ(copy(kind.arg), kind.result);  // the copy outlives the others
  }
}


TEST(Callback, CopiesOwnTheirStateInlineAndOnTheHeap) {
  auto counter = [n = 0]() mutable { return ++n; };
  auto heapCounter = [n = 0, pad = std::string(40, 'x')]() mutable { return ++n + int(pad.size()) * 0; };
  static_assert(Callback<int()>::kStoredInline<decltype(counter)>);
  static_assert(!Callback<int()>::kStoredInline<decltype(heapCounter)>);
  std::vector<Callback<int()>> cases = {counter, heapCounter};
  for (Callback<int()>& first : cases) {
    EXPECT_EQ(first(), 1);
    EXPECT_EQ(first(), 2);
    Callback<int()> second = first;
    EXPECT_EQ(second(), 3);
    EXPECT_EQ(second(), 4);
    EXPECT_EQ(first(), 3);  // the copy's calls moved only its own count
    const Callback<int()>& constant = first;
    EXPECT_EQ(constant(), 4);  // called through const, as std::function is
  }
}

TEST(Callback, EveryHeldObjectIsDestroyedOnce) {
  Counts counts;
  {
    IntFn a = Tracked(&counts, 1);
    EXPECT_EQ(counts.alive, 1);  // the temporary gone, the held one left
    IntFn b = a;
    EXPECT_EQ(counts.alive, 2);
    IntFn c = std::move(a);  // a move hands over the held object, no copy
    EXPECT_EQ(counts.alive, 2);
    b = c;  // the old b destroyed, c copied
    EXPECT_EQ(counts.alive, 2);
    b = std::move(c);
    EXPECT_EQ(counts.alive, 1);
    EXPECT_EQ(b(1), 2);
    b = Tracked(&counts, 2);
    EXPECT_EQ(counts.alive, 1);
    EXPECT_EQ(b(1), 3);
    b = nullptr;
    EXPECT_EQ(counts.alive, 0);
    b = &Twice;
    std::vector<IntFn> many(20, IntFn(Tracked(&counts, 3)));  // grown and copied by the vector
    many.resize(40, IntFn(Tracked(&counts, 4)));
    EXPECT_EQ(counts.alive, 40);
    EXPECT_EQ(many[39](0), 4);
  }
  EXPECT_EQ(counts.alive, 0);
}

TEST(Callback, AssigningWhatTheOldOneOwnsKeepsIt) {
  // The only owner of `inner` is the lambda outer holds: taking inner's callable must come
  // before that lambda is destroyed.
  auto inner = std::make_shared<Callback<int()>>([s = std::string(32, 'y')] { return int(s.size()); });
  Callback<int()> outer = [inner] { return (*inner)(); };
  Callback<int()>* source = inner.get();
  inner.reset();
  outer = std::move(*source);
  EXPECT_EQ(outer(), 32);
}

TEST(Callback, EmptyFromNullsAndEmptyHolders) {
  int (*none)(int) = nullptr;
  std::function<int(int)> emptyStd;
  Callback<long(int)> emptyOther;
  const std::vector<std::pair<const char*, IntFn>> cases = {
      {"default", IntFn()},
      {"nullptr", IntFn(nullptr)},
      {"a null function pointer", IntFn(none)},
      {"an empty std::function", IntFn(emptyStd)},
      {"an empty callback of another signature", IntFn(emptyOther)},
  };
  for (const auto& [name, cb] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(cb);
    EXPECT_TRUE(cb == nullptr);
    IntFn copy = cb;
    EXPECT_FALSE(copy);
  }
  // Full holders convert and call.
  EXPECT_EQ(IntFn(std::function<int(int)>(&Twice))(4), 8);
  EXPECT_EQ(IntFn(Callback<long(int)>([](int x) { return long(x) * 3; }))(4), 12);
}

TEST(Callback, ArgumentsAndResultsPassThrough) {
  Callback<void(std::string&)> append = [](std::string& s) { s += "!"; };
  std::string text = "hi";
  append(text);
  EXPECT_EQ(text, "hi!");

  Callback<int(std::unique_ptr<int>)> take = [](std::unique_ptr<int> p) { return *p; };
  EXPECT_EQ(take(std::make_unique<int>(9)), 9);

  // A result a void callback drops.
  int calls = 0;
  Callback<void()> dropped = [&calls] { return ++calls; };
  dropped();
  EXPECT_EQ(calls, 1);

  Callback<std::string(const std::string&)> echo = [](const std::string& s) { return s + s; };
  EXPECT_EQ(echo("ab"), "abab");
}

}  // namespace
}  // namespace tp
