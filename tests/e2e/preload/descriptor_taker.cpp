// Preloaded into a run of a program: a library whose constructor opens a
// socketpair and keeps it, as Hamlib's does through libindiclient. A
// standard descriptor still closed when it runs becomes one of its ends.
#include <sys/socket.h>

namespace {

[[gnu::constructor]] void takeTwoDescriptors() {
  int ends[2];
  static_cast<void>(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends));
}

}  // namespace
