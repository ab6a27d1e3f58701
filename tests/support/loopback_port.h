#pragma once

namespace tunlin::testing {

// A loopback TCP port that nobody listened on a moment ago: the kernel's
// choice for a socket bound to port 0, which is then closed.
int freeLoopbackPort();

}  // namespace tunlin::testing
