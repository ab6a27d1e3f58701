#pragma once

namespace tunlin {

// What the signals from outside asked for since the last look.
struct PendingSignals {
  int endSignal = 0;     // SIGTERM, SIGHUP, SIGINT and the like: end the run by it
  bool stop = false;     // SIGTSTP: hand the terminal back and stop
  bool resumed = false;  // SIGCONT: take the terminal again and redraw
  bool resized = false;  // SIGWINCH: read the size again and redraw
  bool any() const { return endSignal != 0 || stop || resumed || resized; }
};

// The signal handlers of a run, for every signal whose default action ends
// the process. Those that end it without a core (SIGTERM, SIGHUP, SIGINT,
// SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPWR, SIGIO, SIGSTKFLT,
// the real-time signals) and the job-control signals only record the signal
// and write a byte into a pipe whose reading end the waits poll, so a signal
// wakes a wait at once; the run acts on what they recorded. Those whose
// default is a core (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT,
// SIGXCPU, SIGTRAP, SIGSYS) hand the terminals back through their emergency
// restore and go on to the action that was there before. SIGPIPE and SIGXFSZ
// are ignored: the write fails instead. One SignalWatch at a time; the
// previous handlers come back when it goes.
class SignalWatch {
 public:
  // Without a pipe (too many open files) the run cannot start: a fault
  // (RunEnded) before any handler is installed.
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Readable while signals are waiting to be looked at.
  int wakeFd() const { return wakeRead_; }
  // Whether a signal was recorded that take() has not returned; no system call.
  bool pending() const;
  // The end signal recorded so far, 0 for none; no system call.
  int endSignal() const;
  // Empties the pipe and returns what was recorded since the last call. An
  // end signal is returned by every call from its arrival on.
  PendingSignals take();

 private:
  int wakeRead_ = -1;
};

// Whether an end signal has been recorded by the watch of the run; safe to
// ask anywhere, also without a watch.
bool endSignalRecorded();
// The first end signal the watch of the run recorded, 0 for none; it stays
// recorded once the watch is gone.
int recordedEndSignal();

// Sends a signal to this process with its default action, once the run has
// ended by it, so that the parent sees how it ended.
void reraiseWithDefaultAction(int signalNumber);

}  // namespace tunlin
