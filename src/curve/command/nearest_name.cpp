#include "curve/command/nearest_name.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "curve/input/ascii_text.h"

namespace tunlin::curve {
namespace {

// The optimal string alignment distance: insertions, deletions,
// substitutions and swaps of neighbours, each one edit.
std::size_t editDistance(std::string_view a, std::string_view b) {
  const std::size_t columns = b.size() + 1;
  std::vector<std::size_t> d((a.size() + 1) * columns);
  const auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * columns + j]; };
  for (std::size_t i = 0; i <= a.size(); ++i) at(i, 0) = i;
  for (std::size_t j = 0; j <= b.size(); ++j) at(0, j) = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = lowered(a[i - 1]) == lowered(b[j - 1]) ? 0 : 1;
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + change});
      if (i > 1 && j > 1 && lowered(a[i - 1]) == lowered(b[j - 2]) &&
          lowered(a[i - 2]) == lowered(b[j - 1])) {
        at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
      }
    }
  }
  return at(a.size(), b.size());
}

}  // namespace

std::optional<std::string_view> nearestName(std::string_view typed,
                                            std::span<const std::string_view> names) {
  // Longer than any name by far: no typing slip, and no quadratic work.
  constexpr std::size_t kLongestCompared = 64;
  if (typed.size() > kLongestCompared) return std::nullopt;
  std::optional<std::string_view> nearest;
  std::size_t fewest = 0;
  for (const std::string_view name : names) {
    const std::size_t edits = editDistance(typed, name);
    // A one-letter option ("-m") is no name to guess at.
    const std::size_t allowed = name.size() <= 2 ? 0 : name.size() <= 4 ? 1 : 2;
    if (typed == name || edits > allowed) continue;
    if (!nearest || edits < fewest) {
      nearest = name;
      fewest = edits;
    }
  }
  return nearest;
}

}  // namespace tunlin::curve
