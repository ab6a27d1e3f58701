// What reconnecting costs the follower over hours, measured in process
// against a real rigctld with Hamlib's dummy radio: the connection is
// dropped and opened again as after a failed read, WARM_UP times, then
// COUNT times more, and the growth of the heap and of the resident size
// over the COUNT is printed.
//
// Usage: build/default/tests/tunlin_reconnect_bench [COUNT [WARM_UP]]
//        (default 10000 and 100; about 15 ms a reconnection, most of it
//        Hamlib's own 10 ms pause in the close of NET rigctl)
//
// Built with the tests (it starts rigctld as they do); not a test.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "curve/follow/hamlib_library.h"
#include "curve/follow/rig_connection.h"
#include "curve/follow/rigctld/heap_in_use.h"
#include "curve/follow/rigctld/rigctld_process.h"

namespace {

using tunlin::curve::testing::heapInUse;

// A line of /proc/self/status such as "VmRSS:", in kB.
long statusKilobytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field)) return std::strtol(line.c_str() + field.size(), nullptr, 10);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  namespace curve = tunlin::curve;
  const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int warmUp = argc > 2 ? std::atoi(argv[2]) : 100;
  curve::testing::Rigctld rigctld;
  curve::RigConnection rig(curve::loadHamlib(),
                           {curve::kNetRigctlModel, rigctld.address(), std::nullopt, {}});
  int failedReads = 0;
  const auto reconnect = [&](int times) {
    for (int time = 0; time < times; ++time) {
      rig.dropConnection();
      while (!rig.read().hz) ++failedReads;
    }
  };
  reconnect(warmUp);
  const std::size_t heapBefore = heapInUse();
  const long residentBefore = statusKilobytes("VmRSS:");
  const auto start = std::chrono::steady_clock::now();
  reconnect(count);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long heapGrowth = static_cast<long>(heapInUse()) - static_cast<long>(heapBefore);
  const long residentAfter = statusKilobytes("VmRSS:");
  std::printf("%s, %d reconnections after %d to warm up, %.1f ms each (%d failed reads)\n",
              curve::loadHamlib().version.c_str(), count, warmUp, seconds * 1000 / count,
              failedReads);
  std::printf("heap in use: %+ld bytes (%.1f a reconnection)\n", heapGrowth,
              static_cast<double>(heapGrowth) / count);
  std::printf("resident: %ld kB before, %ld kB after (%+ld kB), peak %ld kB\n", residentBefore,
              residentAfter, residentAfter - residentBefore, statusKilobytes("VmHWM:"));
  return 0;
}
