#include "curve/model/parts_on_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/error_message.h"
#include "support/processor_pinning.h"

namespace tunlin::curve {
namespace {

TEST(RunParts, RunsEveryPartOnceAndNoneForNoParts) {
  for (const std::size_t count : {0u, 1u, 2u, 9u}) {
    SCOPED_TRACE(count);
    std::vector<std::atomic<int>> runs(count);
    runParts(count, [&](std::size_t part) { ++runs[part]; });
    for (const std::atomic<int>& run : runs) EXPECT_EQ(run, 1);
  }
}

// A failing part ends no other part early: the caller gets the lowest
// part's exception once all have ended.
TEST(RunParts, ThrowsTheFirstFailureOnceEveryPartHasEnded) {
  std::atomic<int> ended = 0;
  const std::string message = tunlin::testing::errorMessageOf<std::runtime_error>([&] {
    runParts(4, [&](std::size_t part) {
      ++ended;
      if (part >= 2) throw std::runtime_error("part " + std::to_string(part));
    });
  });
  EXPECT_EQ(message, "part 2");
  EXPECT_EQ(ended, 4);
}

// A set of processors given by taskset or a container is what the work is
// spread over, not every processor of the machine.
TEST(ProcessorsToRunOn, AreThoseTheThreadMayRunOn) {
  for (const int count : {1, 2}) {
    SCOPED_TRACE(count);
    if (!tunlin::testing::ProcessorsPinned::available(count)) {
      GTEST_SKIP() << "fewer than " << count << " processors here";
    }
    const tunlin::testing::ProcessorsPinned pinned(count);
    EXPECT_EQ(processorsToRunOn(), static_cast<std::size_t>(count));
  }
}

}  // namespace
}  // namespace tunlin::curve
