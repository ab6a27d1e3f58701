#pragma once

#include <algorithm>
#include <cstddef>

namespace tunlin::curve {

// Where a key stands among keys sorted one way: [first, end) the run of keys
// equal to it, empty (first == end) where none is, first then the place it
// would take. `keyAt(i)` gives the i-th key of `size`; the keys rise, or
// fall where `rising` is false. O(log size).
struct EqualRun {
  std::size_t first = 0;
  std::size_t end = 0;
  bool empty() const { return first == end; }
};

// The first index in [0, size) where `below` is false (size where none is),
// `below` true up to some index and false from there: sought outwards from
// `hint`, so that an index near it takes a few looks instead of a search of
// all.
template <typename Below>
std::size_t partitionNear(std::size_t size, std::size_t hint, Below below) {
  std::size_t low = 0;      // below is true before low
  std::size_t high = size;  // and false from high on
  hint = std::min(hint, size);
  if (hint < size && below(hint)) {
    low = hint + 1;
    for (std::size_t reach = 1; low < size; reach *= 2) {
      const std::size_t probe = std::min(size - 1, low + reach - 1);
      if (!below(probe)) {
        high = probe;
        break;
      }
      low = probe + 1;
    }
  } else {
    high = hint;
    for (std::size_t reach = 1; high > 0; reach *= 2) {
      const std::size_t probe = high - std::min(high, reach);
      if (below(probe)) {
        low = probe + 1;
        break;
      }
      high = probe;
    }
  }
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (below(middle)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// The run of `key`, sought outwards from the index `hint` (where the key
// mostly lies, for a caller that knows: a point left out lies in its gap).
template <typename KeyAt>
EqualRun equalRunNear(std::size_t size, double key, bool rising, std::size_t hint, KeyAt keyAt) {
  const auto before = [rising](double a, double b) { return rising ? a < b : a > b; };
  const std::size_t first =
      partitionNear(size, hint, [&](std::size_t i) { return before(keyAt(i), key); });
  const std::size_t end =
      partitionNear(size, first, [&](std::size_t i) { return !before(key, keyAt(i)); });
  return {first, end};
}

// The same by halving the whole range.
template <typename KeyAt>
EqualRun equalRun(std::size_t size, double key, bool rising, KeyAt keyAt) {
  return equalRunNear(size, key, rising, size / 2, keyAt);
}

}  // namespace tunlin::curve
