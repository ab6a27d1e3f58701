#include "curve/model/parts_on_threads.h"

#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace tunlin::curve {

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

}  // namespace tunlin::curve
