#pragma once

#include <cstddef>
#include <functional>

namespace tunlin::curve {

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

}  // namespace tunlin::curve
