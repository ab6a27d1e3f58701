// A stand-in for `tunlin-curve follow` until its command line exists: the
// same pieces in the order the command puts them together, on the test
// curve of 7000 to 7300 kHz.
//
// Usage: tunlin_curve_follow_driver HOST:PORT [INTERVAL_MS [MIN_CHANGE_KHZ]]
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "curve/follow/follow_runner.h"
#include "curve/follow/linear_curve.h"
#include "curve/follow/rig_connection.h"

int main(int argc, char** argv) {
  using namespace tunlin::curve;
  if (argc < 2 || argc > 4) {
    std::fputs("usage: tunlin_curve_follow_driver HOST:PORT [INTERVAL_MS [MIN_CHANGE_KHZ]]\n",
               stderr);
    return 2;
  }
  try {
    // Before Hamlib could start a thread, so that every thread holds the
    // stop signals back.
    StopSignals stop;
    BrokenPipeAsError brokenPipe;
    RigConnection rig({kNetRigctlModel, argv[1], std::nullopt, {}});
    const FollowSettings settings{std::chrono::milliseconds(argc > 2 ? std::atoi(argv[2]) : 200),
                                  argc > 3 ? std::atof(argv[3]) : 0.5};
    FollowLoop loop(testing::linearCurve(), settings);
    return runFollow(rig, loop, stop);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tunlin-curve: %s\n", error.what());
    return 1;
  }
}
