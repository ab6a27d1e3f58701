#include "console/terminal/signal_watch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "console/file_table/host_error_faults.h"
#include "console/terminal/emergency_restore.h"
#include "faults/run_end.h"

namespace tunlin {
namespace {

// What the handlers record. Plain flags of sig_atomic_t are all a handler may
// touch; the run reads and clears them in SignalWatch::take.
volatile std::sig_atomic_t gEndSignal = 0;
volatile std::sig_atomic_t gStop = 0;
volatile std::sig_atomic_t gResumed = 0;
volatile std::sig_atomic_t gResized = 0;
volatile std::sig_atomic_t gWakeWrite = -1;

// The signals whose default action ends the process without a core ask the
// run to end: it is ended at the next wait or blocking call, the terminal
// handed back, and the signal raised again. The real-time signals join them
// at run time (SIGRTMIN is not a constant).
constexpr std::array kEndSignals = {
    SIGTERM,   SIGHUP, SIGINT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr std::array kControlSignals = {SIGTSTP, SIGCONT, SIGWINCH};
// The signals whose default action dumps a core hand the terminals back at
// once, in the handler, and go on to that action.
constexpr std::array kFatalSignals = {SIGSEGV, SIGABRT, SIGBUS,  SIGFPE, SIGILL,
                                      SIGQUIT, SIGXCPU, SIGTRAP, SIGSYS};
// A reader that goes away from a redirected standard output must not end the
// run with the keyboard still raw: the write fails instead, and the screen
// text that cannot be written is lost without a report. A file that grows
// past the size limit fails its write too (EFBIG), which is reported.
constexpr std::array kIgnoredSignals = {SIGPIPE, SIGXFSZ};

// The actions there were before, by signal number; signal 0 is never used.
struct PreviousAction {
  bool saved = false;
  struct sigaction action {};
};
std::array<PreviousAction, NSIG> gPrevious{};

void recordSignal(int signalNumber) {
  const int savedErrno = errno;
  switch (signalNumber) {
    case SIGTSTP:
      gStop = 1;
      break;
    case SIGCONT:
      gResumed = 1;
      break;
    case SIGWINCH:
      gResized = 1;
      break;
    default:
      if (gEndSignal == 0) gEndSignal = signalNumber;
      break;
  }
  if (gWakeWrite >= 0) {
    const char wake = 's';
    // A full pipe already wakes the wait; the byte is not needed then.
    [[maybe_unused]] const ssize_t ignored = ::write(gWakeWrite, &wake, 1);
  }
  errno = savedErrno;
}

void handleFatalSignal(int signalNumber) {
  runEmergencyRestores();
  const PreviousAction& previous = gPrevious[static_cast<std::size_t>(signalNumber)];
  if (previous.saved) ::sigaction(signalNumber, &previous.action, nullptr);
  // Blocked while this handler runs: it is delivered to the previous action
  // (the default, or a sanitizer's report) as soon as the handler returns.
  ::raise(signalNumber);
}

enum class Restart { yes, no };

void installHandler(int signalNumber, void (*handler)(int), Restart restart) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Restarting keeps the file calls of the run free of EINTR; a wait in poll
  // is woken by the pipe either way. An end signal interrupts instead, so
  // that a call blocked on a stalled output or a FIFO gives way to the end.
  action.sa_flags = restart == Restart::yes ? SA_RESTART : 0;
  PreviousAction& previous = gPrevious[static_cast<std::size_t>(signalNumber)];
  previous.saved = ::sigaction(signalNumber, &action, &previous.action) == 0;
}

}  // namespace

SignalWatch::SignalWatch() {
  int pipeEnds[2];
  // Nothing is taken over yet when this fails: the run cannot start.
  if (::pipe(pipeEnds) != 0) raiseFault(faultForHostError(errno, FileMode::output));
  for (const int end : pipeEnds) {
    ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    ::fcntl(end, F_SETFD, FD_CLOEXEC);
  }
  wakeRead_ = pipeEnds[0];
  gEndSignal = 0;
  gStop = 0;
  gResumed = 0;
  gResized = 0;
  gWakeWrite = pipeEnds[1];
  for (const int signalNumber : kEndSignals) {
    installHandler(signalNumber, recordSignal, Restart::no);
  }
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) {
    installHandler(signalNumber, recordSignal, Restart::no);
  }
  for (const int signalNumber : kControlSignals) {
    installHandler(signalNumber, recordSignal, Restart::yes);
  }
  for (const int signalNumber : kFatalSignals) {
    installHandler(signalNumber, handleFatalSignal, Restart::yes);
  }
  for (const int signalNumber : kIgnoredSignals) {
    installHandler(signalNumber, SIG_IGN, Restart::yes);
  }
}

SignalWatch::~SignalWatch() {
  for (std::size_t signalNumber = 1; signalNumber < gPrevious.size(); ++signalNumber) {
    const PreviousAction& previous = gPrevious[signalNumber];
    if (previous.saved) ::sigaction(static_cast<int>(signalNumber), &previous.action, nullptr);
  }
  gPrevious = {};
  const int wakeWrite = gWakeWrite;
  gWakeWrite = -1;
  ::close(wakeWrite);
  ::close(wakeRead_);
}

int SignalWatch::endSignal() const {
  return gEndSignal;
}

bool SignalWatch::pending() const {
  return gEndSignal != 0 || gStop != 0 || gResumed != 0 || gResized != 0;
}

PendingSignals SignalWatch::take() {
  std::array<char, 64> drain{};
  while (::read(wakeRead_, drain.data(), drain.size()) > 0) {
  }
  PendingSignals pending;
  pending.endSignal = gEndSignal;
  pending.stop = gStop != 0;
  pending.resumed = gResumed != 0;
  pending.resized = gResized != 0;
  gStop = 0;
  gResumed = 0;
  gResized = 0;
  // The end signal stays recorded: once asked for, the end is not undone.
  return pending;
}

bool endSignalRecorded() {
  return gEndSignal != 0;
}

int recordedEndSignal() {
  return gEndSignal;
}

void reraiseWithDefaultAction(int signalNumber) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signalNumber, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signalNumber);
}

}  // namespace tunlin
