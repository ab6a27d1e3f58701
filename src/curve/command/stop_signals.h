#pragma once

#include <signal.h>

namespace tunlin::curve {

// SIGINT and SIGTERM as the ordinary way to stop a command that runs on
// (follow, move): blocked for the calling thread and read from a signalfd,
// so that a stop is seen at a poll with no race between a check and a wait,
// and the radio's or the controller's I/O is never interrupted half way. Make it before any other
// thread is started (Hamlib may start some), so that they inherit the blocked mask.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Readable when a stop signal is pending: to wait for one in a poll,
  // beside other descriptors, then to be asked received().
  int descriptor() const { return descriptor_; }
  // The stop signal received, 0 while none; does not wait. A stop once seen
  // stays seen.
  int received();

 private:
  int descriptor_ = -1;
  int signal_ = 0;
  sigset_t previousMask_{};
};

// Writes to a pipe whose reader is gone fail with EPIPE instead of ending
// the process, so that the run can say so and end with its own status.
class BrokenPipeAsError {
 public:
  BrokenPipeAsError();
  ~BrokenPipeAsError();
  BrokenPipeAsError(const BrokenPipeAsError&) = delete;
  BrokenPipeAsError& operator=(const BrokenPipeAsError&) = delete;

 private:
  struct sigaction previous_ {};
};

}  // namespace tunlin::curve
