// One sort for the engine's orders that are total (no two items compare equal: a sequence
// number or a key decides last). Each std::sort is a sort of its own in the program, about
// 1.5 KB of the page's code for each kind of item and order; this one goes through the C
// library's qsort, which the program holds once. With no two items equal, every correct sort
// gives the same order, so the result is std::sort's.
#pragma once

#include <cstdlib>
#include <type_traits>
#include <vector>

namespace tp {

// Less: a comparison without state (a lambda that captures nothing), a total order on T.
template <class T, class Less>
void SortTotal(std::vector<T>& items, Less) {
  static_assert(std::is_trivially_copyable_v<T>, "qsort moves the items as bytes");
  static_assert(std::is_empty_v<Less>, "the comparison reaches qsort as a plain function");
  if (items.size() < 2) return;
  std::qsort(items.data(), items.size(), sizeof(T), [](const void* a, const void* b) -> int {
    const T& x = *static_cast<const T*>(a);
    const T& y = *static_cast<const T*>(b);
    return Less{}(x, y) ? -1 : (Less{}(y, x) ? 1 : 0);
  });
}

}  // namespace tp
