// The rig connection against a real rigctld with Hamlib's dummy radio.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "curve/follow/hamlib_library.h"
#include "curve/follow/rig_connection.h"
#include "curve/follow/rigctld/heap_in_use.h"
#include "curve/follow/rigctld/rigctld_process.h"
#include "support/quickest_run.h"

namespace tunlin::curve::testing {
namespace {

using tunlin::testing::Duration;
using tunlin::testing::milliseconds;
using tunlin::testing::timeOf;

TEST(RigConnectionRigctld, AnEagainLeftInErrnoDoesNotSlowTheReads) {
  Rigctld rigctld;
  RigConnection rig(loadHamlib(), {kNetRigctlModel, rigctld.address(), std::nullopt, {}});
  ASSERT_EQ(rig.read().hz, 145e6);  // opened
  // Hamlib sleeps 5 ms after each byte of the 10-byte answer when it finds
  // EAGAIN in errno: 50 ms on top of a read that leaves errno clear, which
  // takes the dummy well under a millisecond. The reads take turns, so that
  // both kinds share the machine's load.
  const auto readWithErrno = [&](int error) {
    errno = error;  // EAGAIN as a signalfd or a pipe without data leaves it
    ASSERT_EQ(rig.read().hz, 145e6);
  };
  Duration clear = Duration::max();
  Duration eagain = Duration::max();
  for (int round = 0; round < 7; ++round) {
    clear = std::min(clear, timeOf([&] { readWithErrno(0); }));
    eagain = std::min(eagain, timeOf([&] { readWithErrno(EAGAIN); }));
  }
  EXPECT_LT(eagain, clear * 10) << milliseconds(eagain) << " ms against " << milliseconds(clear)
                                << " ms with errno clear";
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
