// The rig connection against a real rigctld with Hamlib's dummy radio.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "curve/follow/hamlib_library.h"
#include "curve/follow/rig_connection.h"
#include "curve/follow/rigctld/heap_in_use.h"
#include "curve/follow/rigctld/rigctld_process.h"

namespace tunlin::curve::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(RigConnectionRigctld, AnEagainLeftInErrnoDoesNotSlowTheReads) {
  Rigctld rigctld;
  RigConnection rig(loadHamlib(), {kNetRigctlModel, rigctld.address(), std::nullopt, {}});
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

TEST(RigConnectionRigctld, ANumberThatIsNoFrequencyKeepsTheConnection) {
  Rigctld rigctld;
  RigConnection rig(loadHamlib(), {kNetRigctlModel, rigctld.address(), std::nullopt, {}});
  ASSERT_EQ(rig.read().hz, 145e6);
  const std::vector<int> connection = localPortsConnectedTo(rigctld.port());
  ASSERT_EQ(connection.size(), 1u);
  rigctld.setFrequency(-5000);
  const FrequencyReading reading = rig.read();
  EXPECT_EQ(reading.hz, std::nullopt);
  EXPECT_EQ(reading.notAFrequencyValue, -5000.0);
  EXPECT_EQ(reading.failure, "");
  rigctld.setFrequency(7100000);
  EXPECT_EQ(rig.read().hz, 7.1e6);
  EXPECT_EQ(localPortsConnectedTo(rigctld.port()), connection) << "not made anew";
}

// Each reconnection opens NET rigctl anew; Hamlib 4.5 lost 752 bytes at
// every open until the connection freed the tone lists it replaces.
TEST(RigConnectionRigctld, ReconnectingDoesNotGrowTheHeap) {
  Rigctld rigctld;
  RigConnection rig(loadHamlib(), {kNetRigctlModel, rigctld.address(), std::nullopt, {}});
  const auto reconnect = [&rig](int times) {
    for (int time = 0; time < times; ++time) {
      rig.dropConnection();
      // A second try for rigctld dropping a connection that came just as
      // another one closed.
      if (!rig.read().hz) {
        ASSERT_EQ(rig.read().hz, 145e6) << "at " << time;
      }
    }
  };
  reconnect(10);  // Hamlib's and the allocator's first allocations
  const std::size_t before = heapInUse();
  constexpr int kReconnects = 50;
  reconnect(kReconnects);
  const auto grown = static_cast<long>(heapInUse()) - static_cast<long>(before);
  EXPECT_LT(grown, kReconnects * 64L) << grown << " bytes more after " << kReconnects;
}

}  // namespace
}  // namespace tunlin::curve::testing
