#include "console/terminal/signal_watch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>

#include "console/terminal/emergency_restore.h"

namespace tunlin {
namespace {

// What the handlers record. Plain flags of sig_atomic_t are all a handler may
// touch; the run reads and clears them in SignalWatch::take.
volatile std::sig_atomic_t gEndSignal = 0;
volatile std::sig_atomic_t gStop = 0;
volatile std::sig_atomic_t gResumed = 0;
volatile std::sig_atomic_t gResized = 0;
volatile std::sig_atomic_t gWakeWrite = -1;

constexpr std::array kRecordedSignals = {SIGTERM, SIGHUP, SIGINT, SIGTSTP, SIGCONT, SIGWINCH};
constexpr std::array kFatalSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT};
// A reader that goes away from a redirected standard output must not end the
// run with the keyboard still raw: the write fails instead, and the screen
// text that cannot be written is lost without a report.
constexpr std::array kIgnoredSignals = {SIGPIPE};
constexpr std::size_t kWatchedCount =
    kRecordedSignals.size() + kFatalSignals.size() + kIgnoredSignals.size();

struct PreviousAction {
  int signal = 0;
  struct sigaction action {};
};
std::array<PreviousAction, kWatchedCount> gPrevious{};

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
  for (const PreviousAction& previous : gPrevious) {
    if (previous.signal == signalNumber) ::sigaction(signalNumber, &previous.action, nullptr);
  }
  // Blocked while this handler runs: it is delivered to the previous action
  // (the default, or a sanitizer's report) as soon as the handler returns.
  ::raise(signalNumber);
}

bool isEndSignal(int signalNumber) {
  return signalNumber == SIGTERM || signalNumber == SIGHUP || signalNumber == SIGINT;
}

void installHandler(std::size_t slot, int signalNumber, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Restarting keeps the file calls of the run free of EINTR; a wait in poll
  // is woken by the pipe either way. An end signal interrupts instead, so
  // that a write blocked on a stalled output gives way to the end.
  action.sa_flags = isEndSignal(signalNumber) ? 0 : SA_RESTART;
  gPrevious[slot].signal = signalNumber;
  ::sigaction(signalNumber, &action, &gPrevious[slot].action);
}

}  // namespace

SignalWatch::SignalWatch() {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) throw std::runtime_error("no pipe for the signal watch");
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
  std::size_t slot = 0;
  for (const int signalNumber : kRecordedSignals) {
    installHandler(slot++, signalNumber, recordSignal);
  }
  for (const int signalNumber : kFatalSignals) {
    installHandler(slot++, signalNumber, handleFatalSignal);
  }
  for (const int signalNumber : kIgnoredSignals) installHandler(slot++, signalNumber, SIG_IGN);
}

SignalWatch::~SignalWatch() {
  for (const PreviousAction& previous : gPrevious) {
    if (previous.signal != 0) ::sigaction(previous.signal, &previous.action, nullptr);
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
