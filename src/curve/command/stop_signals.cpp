/*
 * Turns stop signals into something a poll can wait on, and a broken pipe into a write error. Both
 * classes change signal handling when constructed and put the previous state back when destroyed,
 * so the effect lasts as long as the object.
 */
#include "curve/command/stop_signals.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tunlin::curve {
namespace {

sigset_t stopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

[[noreturn]] void throwSystemError(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

StopSignals::StopSignals() {
  const sigset_t set = stopSet();
  // Blocking comes before the signalfd: an unblocked signal would take its ordinary action instead
  // of waiting to be read.
  if (const int error = ::pthread_sigmask(SIG_BLOCK, &set, &previousMask_); error != 0) {
    throw std::system_error(error, std::generic_category(), "pthread_sigmask");
  }
  descriptor_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (descriptor_ < 0) {
    // Kept first, because the call that restores the mask may change errno.
    const int error = errno;
    ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    throw std::system_error(error, std::generic_category(), "signalfd");
  }
}

StopSignals::~StopSignals() {
  ::close(descriptor_);
  ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

int StopSignals::received() {
  signalfd_siginfo info{};
  // With nothing pending the non-blocking read fails and 0 stays; after a first signal the
  // descriptor is not read again.
  if (signal_ == 0 &&
      ::read(descriptor_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    signal_ = static_cast<int>(info.ssi_signo);
  }
  return signal_;
}

BrokenPipeAsError::BrokenPipeAsError() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (::sigaction(SIGPIPE, &ignore, &previous_) != 0) throwSystemError("sigaction");
}

BrokenPipeAsError::~BrokenPipeAsError() {
  ::sigaction(SIGPIPE, &previous_, nullptr);
}

}  // namespace tunlin::curve
