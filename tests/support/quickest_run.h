#pragma once

#include <algorithm>
#include <chrono>

// Time bounds that hold on a busy machine: the code under test is timed
// against a baseline taken in the same test, each the quickest of a few runs.
namespace tunlin::testing {

using Duration = std::chrono::steady_clock::duration;

template <typename Action>
Duration timeOf(Action&& action) {
  const auto start = std::chrono::steady_clock::now();
  action();
  return std::chrono::steady_clock::now() - start;
}

// The shortest of `rounds` runs of `action`: the machine's pauses fall into
// the other runs.
template <typename Action>
Duration quickestRun(int rounds, Action&& action) {
  Duration quickest = Duration::max();
  for (int round = 0; round < rounds; ++round) quickest = std::min(quickest, timeOf(action));
  return quickest;
}

// As quickestRun, but done at the first run within `enough`, and after a run
// for which `action` returns false: one that went wrong (a hung run killed)
// fails without another try.
template <typename Action>
Duration quickestRunWithin(Duration enough, int rounds, Action&& action) {
  Duration quickest = Duration::max();
  for (int round = 0; round < rounds && quickest >= enough; ++round) {
    bool right = true;
    quickest = std::min(quickest, timeOf([&] { right = action(); }));
    if (!right) break;
  }
  return quickest;
}

// A duration in milliseconds, for a failure message.
inline double milliseconds(Duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

}  // namespace tunlin::testing
