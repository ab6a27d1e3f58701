// The rig connection against a real rigctld with Hamlib's dummy radio.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "curve/follow/rig_connection.h"
#include "curve/follow/rigctld/rigctld_process.h"

namespace tunlin::curve::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(RigConnectionRigctld, AnEagainLeftInErrnoDoesNotSlowTheReads) {
  Rigctld rigctld;
  RigConnection rig({kNetRigctlModel, rigctld.address(), std::nullopt, {}});
  ASSERT_EQ(rig.read().hz, 145e6);  // opened
  // The dummy answers within about 20 ms; Hamlib sleeping 5 ms after each
  // byte of its 10-byte answer makes that 50 ms at the least. The quickest
  // of a few reads keeps a busy machine out of the figure.
  auto quickest = Clock::duration::max();
  for (int read = 0; read < 5; ++read) {
    errno = EAGAIN;  // as a signalfd or a pipe without data leaves it
    const auto start = Clock::now();
    ASSERT_EQ(rig.read().hz, 145e6);
    quickest = std::min(quickest, Clock::now() - start);
  }
  EXPECT_LT(quickest, 35ms) << std::chrono::duration<double, std::milli>(quickest).count() << " ms";
}

}  // namespace
}  // namespace tunlin::curve::testing
