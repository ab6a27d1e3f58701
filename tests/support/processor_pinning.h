#pragma once

#include <sched.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace tunlin::testing {

// The calling thread kept to `count` of the processors it may run on, and the threads it starts
// meanwhile with it; its own set again afterwards. For work timed on a fixed number of processors,
// and for what the program makes of such a set.
class ProcessorsPinned {
 public:
  explicit ProcessorsPinned(int count = 1) {
    if (::sched_getaffinity(0, sizeof before_, &before_) != 0) {
      throw std::runtime_error("cannot read the processors this thread may run on");
    }
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    // From the processor the thread runs on now, which the scheduler found
    // free enough.
    const int current = std::max(::sched_getcpu(), 0);
    int taken = 0;
    for (int i = 0; i < CPU_SETSIZE && taken < count; ++i) {
      const int cpu = (current + i) % CPU_SETSIZE;
      if (CPU_ISSET(cpu, &before_)) {
        CPU_SET(cpu, &pinned);
        ++taken;
      }
    }
    if (taken < count || ::sched_setaffinity(0, sizeof pinned, &pinned) != 0) {
      throw std::runtime_error("cannot keep this thread to " + std::to_string(count) +
                               " processors");
    }
  }
  ~ProcessorsPinned() { ::sched_setaffinity(0, sizeof before_, &before_); }
  ProcessorsPinned(const ProcessorsPinned&) = delete;
  ProcessorsPinned& operator=(const ProcessorsPinned&) = delete;

  // Whether this machine lets this thread run on `count` processors.
  static bool available(int count) {
    cpu_set_t set;
    return ::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) >= count;
  }

 private:
  cpu_set_t before_;
};

}  // namespace tunlin::testing
