#pragma once

#include <cstddef>
#include <functional>

namespace tunlin::curve {

// The one decision of how many threads a work takes: one a processor it may
// run on (processorsToRunOn), at most kMostParts, and no more than leave each
// part `leastPerPart` of the work's `items`; 1 for a work too small to share.
inline constexpr std::size_t kMostParts = 16;
std::size_t partsFor(std::size_t items, std::size_t leastPerPart);

// Runs part(0) to part(count - 1): part 0 in the calling thread, each other
// part on a thread of its own. A part whose thread cannot be started (the
// process is at its limit of threads) runs in the calling thread after part
// 0, so that a limit slows the work down but never ends it. Once every part
// has ended, the first part's exception that any threw is thrown again.
void runParts(std::size_t count, const std::function<void(std::size_t)>& part);

// The processors the calling thread may run on, at least 1: the CPU set that
// taskset, a container or the caller's own affinity leaves it, which threads
// it starts inherit. More threads than that would only take turns.
std::size_t processorsToRunOn();

// The items [0, items) in partsFor(items, leastPerPart) parts, each an even
// stretch [first, last) of them, as runParts runs them.
void runStretches(
    std::size_t items, std::size_t leastPerPart,
    const std::function<void(std::size_t part, std::size_t first, std::size_t last)>& stretch);

}  // namespace tunlin::curve
