#include "files/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace tunlin {
namespace {

// Constant-initialised, so that no dynamic initialisation resets it after the
// preinit has run.
constinit ClosedStandardStreams closedAtStart;

void fillAtStart(int, char**, char**) {
  fillClosedStandardStreams();
}

// Before the constructors of the libraries: Hamlib's (through libindiclient)
// opens a socketpair, which would take a closed descriptor 0 or 1.
[[gnu::section(".preinit_array"), gnu::used]] void (*fillBeforeConstructors)(int, char**,
                                                                             char**) = fillAtStart;

}  // namespace

void fillClosedStandardStreams() {
  constexpr std::array<int, 3> kAccess{O_RDONLY, O_RDONLY, O_WRONLY};
  const std::array<bool*, 3> closed{&closedAtStart.input, &closedAtStart.output,
                                    &closedAtStart.error};
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    *closed[static_cast<std::size_t>(fd)] = true;
    // The lowest free descriptor is this one, as those below it are open.
    const int opened = ::open("/dev/null", kAccess[static_cast<std::size_t>(fd)]);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

ClosedStandardStreams standardStreamsClosedAtStart() {
  return closedAtStart;
}

}  // namespace tunlin
