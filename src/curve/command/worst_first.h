#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tunlin::curve {

// The indices of the `count` largest of `size` figures (figure(i) the i-th),
// the largest first, of equal ones the earlier first: the one picker of "the
// 20 worst" a report lists. O(size log count) in O(count) storage.
template <typename Figure>
std::vector<std::size_t> largestFirst(std::size_t size, std::size_t count, Figure figure) {
  struct Ranked {
    double figure;
    std::size_t index;
  };
  // Whether a ranks before b: the larger figure, of equal ones the earlier.
  const auto before = [](const Ranked& a, const Ranked& b) {
    return a.figure > b.figure || (a.figure == b.figure && a.index < b.index);
  };
  // A heap of the best so far whose top is the last of them.
  std::vector<Ranked> best;
  best.reserve(std::min(count, size) + 1);
  for (std::size_t i = 0; i < size && count > 0; ++i) {
    const Ranked candidate{figure(i), i};
    if (best.size() == count && !before(candidate, best.front())) continue;
    best.push_back(candidate);
    std::push_heap(best.begin(), best.end(), before);
    if (best.size() > count) {
      std::pop_heap(best.begin(), best.end(), before);
      best.pop_back();
    }
  }
  std::sort_heap(best.begin(), best.end(), before);
  std::vector<std::size_t> order;
  order.reserve(best.size());
  for (const Ranked& ranked : best) order.push_back(ranked.index);
  return order;
}

}  // namespace tunlin::curve
