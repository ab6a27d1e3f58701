// follow in a build without Hamlib's header (libhamlib-dev): the companion
// has every other command, and this one says why it is not there.
#include "curve/follow/follow_command.h"
#include "curve/input/curve_error.h"

namespace tunlin::curve {

int runFollowCommand(const CommandLine&) {
  throw CurveError(
      "follow is not in this build: tunlin-curve was built without Hamlib's header "
      "(libhamlib-dev)");
}

}  // namespace tunlin::curve
