#include "files/blocking_calls.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tunlin::files {
namespace {

// Short, so that a signal that came just before a wait began is seen soon.
constexpr int kRetryMilliseconds = 100;

bool givesUp(const GiveUpQuery& giveUp) {
  return giveUp && giveUp();
}

bool isFifo(int directoryFd, const char* path) {
  struct stat status {};
  return ::fstatat(directoryFd, path, &status, 0) == 0 && S_ISFIFO(status.st_mode);
}

// Waits for the descriptor to be ready, or for the step to pass, or for a
// signal; whichever comes first.
void waitStep(int fd, short events) {
  pollfd ready{fd, events, 0};
  ::poll(&ready, fd >= 0 ? 1 : 0, kRetryMilliseconds);
}

}  // namespace

OpenedDescriptor openGivingUp(int directoryFd, const char* path, int flags, mode_t mode,
                              const GiveUpQuery& giveUp) {
  for (;;) {
    if (givesUp(giveUp)) return {-1, EINTR};
    const int fd = ::openat(directoryFd, path, flags | O_NONBLOCK, mode);
    if (fd >= 0) return {fd, 0};
    const Error error = errno;
    if (error == EINTR) continue;
    // ENXIO is also a device without a driver, which no wait mends.
    if (error == ENXIO && isFifo(directoryFd, path)) {
      waitStep(-1, 0);
      continue;
    }
    return {-1, error};
  }
}

Transferred writeGivingUp(int fd, std::string_view bytes, const GiveUpQuery& giveUp) {
  Transferred result;
  while (result.bytes < bytes.size()) {
    if (givesUp(giveUp)) return {result.bytes, EINTR};
    const ssize_t n = ::write(fd, bytes.data() + result.bytes, bytes.size() - result.bytes);
    if (n > 0) {
      result.bytes += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;  // the host took nothing: a short write
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      waitStep(fd, POLLOUT);
    } else if (errno != EINTR) {
      result.error = errno;
      break;
    }
  }
  return result;
}

Transferred readAtGivingUp(int fd, std::int64_t offset, std::span<char> into,
                           const GiveUpQuery& giveUp) {
  Transferred result;
  while (result.bytes < into.size()) {
    if (givesUp(giveUp)) return {result.bytes, EINTR};
    const ssize_t n = ::pread(fd, into.data() + result.bytes, into.size() - result.bytes,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(result.bytes)));
    if (n > 0) {
      result.bytes += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      waitStep(fd, POLLIN);
    } else if (errno != EINTR) {
      result.error = errno;
      break;
    }
  }
  return result;
}

Error syncGivingUp(int fd, const GiveUpQuery& giveUp) {
  for (;;) {
    if (givesUp(giveUp)) return EINTR;
    if (::fsync(fd) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

Error closeDescriptor(int fd) {
  if (::close(fd) == 0 || errno == EINTR) return 0;
  return errno;
}

}  // namespace tunlin::files
