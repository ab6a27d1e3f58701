#include "curve/model/parts_on_threads.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace tunlin::curve {

std::size_t partsFor(std::size_t items, std::size_t leastPerPart) {
  const std::size_t most = std::min(processorsToRunOn(), kMostParts);
  return std::clamp<std::size_t>(items / std::max<std::size_t>(leastPerPart, 1), 1, most);
}

void runStretches(std::size_t items, std::size_t leastPerPart,
                  const std::function<void(std::size_t, std::size_t, std::size_t)>& stretch) {
  const std::size_t parts = partsFor(items, leastPerPart);
  runParts(parts, [&](std::size_t part) {
    stretch(part, items * part / parts, items * (part + 1) / parts);
  });
}

void runParts(std::size_t count, const std::function<void(std::size_t)>& part) {
  std::vector<std::exception_ptr> failures(count);
  const auto run = [&](std::size_t index) {
    try {
      part(index);
    } catch (...) {
      failures[index] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> threads;
    threads.reserve(count);
    std::size_t started = 1;
    try {
      for (; started < count; ++started) threads.emplace_back(run, started);
    } catch (const std::system_error&) {
      // No more threads: the parts left run here.
    }
    if (count > 0) run(0);
    for (std::size_t index = started; index < count; ++index) run(index);
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

std::size_t processorsToRunOn() {
  // A set for more processors than the kernel knows of is asked for until
  // one is large enough.
  for (int size = 1024; size <= (1 << 16); size *= 2) {
    cpu_set_t* set = CPU_ALLOC(static_cast<std::size_t>(size));
    if (set == nullptr) break;
    const std::size_t bytes = CPU_ALLOC_SIZE(static_cast<std::size_t>(size));
    const bool known = ::sched_getaffinity(0, bytes, set) == 0;
    const int count = known ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (known) return static_cast<std::size_t>(std::max(count, 1));
    if (errno != EINVAL) break;
  }
  return std::max<std::size_t>(std::thread::hardware_concurrency(), 1);
}

}  // namespace tunlin::curve
