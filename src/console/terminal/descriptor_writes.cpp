#include "console/terminal/descriptor_writes.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "console/terminal/signal_watch.h"

namespace tunlin {
namespace {

// How long a write that the descriptor refuses for now waits before it tries
// again; short, so that a recorded end signal is seen soon.
constexpr int kRetryWaitMilliseconds = 100;

int writeOut(int fd, std::string_view bytes, bool untilEndSignal) {
  while (!bytes.empty()) {
    // What is left once the run is asked to end is dropped: a stalled reader
    // must not hold the end up.
    if (untilEndSignal && endSignalRecorded()) return 0;
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written == 0) return ENOSPC;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd writable{fd, POLLOUT, 0};
      ::poll(&writable, 1, kRetryWaitMilliseconds);
      continue;
    }
    return errno;
  }
  return 0;
}

}  // namespace

bool writeAll(int fd, std::string_view bytes) {
  return writeOut(fd, bytes, false) == 0;
}

bool writeUnlessEnding(int fd, std::string_view bytes) {
  return writeOut(fd, bytes, true) == 0;
}

int writeErrorUnlessEnding(int fd, std::string_view bytes) {
  return writeOut(fd, bytes, true);
}

}  // namespace tunlin
